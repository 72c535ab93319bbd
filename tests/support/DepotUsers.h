#pragma once
#include "platform/JetDatabaseFolder.h"
#include "support/AccessAcl.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <functional>
#include <optional>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

// The clerks of a depot PC as the tests that root runs make them: users with their own groups,
// two of them in the depot group, and one whom no database names. They exist for a child of
// the test alone (becomeDepotUser): the machine's own users and groups stay as they are.
namespace DepotUsers {

constexpr uid_t kClerkA = 4301;
constexpr uid_t kClerkB = 4302;
constexpr uid_t kClerkC = 4303;
constexpr uid_t kOutsider = 4304;
constexpr gid_t kDepotGroup = 4242;

inline constexpr char kPasswd[] = "root:x:0:0:root:/root:/bin/sh\n"
                                  "clerka:x:4301:4301::/:/bin/sh\n"
                                  "clerkb:x:4302:4302::/:/bin/sh\n"
                                  "clerkc:x:4303:4303::/:/bin/sh\n"
                                  "outsider:x:4304:4304::/:/bin/sh\n";
inline constexpr char kGroups[] = "root:x:0:\n"
                                  "clerka:x:4301:\n"
                                  "clerkb:x:4302:\n"
                                  "clerkc:x:4303:\n"
                                  "outsider:x:4304:\n"
                                  "depot:x:4242:clerka,clerkb\n";

// Writes the depot's passwd and group files into the folder users (made here).
inline void writeUsers(const QString& users)
{
    ASSERT_TRUE(QDir().mkpath(users));
    PutFile(users + "/passwd", kPasswd);
    PutFile(users + "/group", kGroups);
}

// In a child of the test (its prepare step): the users and groups of the depot PC are those
// of the folder users, for this process alone, and the process becomes user with his groups.
// A child that cannot ends with kChildCannotPrepare.
inline std::function<void()> becomeDepotUser(const QString& users, uid_t user)
{
    return [users, user] {
        EnterOwnMountNamespace();
        const QByteArray passwd = QFile::encodeName(users + "/passwd");
        const QByteArray group = QFile::encodeName(users + "/group");
        if (::mount(passwd.constData(), "/etc/passwd", nullptr, MS_BIND, nullptr) != 0
            || ::mount(group.constData(), "/etc/group", nullptr, MS_BIND, nullptr) != 0)
            ::_exit(kChildCannotPrepare);
        const struct passwd* entry = ::getpwuid(user);
        if (!entry || ::initgroups(entry->pw_name, entry->pw_gid) != 0 || ::setgid(entry->pw_gid) != 0
            || ::setuid(user) != 0)
            ::_exit(kChildCannotPrepare);
    };
}

// Why the depot's users cannot be made on this machine (a test skips with it), or nothing:
// only root may run the programs of other users, and only where a child gets a mount namespace
// of its own (root without CAP_SYS_ADMIN in a container, a chroot whose / is no mount point
// gives none).
inline QString whyNoDepotUsers(const QString& users)
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can run the programs of two users");
    const ChildEnd end = RunInChild([] { return QStringLiteral("ok"); }, becomeDepotUser(users, kClerkA), 60);
    if (end.exitedWith(kChildCannotPrepare))
        return QStringLiteral("this machine makes no mount namespace for a child, in which the depot's users could be made");
    if (!end.endedNormally() || end.text != "ok")
        return QStringLiteral("a child as a depot user did not run (status %1)").arg(end.status);
    return {};
}

// Makes the depot's users for the children of a test whose folder is dir, in its folder
// "users", and opens dir to them. Why that cannot be here (the test skips with it), or nothing.
inline QString prepareDepotUsers(const TempDir& dir, QString& users)
{
    if (::geteuid() != 0)
        return QStringLiteral("only root can run the programs of two users");
    if (!dir.othersCanReach())
        return QString::fromLatin1(TempDir::kNoFolderForOthers);
    OpenFolderToAll(dir.path());
    users = dir.file(QStringLiteral("users"));
    writeUsers(users);
    return whyNoDepotUsers(users);
}

// For a test that takes another user's part in a child where root runs it: the test's folder
// opened to every user. Why that cannot be here (the test skips with it), or nothing; an
// ordinary user takes the part himself, and needs nothing.
inline QString openForAnotherUser(const TempDir& dir)
{
    if (::geteuid() != 0)
        return {};
    if (!dir.othersCanReach())
        return QString::fromLatin1(TempDir::kNoFolderForOthers);
    OpenFolderToAll(dir.path());
    return {};
}

// Runs each body in a child of its own, prepared as its prepare step says, and lets them all
// go on at the same moment once every one is prepared; what each returned, in order.
inline std::vector<ChildEnd> RunAtOnce(const std::vector<std::pair<std::function<QString()>, std::function<void()>>>& children)
{
    int prepared[2];
    int go[2];
    if (::pipe(prepared) != 0 || ::pipe(go) != 0) {
        ADD_FAILURE() << "no pipe";
        return {};
    }
    std::vector<std::pair<pid_t, int>> started;
    for (const auto& [body, prepare] : children) {
        int told[2];
        if (::pipe(told) != 0) {
            ADD_FAILURE() << "no pipe";
            break;
        }
        const pid_t child = ForkTestChild();
        if (child == 0) {
            ::close(told[0]);
            ::close(prepared[0]);
            ::close(go[1]);
            ::alarm(60);
            if (prepare)
                prepare();
            WriteFromChild(prepared[1], QStringLiteral("."));
            ::close(prepared[1]);
            char c;
            while (::read(go[0], &c, 1) < 0 && errno == EINTR) {
            }
            WriteFromChild(told[1], body());
            ::_exit(0);
        }
        ::close(told[1]);
        started.emplace_back(child, told[0]);
    }
    ::close(prepared[1]);
    ::close(go[0]);
    // every child has told that it is prepared, or has ended
    char c;
    for (size_t i = 0; i < started.size(); ++i)
        if (::read(prepared[0], &c, 1) <= 0)
            break;
    ::close(prepared[0]);
    ::close(go[1]);
    std::vector<ChildEnd> ends;
    for (const auto& [child, told] : started) {
        ChildEnd end;
        end.text = ReadToEnd(told);
        ::close(told);
        ::waitpid(child, &end.status, 0);
        ends.push_back(end);
    }
    return ends;
}

} // namespace DepotUsers

// For as long as it lives, the file that lies at path now shows owner as its owner (and group
// as its group, where one is given), as a file another user made shows: through the seam the
// program looks at files through (PrivateFolder::setShown). The file is held open meanwhile, so
// that its number is never taken by a file or folder the program makes once it is gone.
class ShownOwner {
public:
    ShownOwner(const QString& path, uid_t owner, std::optional<gid_t> group = std::nullopt)
        : held_(::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC))
    {
        struct stat st {};
        EXPECT_EQ(::fstat(held_, &st), 0) << path.toStdString();
        previous_ = jet::PrivateFolder::setShown({});
        jet::PrivateFolder::setShown(
            [before = previous_, dev = st.st_dev, ino = st.st_ino, owner, group](struct stat& shown) {
                if (before)
                    before(shown);
                if (shown.st_dev == dev && shown.st_ino == ino) {
                    shown.st_uid = owner;
                    if (group)
                        shown.st_gid = *group;
                }
            });
    }
    ~ShownOwner()
    {
        jet::PrivateFolder::setShown(std::move(previous_));
        if (held_ >= 0)
            ::close(held_);
    }
    ShownOwner(const ShownOwner&) = delete;
    ShownOwner& operator=(const ShownOwner&) = delete;

private:
    int held_;
    jet::PrivateFolder::Shown previous_;
};

// Whether the file system of folder takes an access ACL.
inline bool aclsTakenIn(const QString& folder)
{
    const QString probe = folder + "/acl-probe";
    PutFile(probe, "");
    using namespace AccessAcl;
    const bool taken = give(probe, make({{kUserObj, 6}, {kUser, 4, 4242}, {kGroupObj, 0}, {kMask, 4}, {kOther, 0}})) == 0;
    QFile::remove(probe);
    return taken;
}

// Gives path the mode and the access ACL (none where empty).
inline void setLook(const QString& path, mode_t mode, const QByteArray& acl = {})
{
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    ASSERT_TRUE(AccessAcl::remove(path));
    if (!acl.isEmpty()) {
        ASSERT_EQ(AccessAcl::give(path, acl), 0);
    }
}
