#pragma once
#include "platform/JetError.h"

#include <QStringList>
#include <optional>

namespace jet {

namespace detail {
// The name of the VFS every connection of the program runs on (see JetEngineVfs.cpp).
// The first call makes the engine's settings for the whole process, before the engine
// starts: whatever reaches the engine calls this first.
const char* programVfs();
// The settings the engine did not take because something had started it before (each also
// told on the standard error output); empty when all were taken.
QStringList refusedEngineSettings();
// The engine could not open a file under the name of a side file of the database (its log,
// shared memory or journal; database as the engine names it, or nullptr for any) because the
// program does not use that file, or because none is there and this user, who may only read
// the database, may not make it: the error that says which file, whose, and why
// (kSideFileNotUsed). Once asked, it is told no more.
std::optional<Error> sideFileRefusal(const char* database);
// Whether e is the last refusal told on this thread (sideFileRefusal) of a side file that would
// have been made anew, but for another copy that had the database open: a copy that starts at
// the same moment, and holds the engine's read lock on the database while it judges the same
// files. Either steps back from the database and comes again a moment later (see connect in
// JetDatabase.cpp); once one has made the files anew, the other takes them.
bool waitsForOtherCopies(const Error& e);
} // namespace detail

// What a clerk who may only read the database is told when a file beside it that the engine or
// the program needs (the log, the shared memory, the lock file) is missing and he may not make
// it: which file, and that a clerk who may change the database has to start the program once
// (kSideFileNotUsed).
Error missingForReader(const QString& database, const QString& file);

} // namespace jet
