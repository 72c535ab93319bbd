#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/ExclusiveLock.h"
#include "platform/FileWrites.h"
#include "platform/PlainFile.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

// The files whose lock this process holds: flock locks belong to an open file, so a second
// Lock of this process on the same file would wait for the first one in vain.
QMutex heldMutex;
QSet<QString>& heldFiles()
{
    static QSet<QString> files;
    return files;
}

void holdFile(const QString& key, bool held)
{
    const QMutexLocker locker(&heldMutex);
    if (held)
        heldFiles().insert(key);
    else
        heldFiles().remove(key);
}

// The actions this thread runs, the outermost first.
thread_local std::vector<IniFile::Action*> actions;

bool realPause(const QDeadlineTimer& deadline, int)
{
    // the other holder only reads and writes one file: a short wait in small steps
    if (deadline.hasExpired())
        return false;
    QThread::msleep(5);
    return true;
}

IniFile::LockPause& lockPause()
{
    static IniFile::LockPause pause = &realPause;
    return pause;
}

// The folder a failure of the file is about: where the file really lies.
QString folderOf(const QString& path)
{
    const QFileInfo info(path);
    if (info.exists())
        return info.canonicalPath();
    const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? info.absolutePath() : folder;
}

// Why the lock file could not be opened (systemError as its open left it): the writer's words
// for what the system says of the folder, else the lock file itself is in the way (not a
// plain file, a link): the text names it with what is wrong with it, and no folder is added.
IniFile::WriteFailure lockFileFailure(const QString& path, int systemError, const QString& refusal)
{
    switch (systemError) {
    case EACCES:
    case EPERM:
    case EROFS:
    case ENOENT:
    case ENOTDIR:
    case ENOSPC:
    case EDQUOT:
        return {false, FileWrites::failureOf(systemError).text, folderOf(path)};
    default: {
        QString text = QStringLiteral("Die Sperrdatei %1 kann nicht geöffnet werden").arg(path + QStringLiteral(".lck"));
        if (!refusal.isEmpty())
            text += QStringLiteral(": ") + refusal;
        return {false, text, {}};
    }
    }
}

// Why a settings file that is there could not be read, in German: in the words the program
// uses for any file it cannot take, with whose file it is where another clerk's is refused.
QString readFailure(const QString& path, int systemError)
{
    PlainFile::Opened opened;
    opened.refusal = systemError == EISDIR ? PlainFile::Refusal::Folder : PlainFile::Refusal::System;
    opened.error = systemError;
    if (systemError == EACCES || systemError == EPERM)
        opened.owner = FileWrites::anotherUsersFile(path);
    return opened.reason();
}

// The file's lines; a missing file has none. readError is set to the system's error when the
// file is there but cannot be read (0 otherwise): a write then would lose every line of it.
QStringList readLines(const QString& path, int* readError = nullptr)
{
    QFile f(path);
    errno = 0;
    if (!f.open(QIODevice::ReadOnly)) {
        // Qt refuses a folder itself, without a system error
        const int e = QFileInfo(path).isDir() ? EISDIR : errno != 0 ? errno : EIO;
        if (readError)
            *readError = f.exists() ? e : 0;
        return {};
    }
    errno = 0;
    const QByteArray bytes = f.readAll();
    if (readError)
        *readError = f.error() == QFileDevice::NoError ? 0 : errno != 0 ? errno : EIO;
    QString text = Cp1252::decode(bytes);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// "[name]" -> name, else a null string
QString sectionName(const QString& line)
{
    const QString t = line.trimmed();
    if (t.startsWith(QLatin1Char('[')) && t.contains(QLatin1Char(']')))
        return t.mid(1, t.indexOf(QLatin1Char(']')) - 1).trimmed();
    return {};
}

bool splitEntry(const QString& line, QString& key, QString& value)
{
    const QString t = line.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')))
        return false;
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq < 0)
        return false;
    key = t.left(eq).trimmed();
    value = t.mid(eq + 1).trimmed();
    return true;
}

} // namespace

namespace IniFile {

QString getString(const QString& section, const QString& key, const QString& defaultValue,
                  const QString& path, int maxChars)
{
    const int limit = std::max(0, maxChars - 1);
    QString result;
    bool inSection = false;
    for (const QString& line : readLines(path)) {
        const QString name = sectionName(line);
        if (!name.isNull()) {
            inSection = name.compare(section, Qt::CaseInsensitive) == 0;
            continue;
        }
        QString k, v;
        if (inSection && splitEntry(line, k, v) && k.compare(key, Qt::CaseInsensitive) == 0) {
            if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\''))
                && v.back() == v.front())
                v = v.mid(1, v.size() - 2);
            result = v;
            break;
        }
    }
    if (result.isEmpty())
        result = defaultValue;
    return result.left(limit);
}

bool isWholePath(const QString& path)
{
    return QFile::encodeName(path).size() < PATH_MAX;
}

bool writeString(const QString& section, const QString& key, const QString& value,
                 const QString& path, Access access)
{
    // told to the innermost action: an outer one's writes did not fail
    const auto failed = [](WriteFailure failure) {
        if (!actions.empty() && !actions.back()->failure_)
            actions.back()->failure_ = std::move(failure);
        return false;
    };
    const Lock lock(path);
    if (!lock.held())
        return failed(lock.failure());
    int readError = 0;
    QStringList lines = readLines(path, &readError);
    if (readError != 0)
        return failed({false, QStringLiteral("Die Datei %1 kann nicht gelesen werden: %2").arg(path, readFailure(path, readError)),
                       {}});
    const QString entry = key + QLatin1Char('=') + value;
    int sectionStart = -1;
    int lastEntryOfSection = -1;
    bool written = false;
    for (int i = 0; i < lines.size() && !written; ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull()) {
            if (sectionStart >= 0)
                break; // the next section begins: the key was not there
            if (name.compare(section, Qt::CaseInsensitive) == 0) {
                sectionStart = i;
                lastEntryOfSection = i;
            }
            continue;
        }
        if (sectionStart < 0)
            continue;
        QString k, v;
        if (splitEntry(lines[i], k, v)) {
            lastEntryOfSection = i;
            if (k.compare(key, Qt::CaseInsensitive) == 0) {
                lines[i] = entry;
                written = true;
            }
        }
    }
    if (!written) {
        if (sectionStart >= 0) {
            lines.insert(lastEntryOfSection + 1, entry);
        } else {
            lines.append(QLatin1Char('[') + section + QLatin1Char(']'));
            lines.append(entry);
        }
    }
    FileWrites::Options options;
    options.ownerOnly = access == Access::OwnerOnly;
    // every clerk of the installation reads and writes it: made anew, it is made for all of them
    options.shared = true;
    const FileWrites::Result result =
        FileWrites::replaceFile(path, Cp1252::encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")), options);
    // a file whose look cannot be kept is named in the text itself
    return result.ok()
        || failed({false, result.text, result.failure == FileWrites::Failure::Look ? QString() : folderOf(path)});
}

Lock::Lock(const QString& path, int patienceMs)
{
    const QString key = QFileInfo(path).absoluteFilePath();
    {
        const QMutexLocker locker(&heldMutex);
        if (heldFiles().contains(key)) {
            held_ = true;
            return;
        }
    }
    // inside an action the lock is the outermost action's: taken once, given back at its end
    Action* action = actions.empty() ? nullptr : actions.front();
    if (action) {
        const auto refused = action->refused_.find(key);
        if (refused != action->refused_.end()) {
            failure_ = refused->second;
            return;
        }
    }
    auto lock = std::make_unique<ExclusiveLock>(path);
    int openError = 0;
    const auto tryOnce = [&] {
        errno = 0;
        held_ = lock->tryExclusive();
        if (!lock->fileOpen())
            openError = errno;
        return held_;
    };
    if (!tryOnce() && lock->fileOpen() && patienceMs > 0) {
        if (action && action->waiting_)
            action->waiting_(true);
        const QDeadlineTimer deadline(patienceMs);
        for (int pauses = 0; !held_ && lock->fileOpen() && lockPause()(deadline, pauses); ++pauses)
            tryOnce();
        if (action && action->waiting_)
            action->waiting_(false);
    }
    if (!held_) {
        failure_ = lock->fileOpen() ? WriteFailure{true, {}, folderOf(path)} : lockFileFailure(path, openError, lock->openRefusal());
        if (action)
            action->refused_.emplace(key, failure_);
        return;
    }
    holdFile(key, true);
    if (action) {
        action->locks_.emplace(key, std::move(lock));
    } else {
        lock_ = std::move(lock);
        key_ = key;
    }
}

Lock::~Lock()
{
    if (!key_.isEmpty())
        holdFile(key_, false);
}

Action::Action(std::function<void(bool waiting)> waiting) : waiting_(std::move(waiting))
{
    actions.push_back(this);
}

Action::~Action()
{
    release();
    actions.erase(std::remove(actions.begin(), actions.end(), this), actions.end());
}

void Action::release()
{
    for (const auto& held : locks_)
        holdFile(held.first, false);
    locks_.clear();
    refused_.clear();
}

LockPause setLockPause(LockPause pause)
{
    LockPause previous = std::move(lockPause());
    lockPause() = pause ? std::move(pause) : LockPause(&realPause);
    return previous;
}

} // namespace IniFile
