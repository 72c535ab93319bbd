#pragma once
#include "platform/JetDatabase.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// A plain list of entries to pick one from. It stands in for the list of outside grade names
// as the chooser of the fuelling editor until that window can be opened in its pick mode.
class frmPickList : public QDialog {
    Q_OBJECT
public:
    explicit frmPickList(const QString& caption, QWidget* parent = nullptr);

    void AddEntry(qint32 nr, const QString& text);
    void Verwenden();

    QListWidget* lstEintraege = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;

    qint32 PickedNr = -1;   // -1 when nothing was chosen
    QString PickedName;
};

struct PickedEntry {
    qint32 nr = -1;
    QString name;
};

// What the staff or vehicle list, opened as a chooser, leaves behind when it has closed.
struct ChooserPick {
    qint32 picked = -1;        // the row taken with "&Verwenden"; -1 for none
    QString pickedName;        // the name of the row highlighted last ("Name Vorname", Kennzeichen)
    qint32 highlighted = -1;   // the Nr of the row highlighted last; -1 for none
    QString listSql;           // the list's query at closing (its selection, if any)
};
using StaffListPick = ChooserPick;
using VehicleListPick = ChooserPick;
// Opens the staff list modal as a chooser for the window named opener ("frmTEdit",
// "frmTSelect"). The staff windows sit above this folder: the program's wiring plugs the list
// in here; without it nobody can be chosen.
using StaffChooser = std::function<StaffListPick(QWidget* parent, const QString& opener)>;
// The vehicle list in the same way ("frmTEdit", "frmTBEdit", "frmTSelect").
using VehicleChooser = std::function<VehicleListPick(QWidget* parent, const QString& opener)>;
namespace Transactions {
extern StaffChooser OpenStaffChooser;
extern VehicleChooser OpenVehicleChooser;
}

// The chosen vehicle (Nr, Kennzeichen; the opener is the parent's name), person (Nr, the name as "Name Vorname") and outside
// grade name; nr -1 or an empty name when the user chose nothing.
PickedEntry PickVehicle(QWidget* parent);
PickedEntry PickPerson(QWidget* parent);
QString PickForeignGrade(QWidget* parent);

// What the choosers offer, read from the database; each throws jet::Error when a table
// cannot be read.
// The outside grade names (nr 0), in table order, without empty rows.
std::vector<PickedEntry> LoadForeignGradeChoices(jet::Database& db);

// One pump slot of a station as the station chooser offers it.
struct PumpSlotChoice {
    QString station;     // Stationen.Bezeichnung
    QString tank;        // Lager.Bezeichnung
    QString grade;       // Sorten.Bezeichnung
    double price = 0;    // the tank's VK-Preis
};
// Every named station's slots A to D, in that order, whose tank exists and holds a grade
// that exists; stations in table order.
std::vector<PumpSlotChoice> LoadPumpSlotChoices(jet::Database& db);
