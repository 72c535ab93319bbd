#pragma once
#include <QString>
#include <QVariant>
#include <array>
#include <optional>

namespace jet {
class Database;
}

// The grade names of the pump slots A to D when every station that has a tank on a slot has
// the same tank there (stations active or not); a slot without a tank anywhere has an empty
// name. nullopt when two stations hold different tanks on the same slot: the editor then
// cannot tell which grades a vehicle's slot bits mean. Throws when a table cannot be read.
std::optional<std::array<QString, 4>> SlotGradeNames(jet::Database& db);

// The person label of a vehicle: Nr, Vorname and Name of its assigned person (#PPtr), each
// followed by two blanks, a Null part left out with its blanks; nullopt when the vehicle has
// no person, or the person is gone. Throws when a table cannot be read.
std::optional<QString> AssignedPersonLabel(jet::Database& db, qint32 vehicleNr);
// The label of a Personal row.
QString PersonLabel(const QVariant& nr, const QVariant& vorname, const QVariant& name);
