#pragma once
#include "platform/FileWrites.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetFileLook.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/DepotUsers.h"
#include "support/TempDir.h"

#include <QFile>
#include <QString>
#include <functional>
#include <optional>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>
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

// A file of another clerk's, as the test can have one: as an ordinary user a file of this
// user's that shows as kShownOwner's, written here; as root a file of the depot's clerk A,
// written by clerk B's program in a child, and where a child gets no mount namespace for the
// depot's users, a file of kShownOwner's, written by the program of nobody (65534) in a child.
class AnotherClerksFile {
public:
    // the owner another clerk's file shows, or has, where the test cannot make the depot's
    static constexpr uid_t kShownOwner = 4242;
    static constexpr uid_t kNobody = 65534;

    AnotherClerksFile() : dir_(TempDir::For::OtherUsersToo)
    {
        if (::geteuid() != 0)
            return;
        if (!dir_.othersCanReach()) {
            skip_ = QString::fromLatin1(TempDir::kNoFolderForOthers);
            return;
        }
        OpenFolderToAll(dir_.path());
        users_ = dir_.file(QStringLiteral("users"));
        DepotUsers::writeUsers(users_);
        depot_ = DepotUsers::whyNoDepotUsers(users_).isEmpty();
    }
    // Why the test cannot have such a file here; empty where it can.
    QString skipReason() const { return skip_; }
    QString folder() const { return dir_.path(); }
    // The other clerk's name, as the program tells it.
    QString owner() const { return depot_ ? QStringLiteral("clerka") : jet::userName(kShownOwner); }
    // What write says, written by this clerk while the file at path is the other one's (his:
    // true), or this clerk's own.
    QString write(const QString& path, const std::function<QString()>& write, bool his = true)
    {
        if (::geteuid() != 0) {
            std::optional<ShownOwner> shown;
            if (his)
                shown.emplace(path, kShownOwner);
            return write();
        }
        const uid_t clerk = depot_ ? DepotUsers::kClerkB : kNobody;
        const uid_t owner = his ? (depot_ ? DepotUsers::kClerkA : kShownOwner) : clerk;
        EXPECT_EQ(::chown(QFile::encodeName(path).constData(), owner, owner), 0);
        const std::function<void()> becomeClerk = depot_ ? DepotUsers::becomeDepotUser(users_, clerk) : [] {
            if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)
                ::_exit(kChildCannotPrepare);
        };
        const ChildEnd end = RunInChild(write, becomeClerk, 60);
        EXPECT_TRUE(end.endedNormally()) << end.status;
        return end.text;
    }

private:
    TempDir dir_;
    QString users_;
    QString skip_;
    bool depot_ = false;   // the depot's users are made for the children
};

