/*
 * Gives the fuelling windows plain functions for choosing a vehicle, a person or an outside grade,
 * and reads the pump slots a station chooser offers. The picking functions call the hooks defined
 * below, which have to be set beforehand; with an empty hook they return the same result as when
 * nothing is chosen.
 */
#include "transactions/fuel_pickers.h"

#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

namespace Transactions {
StaffChooser OpenStaffChooser;
ForeignGradeChooser OpenForeignGradeChooser;
VehicleChooser OpenVehicleChooser;
}

// Works in two passes: it first collects the occupied slots of the named stations, then resolves
// each tank and its grade. Following the collected order keeps stations and slots in sequence, and
// one station can yield up to four choices.
std::vector<PumpSlotChoice> LoadPumpSlotChoices(jet::Database& db)
{
    struct Candidate {
        QString station;
        qint32 tank = -1;
    };
    std::vector<Candidate> candidates;
    jet::Recordset stations = db.OpenRecordset(QStringLiteral("SELECT * FROM Stationen;"));
    for (; !stations.IsEOF(); stations.MoveNext()) {
        const QVariant name = stations.value(QStringLiteral("Bezeichnung"));
        if (name.isNull())
            continue;
        for (const char* slot : {"LagerA", "LagerB", "LagerC", "LagerD"}) {
            const QVariant tank = stations.value(QLatin1String(slot));
            // Null and negative numbers mark an empty slot; 0 is still looked up as a tank number.
            if (!tank.isNull() && tank.toInt() > -1)
                candidates.push_back({name.toString(), tank.toInt()});
        }
    }
    std::vector<PumpSlotChoice> choices;
    for (const Candidate& c : candidates) {
        jet::Recordset tank = db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ?"), {c.tank});
        // The end test comes first, since a field can only be read from a current row.
        if (tank.IsEOF() || tank.isNull(QStringLiteral("Sorte")))
            continue;
        jet::Recordset grade = db.OpenRecordset(QStringLiteral("SELECT Bezeichnung FROM Sorten WHERE Nr = ?"),
                                                {tank.value(QStringLiteral("Sorte")).toInt()});
        if (grade.IsEOF())
            continue;
        choices.push_back({c.station, tank.value(QStringLiteral("Bezeichnung")).toString(), grade.value(0).toString(),
                           jet::currencyValue(jet::currencyUnits(tank.value(QStringLiteral("VK-Preis"))))});
    }
    return choices;
}


PickedEntry PickVehicle(QWidget* parent)
{
    if (!Transactions::OpenVehicleChooser)
        return {};
    const QString opener = parent && !parent->objectName().isEmpty() ? parent->objectName() : QStringLiteral("frmTEdit");
    const VehicleListPick pick = Transactions::OpenVehicleChooser(parent, opener);
    // The chooser reports the name of the highlighted row even when none was taken, so the name is
    // dropped unless a number was picked.
    return {pick.picked, pick.picked < 0 ? QString() : pick.pickedName};
}

PickedEntry PickPerson(QWidget* parent)
{
    if (!Transactions::OpenStaffChooser)
        return {};
    const StaffListPick pick = Transactions::OpenStaffChooser(parent, QStringLiteral("frmTEdit"));
    return {pick.picked, pick.picked < 0 ? QString() : pick.pickedName};
}

QString PickForeignGrade(QWidget* parent)
{
    return Transactions::OpenForeignGradeChooser ? Transactions::OpenForeignGradeChooser(parent) : QString();
}
