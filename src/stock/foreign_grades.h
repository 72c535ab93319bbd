#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <QStringList>

// The grade names of fuellings made outside the own stations (table FremdSorten). Names are
// not unique; a name is matched exactly, letter case counting, so that a change or a delete
// touches the rows of that name and no other. Each call throws jet::Error when the table
// cannot be read or written; the caller reports it.

// The names in table order, without empty rows.
QStringList LoadForeignGrades(jet::Database& db);
// Adds a row with the name.
void AddForeignGrade(jet::Database& db, const QString& name);
// Gives the first row of oldName the new name; nothing when there is no such row.
void RenameForeignGrade(jet::Database& db, const QString& oldName, const QString& newName);
// Deletes every row of the name.
void DeleteForeignGrade(jet::Database& db, const QString& name);
