#pragma once
// What the program's own folders (JetDatabaseFolder.cpp), the looks of its files
// (JetFileLook.cpp) and the engine's file calls (JetEngineVfs.cpp) share, and the looks the one
// writer gives its files (FileWritesLooks.cpp). Only those include it.
#include "platform/JetDatabaseFolder.h"

#include <QByteArray>
#include <QString>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <vector>

namespace jet::internal {

// A folder held: its descriptor, and the folder it was made in as the user knows it.
struct Held {
    int fd = -1;
    QString madeIn;
};

// The held folder and the name in it ("" for the folder itself), for a name through a folder
// this process holds; a descriptor of -1 for any other name.
Held heldOf(const char* path, const char*& name);
// The held folder and the name in it ("." for the folder itself), for a name through a folder
// this process holds; false for any other name.
bool throughHold(const char* path, int& folder, const char*& name);

// The folder (or AT_FDCWD) and the name for the *at calls.
struct At {
    explicit At(const QString& path);
    QByteArray bytes;
    int folder = AT_FDCWD;
    const char* name = nullptr;
};

// The user that owns what this process makes (it differs from the effective user only while
// the process works for another one).
uid_t fileSystemUser();
PrivateFolder::Watch& currentWatch();
// Whether two looks at files are of one file.
inline bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}
// fstat as the file system shows what is open (see PrivateFolder::setShown).
bool shownStat(int fd, struct stat& st);
// The same for name in folder, looked at without opening it (a link as the link).
bool shownStatAt(int folder, const char* name, struct stat& st);
// Removes name in folder as long as it is still the file st (a folder only when empty).
void removeIfStillAt(int folder, const char* name, const struct stat& st);
// The type of the file system of what is open (statfs's f_type, see PrivateFolder::setShownType);
// nothing where it does not tell.
std::optional<long> shownFileSystemType(int fd);
// Removes what is open as fd by its name in parent, as long as that name still leads to it.
void removeIfStill(int parent, const char* name, int fd);

// The system's error with which a call is refused (PrivateFolder::setRefuses), 0 where it may run.
int refused(PrivateFolder::Call call);
// A new file without a name in the folder open as folder, open as flags (O_ACCMODE and the
// like) for this user alone: -1 and errno where the file system makes none.
int makeNameless(int folder, int flags);
// Gives the nameless file open as fd the name in folder, only where nothing is under it: 0,
// EEXIST where something is, or the system's error where it cannot be given a name.
int nameNameless(int fd, int folder, const char* name);
// The file name in from (a folder) put at name in to only where nothing is, never replacing:
// as PrivateFolder::placeAt.
int placeWithoutReplacing(int from, const char* fromName, int to, const char* name);

// What the file system of what is open as fd keeps, as far as its type tells: Kept (the disks
// of Linux itself), NotKept (FAT, exFAT), Unknown (FUSE, NTFS, shares: it depends on the mount).
enum class TypeSays { Kept, NotKept, Unknown };
TypeSays modesByType(int fd);
// Whether the file or folder open as fd, which this process made and nobody else uses yet,
// shows each of the two modes given to it in turn through that descriptor, as this user's:
// nobody else can arrange what it shows, and no name is looked at. It keeps the second mode.
bool showsModes(int fd, mode_t first, mode_t second);
// Whether the file open as fd, which this process just made and nobody else uses yet, lies where
// owners and modes are kept: by its type, else by what it shows of the modes given to it. It is
// left open to its maker alone (0600).
bool madeFileKeepsModes(int fd);

// What a folder this process made shows of the file system it lies on.
struct Probed {
    bool made = false;   // it could be judged
    // Each mode given to the folder shows: the file system keeps modes, and the folder shows
    // this user as its owner. One that keeps none shows one mode for every folder.
    bool keepsModes = false;
    uid_t owner = 0;     // the owner a file made there shows
};
// The folder open as fd (shown: as it shows), which this process just made: by its type, else by
// the modes given to it and, where they do not show, by what a file made in it (without a name,
// or under one of its own) shows.
Probed judgeFolder(int fd, const struct stat& shown);
// Whether the disk of the folder open as folder, on which file lies, keeps owners and modes: by a
// folder made there under a name of its own, judged as above and removed again. Where what shows
// could be another user's, it is taken for a disk that keeps them.
bool keepsModesBeside(int folder, const struct stat& file);

// The access ACL of what is open as fd: empty where there is none, nothing where it could not
// be read.
std::optional<QByteArray> aclOfDescriptor(int fd);
// The same for name in folder (a link as the link), read without opening it, which no read
// right is needed for.
std::optional<QByteArray> aclOfName(int folder, const char* name);
// Gives the file open as fd (st) the look; keepsModes: its file system keeps owners and modes.
LookGiven giveLookTo(int fd, const struct stat& st, const FileLook& look, bool keepsModes);
// Whether the file open as fd (st), which is not this process's to change, lies where owners and
// modes are kept: by its type, else by a folder made beside it (keepsModesBeside).
bool keepsModesAt(int fd, const struct stat& st, const QString& path);
// On a disk without owners and modes: who lost and who gained access to the new file (shown).
void tellWhoReads(const FileLook& look, const struct stat& shown, LookGiven& given);
// What the user may do with a file of the look (rwx as the three lowest bits), as the system
// decides it: as its owner, or as a user its ACL names, without asking for his groups; else with
// all his groups (see setSystemUsers), where a group it names gives other than its others.
mode_t rightsOf(uid_t user, const FileLook& look);
// The same for a user of these groups.
mode_t rightsWith(uid_t user, const std::vector<gid_t>& groups, const FileLook& look);

// Who could do more, and who less, with a file of the look made than with a file of the look
// like, counted for whom the looks can tell apart: each owner and each user either look names,
// with all his groups; every other member of a group either names, with those of them he is in
// (as the system grants him rights: his ACL entry, else all his matching group entries together,
// else the others'); a member of each group either names who is in it alone (one who joins it
// later) may do no more, and one of a group like names no less; and a user in none of them
// (NamedAccess::kEveryOther). Root may do all with every file and is never counted.
struct Counted {
    std::vector<NamedAccess> lost;
    std::vector<NamedAccess> gained;
};
Counted countRights(const FileLook& made, const FileLook& like);
// What every member of the group but owner and root may do with a file of the look like, and
// no more than like's others may (one who joins the group later).
mode_t membersRights(const FileLook& like, gid_t group, uid_t owner);

// The look of the regular file open as fd, read through that descriptor alone (none where it is
// no regular file); keepsModes: its file system keeps owners and modes.
FileLook lookOfOpen(int fd, const QString& path, bool& keepsModes);
// The look of the regular file at path (FileLook::of); judged false: where its file system's type
// does not tell whether owners and modes are kept, it is read as if they were, and whoever gives
// it to a file made beside it judges that by the file made (madeFileKeepsModes).
FileLook lookAt(const QString& path, bool judged);
// The look of a file this process made, open as fd, on a disk judged to keep owners and modes.
FileLook lookOfMade(int fd);

// The look a side file of the engine's (its log, shared memory or journal) is to have beside a
// database of the look database, where owner owns it and group is its group: every user and
// group has on it exactly the rights the database gives them. Where owner and group are the
// database's own, that is the database's look; else the database's owner is named in its ACL
// as a user, the database's group as a group, and its own group gets what the database gives
// that group, nothing where the database does not name it.
FileLook sideFileLook(const FileLook& database, uid_t owner, gid_t group);
// The look a file that keeps or copies a file of the look like (a kept file, a database file a
// job makes) is to have where owner owns it and group is its group: every user and group keeps
// the rights like gives him, counted as the system counts him, and nobody gets more. Where owner
// and group are like's own, that is like; else like's owner and the users of its ACL are named
// in its ACL, root never (he may do all with every file), and so are like's group and the
// groups of its ACL. Its own group gets what like gives that group, and what like gives every
// user where like does not name it (its members were like's others). No ACL where it names
// nobody besides.
FileLook sharedLook(const FileLook& like, uid_t owner, gid_t group);
// Gives the file open as fd the look lookFor gives a file of like's of the owner and group it
// has: like's owner and group where this user may give them, the rest by its ACL. Where the file
// system takes no ACL, only the owner, group and other bits of it, and those the ACL would have
// let in are in accessLost.
LookGiven giveLookFor(int fd, const FileLook& like, FileLook (*lookFor)(const FileLook& like, uid_t owner, gid_t group));
// Whether a side file of the look has the look a side file made now of its owner and group gets
// beside a database of the look database (sideFileLook), as far as its file system keeps it
// (aclTaken: it takes ACLs): not where the database's has changed since it was made.
bool hasSideFileLook(const FileLook& file, const FileLook& database, bool aclTaken);
// Whether the file system of what is open as fd takes ACLs (see PrivateFolder::setTakesAcl).
bool takesAcl(int fd);
// Whether a file of the look gives no user and no group more rights than the database does.
bool opensToNoMoreThan(const FileLook& file, const FileLook& database);

// Gives a new file of the database's, open as fd where the file system keeps owners and modes,
// the rights the database's look gives every user and group, whoever makes it (giveSharedLook).
// Where the maker is not the owner of the look and anybody would be shut out all the same, the
// file is refused (LookGiven::refused); where he is, those shut out are told in accessLost (a
// group he could not give in groupRefused), as far as the file system took no ACL.
LookGiven giveDatabaseLook(int fd, const FileLook& look);

} // namespace jet::internal
