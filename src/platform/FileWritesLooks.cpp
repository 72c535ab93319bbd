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

// Whether anybody the look like lets in, counted as the system counts him, has fewer rights on
// the file open as fd, which was given like: those the ACL of a disk that takes none would have
// named may keep them through the file's owner, group or other bits (the database's owner who
// is in the depot's group, a group whose rights all others have). Root loses nothing.
bool anyoneLost(int fd, const QString& path, const jet::FileLook& like)
{
    bool keepsModes = false;
    const jet::FileLook now = lookOfOpen(fd, path, keepsModes);
    return !now.known || !shutOut(now, like).empty();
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
    // where the disk keeps no owners and modes it cannot tell one user from another
    struct stat st {};
    if (!db.exact || ::fstat(fd, &st) != 0 || !keepsModesAt(fd, st, path))
        return {};
    const jet::LookGiven given = jet::giveSharedLook(fd, db);
    if (given.error == 0 && !anyoneLost(fd, path, db))
        return {};
    return {Failure::Look,
            QStringLiteral("Die Datei %1 kann nicht mit den Zugriffsrechten der Datenbank des Benutzers %2 angelegt werden")
                .arg(path, jet::userName(db.owner))};
}

bool keepsModes(int fd, const QString& path)
{
    struct stat st {};
    return ::fstat(fd, &st) == 0 && keepsModesAt(fd, st, path);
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
        look = jet::FileLook::of(path);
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

Result keepLook(int fd, const QString& path, const jet::FileLook& old)
{
    // exact: the file lies where owners and modes are kept, and the new one beside it
    if (!old.exact)
        return {};
    const jet::LookGiven given = jet::giveSharedLook(fd, old);
    if (given.error == 0 && !anyoneLost(fd, path, old))
        return {};
    return {Failure::Look,
            QStringLiteral("Die Datei %1 des Benutzers %2 kann nicht mit ihren bisherigen Zugriffsrechten neu geschrieben werden")
                .arg(path, jet::userName(old.owner))};
}

} // namespace looks

} // namespace FileWrites
