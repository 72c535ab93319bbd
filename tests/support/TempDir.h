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
// It lies in the temporary folder of the user running the tests, while that folder's path is
// short. The installations the tests make there keep paths in their settings, and a setting
// holds 79 characters: under a long temporary folder (TMPDIR may have 50 characters) the
// set-up would refuse its paths and the program would read them cut. So the folder lies in the
// first of the temporary folder, /tmp and /var/tmp whose path is no longer than kLongestBase.
// The temporary folder may be private to its user (libpam-tmpdir makes /tmp/user/<uid> with
// mode 0700), so a test that hands its folder to another user (a child that drops to
// "nobody") asks for one that every user can reach: of those folders, the first that every
// user can pass through as well. Where none is, the folder lies in the temporary folder all the
// same, and othersCanReach() says so: the test skips then, with kNoFolderForOthers as its reason.
class TempDir {
public:
    enum class For { ThisUser, OtherUsersToo };

    explicit TempDir(For whom = For::ThisUser) : dir_(templateIn(baseFor(whom, QDir::tempPath())))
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
    // As long as the private temporary folder of the user with the highest number gets
    // (/tmp/user/4294967295): with the folder's own name, 35 characters of a setting at most.
    static constexpr int kLongestBase = 20;

    // The folder that the scratch folders for `whom` lie in, when the temporary folder is
    // `tempPath`.
    static QString baseFor(For whom, const QString& tempPath)
    {
        for (const QString& base : {tempPath, QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            if (base.size() <= kLongestBase && QFileInfo(base).isDir() && QFileInfo(base).isWritable()
                && (whom == For::ThisUser || othersPassThrough(base)))
                return base;
        }
        return tempPath;
    }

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

    QTemporaryDir dir_;
};
