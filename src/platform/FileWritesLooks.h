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

// Whether the file open as fd, which is to have the name path, lies where owners and modes are
// kept: by its file system's type, else by what a file made beside it keeps. A disk that keeps
// none (exFAT, FAT, NTFS without permissions) shows one mode for every file, and refuses a mode
// from anybody but its mount's owner.
bool keepsModes(int fd, const QString& path);

// The look of the regular file path names now, which the file old (as a stat of it) is: its
// rights as the file system keeps them, its owner and group as it shows them. None (not
// exact) where it is another file by now, or its look cannot be read whole.
jet::FileLook lookToKeep(const QString& path, const struct stat& old);

// Gives the file open as fd, which is to take the place of the file path names, that file's
// look old: every user and group gets the rights he had. Failure::Look where that cannot be.
Result keepLook(int fd, const QString& path, const jet::FileLook& old);

} // namespace FileWrites::looks
