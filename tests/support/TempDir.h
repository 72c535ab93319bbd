#pragma once
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QTemporaryDir>

#include <sys/stat.h>

// A scratch folder for one test, removed with it.
//
// It lies in the temporary folder of the user running the tests. That folder may be private to
// its user (libpam-tmpdir makes /tmp/user/<uid> with mode 0700), so a test that hands its
// folder to another user (a child that drops to "nobody") asks for one that every user can
// reach: it lies in the first of the temporary folder, /tmp and /var/tmp that every user can
// pass through. Where none is, the folder lies in the temporary folder all the same, and
// othersCanReach() says so: the test skips then, with kNoFolderForOthers as its reason.
class TempDir {
public:
    enum class For { ThisUser, OtherUsersToo };

    explicit TempDir(For whom = For::ThisUser) : dir_(templateIn(whom == For::ThisUser ? QDir::tempPath() : reachableBase()))
    {
        dir_.setAutoRemove(true);
    }
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const { return dir_.filePath(name); }
    bool valid() const { return dir_.isValid(); }
    // Whether a user other than this one can pass through every folder above this one.
    bool othersCanReach() const { return valid() && othersPassThrough(QFileInfo(path()).absolutePath()); }

    static constexpr const char* kNoFolderForOthers =
        "no temporary folder here lets another user through (neither TMPDIR, /tmp nor /var/tmp)";

private:
    static QString templateIn(const QString& base)
    {
        const QString name = QCoreApplication::applicationName();
        return base + QLatin1Char('/') + (name.isEmpty() ? QStringLiteral("qt_temp") : name) + QStringLiteral("-XXXXXX");
    }
    // Every folder from the root down to folder lets others through, along its own path and
    // along the one its links lead to.
    static bool othersPassThrough(const QString& folder)
    {
        const QString canonical = QFileInfo(folder).canonicalFilePath();
        return !canonical.isEmpty() && eachFolderUpLetsOthersIn(QDir(folder).absolutePath()) && eachFolderUpLetsOthersIn(canonical);
    }
    static bool eachFolderUpLetsOthersIn(const QString& folder)
    {
        for (QString path = QDir::cleanPath(folder);; path = QDir::cleanPath(path + QStringLiteral("/.."))) {
            struct stat st {};
            if (::stat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || !(st.st_mode & S_IXOTH))
                return false;
            if (path == QLatin1String("/"))
                return true;
        }
    }
    static QString reachableBase()
    {
        for (const QString& base : {QDir::tempPath(), QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            if (othersPassThrough(base) && QFileInfo(base).isWritable())
                return base;
        }
        return QDir::tempPath();
    }

    QTemporaryDir dir_;
};
