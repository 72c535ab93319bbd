#include "platform/FileWrites.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <sys/stat.h>
#include <memory>
#include <gtest/gtest.h>

namespace {

// A text of n bytes that shows where it was cut.
QByteArray filled(qsizetype n, char c)
{
    QByteArray b;
    for (qsizetype i = 0; i < n; ++i)
        b.append(i % 64 == 63 ? '\n' : char(c + i % 7));
    return b;
}

// What a child process reports of a write: "ok" or the failure's kind and text.
QString outcome(const FileWrites::Result& r)
{
    return r.ok() ? QStringLiteral("ok") : QStringLiteral("%1 %2").arg(int(r.failure)).arg(r.text);
}

QString failed(FileWrites::Failure f, const char* text)
{
    return QStringLiteral("%1 %2").arg(int(f)).arg(QString::fromUtf8(text));
}

TEST(FileWrites, SystemErrorsGetGermanTexts)
{
    struct Case {
        int error;
        FileWrites::Failure failure;
        const char* text;
    };
    using F = FileWrites::Failure;
    const Case cases[] = {
        {ENOSPC, F::DiskFull, "Der Datenträger ist voll"},
        {EFBIG, F::DiskFull, "Der Datenträger ist voll"},
        {EDQUOT, F::DiskFull, "Der Datenträger ist voll"},
        {EACCES, F::Denied, "Keine Berechtigung zum Schreiben"},
        {EPERM, F::Denied, "Keine Berechtigung zum Schreiben"},
        {ENOENT, F::NoFolder, "Der Ordner existiert nicht"},
        {EROFS, F::ReadOnly, "Der Datenträger ist schreibgeschützt"},
        {EISDIR, F::BadName, "Ungültiger Dateiname"},
    };
    for (const Case& c : cases) {
        const FileWrites::Result r = FileWrites::failureOf(c.error);
        EXPECT_EQ(r.failure, c.failure) << c.text;
        EXPECT_EQ(r.text, QString::fromUtf8(c.text));
        EXPECT_EQ(r.denied(), c.failure == F::Denied);
    }
}

// The whole-file write on a disk that really fills up, and in a folder that takes no new
// file: the target is either the new bytes or the old ones, byte for byte, and the failure is
// told. Sizes on both sides of the 16 KiB that Qt's file buffer holds.
TEST(FileWrites, WholeFileIsNewOrOldByteForByte)
{
    using F = FileWrites::Failure;
    struct Case {
        const char* name;
        qsizetype newSize;
        qint64 limit;          // the child's file size limit, 0 none
        bool readOnlyFolder;
        bool inPlace;          // the writer may write the target in place
        QString expected;      // "ok" or the failure
    };
    const Case cases[] = {
        {"fits in Qt's buffer", 1000, 600, false, false, failed(F::DiskFull, "Der Datenträger ist voll")},
        {"larger than Qt's buffer", 100000, 40000, false, false, failed(F::DiskFull, "Der Datenträger ist voll")},
        {"room enough", 100000, 0, false, false, "ok"},
        {"read-only folder", 1000, 0, true, false, failed(F::Denied, "Keine Berechtigung zum Schreiben")},
        {"read-only folder, in place", 1000, 0, true, true, "ok"},
        {"read-only folder, in place, disk full", 1000, 600, true, true,
         failed(F::DiskFull, "Der Datenträger ist voll")},
        {"read-only folder, in place, large", 100000, 40000, true, true,
         failed(F::DiskFull, "Der Datenträger ist voll")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString folder = dir.file("daten");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString target = folder + "/ziel.txt";
        const QByteArray old = filled(300, 'a');
        const QByteArray wanted = filled(c.newSize, 'A');
        PutFile(target, old);
        OpenFolderToAll(dir.path());
        OpenFolderToAll(folder);
        OpenFileToAll(target);
        if (c.readOnlyFolder)
            MakeFolderReadOnly(folder);
        const QString result = RunWithFileSizeLimit(c.limit, [&] {
            FileWrites::Options options;
            options.inPlaceWhenNoRoomBeside = c.inPlace;
            return outcome(FileWrites::replaceFile(target, wanted, options));
        });
        EXPECT_EQ(result, c.expected);
        EXPECT_EQ(FileBytes(target), c.expected == "ok" ? wanted : old);
        // nothing is left beside it
        EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"ziel.txt"});
        OpenFolderToAll(folder);
    }
}

TEST(FileWrites, ReplacementKeepsTheModeAndFollowsALink)
{
    TempDir dir;
    const QString real = dir.file("echt.ini");
    PutFile(real, "alt");
    QFile::setPermissions(real, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);
    const QString link = dir.file("link.ini");
    ASSERT_TRUE(QFile::link(real, link));
    ASSERT_TRUE(FileWrites::replaceFile(link, "neu").ok());
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(FileBytes(real), "neu");
    EXPECT_EQ(QFile::permissions(real) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup);

    // a new file gets what the creation mask leaves
    const mode_t mask = ::umask(022);
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("neu.ini"), "neu").ok());
    ::umask(mask);
    EXPECT_EQ(QFile::permissions(dir.file("neu.ini")) & 0x7077,
              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther);

    FileWrites::Options secret;
    secret.ownerOnly = true;
    ASSERT_TRUE(FileWrites::replaceFile(real, "geheim", secret).ok());
    EXPECT_EQ(QFile::permissions(real) & 0x7077, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

TEST(FileWrites, NoFolderAndNoNameAreNotDenied)
{
    TempDir dir;
    const FileWrites::Result noFolder = FileWrites::replaceFile(dir.file("fehlt/datei.txt"), "x");
    EXPECT_EQ(noFolder.failure, FileWrites::Failure::NoFolder);
    EXPECT_FALSE(noFolder.denied());
    const FileWrites::Result blanks = FileWrites::replaceFile(dir.file("   "), "x");
    EXPECT_EQ(blanks.failure, FileWrites::Failure::BadName);
    EXPECT_FALSE(blanks.denied());
    EXPECT_EQ(FileWrites::replaceFile(dir.path(), "x").failure, FileWrites::Failure::BadName);
    // a name as long as the system takes still leaves room for the file written beside it
    const QString longest = dir.file(QString(255, QLatin1Char('n')));
    EXPECT_TRUE(FileWrites::replaceFile(longest, "x").ok());
    EXPECT_EQ(FileBytes(longest), "x");
}

// A piece appended to a file that does not fit is taken back whole: the file ends where it
// ended before, never in half a line.
TEST(FileWrites, AppendedPieceIsWholeOrNotThere)
{
    TempDir dir;
    const QString path = dir.file("Quorvel.log");
    OpenFolderToAll(dir.path());
    const QString result = RunWithFileSizeLimit(1000, [&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
            return QStringLiteral("not opened");
        QString seen = outcome(FileWrites::append(file, filled(600, 'a')));
        seen += QLatin1Char('|') + outcome(FileWrites::append(file, filled(600, 'b')));   // over the limit
        seen += QLatin1Char('|') + outcome(FileWrites::append(file, filled(300, 'c')));   // fits again
        return seen;
    });
    EXPECT_EQ(result, "ok|" + failed(FileWrites::Failure::DiskFull, "Der Datenträger ist voll") + "|ok");
    EXPECT_EQ(FileBytes(path), filled(600, 'a') + filled(300, 'c'));
}

// The program's own files, however they are named: through a link, with "./" or "..", a
// side file of the database that does not exist yet.
TEST(FileWrites, OwnFilesAreRefusedUnderEveryName)
{
    TempDir dir;
    const QString database = dir.file("Quorvel.MDB");
    PutFile(database, "SQLite format 3");
    // the source lives on after the test: it names the database only while the test runs
    const auto current = std::make_shared<QString>(database);
    FileWrites::addOwnFileSource([current] { return FileWrites::databaseFiles(*current); });
    const QString link = dir.file("verweis.csv");
    ASSERT_TRUE(QFile::link(database, link));
    ASSERT_TRUE(QDir().mkdir(dir.file("unter")));
    FileWrites::Options foreign;
    foreign.foreign = true;
    const QString names[] = {database, link, dir.path() + "/./Quorvel.MDB", dir.path() + "/unter/../Quorvel.MDB",
                             database + "-wal", database + ".lck"};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const FileWrites::Result r = FileWrites::replaceFile(name, "Nr;Name;\r\n", foreign);
        EXPECT_EQ(r.failure, FileWrites::Failure::OwnFile);
        EXPECT_TRUE(r.denied());
        EXPECT_EQ(r.text, "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    }
    EXPECT_EQ(FileBytes(database), "SQLite format 3");
    EXPECT_FALSE(QFile::exists(database + "-wal"));
    // a file held open for a while counts as long as it is held
    const QString journal = dir.file("TDJNL_1.jnl");
    {
        FileWrites::OwnFileHold held(journal);
        EXPECT_TRUE(FileWrites::isOwnFile(journal));
    }
    EXPECT_FALSE(FileWrites::isOwnFile(journal));
    // another file in the same folder is written
    EXPECT_TRUE(FileWrites::replaceFile(dir.file("export.csv"), "x", foreign).ok());
    current->clear();
    EXPECT_FALSE(FileWrites::isOwnFile(database));
}

} // namespace

// The child of a full-disk test runs on alone: the threads that drew for the parent are not
// in it. What it draws must neither hang it nor fail the test.
TEST(FileSizeLimitChild, DrawsWhatTheParentDrew)
{
    const auto draw = [] {
        QImage image(1200, 900, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.fillRect(image.rect(), QColor(200, 200, 200));
        // a large blend is split across the drawing threads of Qt's pool
        painter.fillRect(QRect(10, 10, 1000, 800), QColor(100, 20, 20, 128));
        painter.end();
        return image.pixel(500, 400);
    };
    const QRgb drawn = draw();   // the pool's threads now wait for more
    const QString told = RunWithFileSizeLimit(0, [&] { return QString::number(draw()); });
    EXPECT_EQ(told, QString::number(drawn));
}
