#include "platform/FileWrites.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace FileWrites {
namespace {

Disk& realDisk()
{
    static Disk disk;
    return disk;
}

Disk* current = nullptr;

Disk& disk()
{
    return current ? *current : realDisk();
}

// The system's error of the last failed call of the real disk, taken at once: Qt may call
// other things before it returns, and a short write leaves no error on the file at all.
int lastSystemError = 0;

void noteSystemError()
{
    lastSystemError = errno;
}

// The error of a write that failed: the system's where there is one. A failure that the
// system did not explain (a short count and nothing else) counts as a full disk, which is
// what makes a file shorter than asked for.
int failedWriteError()
{
    const int e = lastSystemError != 0 ? lastSystemError : errno;
    return e != 0 ? e : ENOSPC;
}

std::vector<std::function<QStringList()>>& ownFileSources()
{
    static std::vector<std::function<QStringList()>> sources;
    return sources;
}

std::vector<QString>& heldFiles()
{
    static std::vector<QString> files;
    return files;
}

// A path as the file system resolves it: links and "." and ".." followed. A file that does
// not exist yet is named by its folder's canonical path.
QString canonical(const QString& path)
{
    const QFileInfo info(path);
    const QString whole = info.canonicalFilePath();
    if (!whole.isEmpty())
        return whole;
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    if (!folder.isEmpty())
        return folder + QLatin1Char('/') + info.fileName();
    return QDir::cleanPath(info.absoluteFilePath());
}

// Writes all of bytes at offset, as far as the system takes them; the system's error or 0.
int writeAt(int fd, const QByteArray& bytes, off_t offset)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), offset + done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : ENOSPC;
        done += n;
    }
    return 0;
}

} // namespace

qint64 Disk::write(QFileDevice& file, const QByteArray& bytes)
{
    errno = 0;
    const qint64 n = file.write(bytes);
    if (n != bytes.size())
        noteSystemError();
    return n;
}

bool Disk::flush(QFileDevice& file)
{
    errno = 0;
    if (file.flush())
        return true;
    noteSystemError();
    return false;
}

bool Disk::sync(QFileDevice& file)
{
    if (::fsync(file.handle()) == 0)
        return true;
    noteSystemError();
    return false;
}

bool write(QFileDevice& file, const QByteArray& bytes)
{
    return disk().write(file, bytes) == bytes.size();
}

bool flush(QFileDevice& file)
{
    return disk().flush(file);
}

bool sync(QFileDevice& file)
{
    return disk().flush(file) && disk().sync(file);
}

Disk* setDisk(Disk* replacement)
{
    return std::exchange(current, replacement);
}

// ---- Failures --------------------------------------------------------------------------

Result failureOf(int systemError)
{
    switch (systemError) {
    case 0:
        return {Failure::Other, QStringLiteral("Schreibfehler")};
    case EACCES:
    case EPERM:
    case EBUSY:
    case ETXTBSY:
        return {Failure::Denied, QStringLiteral("Keine Berechtigung zum Schreiben")};
    case ENOENT:
    case ENOTDIR:
        return {Failure::NoFolder, QStringLiteral("Der Ordner existiert nicht")};
    case EISDIR:
    case EINVAL:
    case ENAMETOOLONG:
        return {Failure::BadName, QStringLiteral("Ungültiger Dateiname")};
    case ENOSPC:
    case EFBIG:
    case EDQUOT:
        return {Failure::DiskFull, QStringLiteral("Der Datenträger ist voll")};
    case EROFS:
        return {Failure::ReadOnly, QStringLiteral("Der Datenträger ist schreibgeschützt")};
    case EIO:
        return {Failure::Other, QStringLiteral("Ein- oder Ausgabefehler des Datenträgers")};
    default:
        return {Failure::Other, QStringLiteral("Schreibfehler (%1)").arg(QString::fromLocal8Bit(std::strerror(systemError)))};
    }
}

// ---- Files written whole ---------------------------------------------------------------

Replacement::Replacement(const QString& target, Options options) : target_(target), options_(options) {}

Replacement::~Replacement()
{
    if (file_.isOpen())
        cancel();
}

void Replacement::fail(const Result& result)
{
    if (result_.ok())
        result_ = result;
}

void Replacement::fail(int systemError)
{
    fail(failureOf(systemError));
}

bool Replacement::open()
{
    result_ = {};
    const QFileInfo given(target_);
    // a name of blanks alone names no file the user could find again
    if (target_.isEmpty() || given.fileName().trimmed().isEmpty()) {
        fail(Result{Failure::BadName, QStringLiteral("Ungültiger Dateiname")});
        return false;
    }
    if (options_.foreign && isOwnFile(target_)) {
        fail(Result{Failure::OwnFile, QStringLiteral("Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet")});
        return false;
    }
    // a link is followed: the file it names is replaced, the link stays
    if (given.isSymLink())
        target_ = given.exists() ? given.canonicalFilePath() : given.symLinkTarget();
    const QFileInfo info(target_);
    if (info.isDir()) {
        fail(EISDIR);
        return false;
    }
    const QString folder = info.absolutePath();
    if (!QFileInfo(folder).isDir()) {
        fail(ENOENT);
        return false;
    }
    struct stat old {};
    const bool existed = ::stat(QFile::encodeName(target_).constData(), &old) == 0;
    const mode_t mode = options_.ownerOnly ? mode_t(0600) : existed ? mode_t(old.st_mode & 07777) : mode_t(0666);

    QString temp;
    int fd = -1;
    for (int attempt = 0; fd < 0 && attempt < 100; ++attempt) {
        // the target's name in front (up to a length that leaves room within the system's
        // limit for a name), so that a file left by a crash says what it was to become
        temp = folder + QStringLiteral("/.") + info.fileName().left(120)
               + QStringLiteral(".%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'));
        fd = ::open(QFile::encodeName(temp).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int e = errno;
        if ((e == EACCES || e == EPERM) && options_.inPlaceWhenNoRoomBeside && existed)
            return openInPlace();
        fail(e);
        return false;
    }
    // the old file's mode is set on the new one before it takes its place (the creation mask
    // would otherwise narrow it); a file that is new keeps what the creation mask leaves
    if ((existed || options_.ownerOnly) && ::fchmod(fd, mode) != 0) {
        const int e = errno;
        ::close(fd);
        ::unlink(QFile::encodeName(temp).constData());
        fail(e);
        return false;
    }
    ::close(fd);
    // opened by name, so that the file keeps its name for the disk (tests pick files by it)
    file_.setFileName(temp);
    errno = 0;
    if (!file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        const int e = errno;
        ::unlink(QFile::encodeName(temp).constData());
        fail(e != 0 ? e : EIO);
        return false;
    }
    return true;
}

// The target written where it is: its old bytes are kept to be put back on a failure. They
// fit again where they were, so a full disk cannot keep them out.
bool Replacement::openInPlace()
{
    QFile old(target_);
    if (!old.open(QIODevice::ReadOnly)) {
        fail(EACCES);
        return false;
    }
    inPlaceOld_ = old.readAll();
    if (old.error() != QFileDevice::NoError) {
        fail(EIO);
        return false;
    }
    old.close();
    // read and write: a file opened only to be written is emptied at once
    file_.setFileName(target_);
    errno = 0;
    if (!file_.open(QIODevice::ReadWrite | QIODevice::ExistingOnly | QIODevice::Unbuffered)) {
        const int e = errno;
        fail(e != 0 ? e : EACCES);
        return false;
    }
    inPlace_ = true;
    return true;
}

bool Replacement::write(const QByteArray& bytes)
{
    if (!result_.ok() || !file_.isOpen())
        return false;
    errno = lastSystemError = 0;
    if (disk().write(file_, bytes) == bytes.size())
        return true;
    fail(failedWriteError());
    return false;
}

Result Replacement::commit()
{
    if (!file_.isOpen() && result_.ok())
        fail(EBADF);
    if (!result_.ok()) {
        cancel();
        return result_;
    }
    errno = lastSystemError = 0;
    if (!disk().flush(file_) || (inPlace_ && ::ftruncate(file_.handle(), off_t(file_.pos())) != 0)
        || !disk().sync(file_)) {
        fail(failedWriteError());
        cancel();
        return result_;
    }
    file_.close();
    if (inPlace_) {
        inPlaceOld_.clear();
        return result_;
    }
    const QByteArray temp = QFile::encodeName(file_.fileName());
    if (::rename(temp.constData(), QFile::encodeName(target_).constData()) != 0) {
        fail(errno);
        ::unlink(temp.constData());
        return result_;
    }
    // the new name itself reaches the disk with the folder
    const int folder = ::open(QFile::encodeName(QFileInfo(target_).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return result_;
}

void Replacement::cancel()
{
    if (!file_.isOpen())
        return;
    if (inPlace_) {
        const int fd = file_.handle();
        if (writeAt(fd, inPlaceOld_, 0) == 0 && ::ftruncate(fd, off_t(inPlaceOld_.size())) == 0)
            ::fsync(fd);
        file_.close();
        inPlaceOld_.clear();
        return;
    }
    file_.close();
    ::unlink(QFile::encodeName(file_.fileName()).constData());
}

Result replaceFile(const QString& target, const QByteArray& bytes, Options options, const StandIn& standIn)
{
    Replacement file(target, options);
    if (!file.open())
        return file.result();
    if (!standIn)
        file.write(bytes);
    else if (!standIn(file.file_, bytes))
        file.fail(failureOf(0));
    return file.commit();
}

// ---- Files written piece by piece ------------------------------------------------------

Result append(QFileDevice& file, const QByteArray& bytes)
{
    if (!file.isOpen())
        return failureOf(EBADF);
    const qint64 before = file.pos();
    errno = lastSystemError = 0;
    const bool whole = disk().write(file, bytes) == bytes.size();
    if (whole && disk().flush(file))
        return {};
    const Result failed = failureOf(failedWriteError());
    // what went through of the piece is taken back
    if (::ftruncate(file.handle(), off_t(before)) == 0)
        file.seek(before);
    return failed;
}

// ---- The program's own files -----------------------------------------------------------

void addOwnFileSource(std::function<QStringList()> source)
{
    ownFileSources().push_back(std::move(source));
}

void OwnFileHold::hold(const QString& path)
{
    release();
    path_ = path;
    if (!path_.isEmpty())
        heldFiles().push_back(path_);
}

void OwnFileHold::release()
{
    if (path_.isEmpty())
        return;
    auto& files = heldFiles();
    for (auto it = files.begin(); it != files.end(); ++it) {
        if (*it == path_) {
            files.erase(it);
            break;
        }
    }
    path_.clear();
}

QStringList databaseFiles(const QString& path)
{
    if (path.isEmpty())
        return {};
    return {path, path + QStringLiteral("-wal"), path + QStringLiteral("-shm"), path + QStringLiteral("-journal"),
            path + QStringLiteral(".lck")};
}

bool isOwnFile(const QString& path)
{
    if (path.isEmpty())
        return false;
    const QString wanted = canonical(path);
    const auto same = [&](const QString& own) { return !own.isEmpty() && canonical(own) == wanted; };
    for (const auto& source : ownFileSources())
        for (const QString& own : source())
            if (same(own))
                return true;
    for (const QString& own : heldFiles())
        if (same(own))
            return true;
    return false;
}

} // namespace FileWrites
