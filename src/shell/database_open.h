#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <functional>

// Opening the program's database (start-up passes Shell::MainDatabase), with the repair of a damaged
// file and the restore from the backup file ("DBBakName"). Every repair and restore ends
// the program, so that the next start works on the repaired or restored file.

// Opens the database at databasePath (a local path) through Shell::WorkgroupWorkspace.
// 0 when db is open; -1 when the user declined to repair a damaged file
// (the database is closed then). Every other outcome ends the program inside the routine.
// A failing step while the current file is being moved aside throws jet::Error, with
// nothing replaced.
int OpenDatabaseWithRecovery(jet::Database& db, const QString& databasePath);

// Copies a database file into a consistent new file at target (created or overwritten)
// through the engine's backup copy. The target must not be open. On failure the message
// "Fehler beim Erstellen der Datenbankkopie" with the code Q (source not opened), Z
// (target not created) or K (copy failed) has been shown and the result is false; a name past
// the engine's limit (3044) is told in the engine's words beside its code.
// The copy takes look (the file it stands for: a restore's copy takes the place of the
// database set aside); without one the source's: every user and group gets on it the rights the
// look gives them, whoever makes it. A copy that would shut somebody out all the same is not put
// in place; its message says which file and whom (code K3111). notice, when given, is set to
// what the job has to tell besides (DatabaseFiles::LookNotGivenText). beforePlacing, where given,
// runs once the copy is complete and has its look, before anything under the target's name
// changes (a restore sets the database aside there); false from it ends the copy without a
// message, the caller tells why.
bool CopyDatabaseFile(const QString& source, const QString& target, const jet::FileLook& look = {},
                      QString* notice = nullptr, const std::function<bool()>& beforePlacing = {});
