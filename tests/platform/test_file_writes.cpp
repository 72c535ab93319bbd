#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"

#include <QImage>
#include <QPainter>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cerrno>
#include <csignal>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>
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
        bool secondName = false;   // the target has another name in another folder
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
        // written in place it would change the file under its other name as well
        {"read-only folder, in place, a file with two names", 1000, 0, true, true,
         failed(F::Denied, "Keine Berechtigung zum Schreiben"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir(TempDir::For::OtherUsersToo);
        if (!dir.othersCanReach())
            GTEST_SKIP() << TempDir::kNoFolderForOthers;
        const QString folder = dir.file("daten");
        ASSERT_TRUE(QDir().mkdir(folder));
        const QString target = folder + "/ziel.txt";
        const QByteArray old = filled(300, 'a');
        const QByteArray wanted = filled(c.newSize, 'A');
        PutFile(target, old);
        if (c.secondName) {
            ASSERT_EQ(::link(QFile::encodeName(target).constData(), QFile::encodeName(dir.file("anders.txt")).constData()), 0);
        }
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

// A file another user made with set-id bits (mode 6777) under a name the program writes: the
// replacement takes the permission bits alone. At a name the program makes it belongs to the
// program's user and takes no more than a new file gets from the creation mask either. A file
// the user picked and the settings keep their permission bits exactly and stay their owner's
// where the program's user may give them back (root), and nothing is widened.
TEST(FileWrites, AReplacementTakesNoSetIdOrStickyBits)
{
    TempDir dir;
    struct Case {
        const char* what;
        mode_t old;
        bool replaceName;
        bool foreign;
        mode_t expected;
    };
    const Case cases[] = {
        {"a name the program makes", 06777, true, true, 0644},
        {"a name the program makes, kept narrow", 01640, true, false, 0640},
        {"a file the user picked", 06777, false, true, 0777},
        {"a settings file", 07775, false, false, 0775},
    };
    const mode_t mask = ::umask(022);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString target = dir.file("Docdata.dat");
        PutFile(target, "alt");
        ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), c.old), 0);
        // made by another user, where the test may say so
        if (::geteuid() == 0) {
            ASSERT_EQ(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        FileWrites::Options options;
        options.replaceName = c.replaceName;
        options.foreign = c.foreign;
        ASSERT_TRUE(FileWrites::replaceFile(target, "neu", options).ok());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(target).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.expected) << std::oct << (st.st_mode & 07777);
        EXPECT_EQ(st.st_uid, ::geteuid() == 0 && !c.replaceName ? 65534u : ::geteuid());
        EXPECT_EQ(FileBytes(target), "neu");
    }
    ::umask(mask);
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
    TempDir dir(TempDir::For::OtherUsersToo);
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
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

// The program's own files, however they are named: through a link, a hard link, with "./" or
// "..", a side file of the database that does not exist yet, also through a link that leads
// to it, and the files a rule names (one per station), there or not yet.
TEST(FileWrites, OwnFilesAreRefusedUnderEveryName)
{
    TempDir dir;
    const QString database = dir.file("Quorvel.MDB");
    PutFile(database, "SQLite format 3");
    const QString station = dir.file("Quorvel_3.tnk");
    PutFile(station, "Tankung");
    // the sources live on after the test: they name the files only while the test runs
    const auto current = std::make_shared<QString>(database);
    FileWrites::addOwnFileSource([current] { return FileWrites::databaseFiles(*current); });
    FileWrites::addOwnFilePatternSource([current] {
        if (current->isEmpty())
            return std::vector<FileWrites::OwnFilePattern>{};
        return std::vector<FileWrites::OwnFilePattern>{
            {QFileInfo(*current).absolutePath(), QRegularExpression(QStringLiteral("^Quorvel_[0-9]+\\.tnk$"))}};
    });
    ASSERT_TRUE(QDir().mkdir(dir.file("unter")));
    const auto hardLink = [](const QString& file, const QString& name) {
        return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
    };
    const auto symLink = [](const char* target, const QString& name) {
        return ::symlink(target, QFile::encodeName(name).constData()) == 0;
    };
    const QString link = dir.file("verweis.csv");
    ASSERT_TRUE(QFile::link(database, link));
    ASSERT_TRUE(hardLink(database, dir.file("unter/hart.csv")));
    ASSERT_TRUE(hardLink(station, dir.file("unter/tank.csv")));
    ASSERT_TRUE(QFile::link(database + "-journal", dir.file("unter/journal.csv")));
    ASSERT_TRUE(symLink("../Quorvel.MDB-wal", dir.file("unter/wal.csv")));
    ASSERT_TRUE(symLink("journal.csv", dir.file("unter/kette.csv")));
    FileWrites::Options foreign;
    foreign.foreign = true;
    const QString names[] = {database,
                             link,
                             dir.file("unter/hart.csv"),
                             dir.path() + "/./Quorvel.MDB",
                             dir.path() + "/unter/../Quorvel.MDB",
                             database + "-wal",
                             database + ".lck",
                             dir.file("unter/journal.csv"),
                             dir.file("unter/wal.csv"),
                             dir.file("unter/kette.csv"),
                             station,
                             dir.file("unter/tank.csv"),
                             dir.file("Quorvel_12.tnk")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const FileWrites::Result r = FileWrites::replaceFile(name, "Nr;Name;\r\n", foreign);
        EXPECT_EQ(r.failure, FileWrites::Failure::OwnFile);
        EXPECT_TRUE(r.denied());
        EXPECT_EQ(r.text, "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    }
    EXPECT_EQ(FileBytes(database), "SQLite format 3");
    EXPECT_EQ(FileBytes(station), "Tankung");
    for (const char* absent : {"Quorvel.MDB-wal", "Quorvel.MDB-journal", "Quorvel_12.tnk"})
        EXPECT_FALSE(QFile::exists(dir.file(absent))) << absent;
    // a file held open for a while counts as long as it is held
    const QString journal = dir.file("TDJNL_1.jnl");
    {
        FileWrites::OwnFileHold held(journal);
        EXPECT_TRUE(FileWrites::isOwnFile(journal));
    }
    EXPECT_FALSE(FileWrites::isOwnFile(journal));
    // other files in the same folders are written, also names that only look like a station's
    for (const char* other : {"export.csv", "Quorvel_x.tnk", "Quorvel_3.csv", "unter/Quorvel.MDB"})
        EXPECT_TRUE(FileWrites::replaceFile(dir.file(other), "x", foreign).ok()) << other;
    current->clear();
    EXPECT_FALSE(FileWrites::isOwnFile(database));
    EXPECT_FALSE(FileWrites::isOwnFile(station));
}

// Files held open for a while count as the program's own for exactly as long as a hold of
// them lives, whichever hold ends first (two parts of the program may hold the same file).
TEST(FileWrites, HeldFilesCountWhileAHoldOfThemLives)
{
    TempDir dir;
    const QString journal = dir.file("TDJNL_1.jnl");
    const QString protocol = dir.file("Protokoll.txt");
    const QString log = dir.file("Uebergabe.txt");
    const auto own = [&] {
        QString marks;
        for (const QString& path : {journal, protocol, log})
            marks += FileWrites::isOwnFile(path) ? QLatin1Char('x') : QLatin1Char('-');
        return marks;
    };
    auto first = std::make_unique<FileWrites::OwnFileHold>(journal);
    auto second = std::make_unique<FileWrites::OwnFileHold>(protocol);
    auto third = std::make_unique<FileWrites::OwnFileHold>(journal);
    EXPECT_EQ(own(), "xx-");
    second.reset();
    EXPECT_EQ(own(), "x--");
    first.reset();
    EXPECT_EQ(own(), "x--");
    third->hold(log);
    EXPECT_EQ(own(), "--x");
    auto fourth = std::make_unique<FileWrites::OwnFileHold>(protocol);
    EXPECT_EQ(own(), "-xx");
    third->release();
    EXPECT_EQ(own(), "-x-");
    fourth.reset();
    third.reset();
    EXPECT_EQ(own(), "---");
}

// A second mount of the installation's folder shows its files under other paths; they are
// the same files all the same.
TEST(FileWrites, OwnFilesAreRefusedThroughASecondMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a folder a second time";
    TempDir dir;
    const QString installation = dir.file("installation");
    const QString second = dir.file("zweit");
    ASSERT_TRUE(QDir().mkdir(installation));
    ASSERT_TRUE(QDir().mkdir(second));
    const QString database = installation + "/Quorvel.MDB";
    PutFile(database, "SQLite format 3");
    const auto current = std::make_shared<QString>(database);
    FileWrites::addOwnFileSource([current] { return FileWrites::databaseFiles(*current); });
    const ChildEnd end = RunInChild(
        [&] {
            FileWrites::Options foreign;
            foreign.foreign = true;
            QStringList seen;
            for (const char* name : {"/Quorvel.MDB", "/Quorvel.MDB-wal", "/liste.csv"})
                seen += outcome(FileWrites::replaceFile(second + name, "Nr;Name;\r\n", foreign));
            return seen.join(QLatin1Char('|'));
        },
        [&] {
            EnterOwnMountNamespace();
            if (::mount(QFile::encodeName(installation).constData(), QFile::encodeName(second).constData(), nullptr,
                        MS_BIND, nullptr)
                != 0)
                ::_exit(kChildCannotPrepare);
        });
    current->clear();
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "this machine makes no mount namespace for a child";
    EXPECT_TRUE(end.endedNormally());
    const QString own = failed(FileWrites::Failure::OwnFile,
                               "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    EXPECT_EQ(end.text, own + "|" + own + "|ok");
    EXPECT_EQ(FileBytes(database), "SQLite format 3");
    EXPECT_FALSE(QFile::exists(database + "-wal"));
    EXPECT_EQ(FileBytes(installation + "/liste.csv"), "Nr;Name;\r\n");   // written through the second mount
}

// A station's file mounted on another name (as only root can) shows nothing of its own name
// there: it is refused all the same.
TEST(FileWrites, AnOwnFileMountedOnAnotherNameIsRefused)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a file on another name";
    TempDir dir;
    const QString data = dir.file("daten");
    ASSERT_TRUE(QDir().mkdir(data));
    const QString station = data + "/Quorvel_3.tnk";
    PutFile(station, "Tankung");
    const QString mounted = dir.file("liste.csv");
    PutFile(mounted, "");
    const auto current = std::make_shared<QString>(data);
    FileWrites::addOwnFilePatternSource([current] {
        if (current->isEmpty())
            return std::vector<FileWrites::OwnFilePattern>{};
        return std::vector<FileWrites::OwnFilePattern>{{*current, QRegularExpression(QStringLiteral("^Quorvel_[0-9]+\\.tnk$"))}};
    });
    const ChildEnd end = RunInChild(
        [&] {
            FileWrites::Options foreign;
            foreign.foreign = true;
            foreign.inPlaceWhenNoRoomBeside = true;
            return outcome(FileWrites::replaceFile(mounted, "Nr;Name;\r\n", foreign));
        },
        [&] {
            EnterOwnMountNamespace();
            if (::mount(QFile::encodeName(station).constData(), QFile::encodeName(mounted).constData(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                ::_exit(kChildCannotPrepare);
        });
    current->clear();
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "this machine makes no mount namespace for a child";
    EXPECT_EQ(end.text, failed(FileWrites::Failure::OwnFile,
                               "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet"));
    EXPECT_EQ(FileBytes(station), "Tankung");
}

// The names a write of datei.txt gives its new file while it is not whole.
const QRegularExpression kHiddenName(QStringLiteral("^\\.datei\\.txt\\.[0-9a-f]{8}\\.tmp$"));

QStringList entriesOf(const QString& folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

// A disk on which the copy of the program is ended on the spot (kill -9): in the middle of a
// write, or when all is written and on the disk but the new file has not taken the target's
// place yet. The test fails when the child was not killed.
class KillingDisk : public FileWrites::Disk {
public:
    explicit KillingDisk(bool whenWritten) : whenWritten_(whenWritten), previous_(FileWrites::setDisk(this)) {}
    ~KillingDisk() override { FileWrites::setDisk(previous_); }
    KillingDisk(const KillingDisk&) = delete;
    KillingDisk& operator=(const KillingDisk&) = delete;
    qint64 write(QFileDevice& file, const QByteArray& bytes) override
    {
        if (whenWritten_)
            return Disk::write(file, bytes);
        Disk::write(file, bytes.left(bytes.size() / 2));
        ::raise(SIGKILL);
        return -1;
    }
    bool sync(QFileDevice& file) override
    {
        const bool synced = Disk::sync(file);
        if (whenWritten_)
            ::raise(SIGKILL);
        return synced;
    }

private:
    bool whenWritten_;
    FileWrites::Disk* previous_;
};

// A copy ended hard while it writes the settings or an export leaves the old file as it was
// and nothing beside it.
TEST(FileWrites, ACopyEndedHardWhileItWritesLeavesNothingBehind)
{
    struct Case {
        const char* name;
        bool whenWritten;
        bool settings;
    };
    const Case cases[] = {
        {"export, in the middle", false, false},
        {"export, written but not in place", true, false},
        {"settings, in the middle", false, true},
        {"settings, written but not in place", true, true},
    };
    const QByteArray old = "[Quorvel]\r\nInvoiceNr=7\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString target = dir.file("datei.txt");
        PutFile(target, old);
        const ChildEnd end = RunInChild([&] {
            KillingDisk disk(c.whenWritten);
            if (c.settings)
                IniFile::writeString("Quorvel", "RFilename", QString(70000, QLatin1Char('x')), target);
            else
                FileWrites::replaceFile(target, filled(100000, 'A'));
            return QStringLiteral("nicht beendet");
        });
        EXPECT_TRUE(end.killedBy(SIGKILL)) << end.text.toStdString();
        EXPECT_EQ(FileBytes(target), old);
        QStringList left = entriesOf(dir.path());
        left.removeAll(QStringLiteral("datei.txt.lck"));   // the settings' lock file stays
        EXPECT_EQ(left, QStringList{"datei.txt"});
    }
}

// Where the system cannot give a nameless file a name later (no /proc, as in some containers),
// the new file has a hidden name from the start. What a copy ended hard leaves under it goes
// with the next write of the same target.
TEST(FileWrites, WithoutNamelessFilesALeftoverGoesWithTheNextWrite)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can take /proc away from a child";
    TempDir dir;
    const QString target = dir.file("datei.txt");
    PutFile(target, "alt");
    const ChildEnd end = RunInChild(
        [&] {
            const QString first = outcome(FileWrites::replaceFile(target, "neu"));
            if (first != QLatin1String("ok"))
                return first;
            KillingDisk disk(true);
            FileWrites::replaceFile(target, filled(1000, 'A'));
            return QStringLiteral("nicht beendet");
        },
        [] {
            EnterOwnMountNamespace();
            if (::umount2("/proc", MNT_DETACH) != 0)
                ::_exit(kChildCannotPrepare);
        });
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "this machine makes no mount namespace for a child";
    EXPECT_TRUE(end.killedBy(SIGKILL)) << end.text.toStdString();
    EXPECT_EQ(FileBytes(target), "neu");
    const QStringList left = entriesOf(dir.path());
    ASSERT_EQ(left.size(), 2) << left.join(' ').toStdString();
    EXPECT_TRUE(kHiddenName.match(left[0]).hasMatch()) << left[0].toStdString();
    EXPECT_EQ(FileBytes(dir.file(left[0])), filled(1000, 'A'));

    FileWrites::forgetSweeps();   // as at a start (see AWriteRemovesWhatEarlierWritesOfItsTargetLeft)
    EXPECT_TRUE(FileWrites::replaceFile(target, "neuer").ok());
    EXPECT_EQ(FileBytes(target), "neuer");
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"datei.txt"});
}

// A write removes beside its target what earlier writes of that target left: plain files of
// this user under the hidden names. What only looks so stays, and so does the file of a
// write still under way, a link, a folder, another user's file.
TEST(FileWrites, AWriteRemovesWhatEarlierWritesOfItsTargetLeft)
{
    TempDir dir;
    const QString target = dir.file("datei.txt");
    PutFile(target, "alt");
    const QString elsewhere = dir.file("woanders.txt");
    PutFile(elsewhere, "bleibt");
    for (const char* left : {".datei.txt.0123abcd.tmp", ".datei.txt.fedcba98.tmp"})
        PutFile(dir.file(left), "halb");
    QStringList staying = {".andere.txt.0123abcd.tmp", ".datei.txt.0123ABCD.tmp", ".datei.txt.0123abc.tmp",
                           ".datei.txt.0123abcd.tmp~", "datei.txt.0123abcd.tmp"};
    for (const QString& name : staying)
        PutFile(dir.file(name), "fremd");
    ASSERT_TRUE(QFile::link(elsewhere, dir.file(".datei.txt.11111111.tmp")));
    ASSERT_TRUE(QDir().mkdir(dir.file(".datei.txt.22222222.tmp")));
    const QString underWay = dir.file(".datei.txt.33333333.tmp");
    PutFile(underWay, "halb");
    QFile held(underWay);
    ASSERT_TRUE(held.open(QIODevice::ReadOnly));
    ASSERT_EQ(::flock(held.handle(), LOCK_EX | LOCK_NB), 0);
    staying += {".datei.txt.11111111.tmp", ".datei.txt.22222222.tmp", ".datei.txt.33333333.tmp", "datei.txt",
                "woanders.txt"};
    if (::geteuid() == 0) {
        const QString others = dir.file(".datei.txt.44444444.tmp");
        PutFile(others, "halb");
        ASSERT_EQ(::chown(QFile::encodeName(others).constData(), 65534, 65534), 0);
        staying += ".datei.txt.44444444.tmp";
    }
    staying.sort();

    // as at a start: where the system keeps no birth time of a folder, this one may have the
    // number of one an earlier test wrote in
    FileWrites::forgetSweeps();
    ASSERT_TRUE(FileWrites::replaceFile(target, "neu").ok());
    EXPECT_EQ(FileBytes(target), "neu");
    EXPECT_EQ(entriesOf(dir.path()), staying);
    EXPECT_EQ(FileBytes(elsewhere), "bleibt");
    EXPECT_EQ(FileBytes(underWay), "halb");
}

// Whether a name is one of the program's own files is told from that name: the folder of the
// numbered files is not read, however many files it holds. Only a file with a name elsewhere
// that the one asked about cannot show (a hard link) has that folder looked through.
TEST(FileWrites, OwnFilesAreToldWithoutReadingTheirFolder)
{
    TempDir dir;
    const QString data = dir.file("daten");
    ASSERT_TRUE(QDir().mkdir(data));
    ASSERT_TRUE(QDir().mkdir(dir.file("unter")));
    for (int i = 0; i < 300; ++i)
        PutFile(data + QStringLiteral("/Quorvel_%1-20240301%2.tnk").arg(i % 7 + 1).arg(i, 6, 10, QLatin1Char('0')), "alt");
    const QString station = data + "/Quorvel_3.tnk";
    PutFile(station, "Tankung");
    const QString kept = data + "/Quorvel_5-20240301000011.tnk";
    const QString settings = data + "/Quorvel.INI";
    PutFile(settings, "[Quorvel]\r\nInvoiceNr=7\r\n");
    const auto current = std::make_shared<QString>(data);
    FileWrites::addOwnFilePatternSource([current] {
        if (current->isEmpty())
            return std::vector<FileWrites::OwnFilePattern>{};
        return std::vector<FileWrites::OwnFilePattern>{
            {*current, QRegularExpression(QStringLiteral("^Quorvel_[0-9]+(-[0-9]{14})?\\.tnk$"))}};
    });
    ASSERT_TRUE(QFile::link("../daten/Quorvel_3.tnk", dir.file("unter/verweis.csv")));
    ASSERT_TRUE(QFile::link("verweis.csv", dir.file("unter/kette.csv")));
    ASSERT_TRUE(QFile::link(data + "/Quorvel_9.tnk", dir.file("unter/neu.csv")));   // leads where nothing is yet
    ASSERT_EQ(::link(QFile::encodeName(kept).constData(), QFile::encodeName(dir.file("unter/hart.csv")).constData()), 0);
    for (const QString& other : {data + "/liste.csv", dir.file("unter/liste.csv"), dir.file("unter/Quorvel_4.tnk")})
        PutFile(other, "alt");
    FileWrites::Options foreign;
    foreign.foreign = true;
    // the first write in a folder looks through it once, for what copies ended hard left there
    ASSERT_TRUE(FileWrites::replaceFile(data + "/liste.csv", "erste", foreign).ok());
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("unter/liste.csv"), "erste", foreign).ok());
    const std::size_t read = FileWrites::foldersRead();

    struct Case {
        QString name;
        bool own;
    };
    const Case cases[] = {
        {station, true},
        {data + "/./Quorvel_3.tnk", true},
        {dir.file("unter/../daten/Quorvel_3.tnk"), true},
        {dir.file("unter/verweis.csv"), true},
        {dir.file("unter/kette.csv"), true},
        {kept, true},
        {data + "/Quorvel_12.tnk", true},
        {dir.file("unter/neu.csv"), true},
        {data + "/liste.csv", false},
        {dir.file("unter/liste.csv"), false},
        {data + "/Quorvel_x.tnk", false},
        {data + "/Quorvel_3-2024.tnk", false},
        {dir.file("unter/Quorvel_4.tnk"), false},
        {dir.file("unter/Quorvel_3.tnk"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(FileWrites::isOwnFile(c.name), c.own);
        const FileWrites::Result r = FileWrites::replaceFile(c.name, "neu", foreign);
        EXPECT_EQ(r.failure, c.own ? FileWrites::Failure::OwnFile : FileWrites::Failure::None);
    }
    EXPECT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "8", settings));
    EXPECT_EQ(FileWrites::foldersRead(), read);

    const FileWrites::Result r = FileWrites::replaceFile(dir.file("unter/hart.csv"), "neu", foreign);
    EXPECT_EQ(r.failure, FileWrites::Failure::OwnFile);
    EXPECT_EQ(FileWrites::foldersRead(), read + 1);
    EXPECT_EQ(FileBytes(station), "Tankung");
    EXPECT_EQ(FileBytes(kept), "alt");
    EXPECT_EQ(FileBytes(dir.file("unter/Quorvel_3.tnk")), "neu");
    for (const char* absent : {"/Quorvel_12.tnk", "/Quorvel_9.tnk"})
        EXPECT_FALSE(QFile::exists(data + absent)) << absent;
    current->clear();
}

// What copies ended hard left in a folder is looked for once per start, at the first write in
// the folder, and goes with the next write of its target. What a copy ended hard leaves while
// this one runs waits for the next start.
TEST(FileWrites, LeftoversAreLookedForOncePerStartAndFolder)
{
    TempDir dir;
    for (const char* name : {"datei.txt", "andere.txt"})
        PutFile(dir.file(name), "alt");
    for (const char* left : {".datei.txt.0123abcd.tmp", ".andere.txt.89abcdef.tmp"})
        PutFile(dir.file(left), "halb");
    FileWrites::forgetSweeps();
    const std::size_t before = FileWrites::foldersRead();
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("datei.txt"), "1").ok());
    EXPECT_EQ(FileWrites::foldersRead(), before + 1);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{".andere.txt.89abcdef.tmp", "andere.txt", "datei.txt"}));

    PutFile(dir.file(".datei.txt.11112222.tmp"), "halb");   // a copy ended hard since
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("datei.txt"), "2").ok());
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("andere.txt"), "2").ok());
    EXPECT_EQ(FileWrites::foldersRead(), before + 1);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{".datei.txt.11112222.tmp", "andere.txt", "datei.txt"}));

    FileWrites::forgetSweeps();   // as at a new start
    ASSERT_TRUE(FileWrites::replaceFile(dir.file("datei.txt"), "3").ok());
    EXPECT_EQ(FileWrites::foldersRead(), before + 2);
    EXPECT_EQ(entriesOf(dir.path()), (QStringList{"andere.txt", "datei.txt"}));
    EXPECT_EQ(FileBytes(dir.file("datei.txt")), "3");
}

// A folder removed and made again at the same place is another folder, even where the system
// gives it the same number: its first write looks through it.
TEST(FileWrites, AFolderMadeAgainIsLookedThroughAgain)
{
    TempDir dir;
    const QString folder = dir.file("ziel");
    const auto inode = [&folder] {
        struct stat st {};
        return ::stat(QFile::encodeName(folder).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    ASSERT_TRUE(QDir().mkdir(folder));
    const ino_t first = inode();
    ASSERT_TRUE(FileWrites::replaceFile(folder + "/datei.txt", "alt").ok());
    ASSERT_TRUE(QDir(folder).removeRecursively());
    ASSERT_TRUE(QDir().mkdir(folder));
    struct statx born {};
    if (inode() == first
        && (::statx(AT_FDCWD, QFile::encodeName(folder).constData(), 0, STATX_BTIME, &born) != 0
            || !(born.stx_mask & STATX_BTIME)))
        GTEST_SKIP() << "this file system gives the new folder the old one's number and keeps no birth time";
    PutFile(folder + "/datei.txt", "alt");
    PutFile(folder + "/.datei.txt.0123abcd.tmp", "halb");
    ASSERT_TRUE(FileWrites::replaceFile(folder + "/datei.txt", "neu").ok());
    EXPECT_EQ(entriesOf(folder), QStringList{"datei.txt"});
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

// The child of a full-disk test run by root works as another user: it writes into a folder
// made for other users, wherever the temporary folder of the user running the tests lies and
// however private it is (where the scratch folders lie: ScratchFolders).
TEST(FileSizeLimitChild, WritesAsAnotherUserIntoAFolderMadeForOthers)
{
    // /tmp lets every user through on every Linux system the tests know
    if (!QFileInfo(QStringLiteral("/tmp")).permission(QFileDevice::ExeOther))
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    TempDir dir(TempDir::For::OtherUsersToo);
    ASSERT_TRUE(dir.othersCanReach());
    OpenFolderToAll(dir.path());
    const QString path = dir.file("von-anderem.txt");
    const QString told = RunWithFileSizeLimit(0, [&] {
        QFile file(path);
        const bool written = file.open(QIODevice::WriteOnly) && file.write("x") == 1;
        return QStringLiteral("%1 %2").arg(::geteuid()).arg(written ? "geschrieben" : "nicht geschrieben");
    });
    const uid_t child = ::geteuid() == 0 ? 65534 : ::geteuid();
    EXPECT_EQ(told, QStringLiteral("%1 geschrieben").arg(child));
    EXPECT_EQ(FileBytes(path), "x");
}
