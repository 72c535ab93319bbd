// The looks the one writer gives the files it makes: a file kept for all clerks, made anew,
// gets the database's; a file that takes the place of another gets that one's. Either way
// every user and group has on the new file exactly the rights he is meant to have, whoever
// of the clerks writes it, and a file that cannot be given them is not written.
#include "platform/FileWritesLooks.h"
#include "platform/JetFileInternals.h"

#include <QFile>

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FileWrites {

using namespace jet::internal;

namespace {

std::function<jet::FileLook()>& databaseLookSource()
{
    static std::function<jet::FileLook()> source;
    return source;
}

// Whether anybody, counted as the system counts him with all his groups, may do with the file
// open as fd, which was given like, other than with like: more, or less (those the ACL of a disk
// that takes none would have named may keep their rights through the file's owner, group or
// other bits: the database's owner who is in the depot's group). Root is never counted.
bool anyoneCountedOtherwise(int fd, const jet::FileLook& like)
{
    const jet::FileLook now = lookOfMade(fd);
    if (!now.exact)
        return true;
    const Counted counted = countRights(now, like);
    return !counted.lost.empty() || !counted.gained.empty();
}

// Gives the file made anew, open as fd, the look like, counted for every user before it is given
// (giveSharedLook) and again as the file has it; false where it could not be given so.
bool givenAndCounted(int fd, const jet::FileLook& like)
{
    const jet::UsersAsked once;
    const jet::LookGiven given = jet::giveSharedLook(fd, like);
    return given.error == 0 && !anyoneCountedOtherwise(fd, like);
}

} // namespace

std::function<jet::FileLook()> setDatabaseLookSource(std::function<jet::FileLook()> source)
{
    return std::exchange(databaseLookSource(), std::move(source));
}

std::optional<uid_t> anotherUsersFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st {};
    const bool shown = shownStat(fd, st);
    ::close(fd);
    if (!shown || st.st_uid == ::geteuid())
        return std::nullopt;
    return st.st_uid;
}

namespace looks {

jet::FileLook databaseLook()
{
    const auto& source = databaseLookSource();
    jet::FileLook look = source ? source() : jet::FileLook{};
    return look.known && look.exact ? look : jet::FileLook{};
}

Result giveDatabaseLook(int fd, const QString& path, const jet::FileLook& db)
{
    // where the disk keeps no owners and modes it cannot tell one user from another: judged by
    // the new file itself, which nobody else uses yet
    if (!db.exact || !madeFileKeepsModes(fd) || givenAndCounted(fd, db))
        return {};
    return {Failure::Look,
            QStringLiteral("Die Datei %1 kann nicht mit den Zugriffsrechten der Datenbank des Benutzers %2 angelegt werden")
                .arg(path, jet::userName(db.owner))};
}

bool keepsModes(int fd)
{
    return madeFileKeepsModes(fd);
}

jet::FileLook lookToKeep(const QString& path, const struct stat& old)
{
    if (!S_ISREG(old.st_mode))
        return {};
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_PATH | O_CLOEXEC);
    if (fd < 0)
        return {};
    jet::FileLook look;
    struct stat shown {};
    if (shownStat(fd, shown) && sameFile(shown, old)) {
        // whether its disk keeps owners and modes is told by the new file made beside it
        look = lookAt(path, false);
        // read of the file that is to be replaced, not of one renamed there meanwhile
        struct stat still {};
        if (::stat(name.constData(), &still) != 0 || !sameFile(still, old))
            look = {};
    }
    ::close(fd);
    if (!look.exact)
        return {};
    look.owner = shown.st_uid;
    look.group = shown.st_gid;
    return look;
}

Result keepLook(int fd, const QString& path, const jet::FileLook& old, const struct stat& was)
{
    // Read as exact where the old file's type did not tell: the new file beside it, on its disk,
    // tells whether owners and modes are kept there. Where they are not, it cannot tell one
    // user from another, and the old file's look was the mount's.
    struct stat made {};
    if (!old.exact || ::fstat(fd, &made) != 0 || made.st_dev != was.st_dev || !madeFileKeepsModes(fd)
        || givenAndCounted(fd, old))
        return {};
    return {Failure::Look,
            QStringLiteral("Die Datei %1 des Benutzers %2 kann nicht mit ihren bisherigen Zugriffsrechten neu geschrieben werden")
                .arg(path, jet::userName(old.owner))};
}

} // namespace looks

} // namespace FileWrites
