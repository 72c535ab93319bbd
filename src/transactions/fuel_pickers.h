#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <functional>
#include <vector>

class QWidget;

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

// Opens the window of outside grade names modal as the chooser of a fuelling editor and
// returns the picked name ("" for none). That window sits above this folder: the program's
// wiring plugs it in here; without it no name can be chosen.
using ForeignGradeChooser = std::function<QString(QWidget* parent)>;
namespace Transactions {
extern ForeignGradeChooser OpenForeignGradeChooser;
}

// The chosen vehicle (Nr, Kennzeichen; the opener is the parent's name), person (Nr, the name as "Name Vorname") and outside
// grade name; nr -1 or an empty name when the user chose nothing.
PickedEntry PickVehicle(QWidget* parent);
PickedEntry PickPerson(QWidget* parent);
QString PickForeignGrade(QWidget* parent);

// What the choosers offer, read from the database; each throws jet::Error when a table
// cannot be read.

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
