#include "platform/FileSystems.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/Terminate.h"
#include "shell/database_files.h"
#include "shell/database_open.h"
#include "shell/shell_state.h"
#include "support/ChildProcess.h"
#include "support/DamagedDatabase.h"
#include "support/DeepFolder.h"
#include "support/FileSizeLimit.h"
#include "support/FileBytes.h"
#include "support/FixedModes.h"
#include "support/JobEndedHard.h"
#include "support/PlantedNames.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <csignal>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <pwd.h>
#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

using Prompt::Answer;

namespace {

const QString kNoName =
    "Kein Name für Sicherungsdatei angegeben, Setzen Sie sich mit dem Systemadministrator in Verbindung";

QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// A database of `rows` fuellings; the rows deleted on the way leave free pages behind.
void makeDatabase(const QString& path, int rows)
{
    jet::Database db = jet::Database::create(path);
    db.Execute("CREATE TABLE Tankdaten (Nr INTEGER PRIMARY KEY, Station TEXT, Menge INTEGER)");
    db.Execute("CREATE INDEX Station ON Tankdaten (Station)");
    db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 3000) "
               "INSERT INTO Tankdaten (Station, Menge) SELECT 'Station ' || i, i FROM n");
    db.Execute("DELETE FROM Tankdaten WHERE Nr > ?", {rows});
    db.Close();
}

int rowCount(const QString& path)
{
    jet::Database db = jet::Database::open(path);
    const int n = db.scalar("SELECT COUNT(*) FROM Tankdaten").toInt();
    db.Close();
    return n;
}

// Garbage over the file header: no engine can read anything of it any more.
void destroyHeader(const QString& path)
{
    QByteArray bytes = bytesOf(path);
    bytes.replace(0, 100, QByteArray(100, 'x'));
    writeBytes(path, bytes);
}

class DatabaseOpenTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedIni = Shell::IniFilePath;
        Shell::IniFilePath = dir.file("Quorvel.INI");
        Shell::WorkgroupWorkspace = jet::Workspace("Admin");
        setIni("DBScratchName", scratch);
        setIni("DBBakName", backup);
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        Shell::IniFilePath = savedIni;
    }
    void setIni(const QString& key, const QString& value)
    {
        IniFile::writeString("Quorvel", key, value, Shell::IniFilePath);
    }
    // Runs the open and expects it to end the program.
    void expectEnd()
    {
        EXPECT_THROW(OpenDatabaseWithRecovery(Shell::MainDatabase, db), Terminate::ProgramTerminated);
        EXPECT_FALSE(Shell::MainDatabase.isOpen());
    }
    // A start in a child process (it may meet a FIFO) that expects one box: "beendet" or
    // "offen", then the boxes' texts, each after a '|'.
    ChildEnd startInChild(const QString& box)
    {
        return RunInChild(
            [&] {
                ScriptedPrompt prompt;
                prompt.ok(box);
                QString ended = QStringLiteral("offen");
                try {
                    OpenDatabaseWithRecovery(Shell::MainDatabase, db);
                } catch (const Terminate::ProgramTerminated&) {
                    ended = QStringLiteral("beendet");
                }
                return ended + "|" + prompt.texts().join('|');
            },
            {}, 60);
    }
    static QString finalMessage(const QString& scratchPath, const QString& backupPath)
    {
        return "Die aktuelle Datenbank ist unter " + scratchPath + " abgelegt\r"
             + "Die Sicherungsdatei " + backupPath + " wird nun als Datenbank verwendet\r"
             + "Das Programm wird nun beendet. Beim Neustart wird die Änderung wirksam";
    }

    // some tests take the part of another user in it
    TempDir dir{TempDir::For::OtherUsersToo};
    QString savedIni;
    QString db = dir.file("Quorvel.MDB");
    QString scratch = dir.file("Scratch.mdb");
    QString backup = dir.file("Sicherung.mdb");
};

} // namespace

TEST_F(DatabaseOpenTest, HealthyDatabaseOpensSharedWithoutAMessage)
{
    makeDatabase(db, 10);
    ScriptedPrompt prompt;
    EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), 0);
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);
    EXPECT_TRUE(prompt.shown().empty());
}

TEST_F(DatabaseOpenTest, DamagedDatabaseIsRepairedAndNoScratchFileStays)
{
    makeDatabase(db, 1000);
    DamageFreeList(db);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Die Datenbank ist fehlerhaft. Soll sie repariert werden?")
        .ok("Die Datenbank wurde repariert, das Programm wird nun beendet");
    expectEnd();
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Question);
    EXPECT_EQ(prompt.shown().at(1).icon, Prompt::Icon::Warning);
    EXPECT_FALSE(QFile::exists(scratch));
    EXPECT_EQ(rowCount(db), 1000);
    // the next start opens it without a word
    EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), 0);
}

TEST_F(DatabaseOpenTest, DecliningTheRepairLeavesTheDatabaseClosedAndUntouched)
{
    makeDatabase(db, 10);
    DamageFreeList(db);
    const QByteArray before = bytesOf(db);
    ScriptedPrompt prompt;
    prompt.answer(Answer::No, "fehlerhaft");
    EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), -1);
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(bytesOf(db), before);
}

TEST_F(DatabaseOpenTest, RepairWithoutScratchNameEndsWithoutTouchingAnyFile)
{
    makeDatabase(db, 10);
    DamageFreeList(db);
    const QByteArray before = bytesOf(db);
    setIni("DBScratchName", "");
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "fehlerhaft").ok(kNoName);
    expectEnd();
    EXPECT_EQ(prompt.shown().at(1).icon, Prompt::Icon::Warning);
    EXPECT_EQ(bytesOf(db), before);
}

TEST_F(DatabaseOpenTest, ScratchNameOfTheDatabaseItselfCountsAsNoScratchName)
{
    makeDatabase(db, 10);
    DamageFreeList(db);
    const QByteArray before = bytesOf(db);
    for (const QString& name : {db, dir.path() + "/./Quorvel.MDB"}) {
        setIni("DBScratchName", name);
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "fehlerhaft").ok(kNoName);
        expectEnd();
        EXPECT_EQ(bytesOf(db), before) << name.toStdString();
    }
}

// The scratch file and the backup beside the database, and deep down the folders (their
// names far beyond 79 characters).
TEST_F(DatabaseOpenTest, FailedRepairKeepsTheDamagedFileAndRestoresACopyOfTheBackup)
{
    const QString deep = MakeDeepFolder(dir.path(), 300);
    ASSERT_FALSE(deep.isEmpty());
    for (const QString& folder : {dir.path(), deep}) {
        SCOPED_TRACE(folder.toStdString());
        scratch = folder + "/Scratch.mdb";
        backup = folder + "/Sicherung.mdb";
        setIni("DBScratchName", scratch);
        setIni("DBBakName", backup);
        for (const char* side : {"", "-wal", "-shm"})
            QFile::remove(db + side);
        makeDatabase(backup, 7);
        makeDatabase(db, 10);
        destroyHeader(db);
        const QByteArray damaged = bytesOf(db);
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "fehlerhaft")
            .answer(Answer::Yes, "Der Reparaturversuch ist fehlgeschlagen. Soll die Sicherungskopie eingelesen werden?")
            .ok(finalMessage(scratch, backup));
        expectEnd();
        ASSERT_EQ(prompt.shown().size(), 3u);
        EXPECT_EQ(prompt.shown()[2].text, finalMessage(scratch, backup));
        EXPECT_EQ(prompt.shown()[2].title, "Quorvel");
        EXPECT_EQ(prompt.shown()[2].icon, Prompt::Icon::None);
        EXPECT_EQ(bytesOf(scratch), damaged);
        EXPECT_EQ(rowCount(db), 7);
        // the backup is still there for the next time
        EXPECT_EQ(rowCount(backup), 7);
    }
}

TEST_F(DatabaseOpenTest, CompactedCopyThatCouldNotTakeThePlaceOfTheDatabaseOutlivesTheRestore)
{
    // The compacted copy cannot take the database's place; it is kept at the scratch name,
    // which lies on another drive and takes it through a copy.
    QTemporaryDir otherDrive(QStringLiteral("/dev/shm/quorvel-XXXXXX"));
    struct stat here {}, there {};
    if (!otherDrive.isValid() || ::stat(QFile::encodeName(dir.path()).constData(), &here) != 0
        || ::stat(QFile::encodeName(otherDrive.path()).constData(), &there) != 0 || here.st_dev == there.st_dev)
        GTEST_SKIP() << "needs a second file system at /dev/shm";
    scratch = otherDrive.filePath("Scratch.mdb");
    setIni("DBScratchName", scratch);
    makeDatabase(backup, 7);
    makeDatabase(db, 1000);
    DamageFreeList(db);
    int refused = 0;
    const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
    const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
        {[&](const QString& from, const QString& to) {
             if (to == db && from != scratch) {
                 ++refused;
                 return DatabaseFiles::FileStep::failed(EACCES);
             }
             return real.rename(from, to);
         },
         {}, {}});

    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "fehlerhaft")
        .answer(Answer::Yes, "Der Reparaturversuch ist fehlgeschlagen. Soll die Sicherungskopie eingelesen werden?")
        .ok(finalMessage(scratch, backup));
    expectEnd();
    DatabaseFiles::setOperations(previous);
    EXPECT_EQ(refused, 1);
    EXPECT_EQ(prompt.pending(), 0u);
    // the scratch file is the sound copy of all 1000 fuellings, not the damaged file
    {
        jet::Database kept = jet::Database::open(scratch);
        EXPECT_EQ(kept.scalar("PRAGMA quick_check(1)").toString(), "ok");
        EXPECT_EQ(kept.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 1000);
        kept.Close();
    }
    EXPECT_EQ(rowCount(db), 7);
    EXPECT_EQ(rowCount(backup), 7);
}

// Another user who may write the database's folder puts a link under the scratch name the
// moment it has been cleared: the repair writes nothing where the link leads, and the
// database stays a file of its own, repaired.
TEST_F(DatabaseOpenTest, ARepairWritesNothingThroughALinkAtTheScratchName)
{
    makeDatabase(db, 1000);
    DamageFreeList(db);
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString nowhere = dir.file("privat/neu.mdb");
    int planted = 0;
    const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
    const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
        {{},
         [&](const QString& path) {
             const bool gone = real.remove(path);
             if (path == scratch && QFile::link(nowhere, scratch))
                 ++planted;
             return gone;
         },
         {}});

    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "fehlerhaft").ok("Die Datenbank wurde repariert, das Programm wird nun beendet");
    expectEnd();
    DatabaseFiles::setOperations(previous);
    EXPECT_EQ(planted, 1);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(scratch).symLinkTarget(), nowhere);
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(db).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(rowCount(db), 1000);
}

// The database, its backup and the scratch file on a file system that shows one owner and
// mode for every folder (an exFAT stick, a Windows share): a safety copy, a repair and a
// restore at the start are made as anywhere else, and no folder of theirs stays.
TEST_F(DatabaseOpenTest, CopiesRepairsAndRestoresWorkOnAFileSystemThatKeepsNoOwnerOrMode)
{
    int sticks = 0;
    for (const FixedLook& look : fixedLooks(::geteuid())) {
        const QString stick = dir.file(QStringLiteral("Stick %1").arg(++sticks));
        ASSERT_TRUE(QDir().mkpath(stick));
        db = stick + "/Quorvel.MDB";
        scratch = stick + "/Scratch.mdb";
        backup = stick + "/Sicherung.mdb";
        setIni("DBScratchName", scratch);
        setIni("DBBakName", backup);
        makeDatabase(backup, 7);
        makeDatabase(db, 1000);
        DamageFreeList(db);
        const FixedModes modes(look);

        EXPECT_TRUE(CopyDatabaseFile(backup, stick + "/Kopie.mdb")) << look.name;
        EXPECT_EQ(rowCount(stick + "/Kopie.mdb"), 7) << look.name;
        {
            ScriptedPrompt prompt;
            prompt.answer(Answer::Yes, "fehlerhaft").ok("Die Datenbank wurde repariert, das Programm wird nun beendet");
            expectEnd();
            EXPECT_EQ(prompt.pending(), 0u) << look.name;
        }
        EXPECT_EQ(rowCount(db), 1000) << look.name;
        {
            writeBytes(db, {});
            ScriptedPrompt prompt;
            prompt.answer(Answer::Yes, "Wollen Sie die Sicherungskopie einlesen?").ok(finalMessage(scratch, backup));
            expectEnd();
            EXPECT_EQ(prompt.pending(), 0u) << look.name;
        }
        EXPECT_EQ(rowCount(db), 7) << look.name;
        EXPECT_EQ(QFileInfo(scratch).size(), 0) << look.name;
        EXPECT_EQ(copyFoldersIn(stick), QStringList()) << look.name;
        Shell::DatabaseLock = ExclusiveLock();
    }
}

// The backup cannot be copied into the database's place (here: no folder of the program's own
// can be made beside it). The database goes back under its own name as it was, the copy's
// failure is told, and no box says that the backup is the database now.
TEST_F(DatabaseOpenTest, ARestoreWhoseCopyFailsPutsTheDatabaseBackAndSaysSo)
{
    struct Case { const char* name; std::function<void()> spoil; QStringList questions; };
    const Case cases[] = {
        {"a repair that fails", [&] { destroyHeader(db); },
         {"Die Datenbank ist fehlerhaft. Soll sie repariert werden?",
          "Der Reparaturversuch ist fehlgeschlagen. Soll die Sicherungskopie eingelesen werden?"}},
        {"an empty file", [&] { writeBytes(db, {}); },
         {"Fehler beim Öffnen der Datenbank, Code: 3343\rWollen Sie die Sicherungskopie einlesen?"}},
    };
    makeDatabase(backup, 7);
    for (const Case& c : cases) {
        makeDatabase(db, 10);
        c.spoil();
        const QByteArray before = bytesOf(db);
        // the folder made for the copy shows as another user's
        const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([](struct stat& st) {
            if (S_ISDIR(st.st_mode))
                st.st_uid = anotherUser(::geteuid());
        });
        ScriptedPrompt prompt;
        for (const QString& question : c.questions)
            prompt.answer(Answer::Yes, question);
        prompt.ok("Fehler beim Erstellen der Datenbankkopie\rCode: Z13");
        expectEnd();
        jet::PrivateFolder::setShown(previous);
        EXPECT_EQ(prompt.pending(), 0u) << c.name;
        EXPECT_EQ(prompt.shown().size(), size_t(c.questions.size() + 1)) << c.name;
        EXPECT_EQ(bytesOf(db), before) << c.name;
        EXPECT_FALSE(QFileInfo::exists(scratch)) << c.name;
        EXPECT_EQ(rowCount(backup), 7) << c.name;
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << c.name;
        QFile::remove(db);
        Shell::DatabaseLock = ExclusiveLock();
    }
}

TEST_F(DatabaseOpenTest, FailedRepairDeclinedLeavesTheDamagedFileInPlace)
{
    makeDatabase(db, 10);
    destroyHeader(db);
    const QByteArray damaged = bytesOf(db);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "fehlerhaft").answer(Answer::No, "Reparaturversuch");
    expectEnd();
    EXPECT_EQ(bytesOf(db), damaged);
    EXPECT_FALSE(QFile::exists(scratch));
}

TEST_F(DatabaseOpenTest, MissingDatabaseIsRestoredFromACopyOfTheBackup)
{
    makeDatabase(backup, 7);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Fehler beim Öffnen der Datenbank, Code: 3024\rWollen Sie die Sicherungskopie einlesen?")
        .ok(finalMessage(db, backup));
    expectEnd();
    // nothing was set aside: the current database is the backup's copy at the database's place
    EXPECT_EQ(prompt.shown().at(1).text, finalMessage(db, backup));
    EXPECT_EQ(rowCount(db), 7);
    EXPECT_EQ(rowCount(backup), 7);
    EXPECT_FALSE(QFile::exists(scratch));
}

TEST_F(DatabaseOpenTest, EmptyDatabaseFileIsNoDatabaseAndTheBackupIsOffered)
{
    writeBytes(db, {});
    makeDatabase(backup, 4);
    ScriptedPrompt prompt;
    prompt.answer(Answer::Yes, "Fehler beim Öffnen der Datenbank, Code: 3343\rWollen Sie die Sicherungskopie einlesen?")
        .ok(finalMessage(scratch, backup));
    expectEnd();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(rowCount(db), 4);
    EXPECT_EQ(QFileInfo(scratch).size(), 0);
}

// A restore at the start ended hard (a crash, a power cut) at any step a test sees (the folders of
// the copies, each step on a file), with no log beside the database (here an empty file, which no
// engine reads) or with one that holds the booking of a copy that ended hard: the database lies
// under its name all the same, and no log has two names. The next start opens the backup's copy,
// with the database and a copy of its log under the scratch name, or finds the database with its
// log as it was: it offers no backup for the restore cut short, what it says is said of the
// database itself.
TEST_F(DatabaseOpenTest, TheStartAfterARestoreCutShortFindsTheDatabaseUnderItsName)
{
    makeDatabase(backup, 7);
    struct Case { bool booked; bool secondNames; };
    for (const Case c : {Case{false, true}, Case{true, true}, Case{true, false}}) {
        const bool booked = c.booked;
        bool ended = false;
        for (int killAt = 1; !ended; ++killAt) {
            SCOPED_TRACE(testing::Message() << (booked ? "a booking in the log" : "no log")
                                            << (c.secondNames ? "" : ", no second names") << ", ended at step " << killAt);
            ASSERT_LT(killAt, 60) << "the restore never came to its end";
            for (const QString& name : {db, scratch})
                for (const char* suffix : {"", "-wal", "-shm"})
                    QFile::remove(name + suffix);
            QByteArray log;
            if (booked) {
                makeDatabase(db, 3);
                ASSERT_TRUE(BookAndEndHard(db, "INSERT INTO Tankdaten (Station, Menge) VALUES ('Nord', 1)"));
                log = bytesOf(db + "-wal");
            }
            writeBytes(db, {});
            const ChildEnd cut = RunInChild([&] {
                EndJobHardAtStep(killAt, c.secondNames);
                ScriptedPrompt prompt;
                prompt.answer(Answer::Yes, "Wollen Sie die Sicherungskopie einlesen?").ok(finalMessage(scratch, backup));
                try {
                    OpenDatabaseWithRecovery(Shell::MainDatabase, db);
                } catch (const Terminate::ProgramTerminated&) {
                    return QStringLiteral("beendet");
                }
                return QStringLiteral("nicht beendet");
            });
            ended = cut.endedNormally();
            if (ended) {
                EXPECT_EQ(cut.text, "beendet");
            } else {
                EXPECT_TRUE(cut.killedBy(SIGKILL)) << cut.status << ' ' << cut.text.toStdString();
            }
            for (const QString& sideFile : {db + "-wal", scratch + "-wal"}) {
                struct stat st {};
                if (::stat(QFile::encodeName(sideFile).constData(), &st) == 0) {
                    EXPECT_EQ(st.st_nlink, 1u) << sideFile.toStdString();
                }
            }
            // The next start puts the restore cut short right first. Where it was taken back, the
            // database is the one that failed, and "Ja" sets it aside with its log; else the
            // backup's copy opens, with the database set aside under the scratch name.
            QStringList said;
            const Prompt::Handler before = Prompt::setHandler([&](const Prompt::Request& box) {
                said << box.text;
                return box.text.contains("Wollen Sie") ? Answer::Yes : Answer::Ok;
            });
            bool endedAgain = false;
            try {
                EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), 0);
            } catch (const Terminate::ProgramTerminated&) {
                endedAgain = true;
            }
            Prompt::setHandler(before);
            Shell::MainDatabase.Close();
            if (endedAgain) {
                EXPECT_EQ(said, QStringList({"Fehler beim Öffnen der Datenbank, Code: 3343\rWollen Sie die Sicherungskopie "
                                             "einlesen?",
                                             finalMessage(scratch, backup)}));
            } else {
                EXPECT_EQ(said, QStringList());
            }
            EXPECT_EQ(rowCount(db), 7);
            EXPECT_EQ(bytesOf(scratch), QByteArray());
            EXPECT_EQ(bytesOf(scratch + "-wal"), log);
            Shell::DatabaseLock = ExclusiveLock();
            EXPECT_EQ(rowCount(backup), 7);
            // nothing of the restore cut short is left
            EXPECT_EQ(QDir(dir.path()).entryList({".quorvel-*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        }
    }
}

TEST_F(DatabaseOpenTest, RestoreRefusalsEndTheProgramWithNothingChanged)
{
    struct Case { QString bakName; Answer answer; QString warning; };
    const Case cases[] = {
        {backup, Answer::No, {}},
        {"", Answer::Yes, kNoName},
        {dir.file("fehlt.mdb"), Answer::Yes, "Kein Sicherungsdatei vorhanden"},
    };
    for (const Case& c : cases) {
        setIni("DBBakName", c.bakName);
        ScriptedPrompt prompt;
        prompt.answer(c.answer, "Wollen Sie die Sicherungskopie einlesen?");
        if (!c.warning.isEmpty())
            prompt.ok(c.warning);
        expectEnd();
        EXPECT_EQ(prompt.pending(), 0u) << c.bakName.toStdString();
        EXPECT_FALSE(QFile::exists(db)) << c.bakName.toStdString();
    }
}

TEST_F(DatabaseOpenTest, CopyReportsWhichSideFailed)
{
    makeDatabase(backup, 3);
    struct Case { QString source; QString target; QString message; };
    const Case cases[] = {
        {dir.file("fehlt.mdb"), dir.file("kopie1.mdb"), "Fehler beim Erstellen der Datenbankkopie\rCode: Q3024"},
        {backup, dir.file("kein/ordner.mdb"), "Fehler beim Erstellen der Datenbankkopie\rCode: Z2"},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        EXPECT_FALSE(CopyDatabaseFile(c.source, c.target));
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].text, c.message);
        EXPECT_EQ(prompt.shown()[0].title, "Quorvel");
        EXPECT_FALSE(QFile::exists(c.target));
    }
    EXPECT_TRUE(CopyDatabaseFile(backup, db));
    EXPECT_EQ(rowCount(db), 3);

    // the copy itself fails: the disk does not take it whole, and nothing of it is left
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    const QString target = dir.file("neu.mdb");
    // Reading the source makes its shared-memory file (32 KiB) beside it, whoever the child
    // runs as: the limit takes that whole, and only the copy, larger than the limit, meets the
    // full disk.
    constexpr qint64 kLimit = 64 * 1024;
    ASSERT_GT(QFileInfo(backup).size(), kLimit);
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    OpenFolderToAll(dir.path());
    OpenFileToAll(backup);
    const QString told = RunWithFileSizeLimit(kLimit, [&] {
        return BoxAnd([&] { return CopyDatabaseFile(backup, target) ? QStringLiteral("|kopiert") : QString(); });
    });
    // the medium that is full is named
    EXPECT_EQ(told, "Fehler beim Erstellen der Datenbankkopie\rCode: K3026 Die Datei " + target
                        + " kann nicht angelegt werden: Der Datenträger ist voll");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
}

// A copy's name planted by another user of the installation (the import's safety copy lies
// beside the database): the copy replaces the name itself, and the file a link or a hard link
// led to stays as it was. A link that leads nowhere yet makes no file where it leads; a folder
// is refused, and so is a FIFO that nobody reads, at once.
TEST_F(DatabaseOpenTest, ACopyReplacesWhatWasPlantedUnderItsName)
{
    makeDatabase(backup, 3);
    const QString target = dir.file("Quorvel.tdi");
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        const PlantedName planted(target, kind.kind, dir.file("privat/schluessel"));
        ScriptedPrompt prompt;
        if (kind.kind == PlantedKind::Folder) {
            prompt.ok("Fehler beim Erstellen der Datenbankkopie\rCode: Z21");
            EXPECT_FALSE(CopyDatabaseFile(backup, target));
            planted.expectUntouched();
            continue;
        }
        EXPECT_TRUE(CopyDatabaseFile(backup, target));
        planted.expectPrivateUntouched();
        EXPECT_EQ(rowCount(target), 3);
    }

    const QString nowhere = dir.file("privat/neu");
    QFile::remove(target);
    ASSERT_TRUE(QFile::link(nowhere, target));
    EXPECT_TRUE(CopyDatabaseFile(backup, target));
    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(rowCount(target), 3);

    QFile::remove(target);
    ASSERT_EQ(::mkfifo(QFile::encodeName(target).constData(), 0666), 0);
    const QString boxes = OpenInChild([&] { return BoxAnd([&] { return CopyDatabaseFile(backup, target) ? QStringLiteral("|kopiert") : QString(); }); });
    EXPECT_EQ(boxes, QStringLiteral("Fehler beim Erstellen der Datenbankkopie\rCode: Z6"));
}

// Runs a call with the file permissions of an ordinary user; root would write anywhere.
template <typename Call>
auto asOrdinaryUser(Call call)
{
    const bool root = ::geteuid() == 0;
    if (root) {
        ::setfsgid(65534);
        ::setfsuid(65534);
    }
    auto result = call();
    if (root) {
        ::setfsuid(0);
        ::setfsgid(0);
    }
    return result;
}

TEST_F(DatabaseOpenTest, BackupInAWriteProtectedFolderIsCopiedWithoutWritingThere)
{
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    QDir(dir.path()).mkdir("cd");
    const QString readOnlyBackup = dir.file("cd/Sicherung.mdb");
    makeDatabase(readOnlyBackup, 9);
    // a backup burnt on a CD, without the log and shared memory its maker left beside it
    QFile::remove(readOnlyBackup + "-wal");
    QFile::remove(readOnlyBackup + "-shm");
    const QByteArray before = bytesOf(readOnlyBackup);
    QFile::setPermissions(readOnlyBackup, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    QFile::setPermissions(dir.file("cd"), QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup
                                              | QFile::ReadOther | QFile::ExeOther);
    // the ordinary user may put the restored database into the scratch folder itself
    const QFile::Permissions usual = QFile::permissions(dir.path());
    QFile::setPermissions(dir.path(), usual | QFile::WriteOther | QFile::ExeOther);
    // the folder stands in for the CD: nobody can write what lies on it
    const FileSystems::Probe previous =
        FileSystems::setReadOnlyProbe([&](const QString& path) { return path.startsWith(dir.file("cd/")); });

    ScriptedPrompt prompt;
    const bool copied = asOrdinaryUser([&] { return CopyDatabaseFile(readOnlyBackup, db); });
    FileSystems::setReadOnlyProbe(previous);
    QFile::setPermissions(dir.file("cd"), usual);
    QFile::setPermissions(dir.path(), usual);

    EXPECT_TRUE(copied);
    EXPECT_TRUE(prompt.shown().empty());
    // the copy keeps the backup's look, which lets an ordinary user only read it; read as its
    // owner it holds the backup
    struct stat made {};
    ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &made), 0);
    EXPECT_EQ(made.st_mode & 0777, 0444u);
    ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0644), 0);
    jet::Database copy = jet::Database::openReadOnly(db, {});
    EXPECT_EQ(copy.scalar("SELECT COUNT(*) FROM Tankdaten").toInt(), 9);
    copy.Close();
    EXPECT_EQ(bytesOf(readOnlyBackup), before);
    EXPECT_EQ(QDir(dir.file("cd")).entryList(QDir::Files), QStringList{"Sicherung.mdb"});
}

// A folder the users of a group share, where each may remove only their own names (mode
// 1770): another user of the group keeps links under the names an earlier version of the copy
// went through (the copy's scratch name and its journal) and under the target's journal, which
// the program cannot remove. The copy writes nothing where they lead, leaves them as they
// are, and is made all the same.
TEST_F(DatabaseOpenTest, ACopyWritesNothingThroughLinksAnotherUserKeepsBesideItsTarget)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to take the part of two ordinary users";
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    constexpr uid_t kProgramUser = 65533;
    constexpr uid_t kOtherUser = 65534;
    constexpr gid_t kGroup = 65534;
    makeDatabase(backup, 3);
    const QFile::Permissions usual = QFile::permissions(dir.path());
    QFile::setPermissions(dir.path(), usual | QFile::ExeOther);
    const QString shared = dir.file("geteilt");
    const QString privat = dir.file("privat");
    ASSERT_TRUE(QDir(dir.path()).mkdir("geteilt") && QDir(dir.path()).mkdir("privat"));
    ASSERT_EQ(::chown(QFile::encodeName(shared).constData(), 0, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01770), 0);
    ASSERT_EQ(::chown(QFile::encodeName(privat).constData(), kProgramUser, kGroup), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(privat).constData(), 0700), 0);
    const QString target = shared + "/Quorvel.tdi";
    QStringList planted;
    for (const QString& name : {target + ".kopie", target + ".kopie-journal", target + "-journal", target + "-wal"}) {
        const QString leadsTo = privat + "/" + QFileInfo(name).fileName();
        ASSERT_TRUE(QFile::link(leadsTo, name));
        ASSERT_EQ(::lchown(QFile::encodeName(name).constData(), kOtherUser, kGroup), 0);
        planted << name;
    }

    ScriptedPrompt prompt;
    ::setfsgid(kGroup);
    ::setfsuid(kProgramUser);
    const bool copied = CopyDatabaseFile(backup, target);
    ::setfsuid(0);
    ::setfsgid(0);
    QFile::setPermissions(dir.path(), usual);

    EXPECT_TRUE(copied);
    EXPECT_TRUE(prompt.shown().empty());
    EXPECT_TRUE(QDir(privat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    for (const QString& name : planted)
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), privat + "/" + QFileInfo(name).fileName()) << name.toStdString();
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(target).constData(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_uid, kProgramUser);
    // nothing else is left in the shared folder
    QStringList names = QDir(shared).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    names.sort();
    EXPECT_EQ(names, (QStringList{"Quorvel.tdi", "Quorvel.tdi-journal", "Quorvel.tdi-wal", "Quorvel.tdi.kopie",
                                  "Quorvel.tdi.kopie-journal"}));
    for (const QString& name : planted)
        QFile::remove(name);
    EXPECT_EQ(rowCount(target), 3);
}

TEST_F(DatabaseOpenTest, AnotherCopyKeepsItsDatabaseFromBeingReplacedOrJoined)
{
    const QString inUse = "Die Datenbank wird von einer anderen Programmkopie benutzt. Das Programm wird nun beendet";
    makeDatabase(db, 10);
    DamageFreeList(db);
    const QByteArray damaged = bytesOf(db);
    ExclusiveLock otherCopy(db);
    {
        // the other copy works on the database: a repair must not pull it from under it
        ASSERT_TRUE(otherCopy.lockShared());
        ScriptedPrompt prompt;
        prompt.answer(Answer::Yes, "fehlerhaft").ok(inUse);
        expectEnd();
        EXPECT_EQ(bytesOf(db), damaged);
        EXPECT_FALSE(QFile::exists(scratch));
    }
    {
        // the other copy holds it alone (a restore, an archiving): this one does not open it
        Shell::DatabaseLock = ExclusiveLock();
        ASSERT_TRUE(otherCopy.tryExclusive());
        ScriptedPrompt prompt;
        prompt.ok(inUse);
        expectEnd();
    }
}

// A user who may change the database but can neither open nor make the lock file beside it
// would work on it unseen by every other copy: the program refuses it and ends. (One who may
// only read it is told what he lacks, as for the engine's files beside it.)
TEST_F(DatabaseOpenTest, WithoutALockFileTheDatabaseIsNotOpened)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs to take the part of an ordinary user";
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    makeDatabase(db, 10);
    ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), 0666), 0);
    const QFile::Permissions usual = QFile::permissions(dir.path());
    // the ordinary user may read the folder but make nothing in it
    QFile::setPermissions(dir.path(), usual | QFile::ReadOther | QFile::ExeOther);
    ScriptedPrompt prompt;
    prompt.ok("Die Sperrdatei " + db + ".lck kann nicht geöffnet werden");
    const bool ended = asOrdinaryUser([&] {
        try {
            OpenDatabaseWithRecovery(Shell::MainDatabase, db);
        } catch (const Terminate::ProgramTerminated&) {
            return true;
        }
        return false;
    });
    QFile::setPermissions(dir.path(), usual);
    EXPECT_TRUE(ended);
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
    EXPECT_FALSE(QFile::exists(db + ".lck"));
}

// Whoever may write the installation's folder can put a link or a FIFO under the lock file's
// name. The program neither waits for the FIFO nor opens up what the link leads to: it says
// that the lock file cannot be opened, and ends. Each case runs in a child, so that a copy
// that waited would fail the test rather than hang the run.
TEST_F(DatabaseOpenTest, ALockFileThatIsNoPlainFileEndsTheProgramAtOnce)
{
    makeDatabase(db, 10);
    const QString secret = dir.file("secret.key");
    {
        QFile made(secret);
        ASSERT_TRUE(made.open(QIODevice::WriteOnly));
    }
    ASSERT_EQ(::chmod(QFile::encodeName(secret).constData(), 0600), 0);
    const QString lockFile = db + ".lck";
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"link", [&] { return QFile::link(secret, lockFile); }},
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(lockFile).constData(), 0666) == 0; }},
    };
    const QString told = "Die Sperrdatei " + lockFile + " kann nicht geöffnet werden";
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        QFile::remove(lockFile);
        ASSERT_TRUE(plant());
        const ChildEnd end = startInChild(told);
        EXPECT_TRUE(end.endedNormally());
        EXPECT_TRUE(end.text.startsWith("beendet|" + told)) << end.text.toStdString();
        EXPECT_EQ(QFile::permissions(secret) & 0x0777, QFile::ReadUser | QFile::WriteUser);
    }
}

// A database on a network file system: a second computer that has it open keeps this copy
// out with a plain message, and the copy that holds it can still copy it (the safety copy of
// an import, an archive).
TEST_F(DatabaseOpenTest, ADatabaseOnANetworkIsUsedAtOneComputerOnly)
{
    makeDatabase(db, 10);
    const FileSystems::Probe previous = FileSystems::setProbe([this](const QString& p) { return p == db; });
    {
        jet::Database otherComputer = jet::Database::open(db);
        ScriptedPrompt prompt;
        prompt.ok("Die Datenbank wird bereits an einem anderen Arbeitsplatz verwendet.");
        expectEnd();
    }
    {
        ScriptedPrompt prompt;
        EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), 0);
        EXPECT_TRUE(Shell::MainDatabase.heldAlone());
        EXPECT_TRUE(CopyDatabaseFile(db, dir.file("Kopie.mdb")));
        EXPECT_TRUE(prompt.shown().empty());
    }
    Shell::MainDatabase.Close();
    FileSystems::setProbe(previous);
    EXPECT_EQ(rowCount(dir.file("Kopie.mdb")), 10);
}

// What lies under the name of the database's log or shared memory and is not the program's to
// use (a link, a folder, a FIFO) stops the start with a box that names the file and its owner
// and sends the clerk to the system administrator: the database itself is there and sound, and
// no backup is offered in its place. A database that is not there is still said as such.
TEST_F(DatabaseOpenTest, AFileBesideTheDatabaseThatIsNotUsedIsNamedAndNoBackupIsOffered)
{
    makeDatabase(db, 10);
    makeDatabase(backup, 7);
    const QString notes = dir.file("Notizen.txt");
    PutFile(notes, "geheim");
    const std::pair<const char*, std::function<bool()>> cases[] = {
        {"link", [&] { return QFile::link(notes, db + "-wal"); }},
        {"folder", [&] { return QDir().mkdir(db + "-shm"); }},
        {"FIFO", [&] { return ::mkfifo(QFile::encodeName(db + "-wal").constData(), 0666) == 0; }},
    };
    for (const auto& [name, plant] : cases) {
        SCOPED_TRACE(name);
        // in place of the log and shared memory the last connection left there
        QFile::remove(db + "-wal");
        QFile::remove(db + "-shm");
        ASSERT_TRUE(plant());
        const ChildEnd end = startInChild("die das Programm nicht benutzt");
        EXPECT_TRUE(end.endedNormally());
        EXPECT_TRUE(end.text.startsWith("beendet|Neben der Datenbank " + db + " liegt die Datei ")) << end.text.toStdString();
        EXPECT_TRUE(end.text.contains(" des Benutzers ")) << end.text.toStdString();
        EXPECT_TRUE(end.text.contains("Setzen Sie sich mit dem Systemadministrator in Verbindung")) << end.text.toStdString();
        EXPECT_FALSE(end.text.contains("3024")) << end.text.toStdString();
        EXPECT_FALSE(end.text.contains("Sicherungskopie")) << end.text.toStdString();
        EXPECT_EQ(FileBytes(notes), "geheim");
        ::unlink(QFile::encodeName(db + "-wal").constData());
        ::rmdir(QFile::encodeName(db + "-shm").constData());
        EXPECT_EQ(rowCount(db), 10);
    }
}

// A database whose rights keep this user out (another clerk's job left it his alone, or an
// administrator took the user's rights): the start says which file it is, whose, and which right
// the user lacks, offers no backup of the sound database and changes nothing; the database layer
// says the same. Where root runs the test, the file is root's and the clerk takes the user's part.
TEST_F(DatabaseOpenTest, ADatabaseTheUserMayNotOpenIsNamedWithItsOwnerAndNoBackupIsOffered)
{
    const bool root = ::geteuid() == 0;
    if (root && !dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    makeDatabase(db, 10);
    makeDatabase(backup, 7);
    const QByteArray before = bytesOf(db);
    if (root)
        OpenFolderToAll(dir.path());
    const QString owner = [] {
        const struct passwd* user = ::getpwuid(::geteuid());
        return user ? QString::fromLocal8Bit(user->pw_name) : QString::number(::geteuid());
    }();
    struct Case {
        const char* name;
        mode_t rights;   // the user's, as the three lowest bits
        const char* lacks;
    };
    const Case cases[] = {
        {"no right at all", 0, "weder lesen noch ändern"},
        {"the right to change it alone", 02, "nicht lesen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const mode_t mode = root ? mode_t(0600 | c.rights) : mode_t(c.rights << 6);
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), mode), 0);
        const ChildEnd end = RunInChild(
            [&] {
                QStringList said;
                try {
                    jet::Database::open(db);
                    said << "geöffnet";
                } catch (const jet::Error& e) {
                    said << QString::number(e.number()) + ' ' + e.description();
                }
                ScriptedPrompt prompt;
                prompt.ok(" kann nicht geöffnet werden");
                try {
                    OpenDatabaseWithRecovery(Shell::MainDatabase, db);
                    said << "offen";
                } catch (const Terminate::ProgramTerminated&) {
                    said << "beendet";
                }
                return (said + prompt.texts()).join('|');
            },
            [root] {
                if (root && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
                    ::_exit(kChildCannotPrepare);
            },
            60);
        ::chmod(QFile::encodeName(db).constData(), 0600);
        ASSERT_TRUE(end.endedNormally()) << end.status;
        const QString told = "Die Datenbank " + db + " des Benutzers " + owner + " kann nicht geöffnet werden: Sie dürfen sie "
                             + c.lacks + ". Setzen Sie sich mit dem Systemadministrator in Verbindung";
        EXPECT_EQ(end.text, "3112 " + told + "|beendet|" + told);
        EXPECT_EQ(bytesOf(db), before);
        EXPECT_EQ(rowCount(backup), 7);
    }
}
