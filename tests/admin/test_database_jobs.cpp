#include "admin/database_jobs.h"
#include "platform/FileSystems.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"
#include "platform/PageCache.h"
#include "admin_fixture.h"
#include "link/fuel_import.h"
#include "shell/database_files.h"
#include "shell/database_open.h"
#include "support/AccessAcl.h"
#include "support/DamagedDatabase.h"
#include "support/DepotUsers.h"
#include "support/FileSizeLimit.h"
#include "support/FixedModes.h"
#include "support/JobEndedHard.h"
#include "support/ScriptedPrompt.h"

#include "platform/Terminate.h"

#include <QDir>
#include <QScopeGuard>
#include <csignal>
#include <climits>
#include <optional>
#include <grp.h>
#include <pwd.h>
#include <ostream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

TEST(DatabaseNamesTest, BackupAndArchiveNamesFollowTheDatabaseAndTheDateText)
{
    struct Case { const char* database; const char* bakRoot; const char* backup; };
    const Case cases[] = {
        {"C:\\Daten\\Quorvel.MDB", "", "\\Quorvel_bak.mdb"},
        {"C:\\Daten.alt\\Quorvel.mdb", "D:\\Sicherung", "D:\\Sicherung\\Quorvel_bak.mdb"},
        {"C:/Daten/Quorvel.MDB", "D:\\Sicherung\\", "D:\\Sicherung\\Quorvel_bak.mdb"},
        {"/srv/quorvel/Depot", "/srv/bak/", "/srv/bak/Depot_bak.mdb"},
        {"Quorvel.MDB", "", "\\Quorvel_bak.mdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(BackupFileName(c.bakRoot, c.database), QString(c.backup)) << c.database;
    EXPECT_EQ(ArchiveFileName("C:\\Programme\\Quorvel", "31.12.2005"), "C:\\Programme\\Quorvel\\QV311205.mdb");
    EXPECT_EQ(ArchiveFileName("C:\\Programme\\Quorvel\\", "01.02.1999"), "C:\\Programme\\Quorvel\\QV010299.mdb");
}

class ArchiveTest : public AdminFixture {
protected:
    // Reopened as the window reopens it.
    ArchiveResult archive(const QString& target, const JobProgress& progress = {})
    {
        return ArchiveFuellings(
            Shell::MainDatabase, Shell::DatabaseLock, db, target, ArchiveLimit("31.12.2005"),
            [this] { return OpenDatabaseWithRecovery(Shell::MainDatabase, db) == 0; }, progress);
    }
    QString archivePath = dir.file("QV311205.mdb");
};

TEST_F(ArchiveTest, FuellingsUpToMidnightOfTheDayGoIntoTheArchiveAndOutOfTheDatabase)
{
    const qint64 before = addFuelling("30.12.2005", 23, 59, 59);
    const qint64 midnight = addFuelling("31.12.2005", 0, 0, 0);
    const qint64 second = addFuelling("31.12.2005", 0, 0, 1);
    const qint64 later = addFuelling("02.01.2006", 10, 0, 0);
    // an older archive of the same day is replaced without a question
    QFile old(archivePath);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("altes Archiv");
    old.close();

    const qint64 everydayCache = Shell::MainDatabase.scalar("PRAGMA cache_size").toLongLong();
    ASSERT_NE(everydayCache, -LargerPageCache::kKibibytes);
    const ArchiveResult result = archive(archivePath);

    EXPECT_EQ(result.outcome, ArchiveResult::Outcome::Done);
    EXPECT_EQ(result.deleted, 2);
    ASSERT_TRUE(Shell::MainDatabase.isOpen());
    // the delete's larger page cache ends with it
    EXPECT_EQ(Shell::MainDatabase.scalar("PRAGMA cache_size").toLongLong(), everydayCache);
    Shell::MainDatabase.Close();
    EXPECT_EQ(fuellingNumbers(db), (QList<qint64>{second, later}));
    EXPECT_EQ(fuellingNumbers(archivePath), (QList<qint64>{before, midnight, second, later}));
    EXPECT_EQ(integrityOf(archivePath), "ok");
    EXPECT_EQ(integrityOf(db), "ok");
}

// A database and its archive on a file system that shows one owner and mode for every folder
// (an exFAT stick, a Windows share): the archive is made as anywhere else.
TEST_F(ArchiveTest, IsMadeOnAFileSystemThatKeepsNoOwnerOrMode)
{
    int minute = 0;
    for (const FixedLook& look : fixedLooks(::geteuid())) {
        const qint64 old = addFuelling("30.12.2005", 12, minute, 0);
        const qint64 kept = addFuelling("02.01.2006", 12, minute++, 0);
        ArchiveResult result;
        {
            const FixedModes modes(look);
            result = archive(archivePath);
        }
        EXPECT_EQ(result.outcome, ArchiveResult::Outcome::Done) << look.name << ' ' << result.errorText.toStdString();
        EXPECT_EQ(result.deleted, 1) << look.name;
        ASSERT_TRUE(Shell::MainDatabase.isOpen()) << look.name;
        EXPECT_EQ(Shell::MainDatabase.scalar("SELECT count(*) FROM Tankdaten WHERE Nr = ?", {old}).toInt(), 0);
        EXPECT_EQ(Shell::MainDatabase.scalar("SELECT count(*) FROM Tankdaten WHERE Nr = ?", {kept}).toInt(), 1);
        jet::Database archived = jet::Database::open(archivePath);
        EXPECT_EQ(archived.scalar("SELECT count(*) FROM Tankdaten WHERE Nr = ?", {old}).toInt(), 1) << look.name;
        archived.Close();
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << look.name;
    }
}

// Another copy could book fuellings between the copy and the delete: they would be in neither
// file. The database is held alone from the copy to the delete, or the archive is refused.
TEST_F(ArchiveTest, TheDatabaseIsHeldAloneFromTheCopyToTheDeleteOrTheArchiveIsRefused)
{
    const qint64 a = addFuelling("01.06.2005", 8, 0, 0);
    const qint64 b = addFuelling("02.01.2006", 8, 0, 0);
    {
        ExclusiveLock other(db);
        ASSERT_TRUE(other.lockShared());
        EXPECT_EQ(archive(archivePath).outcome, ArchiveResult::Outcome::InUse);
        EXPECT_FALSE(QFileInfo::exists(archivePath));
        EXPECT_TRUE(Shell::MainDatabase.isOpen());
        EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);
    }
    QStringList refusedAt;
    const ArchiveResult result = archive(archivePath, [&](const QString& step) {
        ExclusiveLock other(db);
        if (!other.lockShared())
            refusedAt << step;
    });
    EXPECT_EQ(result.outcome, ArchiveResult::Outcome::Done);
    EXPECT_EQ(refusedAt, QStringList({"Löschen der Datenbank " + archivePath, "Kopieren der Datenbank",
                                      "Öffnen der Datenbank", "Löschen der Tankdaten"}));
    // and shared again afterwards: another copy may start
    EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);
    ExclusiveLock other(db);
    EXPECT_TRUE(other.lockShared());
    Shell::MainDatabase.Close();
    EXPECT_EQ(fuellingNumbers(db), QList<qint64>{b});
    EXPECT_EQ(fuellingNumbers(archivePath), (QList<qint64>{a, b}));
}

TEST_F(ArchiveTest, AFailingDeleteTakesBackEveryRowItDeleted)
{
    const qint64 a = addFuelling("01.06.2005", 8, 0, 0);
    const qint64 b = addFuelling("02.06.2005", 8, 0, 0);
    const qint64 c = addFuelling("03.06.2005", 8, 0, 0);
    // the second row refuses to go after the first has gone
    Shell::MainDatabase.Execute(QString("CREATE TRIGGER Sperre BEFORE DELETE ON Tankdaten WHEN old.Nr = %1 "
                                        "BEGIN SELECT RAISE(FAIL, 'gesperrt'); END")
                                    .arg(b));

    const ArchiveResult result = archive(archivePath);

    EXPECT_EQ(result.outcome, ArchiveResult::Outcome::Failed);
    EXPECT_TRUE(result.errorText.contains("gesperrt")) << result.errorText.toStdString();
    EXPECT_EQ(result.deleted, 0);
    Shell::MainDatabase.Close();
    EXPECT_EQ(fuellingNumbers(db), (QList<qint64>{a, b, c}));
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(ArchiveTest, AFailedCopyReopensTheDatabaseAndDeletesNothing)
{
    const qint64 a = addFuelling("01.06.2005", 8, 0, 0);
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erstellen der Datenbankkopie");

    const ArchiveResult result = archive(dir.file("fehlt/QV311205.mdb"));

    EXPECT_EQ(result.outcome, ArchiveResult::Outcome::CopyFailed);
    EXPECT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(prompt.pending(), 0u);
    Shell::MainDatabase.Close();
    EXPECT_EQ(fuellingNumbers(db), QList<qint64>{a});
    EXPECT_EQ(integrityOf(db), "ok");
}

// The operations with the folder stick standing for another drive: a rename between it and any
// other folder takes the road across drives, and no file gets a second name across.
DatabaseFiles::Operations acrossDrivesTo(const QString& stick)
{
    const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
    const auto across = [stick](const QString& a, const QString& b) {
        return a.startsWith(stick + "/") != b.startsWith(stick + "/");
    };
    return {[across, real](const QString& from, const QString& to) {
                return across(from, to) ? DatabaseFiles::moveAcrossDrives(from, to) : real.rename(from, to);
            },
            {}, {},
            [across, real](const QString& file, const QString& name) {
                return across(file, name) ? EXDEV : real.secondName(file, name);
            }};
}

// A booking of a copy that ends hard, under the number nr: it is in the database's log alone.
bool BookAndEndHard(const QString& db, qint64 nr, const std::function<void()>& prepare = {})
{
    return BookAndEndHard(db, QStringLiteral("INSERT INTO Tankdaten (Nr, Datum, FPtr) VALUES (%1, 1, 1)").arg(nr), prepare);
}

// A database with free pages (so that a compaction shows) and a backup from before.
class BackupTest : public AdminFixture {
protected:
    // a full disk is made for a child that drops to another user
    BackupTest() : AdminFixture(TempDir::For::OtherUsersToo) {}
    void SetUp() override
    {
        AdminFixture::SetUp();
        for (int i = 0; i < 300; ++i)
            addFuelling("01.06.2005", 8, 0, 0, i + 1);
        Shell::MainDatabase.Execute("DELETE FROM Tankdaten WHERE FPtr > 10");
        CreateNewDatabase(names.backup).Close();
        {
            jet::Database old = jet::Database::open(names.backup);
            old.Execute("INSERT INTO Tankdaten (Datum, FPtr) VALUES (1, 99)");
            old.Close();
        }
        // what the files hold once every copy has let go of them
        Shell::MainDatabase.Close();
        databaseBytes = fileBytes(db);
        backupBytes = fileBytes(names.backup);
        openMain();
    }
    FileJobResult backup() { return BackupDatabase(Shell::MainDatabase, Shell::DatabaseLock, names); }
    void expectUnchanged()
    {
        EXPECT_EQ(fileBytes(db), databaseBytes);
        EXPECT_EQ(fileBytes(names.backup), backupBytes);
        EXPECT_FALSE(QFileInfo::exists(names.scratch));
        EXPECT_FALSE(QFileInfo::exists(names.backup + ".alt"));
        EXPECT_EQ(integrityOf(db), "ok");
    }

    DatabaseNames names{db, dir.file("Quorvel_bak.mdb"), dir.file("Hilfe.mdb")};
    QByteArray databaseBytes;
    QByteArray backupBytes;
};

TEST_F(BackupTest, TheDatabaseBecomesTheBackupAndACompactedCopyTheDatabase)
{
    const QList<qint64> rows = [&] {
        Shell::MainDatabase.Close();
        QList<qint64> r = fuellingNumbers(db);
        openMain();
        return r;
    }();
    ASSERT_EQ(rows.size(), 10);

    EXPECT_EQ(backup().outcome, FileJobResult::Outcome::Done);

    EXPECT_EQ(fileBytes(names.backup), databaseBytes);
    EXPECT_LT(fileBytes(db).size(), databaseBytes.size());
    EXPECT_EQ(fuellingNumbers(db), rows);
    EXPECT_FALSE(QFileInfo::exists(names.scratch));
    EXPECT_FALSE(QFileInfo::exists(names.backup + ".alt"));
    EXPECT_EQ(integrityOf(db), "ok");
}

TEST_F(BackupTest, IsRefusedWhileAnotherCopyHoldsTheDatabase)
{
    ExclusiveLock other(db);
    ASSERT_TRUE(other.lockShared());

    EXPECT_EQ(backup().outcome, FileJobResult::Outcome::InUse);
    expectUnchanged();
}

// The compacted copy does not fit on the disk: the backup fails in German words, and the
// database and the old backup stay as they were.
TEST_F(BackupTest, AFullDiskIsToldInGermanAndChangesNothing)
{
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    OpenFolderToAll(dir.path());
    for (const QString& file : {db, db + "-wal", db + "-shm", names.backup})
        OpenFileToAll(file);
    const QString told = RunWithFileSizeLimit(48 * 1024, [&] {
        const FileJobResult result = backup();
        return QStringLiteral("%1 %2 %3").arg(int(result.outcome)).arg(result.errorNumber).arg(result.errorText);
    });
    EXPECT_EQ(told, QStringLiteral("%1 3026 Der Datenträger ist voll.").arg(int(FileJobResult::Outcome::Failed)));
    expectUnchanged();
}

// The backup's folder cannot take the backup: a stick that is full or write-protected. The
// failure names the backup and the file system's reason, for that is where the clerk has to
// act, and the database and the old backup stay as they were. The folder "Stick" stands for a
// stick: a move between it and the database's folder takes the road across drives.
TEST_F(BackupTest, AFailureAtTheBackupsPlaceNamesTheBackupAndWhy)
{
    const QString stick = dir.file("Stick");
    struct Case { const char* name; bool acrossDrives; bool oldBackup; qint64 sizeLimit; bool readOnly; QString told; };
    // room for the compacted copy in the database's folder, not for the whole database
    const qint64 noRoomForTheDatabase = databaseBytes.size() - 1;
    const Case cases[] = {
        {"a full stick", true, true, noRoomForTheDatabase, false,
         "Die Sicherungsdatei %1 kann nicht angelegt werden: Der Datenträger ist voll"},
        {"a write-protected folder on a stick", true, true, 0, true,
         "Die Sicherungsdatei %1 kann nicht angelegt werden: Keine Berechtigung zum Schreiben"},
        {"a write-protected folder beside the database, no backup yet", false, false, 0, true,
         "Die Sicherungsdatei %1 kann nicht angelegt werden: Keine Berechtigung zum Schreiben"},
    };
    OpenFolderToAll(dir.path());
    for (const QString& file : {db, db + "-wal", db + "-shm"})
        OpenFileToAll(file);
    for (const Case& c : cases) {
        names.backup = stick + "/Quorvel_bak.mdb";
        ASSERT_TRUE(QDir().mkpath(stick));
        OpenFolderToAll(stick);
        if (c.oldBackup) {
            ASSERT_TRUE(QFile::copy(dir.file("Quorvel_bak.mdb"), names.backup));
            OpenFileToAll(names.backup);
        }
        if (c.readOnly)
            MakeFolderReadOnly(stick);
        const DatabaseFiles::Operations previous =
            DatabaseFiles::setOperations(c.acrossDrives ? acrossDrivesTo(stick) : DatabaseFiles::Operations{});
        const QString told = RunWithFileSizeLimit(c.sizeLimit, [&] {
            const FileJobResult result = backup();
            return QStringLiteral("%1 %2").arg(int(result.outcome)).arg(result.errorText);
        });
        DatabaseFiles::setOperations(previous);

        EXPECT_EQ(told, QStringLiteral("%1 ").arg(int(FileJobResult::Outcome::Failed)) + QString(c.told).arg(names.backup))
            << c.name;
        EXPECT_EQ(fileBytes(db), databaseBytes) << c.name;
        EXPECT_EQ(integrityOf(db), "ok") << c.name;
        EXPECT_EQ(QFileInfo::exists(names.backup), c.oldBackup) << c.name;
        if (c.oldBackup) {
            EXPECT_EQ(fileBytes(names.backup), backupBytes) << c.name;
        }
        EXPECT_FALSE(QFileInfo::exists(names.scratch)) << c.name;
        EXPECT_EQ(QDir(stick).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  c.oldBackup ? QStringList{"Quorvel_bak.mdb"} : QStringList())
            << c.name;
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << c.name;
        OpenFolderToAll(stick);
        ASSERT_TRUE(QDir(stick).removeRecursively());
    }
}

// A backup folder given as "/.quorvel-held/<number>/" is that path, even where the number is
// the descriptor of a folder this process holds for a copy: there is no such folder here, so
// the backup fails naming it, and nothing goes into the held folder.
TEST_F(BackupTest, ABackupFolderThatOnlyLooksHeldIsThePathItSays)
{
    if (QFileInfo::exists("/.quorvel-held"))
        GTEST_SKIP() << "this machine has a folder /.quorvel-held";
    const jet::PrivateFolder held(dir.file("Anderes.mdb"));
    ASSERT_TRUE(held.made());
    const QString heldFolder = QFileInfo(held.shownFile()).path();
    const QStringList inHeld = QDir(heldFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    const int fd = descriptorOf(heldFolder);
    ASSERT_GE(fd, 0);
    names.backup = QStringLiteral("/.quorvel-held/%1/Quorvel_bak.mdb").arg(fd);

    const FileJobResult result = backup();

    EXPECT_EQ(result.outcome, FileJobResult::Outcome::Failed);
    EXPECT_EQ(result.errorText, "Die Sicherungsdatei " + names.backup + " kann nicht angelegt werden: Der Ordner existiert nicht");
    EXPECT_EQ(QDir(heldFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), inHeld);
    EXPECT_EQ(fileBytes(db), databaseBytes);
    EXPECT_EQ(integrityOf(db), "ok");
}

// Another user who may write the database's folder puts links under the scratch name and its
// journals the moment the scratch name has been cleared: the compaction writes nothing where
// they lead, and the database's name ends up as the compacted copy, never as a link.
TEST_F(BackupTest, NothingIsWrittenThroughLinksAtTheScratchNames)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString privat = dir.file("privat");
    QStringList planted;
    const FileJobResult result = BackupDatabase(Shell::MainDatabase, Shell::DatabaseLock, names, [&](const QString& step) {
        if (step != "Kompaktieren der Datenbank")
            return;
        for (const QString& name : {names.scratch, names.scratch + "-journal", names.scratch + "-wal"}) {
            if (QFile::link(privat + "/" + QFileInfo(name).fileName(), name))
                planted << name;
        }
    });

    EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
    EXPECT_EQ(planted.size(), 3);
    EXPECT_TRUE(QDir(privat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    for (const QString& name : planted)
        EXPECT_EQ(QFileInfo(name).symLinkTarget(), privat + "/" + QFileInfo(name).fileName()) << name.toStdString();
    EXPECT_FALSE(QFileInfo(db).isSymLink());
    EXPECT_EQ(fileBytes(names.backup), databaseBytes);
    EXPECT_LT(fileBytes(db).size(), databaseBytes.size());
    EXPECT_EQ(integrityOf(db), "ok");
}

// The compacted copy is complete; before it takes the database's name, another user renames
// the folder it lies in and puts a folder of theirs under that name, with a link named like the
// database in it. The database's name still ends up as the compacted copy.
TEST_F(BackupTest, TheCompactedCopyTakesTheDatabasesNameWhateverBecomesOfItsFoldersName)
{
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString privat = dir.file("privat");
    int swapped = 0;
    const FileJobResult result = BackupDatabase(Shell::MainDatabase, Shell::DatabaseLock, names, [&](const QString& step) {
        if (step != "Umbenennen der Sicherungsdatei")
            return;
        const QStringList made = QDir(dir.path()).entryList({".quorvel-*"}, QDir::Dirs | QDir::Hidden);
        ASSERT_EQ(made.size(), 1);
        const QString folder = dir.file(made[0]);
        if (QFile::rename(folder, folder + ".weg") && QDir(dir.path()).mkdir(made[0])
            && QFile::link(privat + "/fremd.mdb", folder + "/" + QFileInfo(db).fileName()))
            ++swapped;
    });

    EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
    EXPECT_EQ(swapped, 1);
    EXPECT_FALSE(QFileInfo(db).isSymLink());
    EXPECT_FALSE(QFileInfo::exists(privat + "/fremd.mdb"));
    EXPECT_EQ(fileBytes(names.backup), databaseBytes);
    EXPECT_LT(fileBytes(db).size(), databaseBytes.size());
    EXPECT_EQ(integrityOf(db), "ok");
}

// Fails the n-th rename or compaction of a job, once; with removes counted too (withRemoves),
// also the step after it, so that a failure and the step that takes it back both fail.
class FailingStep {
public:
    explicit FailingStep(int n, bool twoInARow = false) : n_(n), last_(twoInARow ? n + 1 : n)
    {
        const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
        previous_ = DatabaseFiles::setOperations({
            [this, real](const QString& from, const QString& to) {
                return step() ? real.rename(from, to) : DatabaseFiles::FileStep::failed(EIO);
            },
            [this, real, twoInARow](const QString& path) { return (!twoInARow || step()) && real.remove(path); },
            [this, real](const QString& from, const QString& to) {
                if (!step())
                    throw jet::Error(jet::kGenericError, "Fehler eingebaut");
                return real.compact(from, to);
            },
        });
    }
    ~FailingStep() { DatabaseFiles::setOperations(previous_); }
    bool hit() const { return hit_; }

private:
    bool step()
    {
        ++count_;
        if (count_ < n_ || count_ > last_)
            return true;
        hit_ = true;
        return false;
    }
    int n_;
    int last_;
    int count_ = 0;
    bool hit_ = false;
    DatabaseFiles::Operations previous_;
};

TEST_F(BackupTest, AFailureAtAnyStepLeavesTheDatabaseAndTheBackupAsTheyWere)
{
    int n = 1;
    for (;; ++n) {
        ASSERT_LT(n, 20);
        {
            FailingStep fault(n);
            const FileJobResult result = backup();
            if (!fault.hit()) {
                EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
                break;
            }
            EXPECT_EQ(result.outcome, FileJobResult::Outcome::Failed) << "step " << n;
            // the clerk is told of his files, never of the program's own folders
            EXPECT_FALSE(result.errorText.contains(".quorvel")) << result.errorText.toStdString();
        }
        SCOPED_TRACE(n);
        expectUnchanged();
        openMain();
    }
    EXPECT_GE(n, 4); // compaction and three renames at least
}

// The compaction of a backup is made in a folder of the program's own inside the one its copy
// goes to the database's name from. Where that inner folder is refused (another user put his
// own under its name), the message names the database's folder, never the program's folders.
TEST_F(BackupTest, AFolderRefusedForTheCompactionIsToldAsTheDatabasesFolder)
{
    FileJobResult result;
    {
        const ShownType ext4(FileSystemType::kExt4);
        const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([&](struct stat& st) {
            for (const QString& outer : copyFoldersIn(dir.path()))
                if (S_ISDIR(st.st_mode) && isCopyFolderIn(st, dir.file(outer)))
                    st.st_uid = anotherUser(::geteuid());
        });
        result = backup();
        jet::PrivateFolder::setShown(previous);
    }
    EXPECT_EQ(result.outcome, FileJobResult::Outcome::Failed);
    EXPECT_TRUE(result.errorText.contains(dir.path())) << result.errorText.toStdString();
    EXPECT_FALSE(result.errorText.contains(".quorvel")) << result.errorText.toStdString();
    expectUnchanged();
}

// Any two steps in a row failing, removes included: the database is never lost. It lies at
// its path (as it was, or as its compacted copy where it could not be put back), and the old
// backup at its name.
TEST_F(BackupTest, TwoFailuresInARowNeverLoseTheDatabaseAndSayWhereItLies)
{
    Shell::MainDatabase.Close();
    const QList<qint64> rows = fuellingNumbers(db);
    openMain();
    int n = 1;
    int movedAway = 0;
    for (;; ++n) {
        ASSERT_LT(n, 60);
        SCOPED_TRACE(n);
        FileJobResult result;
        {
            FailingStep fault(n, true);
            result = backup();
            if (!fault.hit()) {
                EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
                break;
            }
        }
        const bool done = result.outcome == FileJobResult::Outcome::Done;
        const QString at = result.databaseAt.isEmpty() ? db : result.databaseAt;
        if (done) {
            // only removes the job may pass over failed (a log file beside a database): the
            // backup holds the database as it was, and the database is its compacted copy
            EXPECT_EQ(fileBytes(names.backup), databaseBytes);
            EXPECT_EQ(integrityOf(db), "ok");
        } else {
            EXPECT_TRUE(fileBytes(at) == databaseBytes || fuellingNumbers(at) == rows);
            EXPECT_EQ(integrityOf(at), "ok");
        }
        if (done) {
            // the database goes back to its bytes before the job below
        } else if (!result.databaseAt.isEmpty()) {
            ++movedAway;
            EXPECT_FALSE(QFileInfo::exists(db));
            EXPECT_EQ(fileBytes(names.backup), backupBytes);
        } else {
            EXPECT_EQ(fileBytes(names.backup), backupBytes);
        }
        // the next round starts from the files as they were, without what the job left
        Shell::MainDatabase.Close();
        for (const QString& f : {names.scratch, names.backup + ".alt", db + "-wal", db + "-shm"})
            QFile::remove(f);
        if (at != db) {
            ASSERT_TRUE(QFile::rename(at, db));
        }
        for (const QString& left : copyFoldersIn(dir.path()))
            QDir(dir.file(left)).removeRecursively();
        {
            QFile again(db);
            ASSERT_TRUE(again.open(QIODevice::WriteOnly | QIODevice::Truncate));
            again.write(databaseBytes);
        }
        QFile::remove(names.backup);
        QFile restored(names.backup);
        ASSERT_TRUE(restored.open(QIODevice::WriteOnly));
        restored.write(backupBytes);
        restored.close();
        openMain();
    }
    // the database never leaves its name, whichever steps fail
    EXPECT_EQ(movedAway, 0);
}

class RestoreTest : public BackupTest {
protected:
    FileJobResult restore() { return RestoreDatabase(Shell::MainDatabase, Shell::DatabaseLock, names); }
};

TEST_F(RestoreTest, TheBackupIsCopiedIntoPlaceAndTheDatabaseSetAside)
{
    EXPECT_EQ(restore().outcome, FileJobResult::Outcome::Done);

    EXPECT_EQ(fileBytes(names.scratch), databaseBytes);
    EXPECT_EQ(fileBytes(names.backup), backupBytes);
    EXPECT_EQ(fuellingNumbers(db), fuellingNumbers(names.backup));
    EXPECT_EQ(integrityOf(db), "ok");
}

// The database, its backup and the scratch file on a file system that shows one owner and
// mode for every folder (an exFAT stick, a Windows share): the backup and the restore are made
// as anywhere else, and no folder of theirs stays.
TEST_F(RestoreTest, BackupAndRestoreAreMadeOnAFileSystemThatKeepsNoOwnerOrMode)
{
    for (const FixedLook& look : fixedLooks(::geteuid())) {
        Shell::MainDatabase.Close();
        const QList<qint64> rows = fuellingNumbers(db);
        const QByteArray before = fileBytes(db);
        openMain();
        {
            const FixedModes modes(look);
            const FileJobResult backedUp = backup();
            EXPECT_EQ(backedUp.outcome, FileJobResult::Outcome::Done) << look.name << ' ' << backedUp.errorText.toStdString();
        }
        EXPECT_EQ(fileBytes(names.backup), before) << look.name;
        EXPECT_EQ(fuellingNumbers(db), rows) << look.name;
        EXPECT_EQ(integrityOf(db), "ok") << look.name;

        // the database is to become the backup's copy again: it differs from it now
        openMain();
        const qint64 added = addFuelling("01.07.2005", 8, 0, 0);
        {
            const FixedModes modes(look);
            const FileJobResult restored = restore();
            EXPECT_EQ(restored.outcome, FileJobResult::Outcome::Done) << look.name << ' ' << restored.errorText.toStdString();
        }
        EXPECT_EQ(fuellingNumbers(db), rows) << look.name;
        EXPECT_TRUE(fuellingNumbers(names.scratch).contains(added)) << look.name;
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << look.name;
        openMain();
    }
}

TEST_F(RestoreTest, IsRefusedWhileAnotherCopyHoldsTheDatabase)
{
    ExclusiveLock other(db);
    ASSERT_TRUE(other.lockShared());
    EXPECT_EQ(restore().outcome, FileJobResult::Outcome::InUse);
    expectUnchanged();
}

TEST_F(RestoreTest, AFailedCopyMovesTheDatabaseBack)
{
    QFile broken(names.backup);
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write(QByteArray(4096, 'x'));
    broken.close();
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erstellen der Datenbankkopie");

    EXPECT_EQ(restore().outcome, FileJobResult::Outcome::Reported);

    EXPECT_EQ(fileBytes(db), databaseBytes);
    EXPECT_FALSE(QFileInfo::exists(names.scratch));
    EXPECT_EQ(integrityOf(db), "ok");
}

// The backup's copy is complete and the database kept under the scratch name as well (a second
// name, or a copy where the disk gives none), and then the copy cannot take the database's name
// (it is gone from the program's folder): the database, which never left its name, stays as it
// is, and the scratch name goes again.
TEST_F(RestoreTest, ACopyThatCannotTakeTheNameLeavesTheDatabaseWhereItNeverLeft)
{
    for (const bool secondNames : {true, false}) {
        SCOPED_TRACE(secondNames ? "a disk that gives second names" : "a disk that gives none");
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Erstellen der Datenbankkopie");
        struct stat before {};
        ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &before), 0);
        int kept = 0;
        int removed = 0;   // the database's own name given up, if only for a moment
        const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
        const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
            {{},
             [&](const QString& path) {
                 if (path == db && QFileInfo::exists(path))
                     ++removed;
                 return real.remove(path);
             },
             {},
             [&](const QString& file, const QString& name) {
                 const int e = secondNames ? real.secondName(file, name) : EPERM;
                 if (file == db) {
                     ++kept;
                     // the finished copy disappears from the folder the program made for it
                     const QDir folder = QFileInfo(db).absoluteDir();
                     for (const QString& own : folder.entryList({".quorvel*"}, QDir::Dirs | QDir::Hidden))
                         for (const QString& made : QDir(folder.filePath(own)).entryList(QDir::Files | QDir::Hidden))
                             QFile::remove(folder.filePath(own) + '/' + made);
                 }
                 return e;
             }});

        const FileJobResult result = restore();
        DatabaseFiles::setOperations(previous);

        EXPECT_EQ(kept, 1);
        EXPECT_EQ(removed, 0);
        EXPECT_EQ(result.outcome, FileJobResult::Outcome::Reported);
        EXPECT_EQ(result.databaseAt, QString());
        struct stat after {};
        ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &after), 0);
        EXPECT_EQ(after.st_ino, before.st_ino);
        EXPECT_EQ(after.st_nlink, 1u);
        EXPECT_EQ(fileBytes(db), databaseBytes);
        EXPECT_FALSE(QFileInfo::exists(names.scratch));
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList());
        openMain();
    }
}

// A log that holds a booking of a copy ended hard, which the engine cannot write into the
// database (stood in for: a database it cannot open): the restore keeps a copy of it beside the
// database under the scratch name, never a second name of it, whether the disk gives the
// database one or not. The database set aside holds the booking.
TEST_F(RestoreTest, ALogTheEngineCannotEmptyGoesAsideAsACopyNeverAsASecondName)
{
    constexpr qint64 kBooked = 900001;
    for (const bool secondNames : {true, false}) {
        SCOPED_TRACE(secondNames ? "a disk that gives second names" : "a disk that gives none");
        Shell::MainDatabase.Close();
        ASSERT_TRUE(BookAndEndHard(db, kBooked));
        int emptied = 0;
        const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
        const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
            {{}, {}, {},
             [&](const QString& file, const QString& name) { return secondNames ? real.secondName(file, name) : EPERM; },
             [&](const QString&) {
                 ++emptied;
                 return EIO;
             }});

        const FileJobResult result = restore();
        DatabaseFiles::setOperations(previous);

        EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
        EXPECT_EQ(emptied, 1);
        struct stat log {};
        ASSERT_EQ(::stat(QFile::encodeName(names.scratch + "-wal").constData(), &log), 0);
        EXPECT_EQ(log.st_nlink, 1u);
        EXPECT_TRUE(fuellingNumbers(names.scratch).contains(kBooked));
        EXPECT_EQ(fuellingNumbers(db), fuellingNumbers(names.backup));
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(db + suffix);
        PutFile(db, databaseBytes);
        openMain();
    }
}

// A log that holds the booking of a copy ended hard is written into the database before the
// database waits for the backup's copy to take its name, whether the disk gives a second name or
// not: the database's file alone, as it is at that moment, holds the booking.
TEST_F(RestoreTest, WhatTheLogHoldsIsInTheDatabasesFileBeforeItWaits)
{
    constexpr qint64 kBooked = 900001;
    for (const bool secondNames : {true, false}) {
        SCOPED_TRACE(secondNames ? "a disk that gives second names" : "a disk that gives none");
        Shell::MainDatabase.Close();
        ASSERT_TRUE(BookAndEndHard(db, kBooked));
        const QString alone = dir.file("Allein.mdb");
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(alone + suffix);
        const DatabaseFiles::Operations real = DatabaseFiles::realOperations();
        const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(
            {{}, {}, {},
             [&](const QString& file, const QString& name) {
                 // the file as it waits, without anything beside it
                 if (file == db)
                     PutFile(alone, fileBytes(db));
                 return secondNames ? real.secondName(file, name) : EPERM;
             },
             {}});

        const FileJobResult result = restore();
        DatabaseFiles::setOperations(previous);

        EXPECT_EQ(result.outcome, FileJobResult::Outcome::Done);
        ASSERT_TRUE(QFileInfo::exists(alone));
        EXPECT_FALSE(QFileInfo::exists(alone + "-wal"));
        EXPECT_TRUE(fuellingNumbers(alone).contains(kBooked));
        EXPECT_TRUE(fuellingNumbers(names.scratch).contains(kBooked));
        PutFile(db, databaseBytes);
        for (const char* suffix : {"-wal", "-shm"})
            QFile::remove(db + suffix);
        openMain();
    }
}

// A file's permission bits, group and access ACL, as it lies.
struct Look {
    mode_t mode = 0;
    gid_t group = 0;
    QByteArray acl = {};   // none beyond the bits where empty
    bool operator==(const Look&) const = default;
    // Whether a file of this look (without an ACL) is open to no user that one of the look
    // other (without an ACL) is not open to.
    bool noMoreOpenThan(const Look& other) const
    {
        return acl.isEmpty() && other.acl.isEmpty() && (mode & ~other.mode & 07777) == 0
               && (group == other.group || (mode & 070) == 0);
    }
};

std::ostream& operator<<(std::ostream& os, const Look& look)
{
    return os << std::oct << look.mode << std::dec << " group " << look.group << ' '
              << AccessAcl::text(look.acl).toStdString();
}

QString lookText(const Look& look)
{
    return QString::number(look.mode, 8) + QStringLiteral(" group ") + QString::number(look.group) + QLatin1Char(' ')
           + AccessAcl::text(look.acl);
}

Look lookOf(const QString& path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {07777, gid_t(-1)};
    return {mode_t(st.st_mode & 07777), st.st_gid, AccessAcl::of(path)};
}

// A group of this user's besides the user's own where there is one (root may give any).
gid_t aGroupOfThisUser()
{
    if (::geteuid() == 0)
        return 65534;
    gid_t groups[NGROUPS_MAX];
    const int n = ::getgroups(NGROUPS_MAX, groups);
    for (int i = 0; i < n; ++i)
        if (groups[i] != ::getegid())
            return groups[i];
    return ::getegid();
}

// The clerk of the tests that root runs as another user, and a group that is neither the
// clerk's nor root's.
constexpr uid_t kClerk = 65534;
constexpr gid_t kClerksGroup = 65534;
constexpr gid_t kDepot = 4242;

// In a child of RunInChild (its prepare step): the process becomes the clerk, in no other group.
void becomeClerk()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kClerksGroup) != 0 || ::setuid(kClerk) != 0)
        ::_exit(kChildCannotPrepare);
}

// Every job that puts a new file at the database's name, or a copy of the database anywhere,
// on a database of a given permission bits and group. Each job's text is "ok|" and what its
// message says besides, or why it failed.
class DatabaseLookTest : public RestoreTest {
protected:
    struct Job {
        const char* name;
        std::function<QString()> run;
        QStringList copies;           // the copies of the database it leaves besides the database
        bool newDatabase = true;      // it puts a new file at the database's name
        bool backupStays = false;     // the backup is read, and must be left exactly as it was
    };

    void SetUp() override
    {
        RestoreTest::SetUp();
        setIni("DBBakName", names.backup);
        setIni("DBScratchName", names.scratch);
        backupLook = lookOf(names.backup);
    }
    // The files as SetUp made them, the database of the look and owner.
    void startWith(const Look& look, uid_t owner = uid_t(-1))
    {
        Shell::MainDatabase.Close();
        for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
            if (name != "Quorvel.INI" && name != "Quorvel.MDB.lck") {
                ASSERT_TRUE(QFileInfo(dir.file(name)).isDir() ? QDir(dir.file(name)).removeRecursively()
                                                              : QFile::remove(dir.file(name)))
                    << name.toStdString();
            }
        }
        PutFile(db, databaseBytes);
        PutFile(names.backup, backupBytes);
        PutFile(dir.file("Neu.mdb"), "eine Datei, die der Ort der Datenbank werden soll");
        backupLook = lookOf(names.backup);
        ASSERT_EQ(::chown(QFile::encodeName(db).constData(), owner, look.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(db).constData(), look.mode), 0);
        // an ACL the file took from its folder goes, the look's own comes
        ASSERT_TRUE(AccessAcl::remove(db));
        if (!look.acl.isEmpty()) {
            ASSERT_EQ(AccessAcl::give(db, look.acl), 0);
        }
        ASSERT_EQ(lookOf(db), look);
        openMain();
    }
    static QString done(bool ok, const QString& notice, const QString& failure = {})
    {
        return ok ? QStringLiteral("ok|") + notice : QStringLiteral("Fehler: ") + failure;
    }
    static QString fromJob(const FileJobResult& result)
    {
        return done(result.outcome == FileJobResult::Outcome::Done, result.notice, result.errorText);
    }
    // A start that repairs or restores the database; what its last box said.
    QString start(const std::function<void(ScriptedPrompt&)>& script)
    {
        Shell::MainDatabase.Close();
        ScriptedPrompt prompt;
        script(prompt);
        try {
            OpenDatabaseWithRecovery(Shell::MainDatabase, db);
        } catch (const Terminate::ProgramTerminated&) {
            return done(prompt.pending() == 0, prompt.shown().back().text);
        }
        return done(false, {}, QStringLiteral("nicht beendet"));
    }
    std::vector<Job> jobs()
    {
        const QString stick = dir.file("Stick");
        return {
            {"backup", [this] { return fromJob(backup()); }, {names.backup}},
            {"backup onto a stick",
             [this, stick] {
                 QDir().mkpath(stick);
                 const QString backupBefore = names.backup;
                 names.backup = stick + "/Quorvel_bak.mdb";
                 const DatabaseFiles::Operations previous = DatabaseFiles::setOperations(acrossDrivesTo(stick));
                 const QString told = fromJob(backup());
                 DatabaseFiles::setOperations(previous);
                 names.backup = backupBefore;
                 return told;
             },
             {stick + "/Quorvel_bak.mdb"}},
            {"restore", [this] { return fromJob(restore()); }, {names.scratch}, true, true},
            {"compaction",
             [this] {
                 const jet::LookGiven given = jet::CompactDatabase(db, dir.file("Kompakt.mdb"));
                 return done(true, DatabaseFiles::LookNotGivenText(given, dir.file("Kompakt.mdb")));
             },
             {dir.file("Kompakt.mdb")}, false},
            {"location change",
             [this] {
                 QString notice;
                 const bool copied = CopyDatabaseFile(db, dir.file("Neu.mdb"), {}, &notice);
                 return done(copied, notice);
             },
             {dir.file("Neu.mdb")}, false},
            {"repair at the start",
             [this] {
                 return start([this](ScriptedPrompt& prompt) {
                     DamageFreeList(db);
                     prompt.answer(Prompt::Answer::Yes, "Die Datenbank ist fehlerhaft. Soll sie repariert werden?")
                         .ok("Die Datenbank wurde repariert, das Programm wird nun beendet");
                 });
             },
             {}},
            {"restore at the start",
             [this] {
                 return start([this](ScriptedPrompt& prompt) {
                     PutFile(db, {});
                     prompt.answer(Prompt::Answer::Yes, "Wollen Sie die Sicherungskopie einlesen?")
                         .ok(DatabaseFiles::RestoredFromBackupText(names.scratch, names.backup));
                 });
             },
             {names.scratch}, true, true},
            {"the import's way back", [this] { return failedImport(dir.file("Quorvel.tdi")); }, {dir.file("Quorvel.tdi")}},
            {"the import's way back from a stick",
             [this, stick] {
                 QDir().mkpath(stick);
                 return failedImport(stick + "/Quorvel.tdi", fixedLooks(::geteuid())[0]);
             },
             {}},
        };
    }
    // An import whose first line fails, with its safety copy at safetyCopy; what its last box
    // said. On a stick (look) the safety copy is made and lies as the stick shows it.
    QString failedImport(const QString& safetyCopy, const std::optional<FixedLook>& stick = std::nullopt)
    {
        // a job that runs as another user starts with the database closed
        if (!Shell::MainDatabase.isOpen())
            Shell::MainDatabase = jet::Database::open(db);
        const QString before = Shell::LinkSetup.DBTDIName;
        Shell::LinkSetup.DBTDIName = safetyCopy;
        const auto restoreSetup = qScopeGuard([&] { Shell::LinkSetup.DBTDIName = before; });
        Shell::MainDatabase.Execute(
            "CREATE TRIGGER kaputt BEFORE INSERT ON Tankdaten BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
        // the station's system file, which the import reads its price decimals from
        PutFile(dir.file("Quorvel.sys"), "V 1 2 3 4 5 6 7 8 9 10 3\r\n");
        setIni("SystemFile", dir.file("Quorvel.sys"));
        const QString file = dir.file("Quorvel1.tnk");
        PutFile(file, "A + 00000064 00002F44 0002A1F3 000111F3 20110703 142205 05DC\r\n");
        std::optional<FixedModes> onStick;
        if (stick)
            onStick.emplace(*stick);
        bool copied = false;
        const FuelImportLog log = [&](const QString& text) {
            if (text != QLatin1String("Datenbank gesichert") || !stick)
                return;
            // from here on the safety copy is read as the stick shows it
            onStick.reset();
            copied = ::chmod(QFile::encodeName(safetyCopy).constData(), stick->files) == 0;
        };
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Import der Tankdaten").ok("Der ursprüngliche Datenbestand wurde wieder hergestellt");
        try {
            ImportTankungen(Shell::MainDatabase, file, QStringLiteral("System HOF"), 1, 1, log);
        } catch (const Terminate::ProgramTerminated&) {
            return done(prompt.pending() == 0 && (copied || !stick), prompt.shown().back().text);
        }
        return done(false, {}, QStringLiteral("nicht beendet"));
    }
    // After every job the file at the database's name has the look it had, and so has every
    // copy of the database.
    void expectEveryJobKeeps(const Look& look)
    {
        for (const Job& job : jobs()) {
            SCOPED_TRACE(testing::Message() << job.name << ", " << look);
            startWith(look);
            const QString told = job.run();
            EXPECT_TRUE(told.startsWith("ok|")) << told.toStdString();
            EXPECT_FALSE(told.contains("Gruppe")) << told.toStdString();
            EXPECT_FALSE(told.contains("Zugriff")) << told.toStdString();
            Shell::MainDatabase.Close();
            EXPECT_EQ(lookOf(db), look);
            for (const QString& copy : job.copies)
                EXPECT_EQ(lookOf(copy), look) << copy.toStdString();
            if (job.backupStays)
                expectBackupAsItWas();
            EXPECT_EQ(integrityOf(db), "ok");
            EXPECT_EQ(copyFoldersIn(dir.path()), QStringList());
        }
    }
    // Whether the file system of the test's folder takes an ACL.
    bool aclsAreTaken()
    {
        const QString probe = dir.file("acl-probe");
        PutFile(probe, "");
        using namespace AccessAcl;
        const bool taken =
            give(probe, make({{kUserObj, 6}, {kUser, 4, 4242}, {kGroupObj, 0}, {kMask, 4}, {kOther, 0}})) == 0;
        QFile::remove(probe);
        return taken;
    }
    void expectBackupAsItWas()
    {
        EXPECT_EQ(fileBytes(names.backup), backupBytes);
        EXPECT_EQ(lookOf(names.backup), backupLook);
        EXPECT_FALSE(QFileInfo::exists(names.backup + "-wal"));
        EXPECT_FALSE(QFileInfo::exists(names.backup + "-shm"));
    }

    Look backupLook;
};

// A database of this user's alone (0600) and one that a group of users shares (0660): after
// every job the file at the database's name has the bits and the group it had, and no copy of
// it can be read by more users than the database. The group is one the user is in besides
// the user's own, where there is one.
TEST_F(DatabaseLookTest, EveryJobLeavesTheDatabaseExactlyAsPrivateAsItWas)
{
    const Look looks[] = {{0600, ::getegid()}, {0660, aGroupOfThisUser()}};
    for (const Look& look : looks)
        expectEveryJobKeeps(look);
    // the same on a FUSE disk that keeps owners and modes (NTFS through ntfs-3g with "permissions")
    const ShownType fuse(FileSystemType::kFuse);
    {
        SCOPED_TRACE("on a FUSE disk that keeps owners and modes");
        for (const Look& look : looks)
            expectEveryJobKeeps(look);
    }
    // which answers "not supported" when an ACL is read: the file has none
    const AclNotRead notSupported;
    SCOPED_TRACE("on a FUSE disk that keeps owners and modes and answers that it keeps no ACL");
    for (const Look& look : looks)
        expectEveryJobKeeps(look);
}

// A database that an ACL opens to one more user: the file at the database's name and every
// copy of it carry that ACL and no other, whatever the ACL's mask shows as the group's bits;
// and a database without an ACL gets none from its folder's default ACL.
TEST_F(DatabaseLookTest, EveryJobKeepsTheDatabasesAclAndGivesNoneItDidNotHave)
{
    if (!aclsAreTaken())
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    using namespace AccessAcl;
    constexpr quint32 kOtherUser = 4242;
    const Look withUser{0660, aGroupOfThisUser(),
                        make({{kUserObj, 6}, {kUser, 6, kOtherUser}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})};
    const Look readers{0640, aGroupOfThisUser(),
                       make({{kUserObj, 6}, {kUser, 4, kOtherUser}, {kGroupObj, 4}, {kMask, 4}, {kOther, 0}})};
    const QByteArray folderDefault =
        make({{kUserObj, 7}, {kUser, 7, kOtherUser}, {kGroupObj, 5}, {kMask, 7}, {kOther, 0}});
    struct Case { const char* name; Look look; bool folderDefaultAcl; };
    const Case cases[] = {
        {"ACL user, group without rights", withUser, false},
        {"ACL user and group reading", readers, false},
        {"ACL user, group without rights, in a folder with a default ACL", withUser, true},
        {"no ACL, in a folder with a default ACL", {0600, ::getegid()}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(remove(dir.path(), kDefault));
        if (c.folderDefaultAcl) {
            ASSERT_EQ(give(dir.path(), folderDefault, kDefault), 0);
        }
        expectEveryJobKeeps(c.look);
    }
    ASSERT_TRUE(remove(dir.path(), kDefault));
}

// The files the engine makes beside the open database (its log and shared memory, and the
// rollback journal of a connection that keeps one) carry the database's look while the program
// writes: no user or group the database shuts out reads the newest bookings from them, not
// through the folder's group or its default ACL either.
TEST_F(DatabaseLookTest, TheEnginesSideFilesAreAsPrivateAsTheDatabase)
{
    using namespace AccessAcl;
    constexpr quint32 kOtherUser = 4242;
    const QByteArray folderDefault =
        make({{kUserObj, 7}, {kUser, 7, kOtherUser}, {kGroupObj, 7}, {kMask, 7}, {kOther, 0}});
    struct Case { const char* name; Look look; bool folderDefaultAcl; bool needsAcl; };
    const Case cases[] = {
        {"this user's alone", {0600, ::getegid()}, false, false},
        {"shared with a group", {0660, aGroupOfThisUser()}, false, false},
        {"ACL user, group without rights", {0660, aGroupOfThisUser(),
             make({{kUserObj, 6}, {kUser, 6, kOtherUser}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})}, false, true},
        {"ACL user and group reading", {0640, aGroupOfThisUser(),
             make({{kUserObj, 6}, {kUser, 4, kOtherUser}, {kGroupObj, 4}, {kMask, 4}, {kOther, 0}})}, false, true},
        {"ACL user, in a folder with a default ACL", {0660, ::getegid(),
             make({{kUserObj, 6}, {kUser, 6, kOtherUser}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})}, true, true},
        {"no ACL, group reading, in a folder with a default ACL", {0640, aGroupOfThisUser()}, true, true},
    };
    const bool acls = aclsAreTaken();
    for (const Case& c : cases) {
        if (c.needsAcl && !acls)
            continue;   // the file system of the test's folder takes no ACL
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(remove(dir.path(), kDefault));
        if (c.folderDefaultAcl) {
            ASSERT_EQ(give(dir.path(), folderDefault, kDefault), 0);
        }
        startWith(c.look);
        const auto fuellings = [] { return Shell::MainDatabase.scalar("SELECT count(*) FROM Tankdaten").toInt(); };
        const int before = fuellings();
        Shell::MainDatabase.Execute("INSERT INTO Tankdaten (Menge) VALUES (4711)");
        EXPECT_EQ(lookOf(db + "-wal"), c.look);
        EXPECT_EQ(lookOf(db + "-shm"), c.look);
        // a connection with a rollback journal, as on a network drive, in the middle of a write
        Shell::MainDatabase.Close();
        {
            jet::Database journaled = jet::Database::open(db);
            journaled.Execute("PRAGMA journal_mode=DELETE");
            journaled.BeginTrans();
            journaled.Execute("INSERT INTO Tankdaten (Menge) VALUES (4712)");
            EXPECT_EQ(lookOf(db + "-journal"), c.look);
            journaled.CommitTrans();
            journaled.Execute("PRAGMA journal_mode=WAL");
            journaled.Close();
        }
        openMain();
        EXPECT_EQ(fuellings(), before + 2);
        Shell::MainDatabase.Close();
        EXPECT_EQ(lookOf(db), c.look);
    }
    ASSERT_TRUE(remove(dir.path(), kDefault));
}

// A database of a group the clerk is not in (root made it so): the side files the clerk's
// connection makes cannot take that group. They name it in their ACL instead, so that its
// members share them, and give the clerk's own group nothing; the engine does not give the
// clerk's group the database's bits afterwards. Without ACLs they stay the clerk's alone.
TEST_F(DatabaseLookTest, SideFilesOfAGroupTheUserIsNotInAreOpenToNoOtherGroup)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file a group its user is not in";
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    using namespace AccessAcl;
    struct Case { const char* name; Look look; Look sideFile; };
    std::vector<Case> cases;
    if (aclsAreTaken()) {
        cases.push_back({"the group shares the file", {0660, kDepot},
                         {0660, kClerksGroup, make({{kUserObj, 6}, {kGroupObj, 0}, {kGroup, 6, kDepot}, {kMask, 6}, {kOther, 0}})}});
        cases.push_back({"the group and a user of the ACL share the file",
                         {0660, kDepot, make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}})},
                         {0660, kClerksGroup,
                          make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kGroup, 6, kDepot}, {kMask, 6}, {kOther, 0}})}});
    } else {
        cases.push_back({"the group shares the file", {0660, kDepot}, {0600, kClerksGroup}});
    }
    OpenFolderToAll(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(c.look, kClerk);
        Shell::MainDatabase.Close();
        // the side files the clerk's connection makes, not those the program left
        QFile::remove(db + "-wal");
        QFile::remove(db + "-shm");
        const ChildEnd end = RunInChild(
            [this] {
                jet::Database clerks = jet::Database::open(db);
                clerks.Execute("INSERT INTO Tankdaten (Menge) VALUES (4711)");
                const QString seen = lookText(lookOf(db + "-wal")) + " | " + lookText(lookOf(db + "-shm"));
                clerks.Close();
                return seen;
            },
            &becomeClerk);
        ASSERT_TRUE(end.endedNormally()) << end.text.toStdString();
        EXPECT_EQ(end.text, lookText(c.sideFile) + " | " + lookText(c.sideFile));
        EXPECT_EQ(lookOf(db), c.look);
    }
}

// Where the disk keeps modes but takes no ACL (an ext4 mounted with "noacl"), the file at the
// database's name and every copy of it are given no more than the ACL's owner, group and other
// entries: the user the ACL named loses his rights, and every job's message says so.
TEST_F(DatabaseLookTest, WithoutAclsTheNamedUsersLoseAccessAndAreTold)
{
    if (!aclsAreTaken())
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    using namespace AccessAcl;
    const Look withUser{0660, ::getegid(), make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})};
    const Look ownerAlone{0600, ::getegid()};
    const QString named = [] {
        const struct passwd* user = ::getpwuid(4242);
        return QStringLiteral("Benutzer ") + (user ? QString::fromLocal8Bit(user->pw_name) : QStringLiteral("4242"));
    }();
    for (const Job& job : jobs()) {
        SCOPED_TRACE(job.name);
        startWith(withUser);
        QString told;
        {
            const jet::PrivateFolder::TakesAcl previous = jet::PrivateFolder::setTakesAcl([] { return false; });
            told = job.run();
            jet::PrivateFolder::setTakesAcl(previous);
        }
        EXPECT_TRUE(told.startsWith("ok|")) << told.toStdString();
        EXPECT_TRUE(told.contains("Keinen Zugriff mehr auf die Datei haben: " + named)) << told.toStdString();
        Shell::MainDatabase.Close();
        EXPECT_EQ(lookOf(db), job.newDatabase ? ownerAlone : withUser);
        // a copy is the database's old file under another name, or a new file given no ACL
        for (const QString& copy : job.copies)
            EXPECT_TRUE(lookOf(copy) == withUser || lookOf(copy) == ownerAlone) << copy.toStdString() << ' ' << lookOf(copy);
        EXPECT_EQ(integrityOf(db), "ok");
    }
}

// Another user who may write the database's folder puts a log under its name before the program
// opens it: the program neither writes bookings into it nor takes what it holds into the
// database, unless its maker shares the database and gave it the database's look, as another
// copy of the program at work on it does.
TEST_F(DatabaseLookTest, ALogAnotherUserPutThereIsUsedOnlyWhereHeSharesTheDatabase)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can make a file of another user's";
    using namespace AccessAcl;
    constexpr uid_t kSharer = 4242;   // a user the ACL names
    constexpr uid_t kOutsider = 4243;
    const bool acls = aclsAreTaken();
    const Look shared{0660, aGroupOfThisUser(),
                      acls ? make({{kUserObj, 6}, {kUser, 6, kSharer}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}) : QByteArray()};
    struct Case { const char* name; uid_t maker; Look log; bool used; };
    std::vector<Case> cases = {
        {"a user the database shuts out, open to all", kOutsider, {0666, ::getegid()}, false},
        {"a user the database shuts out, with the database's look", kOutsider, shared, false},
    };
    if (acls) {
        cases.push_back({"a user of the ACL, with the database's look", kSharer, shared, true});
        // what his copy gives the log where it cannot give the database's owner and group
        cases.push_back({"a user of the ACL, with the look his copy gives", kSharer,
                         {0660, kSharer,
                          make({{kUserObj, 6}, {kUser, 6, 0}, {kGroupObj, 0}, {kGroup, 0, aGroupOfThisUser()}, {kMask, 6},
                                {kOther, 0}})},
                         true});
        cases.push_back({"a user of the ACL, naming another reader", kSharer,
                         {0660, kSharer,
                          make({{kUserObj, 6}, {kUser, 6, 0}, {kUser, 4, kOutsider}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})},
                         false});
        cases.push_back({"a user of the ACL, open to all", kSharer, {0666, ::getegid()}, false});
        cases.push_back({"a user of the ACL, open to his group", kSharer, {0660, ::getegid()}, false});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith(shared);
        Shell::MainDatabase.Close();
        // a log that holds a fuelling of 47.99 l, made on a copy of the database
        const QString log = db + "-wal";
        const QString copy = dir.file("Kopie.mdb");
        // in place of the log and shared memory the program left there
        QFile::remove(log);
        QFile::remove(db + "-shm");
        ASSERT_TRUE(QFile::copy(db, copy));
        {
            jet::Database other = jet::Database::open(copy);
            other.Execute("PRAGMA wal_autocheckpoint=0");
            other.Execute("INSERT INTO Tankdaten (Menge) VALUES (4799)");
            ASSERT_TRUE(QFile::copy(copy + "-wal", log));
            other.Close();
        }
        QFile::remove(copy);
        QFile::remove(copy + "-wal");
        QFile::remove(copy + "-shm");
        const QByteArray planted = fileBytes(log);
        ASSERT_FALSE(planted.isEmpty());
        ASSERT_EQ(::chown(QFile::encodeName(log).constData(), c.maker, c.log.group), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(log).constData(), c.log.mode), 0);
        if (!c.log.acl.isEmpty()) {
            ASSERT_EQ(give(log, c.log.acl), 0);
        }
        int read = 0;
        bool written = true;
        try {
            jet::Database again = jet::Database::open(db);
            read = again.scalar("SELECT count(*) FROM Tankdaten WHERE Menge = 4799").toInt();
            again.Execute("INSERT INTO Tankdaten (Menge) VALUES (4711)");
            again.Close();
        } catch (const jet::Error&) {
            written = false;
        }
        // what a copy at work on the database logged is the database's; anybody else's is not
        EXPECT_EQ(read, c.used ? 1 : 0);
        EXPECT_EQ(written, c.used);
        if (!c.used) {
            EXPECT_EQ(fileBytes(log), planted);
            QFile::remove(log);
            QFile::remove(db + "-shm");
        }
        jet::Database after = jet::Database::open(db);
        EXPECT_EQ(after.scalar("SELECT count(*) FROM Tankdaten WHERE Menge IN (4711, 4799)").toInt(), c.used ? 2 : 0);
        after.Close();
        EXPECT_EQ(lookOf(db), shared);
    }
}

// A compaction, a location change, a backup or an archive onto a disk that keeps no owners and
// modes (an exFAT stick whose mount shows every file 0600 or 0644 of this user, one mounted
// with the gid of a group, one mounted for another user, an NTFS disk through ntfs-3g that
// shows every file 0777 of root): the program can give the copy none of the database's look,
// so the job says who can no longer read it there, who can read or change it now who could
// not do so with the database, and when the user himself can no longer change it.
TEST_F(DatabaseLookTest, OnADiskWithoutModesTheJobSaysWhoLostAndWhoGainedAccess)
{
    using namespace AccessAcl;
    const auto userName = [](uid_t id) {
        const struct passwd* user = ::getpwuid(id);
        return QStringLiteral("Benutzer ") + (user ? QString::fromLocal8Bit(user->pw_name) : QString::number(id));
    };
    const auto groupName = [](gid_t id) {
        const struct group* group = ::getgrgid(id);
        return QStringLiteral("Gruppe ") + (group ? QString::fromLocal8Bit(group->gr_name) : QString::number(id));
    };
    const gid_t shared = aGroupOfThisUser();
    // root may change any file: where root runs the test, the user who is to lose that is the clerk
    const bool root = ::geteuid() == 0;
    const uid_t clerk = root ? kClerk : ::geteuid();
    const FixedLook ownerAlone{"an exFAT stick with fmask 0177", FileSystemType::kExfat, ::geteuid(), 0700, 0600};
    const FixedLook allRead{"an exFAT stick with fmask 0133", FileSystemType::kExfat, ::geteuid(), 0755, 0644};
    const FixedLook groupChanges{"an exFAT stick with the group's gid and fmask 0117", FileSystemType::kExfat,
                                 ::geteuid(), 0770, 0660, shared};
    const FixedLook anotherUsers{"an exFAT stick mounted for another user", FileSystemType::kExfat,
                                 anotherUser(clerk), 0755, 0644};
    const FixedLook rootsForAll{"an NTFS disk through ntfs-3g mounted by root", FileSystemType::kFuse, 0, 0777, 0777};
    const QString everyone = QStringLiteral("alle Benutzer dieses Computers");
    const QString onStick = QStringLiteral("liegt auf einem Datenträger, der keine Zugriffsrechte speichert.");
    const QString selfCannotChange = QStringLiteral("Sie selbst können die Datei dort nicht mehr ändern.");
    struct Case {
        const char* name;
        Look look;
        const FixedLook* stick;
        QString lost;     // who can no longer read the copy; empty: nobody
        QString gained;   // who can read the copy now; empty: nobody
        bool needsAcl;
        QString changers = {};      // who can change the copy now; empty: nobody
        bool changeLost = false;    // the user, who could change the database, cannot change the copy
        enum By { ThisUser, TheClerk, Root } by = ThisUser;   // TheClerk: root runs the job as the clerk
    };
    const std::vector<Case> cases = {
        {"ACL user, group without rights", {0660, shared,
             make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})},
         &ownerAlone, userName(4242), {}, true},
        {"ACL user and group reading, the group reading", {0640, shared,
             make({{kUserObj, 6}, {kUser, 4, 4242}, {kGroupObj, 4}, {kGroup, 4, 4243}, {kMask, 4}, {kOther, 0}})},
         &ownerAlone, groupName(shared) + ", " + userName(4242) + ", " + groupName(4243), {}, true},
        {"ACL user, on a stick every user reads", {0660, shared,
             make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})},
         &allRead, {}, "alle Benutzer dieses Computers", true},
        {"the group reading", {0640, shared}, &ownerAlone, groupName(shared), {}, false},
        {"this user's alone, on a stick every user reads", {0600, ::getegid()}, &allRead, {},
         "alle Benutzer dieses Computers", false},
        {"this user's alone, on a stick of this user's alone", {0600, ::getegid()}, &ownerAlone, {}, {}, false},
        {"every user reading, on a stick of this user's alone", {0644, ::getegid()}, &ownerAlone,
         "alle anderen Benutzer dieses Computers", {}, false},
        {"the group reading, on a stick of the group's that it may change", {0640, shared}, &groupChanges, {}, {},
         false, groupName(shared)},
        {"the clerk's alone, on a stick of another user's", {0600, ::getegid()}, &anotherUsers, {}, everyone, false,
         userName(anotherUser(clerk)), true, Case::TheClerk},
        // root may change the file there all the same
        {"root's alone, on a stick of another user's", {0600, ::getegid()}, &anotherUsers, {}, everyone, false,
         userName(anotherUser(clerk)), false, Case::Root},
        {"the group reading, on a disk of root's that every user may change", {0640, shared}, &rootsForAll, {},
         everyone, false, everyone},
        {"every user reading, on a disk of root's that every user may change", {0644, ::getegid()}, &rootsForAll, {},
         {}, false, everyone},
    };
    const QString stickFolder = dir.file("Stick");
    std::vector<Job> stickJobs;
    for (const Job& job : jobs()) {
        const QString name = job.name;
        if (name == "compaction" || name == "location change" || name == "backup onto a stick")
            stickJobs.push_back(job);
    }
    stickJobs.push_back({"archive onto a stick",
                         [this, stickFolder] {
                             QDir().mkpath(stickFolder);
                             const ArchiveResult result = ArchiveFuellings(
                                 Shell::MainDatabase, Shell::DatabaseLock, db, stickFolder + "/QV311205.mdb",
                                 ArchiveLimit("31.12.2005"),
                                 [this] { return OpenDatabaseWithRecovery(Shell::MainDatabase, db) == 0; });
                             return done(result.outcome == ArchiveResult::Outcome::Done, result.notice, result.errorText);
                         },
                         {stickFolder + "/QV311205.mdb"}, false});
    const bool acls = aclsAreTaken();
    for (const Case& c : cases) {
        if (c.needsAcl && !acls)
            continue;   // the file system of the test's folder takes no ACL
        if (c.by == Case::Root && !root)
            continue;
        const bool byTheClerk = c.by == Case::TheClerk && root;
        if (byTheClerk && !dir.othersCanReach())
            continue;   // the clerk could not reach the test's folder
        for (const Job& job : stickJobs) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << job.name);
            startWith(c.look, byTheClerk ? kClerk : uid_t(-1));
            if (byTheClerk) {
                Shell::MainDatabase.Close();
                OpenFolderToAll(dir.path());
                for (const QString& file : {names.backup, dir.file("Neu.mdb")})
                    ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kClerk, kClerksGroup), 0);
            }
            // the copy lies on the stick, the database on a disk that keeps modes: where the job
            // puts its copy into the stick's folder, only that folder is the stick (the backup's
            // compacted copy stays beside the database), else everything but the database is
            const QString copy = job.copies.front();
            QString told;
            {
                std::optional<FixedModes> stick;
                if (copy.startsWith(stickFolder + "/"))
                    stick.emplace(*c.stick, FixedModes::Mounted{stickFolder});
                else
                    stick.emplace(*c.stick, db);
                if (byTheClerk) {
                    const ChildEnd end = RunInChild(job.run, &becomeClerk);
                    ASSERT_TRUE(end.endedNormally()) << end.text.toStdString();
                    told = end.text;
                } else {
                    told = job.run();
                }
            }
            ASSERT_TRUE(told.startsWith("ok|")) << told.toStdString();
            const QString notice = told.mid(3);
            if (c.lost.isEmpty() && c.gained.isEmpty() && c.changers.isEmpty() && !c.changeLost) {
                EXPECT_EQ(notice, QString());
                continue;
            }
            // one notice, of the copy on the stick
            EXPECT_TRUE(notice.startsWith("Die Datei " + copy + " " + onStick)) << notice.toStdString();
            EXPECT_EQ(notice.count("Die Datei "), 1) << notice.toStdString();
            EXPECT_EQ(notice.contains("Keinen Zugriff mehr auf die Datei haben: " + c.lost + "."), !c.lost.isEmpty())
                << notice.toStdString();
            EXPECT_EQ(notice.contains("Keinen Zugriff"), !c.lost.isEmpty()) << notice.toStdString();
            EXPECT_EQ(notice.contains("Lesen können die Datei dort auch: " + c.gained + "."), !c.gained.isEmpty())
                << notice.toStdString();
            EXPECT_EQ(notice.contains("Lesen können"), !c.gained.isEmpty()) << notice.toStdString();
            EXPECT_EQ(notice.contains("Ändern können die Datei dort auch: " + c.changers + "."), !c.changers.isEmpty())
                << notice.toStdString();
            EXPECT_EQ(notice.contains("Ändern können"), !c.changers.isEmpty()) << notice.toStdString();
            EXPECT_EQ(notice.contains(selfCannotChange), c.changeLost) << notice.toStdString();
        }
    }
}

// A database of a group the user is not in (root made it so): the user may use it, but may not
// give that group to a new file. The new file names the group in its ACL instead, with the
// rights the database gives it, as the engine's side files do, and gives the user's own group
// nothing. Where the disk takes no ACL, the job is done all the same and says so, and the new
// file is left to its owner alone, so that no other group reaches it.
TEST_F(DatabaseLookTest, AGroupTheUserIsNotInKeepsItsRightsInTheAclOrIsToldAndNoOtherGroupGetsIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file a group its user is not in";
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    const QString groupName = [] {
        const struct group* g = ::getgrgid(kDepot);
        return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(kDepot);
    }();
    using namespace AccessAcl;
    struct Case {
        const char* name;
        Look look;
        Look newFile;   // the file a job puts at the database's name
        bool told;      // the group's members lose rights they had, and are told so
        bool acl = true;   // the disk takes an ACL
    };
    // where the disk takes none (as ext4 mounted with "noacl")
    std::vector<Case> cases = {
        {"the group shares the file, no ACL taken", {0660, kDepot}, {0600, kClerksGroup}, true, false},
        // a copy made by root leaves the file so: nobody of the group had rights to lose
        {"the group has no rights, no ACL taken", {0600, kDepot}, {0600, kClerksGroup}, false, false},
    };
    if (aclsAreTaken()) {
        cases.insert(cases.end(), {
            {"the group shares the file", {0660, kDepot},
             {0660, kClerksGroup, make({{kUserObj, 6}, {kGroupObj, 0}, {kGroup, 6, kDepot}, {kMask, 6}, {kOther, 0}})}, false},
            {"the group has no rights", {0600, kDepot},
             {0600, kClerksGroup, make({{kUserObj, 6}, {kGroupObj, 0}, {kGroup, 0, kDepot}, {kMask, 0}, {kOther, 0}})}, false},
            {"the group and a user of the ACL share the file",
             {0660, kDepot, make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 6}, {kMask, 6}, {kOther, 0}})},
             {0660, kClerksGroup,
              make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kGroup, 6, kDepot}, {kMask, 6}, {kOther, 0}})},
             false},
            // the ACL's mask shows as the group's bits, but the group itself has no rights
            {"a user of the ACL shares the file, the group has no rights",
             {0660, kDepot, make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})},
             {0660, kClerksGroup,
              make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kGroup, 0, kDepot}, {kMask, 6}, {kOther, 0}})},
             false},
        });
    }
    OpenFolderToAll(dir.path());
    for (const Case& c : cases) {
        for (const Job& job : jobs()) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << job.name);
            startWith(c.look, kClerk);
            Shell::MainDatabase.Close();
            for (const QString& file : {names.backup, dir.file("Neu.mdb")})
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), kClerk, kClerksGroup), 0);
            backupLook = lookOf(names.backup);
            const ChildEnd end = RunInChild(
                [&] {
                    if (!c.acl)
                        jet::PrivateFolder::setTakesAcl([] { return false; });
                    return job.run();
                },
                &becomeClerk);
            ASSERT_TRUE(end.endedNormally()) << end.text.toStdString();
            EXPECT_TRUE(end.text.startsWith("ok|")) << end.text.toStdString();
            EXPECT_EQ(end.text.contains("konnte nicht der Gruppe " + groupName + " zugeordnet werden"), c.told)
                << end.text.toStdString();
            EXPECT_FALSE(end.text.contains("Gruppe") && !c.told) << end.text.toStdString();
            EXPECT_EQ(lookOf(db), job.newDatabase ? c.newFile : c.look);
            // a copy is the database's old file under another name, or a new file of the clerk's
            for (const QString& copy : job.copies) {
                const Look seen = lookOf(copy);
                EXPECT_TRUE(seen == c.look || seen == c.newFile || seen.noMoreOpenThan(c.newFile))
                    << copy.toStdString() << ' ' << seen;
            }
            if (job.backupStays)
                expectBackupAsItWas();
            EXPECT_EQ(integrityOf(db), "ok");
        }
    }
}

// The jobs that make a database file anew, each as a clerk of the depot PC runs it in a program
// of his own (a child process): the pack, the restore, the archive, a compaction, the repair at
// the start and a copy to a new location. What a job says is what it came to ("ok", "ok: " and
// its notice, "Fehler: " and why, "beendet" where the program ended) and, a line each, every box
// it showed; a question is answered Yes, any other box OK.
class ClerkJobsTest : public DatabaseLookTest {
protected:
    // Where a job tells that it could not make its file: in what it came to, in the box of the
    // copy it failed to make, or in a box of the start, which then ends the program.
    enum class Tells { InResult, InCopyBox, AtTheStart };
    struct ClerkJob {
        const char* name;
        std::function<QString()> run;
        QString made;           // the file it makes anew: the database, or a copy of it
        QStringList copies;     // the copies of the database it leaves besides the database
        Tells tells = Tells::InResult;
        bool damages = false;   // it starts from a damaged database
    };

    std::vector<ClerkJob> clerkJobs()
    {
        const QString archive = dir.file("QV311205.mdb");
        const QString compacted = dir.file("Kompakt.mdb");
        const QString moved = dir.file("Neu.mdb");
        const auto outcome = [](bool ok, const QString& notice, const QString& failure = {}) {
            if (!ok)
                return QStringLiteral("Fehler: ") + failure;
            return notice.isEmpty() ? QStringLiteral("ok") : QStringLiteral("ok: ") + notice;
        };
        return {
            {"pack",
             [this, outcome] {
                 const FileJobResult result = backup();
                 return outcome(result.outcome == FileJobResult::Outcome::Done, result.notice, result.errorText);
             },
             db, {names.backup}},
            {"restore",
             [this, outcome] {
                 const FileJobResult result = restore();
                 return outcome(result.outcome == FileJobResult::Outcome::Done, result.notice, result.errorText);
             },
             db, {names.scratch}, Tells::InCopyBox},
            {"archive",
             [this, outcome, archive] {
                 const ArchiveResult result =
                     ArchiveFuellings(Shell::MainDatabase, Shell::DatabaseLock, db, archive, ArchiveLimit("31.12.2005"),
                                      [this] { return OpenDatabaseWithRecovery(Shell::MainDatabase, db) == 0; });
                 Shell::MainDatabase.Close();
                 return outcome(result.outcome == ArchiveResult::Outcome::Done, result.notice, result.errorText);
             },
             archive, {archive}, Tells::InCopyBox},
            {"compaction",
             [this, outcome, compacted] {
                 try {
                     return outcome(true, DatabaseFiles::LookNotGivenText(jet::CompactDatabase(db, compacted), compacted));
                 } catch (const jet::Error& e) {
                     return outcome(false, {}, e.description());
                 }
             },
             compacted, {compacted}},
            {"repair at the start",
             [this] {
                 DamageFreeList(db);
                 try {
                     OpenDatabaseWithRecovery(Shell::MainDatabase, db);
                 } catch (const Terminate::ProgramTerminated&) {
                     return QStringLiteral("beendet");
                 }
                 return QStringLiteral("nicht beendet");
             },
             db, {}, Tells::AtTheStart, true},
            {"new location",
             [this, outcome, moved] {
                 QString notice;
                 const bool copied = CopyDatabaseFile(db, moved, {}, &notice);
                 return outcome(copied, notice);
             },
             moved, {moved}, Tells::InCopyBox},
        };
    }

    // The restore with the database set aside on another drive (the folder "Stick"): the
    // database goes there through a copy, which is the file it makes anew.
    ClerkJob restoreAsideOntoAStick()
    {
        const QString stick = dir.file("Stick");
        const QString aside = stick + "/Hilfe.mdb";
        return {"restore, the database set aside onto a stick",
                [this, stick, aside] {
                    QDir().mkpath(stick);
                    DatabaseFiles::setOperations(acrossDrivesTo(stick));
                    names.scratch = aside;
                    const FileJobResult result = restore();
                    return result.outcome == FileJobResult::Outcome::Done ? QStringLiteral("ok")
                                                                          : QStringLiteral("Fehler: ") + result.errorText;
                },
                aside, {aside}};
    }

    // Runs the job in a program of its own, prepared as prepare says, on a disk that takes an
    // ACL or (as ext4 mounted with "noacl") none.
    static QString runJob(const ClerkJob& job, const std::function<void()>& prepare, bool takesAcl)
    {
        const ChildEnd end = RunInChild(
            [&] {
                QStringList said;
                Prompt::setHandler([&](const Prompt::Request& box) {
                    said << QStringLiteral("Box: ") + box.text;
                    return box.buttons == Prompt::Buttons::YesNo ? Prompt::Answer::Yes : Prompt::Answer::Ok;
                });
                if (!takesAcl)
                    jet::PrivateFolder::setTakesAcl([] { return false; });
                said.prepend(job.run());
                return said.join(QLatin1Char('\n'));
            },
            prepare);
        return end.endedNormally() ? end.text : QStringLiteral("Kind endete mit %1: %2").arg(end.status).arg(end.text);
    }

    // What a job says that is done.
    static QString doneText(const ClerkJob& job)
    {
        return job.damages ? QStringLiteral("beendet\nBox: Die Datenbank ist fehlerhaft. Soll sie repariert werden?\n"
                                            "Box: Die Datenbank wurde repariert, das Programm wird nun beendet")
                           : QStringLiteral("ok");
    }

    // What a job says that did not make its file, for the file would have shut out those named.
    static QString refusalOf(const ClerkJob& job, const QString& shutOut)
    {
        return told(job, QStringLiteral("Die Datei %1 wurde nicht angelegt: Sie sind nicht der Eigentümer der Datenbank, "
                                        "und der Datenträger speichert keine Zugriffsrechte für einzelne Benutzer und "
                                        "Gruppen. Keinen Zugriff auf die Datei hätten: %2. Setzen Sie sich mit dem "
                                        "Systemadministrator in Verbindung")
                             .arg(job.made, shutOut));
    }
    // The refusal as the job tells it.
    static QString told(const ClerkJob& job, const QString& refusal)
    {
        switch (job.tells) {
        case Tells::InResult: return QStringLiteral("Fehler: ") + refusal;
        case Tells::InCopyBox:
            return QStringLiteral("Fehler: \nBox: Fehler beim Erstellen der Datenbankkopie\rCode: K3111 ") + refusal;
        case Tells::AtTheStart:
            return QStringLiteral("beendet\nBox: Die Datenbank ist fehlerhaft. Soll sie repariert werden?\nBox: ") + refusal;
        }
        return {};
    }

    // The files a job may make besides the database, as a job that made none leaves them.
    void expectNoCopyMade()
    {
        for (const QString& file : {dir.file("QV311205.mdb"), dir.file("Kompakt.mdb"), dir.file("Neu.mdb"), names.scratch})
            EXPECT_FALSE(QFileInfo::exists(file)) << file.toStdString();
        expectBackupAsItWas();
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList());
    }

    static ino_t inodeOf(const QString& path)
    {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
    }
};

// Two clerks of one depot PC and a third of a named group turn about at every job, as root can
// make them (DepotUsers), on a database of the owner's that an ACL opens to a named user, one of
// the depot group, and one of the owner's that an ACL opens to a named user and a named group.
// Whoever runs a job, every clerk the database lets in starts the program afterwards without a
// box, books a fuelling and reads every copy the job left; the outsider opens neither and is
// told which file keeps him out and whose it is. Where the disk takes no ACL and the new file
// of the named user's would shut somebody out, the job is refused before anything is replaced,
// saying which file and whom, and everybody goes on as before.
TEST_F(ClerkJobsTest, EveryClerkTheDatabaseLetsInUsesItAfterEveryJobWhoeverRanIt)
{
    using namespace DepotUsers;
    const TempDir usersDir;
    const QString users = usersDir.file("users");
    writeUsers(users);
    if (const QString why = whyNoDepotUsers(users); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    if (!aclsAreTaken())
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    OpenFolderToAll(dir.path());
    using namespace AccessAcl;
    struct DepotLook {
        const char* name;
        gid_t group;
        QByteArray acl;
        std::vector<uid_t> clerks;   // whom the database lets in
        QString shutOut;             // whom a new file of the named user's shuts out without an ACL
    };
    const DepotLook looks[] = {
        {"the owner's, an ACL naming a user", gid_t(kClerkA),
         make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}}), {kClerkA, kClerkB},
         "Benutzer clerka"},
        {"the depot group's", kDepotGroup, {}, {kClerkA, kClerkB}, {}},
        {"the owner's, an ACL naming a user and a group", gid_t(kClerkA),
         make({{kUserObj, 6}, {kUser, 6, kClerkB}, {kGroupObj, 0}, {kGroup, 6, kClerkC}, {kMask, 6}, {kOther, 0}}),
         {kClerkA, kClerkB, kClerkC}, "Benutzer clerka, Benutzer clerkc, Gruppe clerkc"},
    };
    struct Runner {
        const char* name;
        uid_t clerk;
        bool takesAcl;
    };
    const Runner runners[] = {
        {"run by the owner", kClerkA, true},
        {"run by the named user", kClerkB, true},
        {"run by the named user, the disk taking no ACL", kClerkB, false},
    };
    for (const DepotLook& depot : looks) {
        const Look look{0660, depot.group, depot.acl};
        for (const Runner& runner : runners) {
            for (const ClerkJob& job : clerkJobs()) {
                SCOPED_TRACE(testing::Message() << depot.name << ", " << runner.name << ", " << job.name);
                startWith(look, kClerkA);
                Shell::MainDatabase.Close();
                // the backup is the owner's, as private as the database; the new location is new
                ASSERT_EQ(::chown(QFile::encodeName(names.backup).constData(), kClerkA, depot.group), 0);
                setLook(names.backup, look.mode, look.acl);
                backupLook = lookOf(names.backup);
                ASSERT_TRUE(QFile::remove(dir.file("Neu.mdb")));
                const ino_t before = inodeOf(db);
                const QList<qint64> fuellings = fuellingNumbers(db);

                const QString told = runJob(job, becomeDepotUser(users, runner.clerk), runner.takesAcl);
                // the runner's program has ended: its hold on the database goes with it
                Shell::DatabaseLock = ExclusiveLock();

                const bool refused = !runner.takesAcl && !depot.shutOut.isEmpty();
                if (refused) {
                    EXPECT_EQ(told, refusalOf(job, depot.shutOut));
                    // nothing is replaced
                    EXPECT_EQ(inodeOf(db), before);
                    EXPECT_EQ(lookOf(db), look);
                    expectNoCopyMade();
                    if (job.damages)
                        continue;   // the damaged database stays as it was
                    EXPECT_EQ(fuellingNumbers(db), fuellings);
                } else {
                    EXPECT_EQ(told, doneText(job));
                    if (runner.clerk == kClerkA) {
                        EXPECT_EQ(lookOf(db), look);
                        for (const QString& copy : job.copies)
                            EXPECT_EQ(lookOf(copy), look) << copy.toStdString();
                    }
                }
                const QStringList copies = refused ? QStringList() : job.copies;
                // a new database file the named user made is his
                const QString owner = !refused && job.made == db && runner.clerk == kClerkB ? "clerkb" : "clerka";
                const auto uses = [&](uid_t clerk) {
                    const ChildEnd end = RunInChild(
                        [&] {
                            QStringList said;
                            Prompt::setHandler([&](const Prompt::Request& box) {
                                said << QStringLiteral("Box: ") + box.text;
                                return Prompt::Answer::No;
                            });
                            try {
                                if (OpenDatabaseWithRecovery(Shell::MainDatabase, db) == 0) {
                                    Shell::MainDatabase.Execute("INSERT INTO Tankdaten (Datum, FPtr) VALUES (?, ?)",
                                                                {DateFromText("02.01.2006"), int(clerk)});
                                    Shell::MainDatabase.Close();
                                    said << "gebucht";
                                }
                            } catch (const Terminate::ProgramTerminated&) {
                                said << "beendet";
                            } catch (const jet::Error& e) {
                                said << QStringLiteral("Fehler %1: %2").arg(e.number()).arg(e.description());
                            }
                            for (const QString& copy : copies) {
                                try {
                                    jet::Database read = jet::Database::openReadOnly(copy);
                                    read.scalar("SELECT count(*) FROM Tankdaten");
                                    read.Close();
                                    said << copy + " gelesen";
                                } catch (const jet::Error& e) {
                                    said << copy + ": " + e.description();
                                }
                            }
                            return said.join(QLatin1Char('\n'));
                        },
                        becomeDepotUser(users, clerk), 120);
                    EXPECT_TRUE(end.endedNormally()) << end.status;
                    return end.text;
                };
                QStringList usedBy;
                for (const QString& copy : copies)
                    usedBy << copy + " gelesen";
                usedBy.prepend("gebucht");
                for (const uid_t clerk : depot.clerks)
                    EXPECT_EQ(uses(clerk), usedBy.join('\n')) << "clerk " << clerk;
                const QString outsider = uses(kOutsider);
                const QString keptOut = QStringLiteral(" kann nicht geöffnet werden: Sie dürfen sie weder lesen noch ändern.");
                EXPECT_TRUE(outsider.startsWith("Box: Die Datenbank " + db + " des Benutzers " + owner + keptOut))
                    << outsider.toStdString();
                EXPECT_EQ(outsider.count("Box: "), 1) << outsider.toStdString();
                EXPECT_EQ(outsider.count(keptOut), 1 + copies.size()) << outsider.toStdString();
                EXPECT_FALSE(outsider.contains("gebucht") || outsider.contains("gelesen")) << outsider.toStdString();
                // one booking of each clerk, read where the depot's users are known
                const ChildEnd booked = RunInChild(
                    [&] {
                        jet::Database after = jet::Database::open(db);
                        const QString seen = after.scalar("SELECT count(DISTINCT FPtr) FROM Tankdaten WHERE FPtr > 4300").toString();
                        after.Close();
                        return seen;
                    },
                    becomeDepotUser(users, 0), 120);
                EXPECT_EQ(booked.text, QString::number(depot.clerks.size()));
            }
        }
    }
}

// As an ordinary user can have it shown (the seam shows the database as another user's, and
// stands in for the users of the system): a database of another user's whose ACL names this
// user, and one of another user's and his group open to all but the store's group ("lager"),
// which a clerk of this user's group is in too. Every job this user runs gives its new file the
// owner as a user of its ACL with the owner's rights, the store's group its entry, and this
// user's group only what each of its members had: the clerk in both groups gets nothing, the
// other member is named with his rights. Where the disk takes no ACL, the job is refused before
// anything is replaced, saying which file and whom it would shut out (there the clerk cannot
// open the second database at all: his log would let the store's group in). Where root runs
// the test, the clerk takes this user's part.
TEST_F(ClerkJobsTest, ANamedUsersJobNamesTheOwnerInTheNewFileOrIsRefused)
{
    const bool root = ::geteuid() == 0;
    if (root && !dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    if (!aclsAreTaken())
        GTEST_SKIP() << "the file system of the test's folder takes no ACL";
    using namespace AccessAcl;
    constexpr uid_t kOwner = 4311;
    constexpr gid_t kOwnersGroup = 4312;
    constexpr gid_t kLager = 4344;
    constexpr uid_t kMember = 4401;
    constexpr uid_t kBoth = 4403;
    const uid_t self = root ? kClerk : ::geteuid();
    const gid_t group = root ? kClerksGroup : ::getegid();
    const QString owner = [] {
        const struct passwd* user = ::getpwuid(kOwner);
        return QStringLiteral("Benutzer ") + (user ? QString::fromLocal8Bit(user->pw_name) : QString::number(kOwner));
    }();
    const jet::SystemUsers realUsers = jet::setSystemUsers(jet::SystemUsers::listed(
        {{self, {group}}, {kOwner, {kOwnersGroup}}, {kMember, {group}}, {kBoth, {group, kLager}}}));
    const auto restoreUsers = qScopeGuard([&] { jet::setSystemUsers(realUsers); });
    struct Row {
        const char* name;
        Look look;
        std::optional<gid_t> shownGroup;   // the group the database shows, where not its own
        Look made;                          // the new file
        // whom the refusal names without ACLs; none where a clerk cannot even open the database
        // there (the engine's log of his would let the store's group in)
        QString refusal;
    };
    const Row rows[] = {
        {"a database whose ACL names this user",
         {0660, group, make({{kUserObj, 6}, {kUser, 6, self}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})}, std::nullopt,
         {0660, group, make({{kUserObj, 6}, {kUser, 6, kOwner}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})}, owner},
        {"a database open to all but the store's group",
         {0666, group, make({{kUserObj, 6}, {kGroupObj, 6}, {kGroup, 0, kLager}, {kMask, 6}, {kOther, 6}})}, kOwnersGroup,
         {0666, group,
          make({{kUserObj, 6}, {kUser, 6, kOwner}, {kUser, 6, kMember}, {kGroupObj, 0}, {kGroup, 6, kOwnersGroup},
                {kGroup, 0, kLager}, {kMask, 6}, {kOther, 6}})},
         {}},
    };
    if (root)
        OpenFolderToAll(dir.path());
    std::vector<ClerkJob> jobs = clerkJobs();
    jobs.push_back(restoreAsideOntoAStick());
    for (const Row& row : rows) {
        for (const bool takesAcl : {true, false}) {
            if (!takesAcl && row.refusal.isEmpty())
                continue;
            for (const ClerkJob& job : jobs) {
                SCOPED_TRACE(testing::Message() << row.name << ", " << job.name << (takesAcl ? "" : ", the disk taking no ACL"));
                startWith(row.look, self);
                Shell::MainDatabase.Close();
                ASSERT_EQ(::chown(QFile::encodeName(names.backup).constData(), self, group), 0);
                backupLook = lookOf(names.backup);
                ASSERT_TRUE(QFile::remove(dir.file("Neu.mdb")));
                const ino_t before = inodeOf(db);
                QString told;
                {
                    const ShownOwner his(db, kOwner, row.shownGroup);
                    told = runJob(job, root ? std::function<void()>(&becomeClerk) : std::function<void()>(), takesAcl);
                }
                Shell::DatabaseLock = ExclusiveLock();
                if (takesAcl) {
                    EXPECT_EQ(told, doneText(job));
                    EXPECT_EQ(lookOf(job.made), row.made) << job.made.toStdString();
                    continue;
                }
                // a restore is refused for its copy into the database's place, before it sets the
                // database aside anywhere
                ClerkJob refusing = job;
                if (QString(job.name).startsWith("restore")) {
                    refusing.made = db;
                    refusing.tells = Tells::InCopyBox;
                }
                EXPECT_EQ(told, refusalOf(refusing, row.refusal));
                EXPECT_EQ(inodeOf(db), before);
                EXPECT_EQ(lookOf(db), row.look);
                EXPECT_TRUE(job.made == db || !QFileInfo::exists(job.made)) << job.made.toStdString();
                expectNoCopyMade();
            }
        }
    }
}

// A clerk who may only read the database starts where nothing a writer's start makes lies beside
// it: after the named clerk's pack or restore (a new file without a log or shared memory), or
// before any clerk who may change it started, with the lock file there or not. The start tells
// him the first file he lacks and that such a clerk has to start once, offers no backup and makes
// nothing beside the database; after a writer's start he reads it. As an ordinary user the reader
// is this user with the database made read-only to him, as root another user.
TEST_F(DatabaseLookTest, AClerkWhoMayOnlyReadIsToldWhichFileHeLacksAfterEveryJobAndBeforeAnyWriter)
{
    if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    enum class Before { Pack, Restore, NoWriter };
    struct Case {
        const char* name;
        Before before;
        bool lockFile;
        const char* lacks;           // nothing: the medium is write-protected, which he is told
        bool readOnlyMedium = false;
    };
    const Case cases[] = {
        {"after the pack", Before::Pack, true, "-wal"},
        {"after the restore", Before::Restore, true, "-wal"},
        {"before any writer started", Before::NoWriter, true, "-wal"},
        {"before any writer started, without the lock file", Before::NoWriter, false, ".lck"},
        {"after the pack, without the lock file", Before::Pack, false, ".lck"},
        // a stick mounted read-only: no clerk's start could make anything there
        {"after the pack, on a write-protected medium", Before::Pack, true, nullptr, true},
        {"after the pack, on a write-protected medium, without the lock file", Before::Pack, false, nullptr, true},
    };
    const QString writeProtected =
        "Fehler beim Öffnen der Datenbank, Code: 3027 Aktualisieren nicht möglich. Datenbank oder Objekt ist "
        "schreibgeschützt.\rDer Datenträger, auf dem die Datenbank " + db + " liegt, ist schreibgeschützt. Das "
        "Programm wird nun beendet";
    const QByteArray readable = QFile::encodeName(db);
    // the reader's start in a program of its own: "beendet" or "offen", then each box
    const auto readersStart = [&] {
        if (!root)
            ::chmod(readable.constData(), 0444);
        const ChildEnd end = RunInChild(
            [&] {
                QStringList said;
                Prompt::setHandler([&](const Prompt::Request& box) {
                    said << box.text;
                    return box.buttons == Prompt::Buttons::YesNo ? Prompt::Answer::No : Prompt::Answer::Ok;
                });
                QString ended = QStringLiteral("offen");
                try {
                    OpenDatabaseWithRecovery(Shell::MainDatabase, db);
                    Shell::MainDatabase.Close();
                } catch (const Terminate::ProgramTerminated&) {
                    ended = QStringLiteral("beendet");
                }
                said.prepend(ended);
                return said.join(QLatin1Char('|'));
            },
            root ? std::function<void()>(&becomeClerk) : std::function<void()>());
        ::chmod(readable.constData(), 0644);
        return end.endedNormally() ? end.text : QStringLiteral("Kind endete mit %1").arg(end.status);
    };
    const auto entries = [&] {
        return QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod(readable.constData(), 0644), 0);
        switch (c.before) {
        case Before::Pack:
            ASSERT_EQ(backup().outcome, FileJobResult::Outcome::Done);
            break;
        case Before::Restore:
            ASSERT_EQ(restore().outcome, FileJobResult::Outcome::Done);
            break;
        case Before::NoWriter:
            Shell::MainDatabase.Close();
            for (const char* suffix : {"-wal", "-shm"})
                QFile::remove(db + suffix);
            break;
        }
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        ASSERT_FALSE(QFileInfo::exists(db + "-wal"));
        ASSERT_FALSE(QFileInfo::exists(db + "-shm"));
        if (!c.lockFile) {
            ASSERT_TRUE(QFile::remove(db + ".lck"));
        }
        const QStringList before = entries();

        if (c.readOnlyMedium) {
            const FileSystems::Probe previous =
                FileSystems::setReadOnlyProbe([&](const QString& path) { return path.startsWith(dir.path() + "/"); });
            EXPECT_EQ(readersStart(), "beendet|" + writeProtected);
            FileSystems::setReadOnlyProbe(previous);
            EXPECT_EQ(entries(), before);
            openMain();
            continue;
        }
        EXPECT_EQ(readersStart(), "beendet|" + jet::missingForReader(db, db + c.lacks).description());
        EXPECT_EQ(entries(), before);

        // a clerk who may change the database starts once; from then on the reader reads it
        // (where the reader is another user: one user cannot stand for both)
        openMain();
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        if (root) {
            EXPECT_EQ(readersStart(), "offen");
        }
        openMain();
    }
}

// A restore or a pack ended hard at any step a test sees (the folders of the copies, each step on
// a file, the engine's side files), in a program of its own: a restore that is refused because its
// copy would shut the database's owner out (its disk takes no ACL), and jobs that are done, with a
// booking of a copy that ended hard still in the database's log, on a disk that gives a file a
// second name and on one that gives none (an exFAT stick, the other name on another drive). The
// next start finds the database under its name with every booking, or (a restore) the backup's
// copy there and the database with every booking under the scratch name; it offers no backup,
// asks nothing and refuses no side file.
class JobEndedHardTest : public DatabaseLookTest {
protected:
    enum class Job { Restore, Pack };
    struct Case {
        const char* name;
        Job job;
        bool refused;
        bool secondNames;
        bool booked;
    };
    void endEachHardAtEveryStep(std::initializer_list<Case> cases);
};

TEST_F(JobEndedHardTest, ARestoreEndedHardAtAnyStepLeavesTheDatabaseUnderItsNameAndOffersNoBackup)
{
    endEachHardAtEveryStep({
        {"a restore refused for its copy's rights", Job::Restore, true, true, false},
        {"a restore", Job::Restore, false, true, false},
        {"a restore, a booking in the log", Job::Restore, false, true, true},
        {"a restore, a booking in the log, no second names", Job::Restore, false, false, true},
    });
}

TEST_F(JobEndedHardTest, APackEndedHardAtAnyStepLeavesTheDatabaseUnderItsNameAndOffersNoBackup)
{
    endEachHardAtEveryStep({{"a pack, a booking in the log", Job::Pack, false, true, true}});
}

TEST_F(JobEndedHardTest, APackOnADiskWithoutSecondNamesEndedHardAtAnyStepLeavesTheDatabaseUnderItsName)
{
    endEachHardAtEveryStep({{"a pack, a booking in the log, no second names", Job::Pack, false, false, true}});
}

// What a pack or a restore of an earlier version left when it ended hard: the next start puts it
// where a finished or an unbegun job would have left it, asks nothing, and the backup's and the
// scratch name never name the database's file afterwards.
TEST_F(JobEndedHardTest, WhatAnEarlierVersionsJobLeftIsPutRightByTheNextStart)
{
    constexpr qint64 kBooked = 900001;
    const auto link = [](const QString& file, const QString& name) {
        return ::link(QFile::encodeName(file).constData(), QFile::encodeName(name).constData()) == 0;
    };
    const QString older = names.backup + ".alt";
    struct Case {
        const char* name;
        std::function<void()> leave;
        bool oldBackupStays;   // else the database as it was is the backup
    };
    const std::vector<Case> cases = {
        {"the backup's name on the database, the old backup aside",
         [&] {
             ASSERT_TRUE(QFile::rename(names.backup, older));
             ASSERT_TRUE(link(db, names.backup));
         },
         true},
        {"the old backup aside, no backup", [&] { ASSERT_TRUE(QFile::rename(names.backup, older)); }, true},
        {"the old backup aside, the new one in place",
         [&] {
             ASSERT_TRUE(QFile::copy(names.backup, older));
             PutFile(names.backup, fileBytes(db));
         },
         false},
        {"the database under the backup's name alone, the old backup aside",
         [&] {
             ASSERT_TRUE(QFile::rename(names.backup, older));
             ASSERT_TRUE(QFile::rename(db, names.backup));
         },
         true},
        {"the scratch name on the database, its log there alone",
         [&] {
             ASSERT_TRUE(link(db, names.scratch));
             ASSERT_TRUE(QFile::rename(db + "-wal", names.scratch + "-wal"));
             QFile::remove(db + "-shm");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        startWith({0600, ::getegid()});
        QList<qint64> before = fuellingNumbers(db);
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        const QList<qint64> oldBackup = fuellingNumbers(names.backup);
        ASSERT_TRUE(BookAndEndHard(db, kBooked));
        before << kBooked;
        c.leave();

        {
            ScriptedPrompt prompt;
            EXPECT_EQ(OpenDatabaseWithRecovery(Shell::MainDatabase, db), 0);
            EXPECT_TRUE(prompt.shown().empty());
            Shell::MainDatabase.Close();
            Shell::DatabaseLock = ExclusiveLock();
        }
        EXPECT_EQ(fuellingNumbers(db), before);
        struct stat database {};
        ASSERT_EQ(::stat(QFile::encodeName(db).constData(), &database), 0);
        EXPECT_EQ(database.st_nlink, 1u);
        EXPECT_FALSE(QFileInfo::exists(older));
        EXPECT_FALSE(QFileInfo::exists(names.scratch));
        if (c.oldBackupStays) {
            EXPECT_EQ(fuellingNumbers(names.backup), oldBackup);
        } else {
            EXPECT_EQ(fileBytes(names.backup).size(), databaseBytes.size());
        }
    }
}

void JobEndedHardTest::endEachHardAtEveryStep(std::initializer_list<Case> cases)
{
    if (const QString why = DepotUsers::openForAnotherUser(dir); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    const bool root = ::geteuid() == 0;
    constexpr uid_t kOwner = 4311;
    const uid_t self = root ? kClerk : ::geteuid();
    const Look look{0640, root ? kClerksGroup : ::getegid()};
    const std::function<void()> asClerk = root ? std::function<void()>(&becomeClerk) : std::function<void()>();
    const QList<qint64> restored = fuellingNumbers(names.backup);
    const QList<qint64> oldBackup = restored;
    // the booking in the log, and one after the job, under numbers of their own
    constexpr qint64 kBooked = 900001;
    constexpr qint64 kAfter = 900002;
    for (const Case& c : cases) {
        bool ended = false;
        for (int killAt = 1; !ended; ++killAt) {
            SCOPED_TRACE(testing::Message() << c.name << ", ended at step " << killAt);
            ASSERT_LT(killAt, 100) << "the job never came to its end";
            startWith(look, self);
            ASSERT_EQ(::chown(QFile::encodeName(names.backup).constData(), self, look.group), 0);
            QList<qint64> before = fuellingNumbers(db);
            Shell::MainDatabase.Close();
            Shell::DatabaseLock = ExclusiveLock();
            if (c.booked) {
                ASSERT_TRUE(BookAndEndHard(db, kBooked, asClerk));
                before << kBooked;
            }
            const ChildEnd end = RunInChild(
                [&] {
                    std::optional<ShownOwner> his;
                    if (c.refused) {
                        his.emplace(db, kOwner);
                        jet::PrivateFolder::setTakesAcl([] { return false; });
                    }
                    QStringList said;
                    Prompt::setHandler([&](const Prompt::Request& box) {
                        said << box.text;
                        return Prompt::Answer::Ok;
                    });
                    EndJobHardAtStep(killAt, c.secondNames, [&](const QString& file) {
                        if (file == db)
                            said << QStringLiteral("beiseite");
                    });
                    Shell::DatabaseLock = ExclusiveLock(db, ExclusiveLock::Guards::Database);
                    Shell::DatabaseLock.lockShared();
                    const FileJobResult result = c.job == Job::Pack ? backup() : restore();
                    return (QStringList{QStringLiteral("fertig %1").arg(int(result.outcome))} + said).join('|');
                },
                asClerk);
            ended = end.endedNormally();
            if (ended) {
                const FileJobResult::Outcome expected =
                    c.refused ? FileJobResult::Outcome::Reported : FileJobResult::Outcome::Done;
                EXPECT_TRUE(end.text.startsWith(QStringLiteral("fertig %1").arg(int(expected)))) << end.text.toStdString();
                // a restore that is refused never sets the database aside
                EXPECT_EQ(end.text.contains("|beiseite"), !c.refused) << end.text.toStdString();
            } else {
                EXPECT_TRUE(end.killedBy(SIGKILL)) << end.status << ' ' << end.text.toStdString();
            }
            // The clerk's next start, a booking after it and a restore, as the clerk who ran the
            // job: what the start found, as "key:value" lines.
            const ChildEnd next = RunInChild(
                [&] {
                    QStringList facts;
                    {
                        ScriptedPrompt prompt;
                        try {
                            facts << QStringLiteral("offen:%1").arg(OpenDatabaseWithRecovery(Shell::MainDatabase, db));
                        } catch (const Terminate::ProgramTerminated&) {
                            facts << QStringLiteral("offen:beendet");
                        }
                        facts << QStringLiteral("gefragt:%1").arg(prompt.shown().size());
                        if (!Shell::MainDatabase.isOpen())
                            return facts.join('\n');
                    }
                    Shell::MainDatabase.Close();
                    const auto numbers = [](const QString& path) {
                        QStringList texts;
                        if (QFileInfo::exists(path))
                            for (const qint64 nr : fuellingNumbers(path))
                                texts << QString::number(nr);
                        return texts.join(',');
                    };
                    facts << QStringLiteral("db:") + numbers(db);
                    if (c.job != Job::Pack)
                        facts << QStringLiteral("hilfe:") + numbers(names.scratch);
                    // no other name of the database's file, by what it is
                    struct stat database {};
                    ::stat(QFile::encodeName(db).constData(), &database);
                    facts << QStringLiteral("namen:%1").arg(database.st_nlink);
                    for (const QString& other : {names.backup, names.scratch}) {
                        struct stat st {};
                        if (::stat(QFile::encodeName(other).constData(), &st) == 0 && st.st_ino == database.st_ino
                            && st.st_dev == database.st_dev)
                            facts << QStringLiteral("geteilt:") + other;
                    }
                    jet::Database his = jet::Database::open(db);
                    his.Execute(QStringLiteral("INSERT INTO Tankdaten (Nr, Datum, FPtr) VALUES (%1, 2, 2)").arg(kAfter));
                    his.Close();
                    Shell::MainDatabase = jet::Database::open(db);
                    Shell::DatabaseLock = ExclusiveLock(db, ExclusiveLock::Guards::Database);
                    Shell::DatabaseLock.lockShared();
                    const FileJobResult again = restore();
                    facts << QStringLiteral("eingelesen:%1 %2").arg(int(again.outcome)).arg(again.errorText);
                    return facts.join('\n');
                },
                asClerk);
            ASSERT_TRUE(next.endedNormally()) << next.status << ' ' << next.text.toStdString();
            const QStringList facts = next.text.split('\n');
            const auto fact = [&](const QString& key) {
                for (const QString& f : facts)
                    if (f.startsWith(key + ':'))
                        return f.mid(key.size() + 1);
                return QStringLiteral("-");
            };
            const auto listed = [](const QList<qint64>& numbers) {
                QStringList texts;
                for (const qint64 nr : numbers)
                    texts << QString::number(nr);
                return texts.join(',');
            };
            EXPECT_EQ(fact("offen"), "0");
            EXPECT_EQ(fact("gefragt"), "0");
            // the backup's name and the scratch name never name the database's file
            EXPECT_EQ(fact("namen"), "1");
            EXPECT_EQ(fact("geteilt"), "-");
            const QString now = fact("db");
            if (c.job == Job::Pack) {
                EXPECT_EQ(now, listed(before));
            } else if (c.refused || now != listed(restored)) {
                EXPECT_EQ(now, listed(before));
            } else {
                EXPECT_EQ(fact("hilfe"), listed(before));
            }
            // the backup is the old one or the database as it was, never anything between, and
            // never anything booked after the job
            const QList<qint64> backedUp = fuellingNumbers(names.backup);
            if (c.job == Job::Pack) {
                EXPECT_TRUE(backedUp == oldBackup || backedUp == before) << backedUp.size();
            } else {
                EXPECT_EQ(backedUp, oldBackup);
            }
            // a restore after it restores, and leaves nothing of the job cut short
            EXPECT_TRUE(fact("eingelesen").startsWith(QStringLiteral("%1 ").arg(int(FileJobResult::Outcome::Done))))
                << fact("eingelesen").toStdString();
            EXPECT_EQ(fuellingNumbers(db), backedUp);
            QList<qint64> after = fuellingNumbers(names.scratch);
            EXPECT_TRUE(after.removeOne(kAfter));
            EXPECT_EQ(listed(after), now);
            EXPECT_EQ(copyFoldersIn(dir.path()), QStringList());
            EXPECT_FALSE(QFileInfo::exists(names.backup + ".alt"));
        }
    }
}

} // namespace
