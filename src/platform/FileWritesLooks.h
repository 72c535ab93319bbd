#pragma once
// What the one writer (FileWrites.cpp) and the plain files (PlainFile.cpp) share of the looks
// they give the files they make (FileWritesLooks.cpp). Only those include it.
#include "platform/FileWrites.h"

#include <QString>
#include <sys/stat.h>

namespace FileWrites::looks {

// The database's look now, where it can be given to a file (known and exact); none otherwise.
jet::FileLook databaseLook();

// Gives the file made anew, open as fd at path, the database's look db (see FileWrites::setDatabaseLookSource).
Result giveDatabaseLook(int fd, const QString& path, const jet::FileLook& db);

// Whether the file open as fd, which this writer just made and nobody else uses yet, lies where
// owners and modes are kept: by its file system's type, else by what it shows of the modes given
// to it. A disk that keeps none (exFAT, FAT, NTFS without permissions) shows one mode for every
// file, and refuses a mode from anybody but its mount's owner.
bool keepsModes(int fd);

// The look of the regular file path names now, which the file old (as a stat of it) is: its
// rights as the file system keeps them, its owner and group as it shows them. None (not
// exact) where it is another file by now, or its look cannot be read whole. Where its type
// does not tell whether its disk keeps owners and modes, the new file made beside it tells
// (keepLook).
jet::FileLook lookToKeep(const QString& path, const struct stat& old);

// Gives the file open as fd, which this writer just made to take the place of the file path
// names (was: a stat of it), that file's look old: every user, counted with all his groups, may
// do what he could, and nobody more. Failure::Look where that cannot be; nothing is given
// where the disk keeps no owners and modes.
Result keepLook(int fd, const QString& path, const jet::FileLook& old, const struct stat& was);

} // namespace FileWrites::looks
