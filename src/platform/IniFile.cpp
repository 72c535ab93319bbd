#include "platform/IniFile.h"

#include "platform/Cp1252.h"
#include "platform/ExclusiveLock.h"
#include "platform/FileWrites.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QSet>
#include <QStringList>
#include <QThread>

namespace {

// The files whose lock this process holds: flock locks belong to an open file, so a second
// Lock of this process on the same file would wait for the first one in vain.
QMutex heldMutex;
QSet<QString>& heldFiles()
{
    static QSet<QString> files;
    return files;
}

// The file's lines; a missing file has none. unreadable is set when the file is there but
// cannot be read: a write then would lose every line of it.
QStringList readLines(const QString& path, bool* unreadable = nullptr)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        if (unreadable)
            *unreadable = f.exists();
        return {};
    }
    const QByteArray bytes = f.readAll();
    if (unreadable)
        *unreadable = f.error() != QFileDevice::NoError;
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

bool writeString(const QString& section, const QString& key, const QString& value,
                 const QString& path, Access access)
{
    // unprotected when the lock file cannot be made: the write then most likely fails too
    const Lock lock(path);
    bool unreadable = false;
    QStringList lines = readLines(path, &unreadable);
    if (unreadable)
        return false;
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
    return FileWrites::replaceFile(path, Cp1252::encode(lines.join(QLatin1String("\r\n")) + QLatin1String("\r\n")), options)
        .ok();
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
    lock_ = std::make_unique<ExclusiveLock>(path);
    // the other holder only reads and writes one file: a short wait in small steps
    const QDeadlineTimer deadline(patienceMs);
    while (!(held_ = lock_->tryExclusive()) && lock_->fileOpen() && !deadline.hasExpired())
        QThread::msleep(5);
    if (held_) {
        key_ = key;
        const QMutexLocker locker(&heldMutex);
        heldFiles().insert(key_);
    }
}

Lock::~Lock()
{
    if (!key_.isEmpty()) {
        const QMutexLocker locker(&heldMutex);
        heldFiles().remove(key_);
    }
}

} // namespace IniFile
