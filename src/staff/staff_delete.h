#pragma once
#include <QtGlobal>

class ListModel;
namespace jet {
class Database;
}

// Removes the list's current person: the vehicles assigned to it lose their person
// (Fuhrpark.#PPtr Null) and the row goes, in one transaction. Throws on failure; nothing is
// changed then.
void DeleteStaffRow(jet::Database& db, ListModel& list, qint32 nr);
