// The names the program makes itself are opened only as plain files of their own: whatever
// another user planted under such a name is refused, and left as it was.
#include "platform/PlainFile.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/PlantedNames.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct AccessCase {
    PlainFile::Access access;
    const char* what;
};
constexpr AccessCase kAccesses[] = {{PlainFile::Access::Read, "read"}, {PlainFile::Access::Rewrite, "rewrite"}};

} // namespace

TEST(PlainFile, WhatIsPlantedUnderTheNameIsRefusedAndLeftAsItWas)
{
    for (const AccessCase& access : kAccesses) {
        SCOPED_TRACE(access.what);
        TempDir dir;
        const QString path = dir.file(QStringLiteral("Quorvel.log"));
        ExpectEveryPlantedRefused(
            path, dir.file(QStringLiteral("privat/schluessel")),
            [&] {
                const PlainFile::Opened opened = PlainFile::open(path, access.access);
                return opened.ok() ? QStringLiteral("geöffnet") : opened.notPlain() ? opened.reason() : QStringLiteral("System");
            },
            [](const QString& reason) { return reason; });
    }
}

// A FIFO nobody reads or writes: an open that waited for its other end would never return.
// The open runs in a child, so that such a wait fails the test instead of stopping the run.
TEST(PlainFile, AFifoWithoutItsOtherEndIsRefusedAtOnce)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Quorvel_1.tnk"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0666), 0);
    for (const AccessCase& access : kAccesses) {
        SCOPED_TRACE(access.what);
        const ChildEnd end = RunInChild(
            [&] {
                const PlainFile::Opened opened = PlainFile::open(path, access.access);
                return opened.ok() ? QStringLiteral("opened") : opened.reason();
            },
            {}, 30);
        EXPECT_TRUE(end.endedNormally()) << "the open waited";
        EXPECT_EQ(end.text, QStringLiteral("Die Datei ist keine gewöhnliche Datei"));
    }
}

TEST(PlainFile, ADeviceIsRefused)
{
    for (const AccessCase& access : kAccesses) {
        SCOPED_TRACE(access.what);
        const PlainFile::Opened opened = PlainFile::open(QStringLiteral("/dev/null"), access.access);
        EXPECT_FALSE(opened.ok());
        EXPECT_EQ(opened.refusal, PlainFile::Refusal::NotPlain);
    }
}

// The plain case: a file of its own is read, or written anew from its first byte (what it
// held before is gone, however long), or made when missing.
TEST(PlainFile, APlainFileIsReadRewrittenOrMade)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Quorvel.log"));
    PutFile(path, "die alte, lange Zeile\r\n");
    const PlainFile::Contents before = PlainFile::readAll(path);
    ASSERT_TRUE(before.ok());
    EXPECT_EQ(before.bytes, QByteArray("die alte, lange Zeile\r\n"));

    for (const bool existed : {true, false}) {
        SCOPED_TRACE(existed ? "existing" : "missing");
        if (!existed)
            QFile::remove(path);
        {
            FileWrites::TargetFile file;
            ASSERT_TRUE(PlainFile::open(file, path, PlainFile::Access::Rewrite).ok());
            EXPECT_EQ(file.fileName(), path);
            EXPECT_EQ(FileBytes(path), QByteArray());
            ASSERT_TRUE(FileWrites::append(file, "neu\r\n").ok());
        }
        EXPECT_EQ(FileBytes(path), QByteArray("neu\r\n"));
    }
    // a missing file is the system's refusal, not a planted one
    const PlainFile::Contents missing = PlainFile::readAll(dir.file(QStringLiteral("fehlt.log")));
    EXPECT_FALSE(missing.ok());
    EXPECT_EQ(missing.opened.refusal, PlainFile::Refusal::System);
    EXPECT_EQ(missing.opened.error, ENOENT);
}

// A file written through it blocks as any plain file does: the open's no-wait is dropped.
TEST(PlainFile, AnOpenedFileIsNoLongerNonBlocking)
{
    TempDir dir;
    const QString path = dir.file(QStringLiteral("Quorvel.log"));
    for (const AccessCase& access : kAccesses) {
        SCOPED_TRACE(access.what);
        PutFile(path, "x");
        const PlainFile::Opened opened = PlainFile::open(path, access.access);
        ASSERT_TRUE(opened.ok());
        EXPECT_EQ(::fcntl(opened.fd, F_GETFL) & O_NONBLOCK, 0);
        ::close(opened.fd);
    }
}

// A file the user picked in a dialog is read as the user chose it: through a link, or under a
// second name. What is no regular file is refused all the same, and at once.
TEST(PlainFile, APickedFileIsReadThroughALinkOrUnderASecondName)
{
    TempDir dir;
    const QString real = dir.file(QStringLiteral("ablage/echt.tnk"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
    PutFile(real, "Tankung\r\n");
    const QString fifo = dir.file(QStringLiteral("ablage/fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0666), 0);
    const auto named = [&](const char* name) { return dir.file(QString::fromLatin1(name)); };
    ASSERT_TRUE(QFile::link(real, named("verweis.tnk")));
    ASSERT_EQ(::link(QFile::encodeName(real).constData(), QFile::encodeName(named("zweitname.tnk")).constData()), 0);
    ASSERT_TRUE(QFile::link(fifo, named("zur-fifo.tnk")));
    ASSERT_TRUE(QFile::link(dir.path(), named("zum-ordner.tnk")));
    const struct {
        const char* name;
        const char* read;   // the bytes read, or the reason of the refusal
    } cases[] = {
        {"verweis.tnk", "Tankung\r\n"},
        {"zweitname.tnk", "Tankung\r\n"},
        {"ablage/fifo", "Die Datei ist keine gewöhnliche Datei"},
        {"zur-fifo.tnk", "Die Datei ist keine gewöhnliche Datei"},
        {"zum-ordner.tnk", "Die Datei ist ein Ordner"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // in a child: an open that waited on the FIFO fails the test instead of stopping the run
        const ChildEnd end = RunInChild(
            [&] {
                FileWrites::TargetFile file;
                const PlainFile::Opened opened = PlainFile::open(file, named(c.name), PlainFile::Access::ReadPicked);
                return opened.ok() ? QString::fromLatin1(file.readAll()) : opened.reason();
            },
            {}, 30);
        EXPECT_TRUE(end.endedNormally()) << "the open waited";
        EXPECT_EQ(end.text, QString::fromUtf8(c.read));
    }
    // the name the program makes itself is still refused through either
    EXPECT_EQ(PlainFile::open(named("verweis.tnk"), PlainFile::Access::Read).refusal, PlainFile::Refusal::Link);
    EXPECT_EQ(PlainFile::open(named("zweitname.tnk"), PlainFile::Access::Read).refusal, PlainFile::Refusal::MoreNames);
}
