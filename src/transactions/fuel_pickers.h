#pragma once
#include "platform/JetDatabase.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class QListWidget;
class QPushButton;

// A plain list of entries to pick one from. It stands in for the vehicle list as the chooser
// of the fuelling editor until that window can be opened in its pick mode.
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

// What the staff list, opened as a chooser, leaves behind when it has closed.
struct StaffListPick {
    qint32 picked = -1;        // the person taken with "&Verwenden"; -1 for none
    QString pickedName;        // the name of the row highlighted last ("Name Vorname")
    qint32 highlighted = -1;   // the Nr of the row highlighted last; -1 for none
    QString listSql;           // the list's query at closing (its selection, if any)
};
// Opens the staff list modal as a chooser for the window named opener ("frmTEdit",
// "frmTSelect"). The staff windows sit above this folder: the program's wiring plugs the list
// in here; without it nobody can be chosen.
using StaffChooser = std::function<StaffListPick(QWidget* parent, const QString& opener)>;
namespace Transactions {
extern StaffChooser OpenStaffChooser;
}

// Opens the window of outside grade names modal as the chooser of a fuelling editor and
// returns the picked name ("" for none). That window sits above this folder: the program's
// wiring plugs it in here; without it no name can be chosen.
using ForeignGradeChooser = std::function<QString(QWidget* parent)>;
namespace Transactions {
extern ForeignGradeChooser OpenForeignGradeChooser;
}

// The chosen vehicle (Nr, Kennzeichen), person (Nr, the name as "Name Vorname") and outside
// grade name; nr -1 or an empty name when the user chose nothing.
PickedEntry PickVehicle(QWidget* parent);
PickedEntry PickPerson(QWidget* parent);
QString PickForeignGrade(QWidget* parent);

// What the choosers offer, read from the database; each throws jet::Error when a table
// cannot be read.
// The vehicles (Nr, Kennzeichen) in the order of Kennzeichen.
std::vector<PickedEntry> LoadVehicleChoices(jet::Database& db);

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
