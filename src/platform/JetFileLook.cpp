// The looks of the program's files: the permission bits, group and access ACL a file that
// takes the database's place, or copies it, is given of the database, and what is told where
// a disk cannot keep them.
#include "platform/JetFileLook.h"
#include "platform/JetFileInternals.h"

#include "platform/FileSystems.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QtEndian>

#include <algorithm>
#include <map>
#include <mutex>
#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <optional>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace jet {

using namespace internal;

namespace internal {

// An invalid id changes nothing and returns the current one.
uid_t fileSystemUser()
{
    return uid_t(::setfsuid(uid_t(-1)));
}

PrivateFolder::Shown& currentShown()
{
    static PrivateFolder::Shown shown;
    return shown;
}

PrivateFolder::ShownType& currentShownType()
{
    static PrivateFolder::ShownType shown;
    return shown;
}

// fstat as the file system shows what is open (see setShown).
bool shownStat(int fd, struct stat& st)
{
    if (::fstat(fd, &st) != 0)
        return false;
    if (currentShown())
        currentShown()(st);
    return true;
}

bool shownStatAt(int folder, const char* name, struct stat& st)
{
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    if (currentShown())
        currentShown()(st);
    return true;
}

std::optional<long> shownFileSystemType(int fd)
{
    struct statfs info {};
    if (::fstatfs(fd, &info) != 0)
        return std::nullopt;
    const long type = long(info.f_type);
    return currentShownType() ? currentShownType()(fd, type) : type;
}

} // namespace internal

namespace {

// An access ACL as the system keeps it: a version, then one entry per user or group it names
// and one each for the owner, the group, the mask and the others, in little-endian order.
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr quint32 kAclVersion = 2;
constexpr qsizetype kAclHeader = 4;
constexpr qsizetype kAclEntry = 8;
enum AclTag : quint16 { kUserObj = 0x01, kUser = 0x02, kGroupObj = 0x04, kGroup = 0x08, kMask = 0x10, kOther = 0x20 };

struct AclEntry {
    quint16 tag = 0;
    quint16 perm = 0;
    quint32 id = 0;
};

// The entries of an ACL; none when it is not one this program reads.
std::vector<AclEntry> aclEntries(const QByteArray& acl)
{
    std::vector<AclEntry> entries;
    if (acl.size() < kAclHeader || (acl.size() - kAclHeader) % kAclEntry != 0
        || qFromLittleEndian<quint32>(acl.constData()) != kAclVersion)
        return entries;
    for (qsizetype at = kAclHeader; at < acl.size(); at += kAclEntry) {
        const char* entry = acl.constData() + at;
        entries.push_back({qFromLittleEndian<quint16>(entry), qFromLittleEndian<quint16>(entry + 2),
                           qFromLittleEndian<quint32>(entry + 4)});
    }
    return entries;
}

// What the entry of tag in the ACL permits (rwx as the three lowest bits); missing where it has none.
quint16 aclPerm(const std::vector<AclEntry>& entries, quint16 tag, quint16 missing)
{
    for (const AclEntry& entry : entries)
        if (entry.tag == tag)
            return entry.perm & 07;
    return missing;
}

// The ACL with the group entry permitting nothing.
QByteArray withoutGroupRights(QByteArray acl)
{
    for (qsizetype at = kAclHeader; at + kAclEntry <= acl.size(); at += kAclEntry) {
        if (qFromLittleEndian<quint16>(acl.constData() + at) == kGroupObj)
            qToLittleEndian<quint16>(0, acl.data() + at + 2);
    }
    return acl;
}

// The permission bits that give no one more than the ACL's owner, group and other entries do.
mode_t bitsWithoutNamed(const QByteArray& acl)
{
    const std::vector<AclEntry> entries = aclEntries(acl);
    const mode_t group = aclPerm(entries, kGroupObj, 0) & aclPerm(entries, kMask, 07);
    return mode_t(aclPerm(entries, kUserObj, 0) << 6) | mode_t(group << 3) | aclPerm(entries, kOther, 0);
}

// The users and groups the ACL names that have rights through it.
std::vector<NamedAccess> namedWithRights(const QByteArray& acl)
{
    const std::vector<AclEntry> entries = aclEntries(acl);
    const quint16 mask = aclPerm(entries, kMask, 07);
    std::vector<NamedAccess> named;
    for (const AclEntry& entry : entries) {
        if ((entry.tag == kUser || entry.tag == kGroup) && (entry.perm & mask) != 0)
            named.push_back({entry.tag == kGroup, entry.id});
    }
    return named;
}

PrivateFolder::ReadsAcl& currentReadsAcl()
{
    static PrivateFolder::ReadsAcl reads;
    return reads;
}

// The access ACL of the file (st) through get (a name's or a descriptor's getxattr): empty where
// there is none (or the file system keeps none), nothing where it could not be read.
template <typename Get>
std::optional<QByteArray> readAcl(const struct stat& file, Get getxattr)
{
    const auto get = [&](void* buffer, size_t size) -> ssize_t {
        if (const int refused = currentReadsAcl() ? currentReadsAcl()(file) : 0) {
            errno = refused;
            return -1;
        }
        return getxattr(buffer, size);
    };
    for (int tries = 0; tries < 4; ++tries) {
        const ssize_t size = get(nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == EOPNOTSUPP ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
        if (size == 0)
            return QByteArray();
        QByteArray acl(size, Qt::Uninitialized);
        const ssize_t read = get(acl.data(), size_t(acl.size()));
        if (read >= 0) {
            acl.truncate(read);
            return acl;
        }
        if (errno != ERANGE)
            return std::nullopt;
    }
    return std::nullopt;
}

// The access ACL of the file at (st, a link followed). Where a descriptor of it is opened and
// closed again, the system drops every lock this process holds on the file, SQLite's on an open
// database among them: it is read by the name, and taken only when the name still names the
// same file afterwards. Only a file in a folder the program holds, which no connection keeps
// open, is read through a descriptor.
std::optional<QByteArray> aclOf(const At& at, const struct stat& st)
{
    std::optional<QByteArray> acl;
    if (at.folder == AT_FDCWD) {
        acl = readAcl(st, [&](void* buffer, size_t size) { return ::getxattr(at.name, kAccessAcl, buffer, size); });
        struct stat still {};
        if (::stat(at.name, &still) != 0 || still.st_dev != st.st_dev || still.st_ino != st.st_ino)
            return std::nullopt;
        return acl;
    }
    const int fd = ::openat(at.folder, at.name, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat same {};
    if (::fstat(fd, &same) == 0 && sameFile(same, st))
        acl = readAcl(st, [&](void* buffer, size_t size) { return ::fgetxattr(fd, kAccessAcl, buffer, size); });
    ::close(fd);
    return acl;
}

PrivateFolder::TakesAcl& currentTakesAcl()
{
    static PrivateFolder::TakesAcl takes;
    return takes;
}

// Gives the file open as fd the ACL (and with it its permission bits); 0 or the system's error.
int giveAcl(int fd, const QByteArray& acl)
{
    if (currentTakesAcl() && !currentTakesAcl()())
        return EOPNOTSUPP;
    return ::fsetxattr(fd, kAccessAcl, acl.constData(), size_t(acl.size()), 0) == 0 ? 0 : errno;
}

// Takes the access ACL from the file open as fd (one it took from its folder's default ACL);
// 0 or the system's error. A file without one, or on a file system without any, has none to lose.
int removeAcl(int fd)
{
    if (::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == EOPNOTSUPP)
        return 0;
    return errno;
}

} // namespace

namespace internal {

std::optional<QByteArray> aclOfDescriptor(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return readAcl(st, [&](void* buffer, size_t size) { return ::fgetxattr(fd, kAccessAcl, buffer, size); });
}

std::optional<QByteArray> aclOfName(int folder, const char* name)
{
    struct stat st {};
    if (::fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    if (folder == AT_FDCWD)
        return readAcl(st, [&](void* buffer, size_t size) { return ::lgetxattr(name, kAccessAcl, buffer, size); });
    // a name in a held folder: through the descriptor of the name itself, which reads nothing
    const int at = ::openat(folder, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (at < 0)
        return std::nullopt;
    const QByteArray reached = "/proc/self/fd/" + QByteArray::number(at);
    std::optional<QByteArray> acl =
        readAcl(st, [&](void* buffer, size_t size) { return ::getxattr(reached.constData(), kAccessAcl, buffer, size); });
    ::close(at);
    return acl;
}

// Gives the file open as fd (st) the look; keepsModes: its file system keeps owners and modes.
LookGiven giveLookTo(int fd, const struct stat& st, const FileLook& look, bool keepsModes)
{
    LookGiven given;
    given.group = look.group;
    mode_t bits = look.exact ? look.permissions : mode_t(look.permissions & st.st_mode & 0777);
    QByteArray acl = look.exact ? look.acl : QByteArray();
    if (look.exact && st.st_gid != look.group && ::fchown(fd, uid_t(-1), look.group) != 0) {
        // only a group that had rights loses them
        given.groupRefused = errno == EPERM && keepsModes && look.groupRights() != 0;
        if (errno != EPERM && keepsModes)
            given.error = errno;
        // another group than the one asked must not reach the file
        bits &= ~mode_t(070);
        acl = withoutGroupRights(acl);
    }
    if (!acl.isEmpty()) {
        const int e = giveAcl(fd, acl);
        if (e == 0)
            return given;
        if (keepsModes && e != EOPNOTSUPP && given.error == 0)
            given.error = e;
        // A file system that takes no ACL: the users and groups it names lose their rights,
        // and its mask, which the group's bits show, must not become the group's rights.
        bits = bitsWithoutNamed(acl);
        if (keepsModes && e == EOPNOTSUPP)
            given.accessLost = namedWithRights(acl);
    } else if (const int e = removeAcl(fd); e != 0 && keepsModes && given.error == 0) {
        given.error = e;
    }
    struct stat now {};
    if (::fstat(fd, &now) == 0 && (now.st_mode & 07777) == bits)
        return given;
    if (::fchmod(fd, bits) != 0 && keepsModes && given.error == 0)
        given.error = errno;
    return given;
}

// Whether the file open as fd (st) lies where owners and modes are kept: its file system's type
// says so, or a folder made beside it, in the folder of path, shows the modes it is given.
bool keepsModesAt(int fd, const struct stat& st, const QString& path)
{
    switch (modesByType(fd)) {
    case TypeSays::Kept: return true;
    case TypeSays::NotKept: return false;
    case TypeSays::Unknown: break;
    }
    const At folderAt(QFileInfo(path).absolutePath());
    const int folder = ::openat(folderAt.folder, folderAt.name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0)
        return false;
    const bool kept = keepsModesBeside(folder, st);
    ::close(folder);
    return kept;
}

// Who could read a file of the look and cannot read the new file that shows shown, who can
// read or change that one and could not do so with the other, and whether this user can still
// change it: on a disk that keeps no owners and modes, the mount decides for every file, and
// the program can give none of the look. This user, who reads the file to copy it, could read it.
void tellWhoReads(const FileLook& look, const struct stat& shown, LookGiven& given)
{
    constexpr mode_t kRead = 04;
    constexpr mode_t kWrite = 02;
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const mode_t mask = aclPerm(entries, kMask, 07);
    const bool othersRead = (look.permissions & kRead) != 0;
    const bool allRead = (shown.st_mode & kRead) != 0;
    // the new file as the mount shows it
    FileLook now;
    now.permissions = shown.st_mode & 0777;
    now.owner = shown.st_uid;
    now.group = shown.st_gid;
    // A user counts with his groups, as the system decides what he may do; root may do all
    // with every file, and is never named.
    const auto userMay = [](uid_t user, const FileLook& file, mode_t right) {
        return user == 0 || (rightsOf(user, file) & right) != 0;
    };
    const auto groupMay = [&](gid_t group, mode_t right) {
        if (group == look.group)
            return (look.groupRights() & right) != 0;
        for (const AclEntry& entry : entries)
            if (entry.tag == kGroup && entry.id == group)
                return (entry.perm & mask & right) != 0;
        return (look.permissions & right) != 0;
    };
    const auto readsNow = [&](const NamedAccess& who) {
        if (allRead)
            return true;
        return who.group ? gid_t(who.id) == shown.st_gid && (shown.st_mode & (kRead << 3)) != 0
                         : userMay(uid_t(who.id), now, kRead);
    };
    std::vector<NamedAccess> readers;
    if (look.permissions & (kRead << 6))
        readers.push_back({false, quint32(look.owner)});
    if (look.groupRights() & kRead)
        readers.push_back({true, quint32(look.group)});
    for (const AclEntry& entry : entries) {
        const NamedAccess named{entry.tag == kGroup, entry.id};
        if ((entry.tag == kUser || entry.tag == kGroup) && (entry.perm & mask & kRead)
            && std::find(readers.begin(), readers.end(), named) == readers.end())
            readers.push_back(named);
    }
    given.closedToOthers = othersRead && !allRead;
    if (!given.closedToOthers) {
        for (const NamedAccess& reader : readers)
            if (!readsNow(reader))
                given.accessLost.push_back(reader);
    }
    // Who may do right with the new file and could not with the other: every user (true), else
    // the owner and the group the mount shows. This user made the file and is not named.
    const auto gained = [&](mode_t right, std::vector<NamedAccess>& named) {
        if ((shown.st_mode & right) && !(look.permissions & right))
            return true;
        if ((shown.st_mode & (right << 6)) && shown.st_uid != fileSystemUser() && !userMay(shown.st_uid, look, right))
            named.push_back({false, quint32(shown.st_uid)});
        if ((shown.st_mode & (right << 3)) && !groupMay(shown.st_gid, right))
            named.push_back({true, quint32(shown.st_gid)});
        return false;
    };
    given.openToAll = gained(kRead, given.accessGained);
    given.changeOpenToAll = gained(kWrite, given.changeGained);
    // Whether this user may change the new file is decided as for any file of the owner, group
    // and mode the mount shows; root may change every file, whatever it shows.
    const uid_t self = fileSystemUser();
    given.changeLost = self != 0 && (rightsOf(self, look) & kWrite) && !(rightsOf(self, now) & kWrite);
}

SystemUsers& currentSystemUsers()
{
    static SystemUsers users;
    return users;
}

namespace {

// getpwent walks one list per process
std::mutex& userListLock()
{
    static std::mutex lock;
    return lock;
}

// A buffer for the reentrant calls of the user and group lists; grown where an entry needs more.
template <typename Call>
bool askWithBuffer(Call call)
{
    std::vector<char> buffer(16384);
    for (;;) {
        const int e = call(buffer);
        if (e != ERANGE || buffer.size() >= (size_t(1) << 24))
            return e == 0;
        buffer.resize(buffer.size() * 2);
    }
}

// All groups of the user as the system gives them at his login, his own first.
std::vector<gid_t> systemGroupsOf(uid_t user)
{
    std::vector<gid_t> groups;
    askWithBuffer([&](std::vector<char>& buffer) {
        struct passwd entry {};
        struct passwd* found = nullptr;
        const int e = ::getpwuid_r(user, &entry, buffer.data(), buffer.size(), &found);
        if (e != 0 || !found)
            return e;
        groups.resize(64);
        int count = int(groups.size());
        if (::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count) < 0) {
            groups.resize(size_t(std::max(count, 0)));
            ::getgrouplist(found->pw_name, found->pw_gid, groups.data(), &count);
        }
        groups.resize(size_t(std::max(count, 0)));
        return 0;
    });
    return groups;
}

void addOnce(std::vector<gid_t>& groups, gid_t group)
{
    if (std::find(groups.begin(), groups.end(), group) == groups.end())
        groups.push_back(group);
}

// Every user in any of the groups, with those of them he is in: the members each group lists by
// name, and those whose own group it is, found in one walk of the users; a listed member the
// walk does not show (a directory that lists none of its users) asked for by his name.
std::vector<SystemUser> systemMembersOf(const std::vector<gid_t>& groups)
{
    std::map<QByteArray, std::vector<gid_t>> listed;
    for (const gid_t group : groups)
        askWithBuffer([&](std::vector<char>& buffer) {
            struct group entry {};
            struct group* found = nullptr;
            const int e = ::getgrgid_r(group, &entry, buffer.data(), buffer.size(), &found);
            if (e == 0 && found)
                for (char** member = found->gr_mem; member && *member; ++member)
                    addOnce(listed[QByteArray(*member)], group);
            return e;
        });
    std::map<uid_t, std::vector<gid_t>> members;
    const auto add = [&](uid_t user, gid_t own, const std::vector<gid_t>* further) {
        std::vector<gid_t> in;
        if (std::find(groups.begin(), groups.end(), own) != groups.end())
            in.push_back(own);
        if (further)
            for (const gid_t group : *further)
                addOnce(in, group);
        if (in.empty())
            return;
        std::vector<gid_t>& known = members[user];
        for (const gid_t group : in)
            addOnce(known, group);
    };
    {
        const std::lock_guard<std::mutex> guard(userListLock());
        ::setpwent();
        while (const struct passwd* user = ::getpwent()) {
            const auto it = listed.find(QByteArray(user->pw_name));
            add(user->pw_uid, user->pw_gid, it == listed.end() ? nullptr : &it->second);
            if (it != listed.end())
                listed.erase(it);
        }
        ::endpwent();
    }
    for (const auto& [name, in] : listed)
        askWithBuffer([&](std::vector<char>& buffer) {
            struct passwd entry {};
            struct passwd* found = nullptr;
            const int e = ::getpwnam_r(name.constData(), &entry, buffer.data(), buffer.size(), &found);
            if (e == 0 && found)
                add(found->pw_uid, found->pw_gid, &in);
            return e;
        });
    std::vector<SystemUser> users;
    for (auto& [id, in] : members)
        users.push_back({id, std::move(in)});
    return users;
}

// What was asked of the system in this thread while a UsersAsked lives: each user's groups, and
// each group's members (with the other groups asked about with it that each is in).
struct Asked {
    int scopes = 0;
    std::map<uid_t, std::vector<gid_t>> groups;
    std::map<gid_t, std::vector<uid_t>> members;
};
thread_local Asked asked;

// All groups of the user, asked once while a UsersAsked lives.
std::vector<gid_t> groupsOfUser(uid_t user)
{
    const UsersAsked scope;
    auto known = asked.groups.find(user);
    if (known == asked.groups.end()) {
        const SystemUsers& stoodIn = currentSystemUsers();
        known = asked.groups.emplace(user, stoodIn ? stoodIn.groupsOf(user) : systemGroupsOf(user)).first;
    }
    return known->second;
}

// Every user in any of the groups, with those of them he is in; each group asked once while a
// UsersAsked lives.
std::vector<SystemUser> membersOf(const std::vector<gid_t>& groups)
{
    const UsersAsked scope;
    std::vector<gid_t> unasked;
    for (const gid_t group : groups)
        if (!asked.members.count(group))
            addOnce(unasked, group);
    if (!unasked.empty()) {
        const SystemUsers& stoodIn = currentSystemUsers();
        for (const gid_t group : unasked)
            asked.members[group];
        for (const SystemUser& member : stoodIn ? stoodIn.membersOf(unasked) : systemMembersOf(unasked))
            for (const gid_t group : member.groups)
                if (const auto it = asked.members.find(group); it != asked.members.end())
                    it->second.push_back(member.id);
    }
    std::map<uid_t, std::vector<gid_t>> in;
    for (const gid_t group : groups)
        for (const uid_t member : asked.members[group])
            addOnce(in[member], group);
    std::vector<SystemUser> members;
    members.reserve(in.size());
    for (auto& [id, memberOf] : in)
        members.push_back({id, std::move(memberOf)});
    return members;
}

// The groups a look names (its own and those of its ACL), and whether being in one of them
// decides anything: a group entry that gives other than the others do.
std::vector<gid_t> groupsNamed(const FileLook& look, bool* decide = nullptr)
{
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const quint16 mask = aclPerm(entries, kMask, 07);
    const mode_t other = look.permissions & 07;
    std::vector<gid_t> groups{look.group};
    bool decides = look.groupRights() != other;
    for (const AclEntry& entry : entries)
        if (entry.tag == kGroup) {
            addOnce(groups, gid_t(entry.id));
            decides = decides || (entry.perm & mask) != other;
        }
    if (decide)
        *decide = decides;
    return groups;
}

} // namespace

namespace {

// What the user's own entry lets him do with a file of the look, where he has one: as its owner,
// or as a user its ACL names. His groups change nothing then.
std::optional<mode_t> ownEntryRights(uid_t user, const FileLook& look)
{
    if (user == look.owner)
        return (look.permissions >> 6) & 07;
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const mode_t mask = aclPerm(entries, kMask, 07);
    for (const AclEntry& entry : entries)
        if (entry.tag == kUser && entry.id == user)
            return entry.perm & mask;
    return std::nullopt;
}

} // namespace

// What a user of these groups may do with a file of the look (rwx as the three lowest bits), as
// the system decides it: as its owner, as a user its ACL names, as a member of its group or of a
// group its ACL names (what all his matching entries give together, nothing where none gives
// anything), else as anybody.
mode_t rightsWith(uid_t user, const std::vector<gid_t>& groups, const FileLook& look)
{
    if (const std::optional<mode_t> own = ownEntryRights(user, look))
        return *own;
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const mode_t mask = aclPerm(entries, kMask, 07);
    bool inAGroup = false;
    mode_t rights = 0;
    for (const gid_t group : groups) {
        if (group == look.group) {
            inAGroup = true;
            rights |= look.groupRights();
        }
        for (const AclEntry& e : entries) {
            if (e.tag == kGroup && e.id == group) {
                inAGroup = true;
                rights |= e.perm & mask;
            }
        }
    }
    return inAGroup ? rights : look.permissions & 07;
}

// What the user may do with a file of the look (rwx as the three lowest bits): his groups are
// asked for only where they decide.
mode_t rightsOf(uid_t user, const FileLook& look)
{
    if (const std::optional<mode_t> own = ownEntryRights(user, look))
        return *own;
    bool decide = false;
    groupsNamed(look, &decide);
    return decide ? rightsWith(user, groupsOfUser(user), look) : look.permissions & 07;
}

} // namespace internal

mode_t FileLook::groupRights() const
{
    if (const std::vector<AclEntry> entries = aclEntries(acl); !entries.empty())
        return aclPerm(entries, kGroupObj, 0) & aclPerm(entries, kMask, 07);
    return (permissions >> 3) & 07;
}

namespace {

// The look of the regular file open as fd (st), its ACL read through readAcl where its file
// system keeps owners and modes. Where the ACL cannot be read, nothing of the look is taken for
// the file's own: a new file then gets no bit it does not have already, and no other group.
template <typename Judge, typename ReadAcl>
FileLook lookOf(const struct stat& st, bool& keepsModes, Judge judge, ReadAcl readAcl)
{
    FileLook look;
    keepsModes = false;
    if (!S_ISREG(st.st_mode))
        return look;
    look.known = true;
    look.permissions = st.st_mode & 0777;
    look.owner = st.st_uid;
    look.group = st.st_gid;
    keepsModes = judge();
    if (keepsModes) {
        if (const std::optional<QByteArray> acl = readAcl()) {
            look.exact = true;
            look.acl = *acl;
        }
    }
    return look;
}

// Each group a look names and what its members may do through it: the file's own group and the
// groups its ACL names, as far as its mask lets them through.
std::map<quint32, quint16> groupsOf(const FileLook& look)
{
    std::map<quint32, quint16> groups;
    groups[look.group] = quint16(look.groupRights());
    const std::vector<AclEntry> entries = aclEntries(look.acl);
    const quint16 mask = aclPerm(entries, kMask, 07);
    for (const AclEntry& entry : entries)
        if (entry.tag == kGroup)
            groups[entry.id] |= entry.perm & mask;
    return groups;
}

QByteArray aclOfEntries(const std::vector<AclEntry>& entries)
{
    QByteArray acl(kAclHeader + kAclEntry * qsizetype(entries.size()), '\0');
    qToLittleEndian<quint32>(kAclVersion, acl.data());
    qsizetype at = kAclHeader;
    for (const AclEntry& entry : entries) {
        qToLittleEndian<quint16>(entry.tag, acl.data() + at);
        qToLittleEndian<quint16>(entry.perm, acl.data() + at + 2);
        qToLittleEndian<quint32>(entry.id, acl.data() + at + 4);
        at += kAclEntry;
    }
    return acl;
}

// The users and groups a look names, each with what it lets him do (rwx as the lowest bits).
struct Named {
    std::map<quint32, quint16> users;
    std::map<quint32, quint16> groups;
};

// Whom like names besides owner, who is to own a file of its: its own owner and the users of
// its ACL, its group and the groups of its ACL, each with his rights through like.
Named namedBesides(const FileLook& like, uid_t owner)
{
    Named named;
    const std::vector<AclEntry> entries = aclEntries(like.acl);
    const quint16 mask = aclPerm(entries, kMask, 07);
    for (const AclEntry& entry : entries)
        if (entry.tag == kUser && entry.id != owner)
            named.users[entry.id] = entry.perm & mask;
    if (like.owner != owner)
        named.users[like.owner] = quint16((like.permissions >> 6) & 07);
    named.groups = groupsOf(like);
    return named;
}

// What the group is to have on a file that it owns: what named gives it (which then names it
// no more), else unnamed.
quint16 takeGroup(Named& named, gid_t group, quint16 unnamed)
{
    const auto it = named.groups.find(quint32(group));
    if (it == named.groups.end())
        return unnamed;
    const quint16 rights = it->second;
    named.groups.erase(it);
    return rights;
}

// like as a file that owner and group own has it.
FileLook ownedBy(FileLook like, uid_t owner, gid_t group)
{
    like.owner = owner;
    like.group = group;
    return like;
}

// The look of a file of owner's and group's that gives its owner ownerRights, its group
// groupRights, the users and groups named their rights and every other user what like gives
// its others: an ACL only where it names anybody.
FileLook lookNaming(const FileLook& like, uid_t owner, gid_t group, quint16 ownerRights, quint16 groupRights,
                    const Named& named)
{
    FileLook look = ownedBy(like, owner, group);
    const quint16 other = quint16(like.permissions & 07);
    if (named.users.empty() && named.groups.empty()) {
        look.acl.clear();
        look.permissions = mode_t(ownerRights << 6 | groupRights << 3 | other);
        return look;
    }
    constexpr quint32 kNoId = 0xFFFFFFFFu;
    std::vector<AclEntry> entries{{kUserObj, ownerRights, kNoId}};
    quint16 mask = groupRights;
    for (const auto& [id, perm] : named.users) {
        entries.push_back({kUser, perm, id});
        mask |= perm;
    }
    entries.push_back({kGroupObj, groupRights, kNoId});
    for (const auto& [id, perm] : named.groups) {
        entries.push_back({kGroup, perm, id});
        mask |= perm;
    }
    entries.push_back({kMask, mask, kNoId});
    entries.push_back({kOther, other, kNoId});
    look.acl = aclOfEntries(entries);
    look.permissions = mode_t(ownerRights << 6 | mask << 3 | other);
    return look;
}

} // namespace

FileLook FileLook::of(const QString& path)
{
    return internal::lookAt(path, true);
}

namespace internal {

FileLook lookAt(const QString& path, bool judged)
{
    const At at(path);
    const int fd = ::openat(at.folder, at.name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    FileLook look;
    struct stat st {};
    bool keepsModes = false;
    const auto judge = [&] { return judged ? keepsModesAt(fd, st, path) : modesByType(fd) != TypeSays::NotKept; };
    // as the file system shows it (see PrivateFolder::setShown)
    if (shownStat(fd, st))
        look = lookOf(st, keepsModes, judge, [&] { return aclOf(at, st); });
    ::close(fd);
    return look;
}

FileLook lookOfOpen(int fd, const QString& path, bool& keepsModes)
{
    struct stat st {};
    keepsModes = false;
    if (!shownStat(fd, st))
        return {};
    return lookOf(st, keepsModes, [&] { return keepsModesAt(fd, st, path); }, [&] { return aclOfDescriptor(fd); });
}

FileLook lookOfMade(int fd)
{
    struct stat st {};
    bool keepsModes = false;
    if (!shownStat(fd, st))
        return {};
    return lookOf(st, keepsModes, [] { return true; }, [&] { return aclOfDescriptor(fd); });
}

Counted countRights(const FileLook& made, const FileLook& like)
{
    Counted counted;
    // one look as the other: nobody may do other than he did
    if (made.owner == like.owner && made.group == like.group && (made.permissions & 0777) == (like.permissions & 0777)
        && made.acl == like.acl)
        return counted;
    const UsersAsked once;
    const auto add = [](std::vector<NamedAccess>& to, const NamedAccess& who) {
        if (std::find(to.begin(), to.end(), who) == to.end())
            to.push_back(who);
    };
    const auto count = [&](const NamedAccess& who, mode_t before, mode_t after) {
        if (before & ~after)
            add(counted.lost, who);
        if (after & ~before)
            add(counted.gained, who);
    };
    // each owner and each user either look names, with all his groups (asked only where they
    // decide); root may do all with every file
    std::vector<uid_t> users{made.owner, like.owner};
    for (const QByteArray* acl : {&made.acl, &like.acl})
        for (const AclEntry& entry : aclEntries(*acl))
            if (entry.tag == kUser)
                users.push_back(uid_t(entry.id));
    std::sort(users.begin(), users.end());
    users.erase(std::unique(users.begin(), users.end()), users.end());
    for (const uid_t user : users)
        if (user != 0)
            count({false, quint32(user)}, rightsOf(user, like), rightsOf(user, made));
    // Anybody else is told apart by the groups either look names that he is in: each member of
    // them with those he is in, and a user in none of them, who is one of either's others.
    std::vector<gid_t> named = groupsNamed(made);
    for (const gid_t group : groupsNamed(like))
        addOnce(named, group);
    for (const SystemUser& member : membersOf(named))
        if (member.id != 0 && !std::binary_search(users.begin(), users.end(), member.id))
            count({false, quint32(member.id)}, rightsWith(member.id, member.groups, like),
                  rightsWith(member.id, member.groups, made));
    constexpr uid_t kNobodyInParticular = uid_t(-1);
    count({false, NamedAccess::kEveryOther}, rightsWith(kNobodyInParticular, {}, like),
          rightsWith(kNobodyInParticular, {}, made));
    // And whoever becomes a member of a group later: a member of a group either look names, of
    // that group alone (nobody's number), may do no more with the new file; one of a group like
    // names loses nothing either. The made file's own group, which like may not name, gives its
    // members what each of them had; one who joins it later has no more.
    const std::vector<gid_t> likeGroups = groupsNamed(like);
    for (const gid_t group : named) {
        const std::vector<gid_t> alone{group};
        const mode_t before = rightsWith(kNobodyInParticular, alone, like);
        const mode_t after = rightsWith(kNobodyInParticular, alone, made);
        if (after & ~before)
            add(counted.gained, {true, quint32(group)});
        if ((before & ~after) && std::find(likeGroups.begin(), likeGroups.end(), group) != likeGroups.end())
            add(counted.lost, {true, quint32(group)});
    }
    return counted;
}

mode_t membersRights(const FileLook& like, gid_t group, uid_t owner)
{
    // one who joins the group later counts as one of like's others
    mode_t rights = like.permissions & 07;
    // a member's groups that like does not name change nothing of what he may do with it
    std::vector<gid_t> named = groupsNamed(like);
    addOnce(named, group);
    for (const SystemUser& member : membersOf(named))
        if (member.id != 0 && member.id != owner
            && std::find(member.groups.begin(), member.groups.end(), group) != member.groups.end())
            rights &= rightsWith(member.id, member.groups, like);
    return rights;
}

FileLook sideFileLook(const FileLook& database, uid_t owner, gid_t group)
{
    if (owner == database.owner && group == database.group)
        return ownedBy(database, owner, group);
    Named named = namedBesides(database, owner);
    // a group the database does not name gets nothing
    const quint16 groupRights = takeGroup(named, group, 0);
    return lookNaming(database, owner, group, quint16(rightsOf(owner, database) & 07), groupRights, named);
}

FileLook sharedLook(const FileLook& like, uid_t owner, gid_t group)
{
    if (owner == like.owner && group == like.group)
        return ownedBy(like, owner, group);
    Named named = namedBesides(like, owner);
    // root may do all with every file: naming him gives him nothing
    named.users.erase(0);
    // The maker's own group, where like does not name it, gets only what every member of it may
    // do with like: a member whom like shut out through another group gets nothing through it.
    const quint16 groupRights = takeGroup(named, group, quint16(membersRights(like, group, owner)));
    const quint16 ownerRights = quint16(rightsOf(owner, like) & 07);
    const FileLook look = lookNaming(like, owner, group, ownerRights, groupRights, named);
    // Each user of the system who may do with it other than with like (a member of the group who
    // had more as one of like's others) is named with what like lets him do: his entry decides
    // for him alone. Only a member of a group either names can: everybody else is one of the
    // others of both, and like's owner and the users it names are named already.
    std::vector<gid_t> groups = groupsNamed(like);
    addOnce(groups, group);
    bool more = false;
    for (const SystemUser& member : membersOf(groups)) {
        if (member.id == 0 || member.id == owner || named.users.count(member.id))
            continue;
        const mode_t had = rightsWith(member.id, member.groups, like);
        if (rightsWith(member.id, member.groups, look) != had) {
            named.users[member.id] = quint16(had);
            more = true;
        }
    }
    return more ? lookNaming(like, owner, group, ownerRights, groupRights, named) : look;
}

bool hasSideFileLook(const FileLook& file, const FileLook& database, bool aclTaken)
{
    const FileLook side = sideFileLook(database, file.owner, file.group);
    // a file system without ACLs keeps of that look what giveSharedLook can give there: the
    // bits, with nobody named
    if (!aclTaken)
        return file.acl.isEmpty()
               && (file.permissions & 0777) == (side.acl.isEmpty() ? side.permissions : bitsWithoutNamed(side.acl));
    return file.acl == side.acl && (file.permissions & 0777) == side.permissions;
}

bool takesAcl(int fd)
{
    if (currentTakesAcl() && !currentTakesAcl()())
        return false;
    return ::fgetxattr(fd, kAccessAcl, nullptr, 0) >= 0 || errno != EOPNOTSUPP;
}

bool opensToNoMoreThan(const FileLook& file, const FileLook& database)
{
    // the owners and the users either ACL names, one by one
    std::vector<uid_t> users{file.owner, database.owner};
    for (const QByteArray* acl : {&file.acl, &database.acl})
        for (const AclEntry& entry : aclEntries(*acl))
            if (entry.tag == kUser)
                users.push_back(uid_t(entry.id));
    // (root may do all with every file, whatever either gives him)
    for (const uid_t user : users)
        if (user != 0 && (rightsOf(user, file) & ~rightsOf(user, database)))
            return false;
    // Anybody else is matched by the groups he is in, else counts among the others. A group the
    // file names gives its members no more than the database's entry of that group, and nothing
    // where the database names it not; the others get no more than the database's others, nor
    // than a group the database names and the file does not (a member of it is an other here).
    const std::map<quint32, quint16> fileGroups = groupsOf(file);
    const std::map<quint32, quint16> databaseGroups = groupsOf(database);
    for (const auto& [id, perm] : fileGroups) {
        const auto it = databaseGroups.find(id);
        if (perm & ~(it == databaseGroups.end() ? 0 : it->second))
            return false;
    }
    const quint16 other = quint16(file.permissions & 07);
    if (other & ~database.permissions & 07)
        return false;
    for (const auto& [id, perm] : databaseGroups)
        if (!fileGroups.count(id) && (other & ~perm))
            return false;
    return true;
}

LookGiven giveDatabaseLook(int fd, const FileLook& look)
{
    const UsersAsked once;
    LookGiven given = giveSharedLook(fd, look);
    if (given.error != 0)
        return given;
    // giveSharedLook names those it could not let in only where the file system took no ACL
    const bool takesNoAcl = !given.accessLost.empty();
    given.accessLost.clear();
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        given.error = errno;
        return given;
    }
    const std::optional<QByteArray> acl = aclOfDescriptor(fd);
    if (!acl) {
        given.error = EIO;
        return given;
    }
    FileLook made;
    made.known = made.exact = true;
    made.permissions = st.st_mode & 0777;
    made.owner = st.st_uid;
    made.group = st.st_gid;
    made.acl = *acl;
    Counted counted = countRights(made, look);
    if (!counted.gained.empty()) {
        // what was given lets somebody in whom the count before let not: never put in place
        given.refused = true;
        given.wouldGain = std::move(counted.gained);
        given.error = EACCES;
        return given;
    }
    std::vector<NamedAccess> lost = std::move(counted.lost);
    if (lost.empty())
        return given;
    if (st.st_uid != look.owner) {
        // the owner, or whoever else, would be shut out of a file that another user made
        given.refused = true;
        given.takesNoAcl = takesNoAcl;
        given.accessLost = std::move(lost);
        given.error = EACCES;
        return given;
    }
    // The owner himself makes it: what the file system cannot keep is told, as it always was.
    // A group he is not in was named in the ACL; without one it is the group he could not give.
    if (!takesNoAcl)
        return given;
    const auto group = std::find(lost.begin(), lost.end(), NamedAccess{true, quint32(look.group)});
    if (st.st_gid != look.group && group != lost.end()) {
        lost.erase(group);
        given.groupRefused = true;
    }
    given.accessLost = std::move(lost);
    return given;
}

} // namespace internal

LookGiven giveSharedLook(int fd, const FileLook& like)
{
    return giveLookFor(fd, like, sharedLook);
}

namespace internal {

LookGiven giveLookFor(int fd, const FileLook& like, FileLook (*lookFor)(const FileLook& like, uid_t owner, gid_t group))
{
    LookGiven given;
    given.group = like.group;
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        given.error = errno;
        return given;
    }
    // the users are asked about once for the look and its count
    const UsersAsked once;
    // the owner and group of the look where this user may give them (root may give both)
    if ((st.st_uid != like.owner || st.st_gid != like.group) && ::fchown(fd, like.owner, like.group) != 0
        && st.st_gid != like.group)
        ::fchown(fd, uid_t(-1), like.group);
    if (::fstat(fd, &st) != 0) {
        given.error = errno;
        return given;
    }
    FileLook shared = lookFor(like, st.st_uid, st.st_gid);
    // a file system without ACLs: no user or group the ACL names gets in
    const bool aclTaken = shared.acl.isEmpty() || takesAcl(fd);
    if (!aclTaken) {
        given.accessLost = namedWithRights(shared.acl);
        shared.permissions = bitsWithoutNamed(shared.acl);
        shared.acl.clear();
    }
    // Counted before it is given: where anybody could do more with the file than with like, it
    // keeps what it has (its maker's alone).
    if (std::vector<NamedAccess> gained = countRights(shared, like).gained; !gained.empty()) {
        given.refused = true;
        given.takesNoAcl = !aclTaken;
        given.wouldGain = std::move(gained);
        given.error = EACCES;
        return given;
    }
    mode_t bits = shared.permissions;
    if (!shared.acl.isEmpty()) {
        const int e = giveAcl(fd, shared.acl);
        if (e == 0)
            return given;
        if (e != EOPNOTSUPP) {
            given.error = e;
            return given;
        }
        // a file system that takes no ACL after all: its bits alone let nobody more in than
        // the ACL would have
        bits = bitsWithoutNamed(shared.acl);
        given.accessLost = namedWithRights(shared.acl);
    } else if (const int e = removeAcl(fd); e != 0) {
        given.error = e;
        return given;
    }
    if (::fchmod(fd, bits) != 0)
        given.error = errno;
    return given;
}

} // namespace internal

std::optional<Error> refusedByRights(const QString& path)
{
    const At at(path);
    const int fd = ::openat(at.folder, at.name, O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool seen = shownStat(fd, st) && S_ISREG(st.st_mode);
    ::close(fd);
    // the system decides, with the file's ACL and every group of this user's
    if (!seen || ::faccessat(at.folder, at.name, R_OK, AT_EACCESS) == 0 || errno != EACCES)
        return std::nullopt;
    const bool changes = ::faccessat(at.folder, at.name, W_OK, AT_EACCESS) == 0;
    return Error(kNoReadPermission,
                 QStringLiteral("Die Datenbank %1 des Benutzers %2 kann nicht geöffnet werden: Sie dürfen sie %3. Setzen "
                                "Sie sich mit dem Systemadministrator in Verbindung")
                     .arg(shownName(path), userName(st.st_uid),
                          changes ? QStringLiteral("nicht lesen") : QStringLiteral("weder lesen noch ändern")));
}

QString userName(uid_t id)
{
    struct passwd entry {};
    struct passwd* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getpwuid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_name)
        return QString::fromLocal8Bit(found->pw_name);
    return QString::number(id);
}

QString groupName(gid_t id)
{
    struct group entry {};
    struct group* found = nullptr;
    std::vector<char> buffer(16384);
    if (::getgrgid_r(id, &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(id);
}

QString namesOf(const std::vector<NamedAccess>& named)
{
    QStringList names;
    for (const NamedAccess& access : named)
        names << (!access.group && access.id == NamedAccess::kEveryOther ? QStringLiteral("alle übrigen Benutzer")
                  : access.group ? QStringLiteral("Gruppe ") + groupName(gid_t(access.id))
                               : QStringLiteral("Benutzer ") + userName(uid_t(access.id)));
    return names.join(QStringLiteral(", "));
}

SystemUsers setSystemUsers(SystemUsers users)
{
    return std::exchange(currentSystemUsers(), std::move(users));
}

SystemUsers SystemUsers::listed(std::vector<SystemUser> users)
{
    struct Index {
        std::map<uid_t, std::vector<gid_t>> groups;
        std::map<gid_t, std::vector<uid_t>> members;
    };
    auto index = std::make_shared<Index>();
    for (SystemUser& user : users) {
        for (const gid_t group : user.groups)
            index->members[group].push_back(user.id);
        index->groups[user.id] = std::move(user.groups);
    }
    SystemUsers stoodIn;
    stoodIn.groupsOf = [index](uid_t user) {
        const auto it = index->groups.find(user);
        return it == index->groups.end() ? std::vector<gid_t>() : it->second;
    };
    stoodIn.membersOf = [index](const std::vector<gid_t>& groups) {
        std::map<uid_t, std::vector<gid_t>> in;
        for (const gid_t group : groups)
            if (const auto it = index->members.find(group); it != index->members.end())
                for (const uid_t member : it->second)
                    addOnce(in[member], group);
        std::vector<SystemUser> members;
        for (auto& [id, memberOf] : in)
            members.push_back({id, std::move(memberOf)});
        return members;
    };
    return stoodIn;
}

UsersAsked::UsersAsked()
{
    ++asked.scopes;
}

UsersAsked::~UsersAsked()
{
    if (--asked.scopes == 0) {
        asked.groups.clear();
        asked.members.clear();
    }
}

PrivateFolder::Shown PrivateFolder::setShown(Shown shown)
{
    Shown previous = std::move(currentShown());
    currentShown() = std::move(shown);
    return previous;
}

PrivateFolder::ShownType PrivateFolder::setShownType(ShownType shown)
{
    ShownType previous = std::move(currentShownType());
    currentShownType() = std::move(shown);
    return previous;
}

PrivateFolder::TakesAcl PrivateFolder::setTakesAcl(TakesAcl takes)
{
    TakesAcl previous = std::move(currentTakesAcl());
    currentTakesAcl() = std::move(takes);
    return previous;
}

PrivateFolder::ReadsAcl PrivateFolder::setReadsAcl(ReadsAcl reads)
{
    ReadsAcl previous = std::move(currentReadsAcl());
    currentReadsAcl() = std::move(reads);
    return previous;
}

} // namespace jet
