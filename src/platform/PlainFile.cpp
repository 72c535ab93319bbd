#include "platform/PlainFile.h"
#include "platform/FileWritesLooks.h"
#include "platform/JetFileInternals.h"

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PlainFile {
namespace {

// errno says the same to a caller that asks it (EINVAL for what is under the name)
Opened refused(Refusal refusal, int error = 0)
{
    errno = refusal == Refusal::System ? error : EINVAL;
    Opened opened;
    opened.refusal = refusal;
    opened.error = error;
    return opened;
}

Refusal refusalOf(const struct stat& st)
{
    if (S_ISLNK(st.st_mode))
        return Refusal::Link;
    if (S_ISDIR(st.st_mode))
        return Refusal::Folder;
    if (!S_ISREG(st.st_mode))
        return Refusal::NotPlain;
    return Refusal::None;
}

// What stopped the open itself: a FIFO opened for writing without a reader, a folder opened
// for writing and a link all fail there. The name is looked at only to say which it was.
Opened failedOpen(const QByteArray& name, int error)
{
    if (error == ELOOP)
        return refused(Refusal::Link);
    struct stat st {};
    if (error != ENOENT && error != EEXIST && ::lstat(name.constData(), &st) == 0 && refusalOf(st) != Refusal::None)
        return refused(refusalOf(st));
    Opened opened = refused(Refusal::System, error);
    // a file another clerk made and this one may not open: the message says whose it is
    if (error == EACCES || error == EPERM)
        opened.owner = FileWrites::anotherUsersFile(QFile::decodeName(name));
    errno = error;
    return opened;
}

// A file kept for all clerks, made anew at name (the folder's creation flags flags): it gets
// the database's look (db) before it has its name, so that no other clerk's program finds it
// open to its maker alone, and where it cannot be given that look it never has one. Where the
// disk makes no file without a name, or gives it none afterwards, it is made under its name
// and open to its maker alone until it has the look, and removed again where it cannot be
// given it.
Opened makeShared(const QByteArray& name, int flags, const jet::FileLook& db)
{
    const QString path = QFile::decodeName(name);
    const QFileInfo info(path);
    const int folder = ::open(QFile::encodeName(info.absolutePath()).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    const QByteArray base = QFile::encodeName(info.fileName());
    const auto closeFolder = [folder] {
        if (folder >= 0)
            ::close(folder);
    };
    int fd = folder >= 0 ? jet::internal::makeNameless(folder, flags) : -1;
    bool named = false;
    for (;;) {
        if (fd < 0) {
            fd = ::open(name.constData(), flags | O_CREAT | O_EXCL, 0600);
            named = true;
        }
        if (fd < 0) {
            const int e = errno;
            closeFolder();
            return failedOpen(name, e);
        }
        if (jet::internal::currentWatch())
            jet::internal::currentWatch()(path, jet::PrivateFolder::Step::KeptFileMade);
        const FileWrites::Result looked = FileWrites::looks::giveDatabaseLook(fd, path, db);
        if (!looked.ok()) {
            // only the file made here goes, not one put under the name meanwhile
            if (named)
                jet::internal::removeIfStill(AT_FDCWD, name.constData(), fd);
            ::close(fd);
            closeFolder();
            Opened opened = refused(Refusal::Look);
            opened.lookText = looked.text;
            return opened;
        }
        const int e = named ? 0 : jet::internal::nameNameless(fd, folder, base.constData());
        if (e == 0) {
            closeFolder();
            Opened opened;
            opened.fd = fd;
            return opened;
        }
        ::close(fd);
        fd = -1;
        if (e == EEXIST) {
            closeFolder();
            return failedOpen(name, EEXIST);
        }
    }
}

// The file open as fd, as open() takes it: a plain file of its own, blocking again, and for
// Rewrite emptied; closed and refused otherwise.
Opened plainOpened(int fd, Access access)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return refused(Refusal::System, e);
    }
    Refusal refusal = refusalOf(st);
    const bool anyNames = access == Access::Lock || access == Access::ReadPicked;
    if (refusal == Refusal::None && !anyNames && st.st_nlink != 1)
        refusal = Refusal::MoreNames;
    if (refusal != Refusal::None) {
        ::close(fd);
        return refused(refusal);
    }
    // a plain file: it is read and written as any, waiting where a disk makes one wait
    const int status = ::fcntl(fd, F_GETFL);
    if (status == -1 || ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0
        || (access == Access::Rewrite && ::ftruncate(fd, 0) != 0)) {
        const int e = errno;
        ::close(fd);
        return refused(Refusal::System, e);
    }
    Opened opened;
    opened.fd = fd;
    return opened;
}

} // namespace

QString Opened::reason() const
{
    switch (refusal) {
    case Refusal::None:
        return {};
    case Refusal::Link:
        return QStringLiteral("Die Datei ist eine Verknüpfung");
    case Refusal::Folder:
        return QStringLiteral("Die Datei ist ein Ordner");
    case Refusal::NotPlain:
        return QStringLiteral("Die Datei ist keine gewöhnliche Datei");
    case Refusal::MoreNames:
        return QStringLiteral("Die Datei hat noch einen anderen Namen");
    case Refusal::Look:
        return lookText;
    case Refusal::System:
        break;
    }
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("Die Datei oder ihr Ordner existiert nicht");
    case EACCES:
    case EPERM:
        if (owner)
            return QStringLiteral("Keine Berechtigung, die Datei gehört dem Benutzer %1").arg(jet::userName(*owner));
        return QStringLiteral("Keine Berechtigung");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("Der Datenträger ist voll");
    case EROFS:
        return QStringLiteral("Der Datenträger ist schreibgeschützt");
    case EIO:
        return QStringLiteral("Ein- oder Ausgabefehler des Datenträgers");
    default:
        return QString::fromLocal8Bit(std::strerror(error));
    }
}

Opened open(const QString& path, Access access, int createFlags, mode_t mode)
{
    const QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return refused(Refusal::System, ENOENT);
    int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    switch (access) {
    case Access::Read: flags |= O_RDONLY; break;
    case Access::Rewrite:
    case Access::Make: flags |= O_WRONLY; break;   // never O_TRUNC: see below
    case Access::Lock: flags |= O_RDONLY | createFlags; break;
    case Access::ReadPicked: flags = (flags & ~O_NOFOLLOW) | O_RDONLY; break;
    }
    // A file made anew where the database's look is known is made open to its maker alone and
    // given that look; else the creation mask decides, as for any new file. One that is there
    // keeps its look: the database's where the program made it.
    const bool makes = access == Access::Rewrite || access == Access::Make;
    int fd = access == Access::Make ? -1 : ::open(name.constData(), flags, mode);
    if (makes && fd < 0 && (access == Access::Make || errno == ENOENT)) {
        const jet::FileLook db = FileWrites::looks::databaseLook();
        if (!db.exact) {
            fd = ::open(name.constData(), flags | O_CREAT | (access == Access::Make ? O_EXCL : 0), mode);
        } else {
            for (int tries = 0; tries < 100; ++tries) {
                const Opened made = makeShared(name, flags, db);
                if (made.ok())
                    return plainOpened(made.fd, access);
                if (access == Access::Make || made.error != EEXIST)
                    return made;
                // made by another copy meanwhile: that one is taken as it is
                fd = ::open(name.constData(), flags, mode);
                if (fd >= 0 || errno != ENOENT)
                    break;
            }
        }
    }
    if (fd < 0)
        return failedOpen(name, errno);
    return plainOpened(fd, access);
}

Opened open(FileWrites::TargetFile& file, const QString& path, Access access)
{
    if (file.isOpen())
        file.close();
    file.setTarget(path);
    Opened opened = open(path, access);
    if (!opened.ok())
        return opened;
    const QIODevice::OpenMode mode =
        access == Access::Rewrite || access == Access::Make ? QIODevice::WriteOnly | QIODevice::Unbuffered
                                                            : QIODevice::ReadOnly;
    if (!file.open(opened.fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(opened.fd);
        return refused(Refusal::System, EBADF);
    }
    return opened;
}

Contents readAll(const QString& path)
{
    Contents contents;
    FileWrites::TargetFile file;
    contents.opened = open(file, path, Access::Read);
    if (!contents.opened.ok())
        return contents;
    contents.bytes = file.readAll();
    contents.read = file.error() == QFileDevice::NoError;
    if (!contents.read)
        contents.opened = refused(Refusal::System, EIO);
    file.close();
    contents.opened.fd = -1;
    return contents;
}

} // namespace PlainFile
