#pragma once
#include "platform/FileWrites.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileLook.h"
#include "support/AccessAcl.h"

#include <QFile>
#include <QString>
#include <functional>
#include <sys/stat.h>
#include <utility>

// What the tests of the files kept for all clerks share: the database whose look such a file
// is made with, a file system that takes no ACL, and a file's look as a text to compare.

// For as long as it lives, the files kept for all clerks are made with the look of the file at
// database (none where the path is empty), as the program makes them with its open database's.
class DatabaseLookOf {
public:
    explicit DatabaseLookOf(const QString& database)
        : previous_(FileWrites::setDatabaseLookSource([database] {
              return database.isEmpty() ? jet::FileLook{} : jet::FileLook::of(database);
          }))
    {
    }
    ~DatabaseLookOf() { FileWrites::setDatabaseLookSource(std::move(previous_)); }
    DatabaseLookOf(const DatabaseLookOf&) = delete;
    DatabaseLookOf& operator=(const DatabaseLookOf&) = delete;

private:
    std::function<jet::FileLook()> previous_;
};

// For as long as it lives, the file systems the program gives its files a look on keep owners
// and modes but take no ACL (ext4 mounted with "noacl", an NFS share).
class AclsNotTaken {
public:
    AclsNotTaken() : previous_(jet::PrivateFolder::setTakesAcl([] { return false; })) {}
    ~AclsNotTaken() { jet::PrivateFolder::setTakesAcl(std::move(previous_)); }
    AclsNotTaken(const AclsNotTaken&) = delete;
    AclsNotTaken& operator=(const AclsNotTaken&) = delete;

private:
    jet::PrivateFolder::TakesAcl previous_;
};

// The look of the file at path as a text: its permission bits (octal), owner and group, and
// its ACL as getfacl writes it; "fehlt" where there is no file.
inline QString LookText(const QString& path)
{
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("fehlt");
    return QStringLiteral("%1 %2:%3 %4")
        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
        .arg(st.st_uid)
        .arg(st.st_gid)
        .arg(AccessAcl::text(AccessAcl::of(path)));
}
