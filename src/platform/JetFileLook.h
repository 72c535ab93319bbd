#pragma once
#include "platform/JetError.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>
#include <sys/types.h>

namespace jet {

// What a file that takes the place of another, or is a copy of another, is given of that one
// before it is put in place: its permission bits (never its set-id or sticky bits), its group
// and its access ACL. So a database stays exactly as private as it was, and no copy of it can
// be read by more users than the database itself.
struct FileLook {
    // The look of the file path names now (a link followed); none when there is none. Where
    // the file lies on a file system that keeps no owners and modes, what it shows may be the
    // mount's and not the file's own: a new file then takes none of the bits it does not have
    // already, and keeps its own group.
    static FileLook of(const QString& path);

    // What the file's own group may do (rwx as the three lowest bits): with an ACL its group
    // entry as far as the ACL's mask lets it through, else the group's permission bits.
    mode_t groupRights() const;

    bool known = false;
    bool exact = false;        // the bits, the group and the ACL are the file's own
    mode_t permissions = 0;    // 0777 at most; with an ACL the group's bits are the ACL's mask
    uid_t owner = 0;
    gid_t group = 0;
    // The access ACL as the system keeps it ("system.posix_acl_access"); empty where the file
    // has none beyond its permission bits.
    QByteArray acl;
};

// A user or a group named in an ACL.
struct NamedAccess {
    // every user whom no look names and who is in no group one names (with group false)
    static constexpr quint32 kEveryOther = 0xFFFFFFFFu;
    bool group = false;
    quint32 id = 0;
    bool operator==(const NamedAccess&) const = default;
};

// What became of a look given to a file.
struct LookGiven {
    // The system's error that kept the file from its permission bits, on a file system that
    // keeps them; 0 when they were given (or the file system keeps none).
    int error = 0;
    // The group could not be given: this user is not in it. The file keeps its own group then,
    // and its group has no rights on it, so that no other group reaches it. Only told where
    // the group had rights on the file it stands for.
    bool groupRefused = false;
    gid_t group = 0;           // the group that was to be given
    // The file system of the new file keeps owners and modes but takes no ACL: the users and
    // groups the ACL named, and that had rights, have none on the new file. It is given no
    // more than the owner's, its group's and the others' bits.
    std::vector<NamedAccess> accessLost;
    // The file system of the new file keeps no owners and modes (an exFAT or FAT stick, a
    // Windows share): who may read the file is what its mount shows for every file. Those who
    // could read the file it stands for and cannot read the new one are in accessLost (its
    // owner, its group, the users and groups its ACL named); those who can read the new file
    // and could not read that one are in accessGained, or openToAll where every user can;
    // closedToOthers where every user could read that one and not every user can read this one.
    // Those who can change the new file and could not change that one are in changeGained, or
    // changeOpenToAll where every user can; changeLost where this user could change that one
    // and cannot change the new one.
    bool keepsNoModes = false;
    std::vector<NamedAccess> accessGained;
    bool openToAll = false;
    bool closedToOthers = false;
    std::vector<NamedAccess> changeGained;
    bool changeOpenToAll = false;
    bool changeLost = false;
    // The file was not given the look, and must not be put in place or kept: this user is not
    // the owner of the look and could not give every user and group the rights it gives them.
    // accessLost: those who would have been shut out; takesNoAcl: the file system of the file
    // takes no ACL, in which they would have been named. error is set as well (EACCES), so
    // that nobody takes the file for one with its look.
    bool refused = false;
    bool takesNoAcl = false;
    // Users of the system who could do more with the file than with the one it stands for, had
    // it been given the look (counted with all their groups): the look was not given then, and
    // refused and error are set as above.
    std::vector<NamedAccess> wouldGain;
};

// A user of the system as the rights on a file are counted for him: his number and his groups
// (his own first, where he has one among those asked about).
struct SystemUser {
    uid_t id = 0;
    std::vector<gid_t> groups;
};
// What the program asks the system about its users, as a look is counted before it is given
// (nobody may do more with the new file than with the file it stands for, and nobody less):
// all groups of one user (none where the system knows no such user), and every user in any of
// some groups, each with those of them he is in (as his own group or as a further one). A test
// stands in for the users of a depot PC (a clerk in two groups, five thousand users); an empty
// one asks the system (getpwuid_r and getgrouplist; getgrgid_r and one walk of the users).
struct SystemUsers {
    std::function<std::vector<gid_t>(uid_t user)> groupsOf;
    std::function<std::vector<SystemUser>(const std::vector<gid_t>& groups)> membersOf;
    explicit operator bool() const { return groupsOf && membersOf; }
    // Answers from the list of every user with all his groups.
    static SystemUsers listed(std::vector<SystemUser> users);
};
// Returns the previous one.
SystemUsers setSystemUsers(SystemUsers users);

// While one lives in a thread, each user's groups and each group's members are asked of the
// system (or its stand-in) once: an open of a database judges every side file it finds and every
// look it gives with the same answers, and a count asks nothing twice.
class UsersAsked {
public:
    UsersAsked();
    ~UsersAsked();
    UsersAsked(const UsersAsked&) = delete;
    UsersAsked& operator=(const UsersAsked&) = delete;
};

// A user's and a group's name as the system knows them; the number where it knows none.
QString userName(uid_t id);
QString groupName(gid_t id);
// Users and groups as a message names them: "Benutzer max, Gruppe depot", "alle übrigen Benutzer".
QString namesOf(const std::vector<NamedAccess>& named);

// Gives the file open as fd exactly the rights the look like gives every user and every group,
// whoever makes it: the owner and group of like where this user may give them (root gives
// both); otherwise this user, as the file's owner, keeps his own rights on like, like's owner
// is named in the file's ACL as a user with his rights (root never: he may do all with every
// file), like's group as a group where the file keeps another, and the file's own group gets
// what like gives that group, or its others where like does not name it. like must be
// exact (read where owners and modes are kept). Where the file system takes no ACL, the file
// gets the owner, group and other bits alone, and those it names and could not let in are in
// accessLost; error: the system's error where the look could not be given.
LookGiven giveSharedLook(int fd, const FileLook& like);

// Why this user may not open the database at path, where its rights keep him out: the error
// that names the file, its owner and the rights he lacks (kNoReadPermission). Nothing where
// he may read it, or where it cannot be looked at: the engine's own error stands then.
std::optional<Error> refusedByRights(const QString& path);

} // namespace jet
