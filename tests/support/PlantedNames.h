#pragma once
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/ScriptedPrompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <functional>
#include <vector>

// What another user of a shared installation (one who may write its folders) can put under a
// name the program makes itself, to have the program write or read something else: a link to
// the user's private file, a hard link to it, a FIFO (an open that waits for good) or a folder.
struct PlantedKind {
    enum Kind { Link, HardLink, Fifo, Folder } kind;
    const char* what;
    const char* reason;   // the refusal's reason, as the program's messages give it
};

inline const std::vector<PlantedKind>& PlantedKinds()
{
    static const std::vector<PlantedKind> kinds = {
        {PlantedKind::Link, "a link to a private file", "Die Datei ist eine Verknüpfung"},
        {PlantedKind::HardLink, "a hard link to a private file", "Die Datei hat noch einen anderen Namen"},
        {PlantedKind::Fifo, "a FIFO", "Die Datei ist keine gewöhnliche Datei"},
        {PlantedKind::Folder, "a folder", "Die Datei ist ein Ordner"},
    };
    return kinds;
}

// One planted name, with the private file it leads to (mode 0600, in a folder of its own
// beside the program's folder: the hard link needs the same file system). A FIFO gets a
// reader of the test's own, so that a program that still opened it for writing would not
// wait but leave its bytes there to be seen. The name goes again with the object.
class PlantedName {
public:
    static constexpr const char* kSecret = "geheimer Schlüssel\n";

    PlantedName(const QString& path, PlantedKind::Kind kind, const QString& privateFile)
        : path_(path), kind_(kind), private_(privateFile)
    {
        QDir().mkpath(QFileInfo(privateFile).absolutePath());
        PutFile(privateFile, kSecret);
        QFile::setPermissions(privateFile, QFile::ReadOwner | QFile::WriteOwner);
        const QByteArray name = QFile::encodeName(path);
        const QByteArray target = QFile::encodeName(privateFile);
        bool planted = false;
        switch (kind) {
        case PlantedKind::Link: planted = ::symlink(target.constData(), name.constData()) == 0; break;
        case PlantedKind::HardLink: planted = ::link(target.constData(), name.constData()) == 0; break;
        case PlantedKind::Fifo:
            planted = ::mkfifo(name.constData(), 0666) == 0
                      && (fifoReader_ = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)) >= 0;
            break;
        case PlantedKind::Folder: planted = ::mkdir(name.constData(), 0777) == 0; break;
        }
        EXPECT_TRUE(planted) << "could not plant " << path.toStdString();
    }
    ~PlantedName()
    {
        if (fifoReader_ >= 0)
            ::close(fifoReader_);
        const QByteArray name = QFile::encodeName(path_);
        if (::rmdir(name.constData()) != 0)
            ::unlink(name.constData());
        QFile::remove(private_);
    }
    PlantedName(const PlantedName&) = delete;
    PlantedName& operator=(const PlantedName&) = delete;

    // The private file as it was, byte for byte and mode.
    void expectPrivateUntouched() const
    {
        EXPECT_EQ(FileBytes(private_), QByteArray(kSecret));
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(private_).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode_t(0600));
    }
    // The private file and what was planted, as they were: the program refused the name.
    void expectUntouched() const
    {
        expectPrivateUntouched();
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(path_).constData(), &st), 0) << "the planted name is gone";
        switch (kind_) {
        case PlantedKind::Link: EXPECT_TRUE(S_ISLNK(st.st_mode)); break;
        case PlantedKind::HardLink: EXPECT_TRUE(S_ISREG(st.st_mode) && st.st_nlink == 2); break;
        case PlantedKind::Fifo: {
            EXPECT_TRUE(S_ISFIFO(st.st_mode));
            char byte = 0;
            EXPECT_LE(::read(fifoReader_, &byte, 1), 0) << "the program wrote into the FIFO";
            break;
        }
        case PlantedKind::Folder:
            EXPECT_TRUE(S_ISDIR(st.st_mode));
            EXPECT_TRUE(QDir(path_).isEmpty());
            break;
        }
    }

private:
    QString path_;
    PlantedKind::Kind kind_;
    QString private_;
    int fifoReader_ = -1;
};

// The name itself was replaced: a plain file of its own there, holding bytes.
inline void ExpectOwnFileWith(const QString& path, const QByteArray& bytes)
{
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_nlink, nlink_t(1));
    EXPECT_EQ(FileBytes(path), bytes);
}

// What a folder holds: each name with its kind and bytes, to see that an action wrote nowhere
// but where it should.
inline QMap<QString, QByteArray> FolderContents(const QString& folder)
{
    QMap<QString, QByteArray> contents;
    for (const QFileInfo& entry :
         QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
        const QString name = entry.fileName();
        if (entry.isSymLink())
            contents[name] = "link to " + QFile::encodeName(entry.symLinkTarget());
        else if (entry.isDir())
            contents[name] = "folder";
        else if (!entry.isFile())
            contents[name] = "special";
        else
            contents[name] = FileBytes(entry.filePath());
    }
    return contents;
}

// Runs an open or a read of a planted name in a child of the test and gives back the text it
// returns: one that waited on a FIFO for good ends by the child's alarm and fails the test,
// instead of stopping the whole run.
inline QString OpenInChild(const std::function<QString()>& read)
{
    const ChildEnd end = RunInChild(read, {}, 30);
    EXPECT_TRUE(end.endedNormally()) << "the read did not come back";
    return end.text;
}

// Every kind planted at path in turn: action runs in a child (see OpenInChild), must give what
// expected makes of the kind's reason, and must leave what was planted as it was.
inline void ExpectEveryPlantedRefused(const QString& path, const QString& privateFile,
                                      const std::function<QString()>& action,
                                      const std::function<QString(const QString& reason)>& expected)
{
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        const PlantedName planted(path, kind.kind, privateFile);
        EXPECT_EQ(OpenInChild(action), expected(QString::fromUtf8(kind.reason)));
        planted.expectUntouched();
    }
}

// The one message box an action shows (answered OK), then what the action itself returns.
inline QString BoxAnd(const std::function<QString()>& action)
{
    ScriptedPrompt prompt;
    prompt.ok();
    const QString returned = action();
    return prompt.texts().join(QLatin1Char('|')) + returned;
}
