/*
 * Turns stored keys into display text: the tank numbers in the stations' slot fields into grade
 * names, and a vehicle's #PPtr into a person's label. SlotGradeNames first merges the slots of all
 * stations and looks names up only when no slot is in conflict. AssignedPersonLabel follows the
 * pointer from Fuhrpark to Personal and leaves the layout to PersonLabel.
 */
#include "vehicles/vehicle_fields.h"

#include "platform/JetDatabase.h"
#include "shell/field_values.h"

namespace {
// The scan accepts only tank numbers above 0, so these negative marks cannot be mistaken for a
// tank.
constexpr qint64 kNoTank = -1;
constexpr qint64 kConflict = -2;
} // namespace

std::optional<std::array<QString, 4>> SlotGradeNames(jet::Database& db)
{
    std::array<qint64, 4> tanks = {kNoTank, kNoTank, kNoTank, kNoTank};
    static const char* const slotFields[] = {"LagerA", "LagerB", "LagerC", "LagerD"};
    jet::Recordset stations = db.OpenRecordset(QStringLiteral("SELECT * FROM Stationen;"));
    for (; !stations.IsEOF(); stations.MoveNext()) {
        for (int i = 0; i < 4; ++i) {
            const QVariant field = stations.value(QLatin1String(slotFields[i]));
            // A conflict is final: with tanks 3, 5 and 3 on one slot, the third station must not
            // clear it. Null or 0 means no tank there and contradicts nothing.
            if (IsNull(field) || field.toLongLong() <= 0 || tanks[i] == kConflict)
                continue;
            if (tanks[i] == kNoTank)
                tanks[i] = field.toLongLong();
            else if (tanks[i] != field.toLongLong())
                tanks[i] = kConflict;
        }
    }
    std::array<QString, 4> names;
    for (int i = 0; i < 4; ++i) {
        if (tanks[i] == kConflict)
            return std::nullopt;
    }
    for (int i = 0; i < 4; ++i) {
        if (tanks[i] == kNoTank)
            continue;
        jet::Recordset grade = db.OpenRecordset(
            QStringLiteral("SELECT Sorten.Bezeichnung FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr "
                           "WHERE Lager.Nr = ?"),
            {tanks[i]});
        // A missing Lager or Sorten row, or a Null name, leaves the slot's name empty, just like a
        // slot without a tank.
        if (!grade.IsEOF() && !grade.value(0).isNull())
            names[i] = grade.value(0).toString();
    }
    return names;
}

// The two blanks follow the last part too: 12, Null and "Abc" give "12  Abc  ".
QString PersonLabel(const QVariant& nr, const QVariant& vorname, const QVariant& name)
{
    QString label;
    // an empty part is left out as a Null one is: no run of blanks where a name is missing
    for (const QVariant& part : {nr, vorname, name})
        if (!IsNull(part) && !part.toString().isEmpty())
            label += part.toString() + QStringLiteral("  ");
    return label;
}

std::optional<QString> AssignedPersonLabel(jet::Database& db, qint32 vehicleNr)
{
    jet::Recordset vehicle = db.OpenRecordset(QStringLiteral("SELECT [#PPtr] FROM Fuhrpark WHERE Nr = ?"), {vehicleNr});
    if (vehicle.IsEOF() || vehicle.value(0).isNull())
        return std::nullopt;
    jet::Recordset person = db.OpenRecordset(QStringLiteral("SELECT Nr, Vorname, Name FROM Personal WHERE Nr = ?"),
                                             {vehicle.value(0).toLongLong()});
    if (person.IsEOF())
        return std::nullopt;
    return PersonLabel(person.value(0), person.value(1), person.value(2));
}
