#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"
#include "platform/JetWorkspace.h"
#include "platform/PageCache.h"
#include "support/ChildProcess.h"
#include "support/DeepFolder.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/FixedModes.h"
#include "support/FolderWatch.h"
#include "support/TempDir.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <csignal>
#include <functional>
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <optional>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

int errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const jet::Error& e) {
        EXPECT_FALSE(e.description().isEmpty());
        return e.number();
    }
    return 0;
}

// A vehicle table as the program keeps it: a counter, texts, a unique index, a user column.
jet::Database makeFleet(const QString& path)
{
    jet::Database db = jet::Database::create(path);
    db.CreateTable("Fuhrpark", {{"Nr", jet::FieldType::Counter},
                                {"Kennzeichen", jet::FieldType::Text, 10},
                                {"Code", jet::FieldType::Long},
                                {"Sperre", jet::FieldType::Integer},
                                {"KM-Stand", jet::FieldType::Long},
                                {"Termin1", jet::FieldType::Date}});
    db.CreateIndex("Fuhrpark", {"Code", {"Code"}, true});
    db.AppendField("Fuhrpark", {"Farbe", jet::FieldType::Text, 80});   // a user column
    for (int i = 1; i <= 5; ++i)
        db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code, \"KM-Stand\", Farbe) VALUES (?, ?, ?, ?)",
                   {QString("HB-A %1").arg(i), 100 + i, i * 1000, QString("rot%1").arg(i)});
    return db;
}

// Watches the folders the copies are made in for as long as it lives.

} // namespace

// The engine's own limit on a database's name lies far below the longest path the system
// takes. takesName() says where, as the engine itself finds when it creates a file; a name
// beyond is no valid path, not a file another user holds.
TEST(JetDatabase, TakesNamesUpToTheEnginesOwnLimit)
{
    TempDir dir;
    int longestTaken = 0;
    for (int length = 480; length <= 540; ++length) {
        const QString folder = MakeDeepFolder(dir.file(QString::number(length)), length - 6);
        ASSERT_FALSE(folder.isEmpty());
        const QString name = folder + "/q.mdb";
        ASSERT_EQ(name.size(), length);
        const int error = errorOf([&] { jet::Database::create(name).Close(); });
        EXPECT_EQ(error, jet::Database::takesName(name) ? 0 : jet::kPathNotValid) << length;
        if (error == 0)
            longestTaken = length;
    }
    // the limit lies within the lengths tried
    EXPECT_GT(longestTaken, 480);
    EXPECT_LT(longestTaken, 540);

    // a database put there by other means opens no better, nor is it read to be copied (a
    // backup read back); a name beyond is no valid path there too, not a missing file
    const QString made = MakeDeepFolder(dir.file("made"), 400) + "/q.mdb";
    const QString beyond = MakeDeepFolder(dir.file("beyond"), 600) + "/q.mdb";
    makeFleet(made).Close();
    ASSERT_TRUE(QFile::copy(made, beyond));
    EXPECT_EQ(errorOf([&] { jet::Workspace("ORBA").OpenDatabase(beyond); }), jet::kPathNotValid);
    EXPECT_EQ(errorOf([&] { jet::Database::openReadOnly(beyond); }), jet::kPathNotValid);
    const QString missing = QFileInfo(beyond).path() + "/fehlt.mdb";
    EXPECT_EQ(errorOf([&] { jet::Database::open(missing); }), jet::kPathNotValid);
    EXPECT_EQ(errorOf([&] { jet::Database::openReadOnly(missing); }), jet::kPathNotValid);

    // nor is a copy made there that could never be opened again; the copy's folder, deeper
    // still, is no reason to refuse a name the engine takes
    jet::Database source = jet::Database::open(made);
    const QString deepest = MakeDeepFolder(dir.file(QString::number(longestTaken)), longestTaken - 6) + "/k.mdb";
    EXPECT_EQ(errorOf([&] { source.CopyTo(missing); }), jet::kPathNotValid);
    EXPECT_EQ(errorOf([&] { source.CompactTo(missing); }), jet::kPathNotValid);
    EXPECT_FALSE(QFileInfo::exists(missing));
    EXPECT_EQ(errorOf([&] { source.CopyTo(deepest); }), 0);
    QFile::remove(deepest);
    EXPECT_EQ(errorOf([&] { source.CompactTo(deepest); }), 0);
    source.Close();
    EXPECT_EQ(jet::Database::openReadOnly(deepest).scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);

    // a name through a link counts where the link leads, as the engine reads it: a folder
    // reached through a link is an ordinary place for a database
    ASSERT_TRUE(QFile::link(QFileInfo(made).path(), dir.file("verknuepft")));
    EXPECT_TRUE(jet::Database::takesName(dir.file("verknuepft/q.mdb")));
    EXPECT_EQ(jet::Database::openReadOnly(dir.file("verknuepft/q.mdb")).scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
    ASSERT_TRUE(QFile::link(QFileInfo(beyond).path(), dir.file("tief")));
    EXPECT_FALSE(jet::Database::takesName(dir.file("tief/q.mdb")));
}

TEST(JetDatabase, OpeningNeverCreatesAFile)
{
    TempDir dir;
    jet::Workspace ws("ORBA");
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(dir.file("missing.mdb")); }), jet::kFileNotFound);
    EXPECT_FALSE(QFile::exists(dir.file("missing.mdb")));
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(dir.file("nofolder/x.mdb")); }), jet::kPathNotValid);

    QFile garbage(dir.file("garbage.mdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(dir.file("garbage.mdb")); }), jet::kDamagedFile);
    // an empty file is no new database either, and stays empty
    QFile empty(dir.file("empty.mdb"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    EXPECT_EQ(errorOf([&] { ws.OpenDatabase(dir.file("empty.mdb")); }), jet::kUnrecognizedFormat);
    EXPECT_EQ(errorOf([&] { jet::Database::openReadOnly(dir.file("empty.mdb")); }), jet::kUnrecognizedFormat);
    EXPECT_EQ(QFileInfo(dir.file("empty.mdb")).size(), 0);

    makeFleet(dir.file("q.mdb")).Close();
    jet::Database db = ws.OpenDatabase(dir.file("q.mdb"));
    EXPECT_EQ(db.userName(), "ORBA");
    EXPECT_EQ(db.scalar("PRAGMA journal_mode").toString(), "wal");
    EXPECT_EQ(errorOf([&] { ws.CreateDatabase(dir.file("q.mdb")); }), jet::kDatabaseExists);
}

TEST(JetDatabase, ReadOnlyOpeningSeesCommittedWorkAndWritesNothing)
{
    TempDir dir;
    EXPECT_EQ(errorOf([&] { jet::Database::openReadOnly(dir.file("missing.mdb")); }), jet::kFileNotFound);
    EXPECT_FALSE(QFile::exists(dir.file("missing.mdb")));
    QFile garbage(dir.file("garbage.mdb"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(8192, 'x'));
    garbage.close();
    EXPECT_EQ(errorOf([&] { jet::Database::openReadOnly(dir.file("garbage.mdb")); }), jet::kDamagedFile);

    // another connection is working on the file: what it committed is still in its log
    jet::Database writer = makeFleet(dir.file("q.mdb"));
    writer.Execute("INSERT INTO Fuhrpark (Kennzeichen) VALUES ('HB-NEU')");
    jet::Database reader = jet::Database::openReadOnly(dir.file("q.mdb"));
    EXPECT_EQ(reader.scalar("SELECT count(*) FROM Fuhrpark WHERE Kennzeichen LIKE 'hb-*'").toInt(), 6);
    EXPECT_EQ(errorOf([&] { reader.Execute("DELETE FROM Fuhrpark"); }), jet::kReadOnly);
    reader.Close();
    writer.Close();
    // the log stays beside the file, emptied, with its shared memory
    EXPECT_EQ(QDir(dir.path()).entryList({"q.mdb*"}, QDir::Files), (QStringList{"q.mdb", "q.mdb-shm", "q.mdb-wal"}));
    EXPECT_EQ(QFileInfo(dir.file("q.mdb-wal")).size(), 0);
}

TEST(JetDatabase, ErrorsCarryTheOldNumbers)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Fuhrpark (Code) VALUES (101)"); }), jet::kDuplicateKey);
    EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Fuhrpark (Nr) VALUES (1)"); }), jet::kDuplicateKey);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("SELECT Unbekannt FROM Fuhrpark"); }), jet::kTooFewParameters);
    EXPECT_EQ(errorOf([&] { db.OpenRecordset("SELECT * FROM Nirgends"); }), jet::kTableNotFound);
    EXPECT_EQ(errorOf([&] { db.tableDef("Nirgends"); }), jet::kItemNotFound);
    EXPECT_EQ(errorOf([&] { db.CommitTrans(); }), jet::kNoTransaction);
    db.Close();
    EXPECT_EQ(errorOf([&] { db.Execute("SELECT 1"); }), jet::kObjectClosed);
}

TEST(JetDatabase, RollbackUndoesNestedWork)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    db.BeginTrans();
    db.Execute("DELETE FROM Fuhrpark WHERE Nr = 1");
    db.BeginTrans();
    db.Execute("DELETE FROM Fuhrpark WHERE Nr = 2");
    db.Rollback();   // the inner one only
    db.CommitTrans();
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 4);
    db.BeginTrans();
    db.Execute("DELETE FROM Fuhrpark");
    db.Rollback();
    EXPECT_FALSE(db.inTransaction());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 4);
}

TEST(JetDatabase, DefinitionsInTableOrder)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    const jet::TableDef def = db.tableDef("fuhrpark");
    EXPECT_EQ(def.name, "Fuhrpark");
    EXPECT_EQ(def.fieldNames(), QStringList({"Nr", "Kennzeichen", "Code", "Sperre", "KM-Stand", "Termin1", "Farbe"}));
    EXPECT_EQ(def.fields[0].type, jet::FieldType::Counter);
    EXPECT_EQ(def.fields[1].type, jet::FieldType::Text);
    EXPECT_EQ(def.fields[1].size, 10);
    EXPECT_EQ(def.fields[1].collation, "NOCASE");
    EXPECT_EQ(def.fields[3].type, jet::FieldType::Integer);
    EXPECT_EQ(def.fields[5].type, jet::FieldType::Date);
    ASSERT_NE(def.index("PrimaryKey"), nullptr);
    EXPECT_EQ(def.index("PrimaryKey")->fields, QStringList{"Nr"});
    ASSERT_NE(def.index("Code"), nullptr);
    EXPECT_TRUE(def.index("Code")->unique);
    EXPECT_TRUE(db.hasTable("FUHRPARK"));
    EXPECT_FALSE(db.hasTable("FUHRPARK", Qt::CaseSensitive));
}

TEST(JetDatabase, FieldAtAPositionKeepsEverything)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    db.Execute("DELETE FROM Fuhrpark WHERE Nr = 5");   // the highest number is gone

    db.InsertField("Fuhrpark", {"BK-Bezahlung", jet::FieldType::Integer}, 2);
    jet::TableDef def = db.tableDef("Fuhrpark");
    EXPECT_EQ(def.fieldNames(),
              QStringList({"Nr", "Kennzeichen", "BK-Bezahlung", "Code", "Sperre", "KM-Stand", "Termin1", "Farbe"}));
    EXPECT_EQ(def.fields[0].type, jet::FieldType::Counter);
    EXPECT_EQ(def.fields[1].size, 10);
    EXPECT_EQ(def.fields[1].collation, "NOCASE");
    ASSERT_NE(def.index("Code"), nullptr);
    EXPECT_TRUE(def.index("Code")->unique);
    EXPECT_EQ(db.scalar("SELECT Farbe FROM Fuhrpark WHERE Nr = 3").toString(), "rot3");
    EXPECT_EQ(db.scalar("SELECT \"KM-Stand\" FROM Fuhrpark WHERE Nr = 4").toInt(), 4000);
    EXPECT_TRUE(db.scalar("SELECT \"BK-Bezahlung\" FROM Fuhrpark WHERE Nr = 4").isNull());
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark WHERE Kennzeichen = 'hb-a 2'").toInt(), 1);

    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES ('NEU', 999)");
    EXPECT_EQ(db.lastInsertRowid(), 6);   // 5 stays given out
    EXPECT_EQ(errorOf([&] { db.Execute("INSERT INTO Fuhrpark (Code) VALUES (101)"); }), jet::kDuplicateKey);

    db.Execute("UPDATE Fuhrpark SET \"BK-Bezahlung\" = -1 WHERE Nr = 2");
    db.DeleteField("Fuhrpark", "BK-Bezahlung");
    db.DeleteField("Fuhrpark", "Code");   // its index goes with it
    def = db.tableDef("Fuhrpark");
    EXPECT_EQ(def.fieldNames(), QStringList({"Nr", "Kennzeichen", "Sperre", "KM-Stand", "Termin1", "Farbe"}));
    EXPECT_EQ(def.index("Code"), nullptr);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
    db.Execute("DELETE FROM Fuhrpark WHERE Nr = 6");
    db.DeleteField("Fuhrpark", "Sperre");
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen) VALUES ('X')");
    EXPECT_EQ(db.lastInsertRowid(), 7);
    EXPECT_EQ(errorOf([&] { db.DeleteField("Fuhrpark", "Gibtsnicht"); }), jet::kItemNotFound);
}

TEST(JetDatabase, CompactedAndBackedUpCopiesHoldTheData)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES ('ZULETZT', 5000)");
    db.MakeDurable();
    db.CompactTo(dir.file("compact.mdb"));
    EXPECT_EQ(errorOf([&] { db.CompactTo(dir.file("compact.mdb")); }), jet::kDatabaseExists);
    db.CopyTo(dir.file("backup.mdb"));
    db.Close();
    jet::CompactDatabase(dir.file("q.mdb"), dir.file("compact2.mdb"));

    for (const char* name : {"compact.mdb", "backup.mdb", "compact2.mdb"}) {
        jet::Database copy = jet::Database::open(dir.file(name));
        EXPECT_EQ(copy.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 6) << name;
        EXPECT_EQ(copy.scalar("SELECT Kennzeichen FROM Fuhrpark WHERE Code = 5000").toString(), "ZULETZT") << name;
        EXPECT_NE(copy.tableDef("Fuhrpark").index("Code"), nullptr) << name;
    }
}

TEST(JetDatabase, ACopyThatFailsLeavesTheOldTargetAsItWas)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    db.CopyTo(dir.file("backup.mdb"));
    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES ('NEU', 5001)");
    // the copy cannot be made in its folder: a folder stands in its place there
    {
        const FolderWatch watch([](const QString& folder, jet::PrivateFolder::Step step) {
            if (step == jet::PrivateFolder::Step::Made)
                QDir(folder).mkdir("backup.mdb");
        });
        EXPECT_NE(errorOf([&] { db.CopyTo(dir.file("backup.mdb")); }), 0);
    }
    db.Close();

    jet::Database old = jet::Database::open(dir.file("backup.mdb"));
    EXPECT_EQ(old.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
    EXPECT_EQ(old.scalar("SELECT count(*) FROM Fuhrpark WHERE Code = 5001").toInt(), 0);
    old.Close();
    // nothing of the failed copy is left
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"backup.mdb", "backup.mdb-shm", "backup.mdb-wal", "q.mdb", "q.mdb-shm", "q.mdb-wal"}));
}

// Another user who may write the target's folder puts a link under the compaction's target
// (one that leads nowhere yet): the compaction makes no file where it leads.
TEST(JetDatabase, ACompactionRefusesALinkUnderItsTargetsName)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString nowhere = dir.file("privat/kompakt.mdb");
    ASSERT_TRUE(QFile::link(nowhere, dir.file("kompakt.mdb")));

    EXPECT_EQ(errorOf([&] { db.CompactTo(dir.file("kompakt.mdb")); }), jet::kDatabaseExists);
    db.Close();

    EXPECT_FALSE(QFileInfo::exists(nowhere));
    EXPECT_EQ(QFileInfo(dir.file("kompakt.mdb")).symLinkTarget(), nowhere);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{"kompakt.mdb", "privat", "q.mdb", "q.mdb-shm", "q.mdb-wal"}));
}

// Copies are made in a folder of the program's own, which SQLite reaches through the folder
// the program holds open: another user who renames that folder the moment it is made and
// puts a link to a folder of the program's user under its name gets nothing written there,
// and each copy still takes its own name.
TEST(JetDatabase, CopiesReachTheirFolderThroughTheProgramsHoldAlone)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString privat = dir.file("privat");
    int swapped = 0;
    {
        const FolderWatch watch([&](const QString& folder, jet::PrivateFolder::Step step) {
            if (step != jet::PrivateFolder::Step::Made)
                return;
            if (QFile::rename(folder, folder + ".weg") && QFile::link(privat, folder))
                ++swapped;
        });
        EXPECT_EQ(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
        EXPECT_EQ(errorOf([&] { db.CompactTo(dir.file("kompakt.mdb")); }), 0);
    }
    db.Close();

    EXPECT_EQ(swapped, 2);
    EXPECT_TRUE(QDir(privat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    for (const char* name : {"kopie.mdb", "kompakt.mdb"}) {
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir.file(name)).constData(), &st), 0) << name;
        EXPECT_TRUE(S_ISREG(st.st_mode)) << name;
        jet::Database copy = jet::Database::open(dir.file(name));
        EXPECT_EQ(copy.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5) << name;
    }
}

// On a file system that shows one owner and mode for every folder (an exFAT stick, a Windows
// share) copies and compactions are made as anywhere else, and no folder of theirs stays.
TEST(JetDatabase, CopiesAreMadeOnAFileSystemThatKeepsNoOwnerOrMode)
{
    for (const FixedLook& look : fixedLooks(::geteuid())) {
        TempDir dir;
        jet::Database db = makeFleet(dir.file("q.mdb"));
        {
            const FixedModes modes(look);
            EXPECT_EQ(jet::PrivateFolder::tryBeside(dir.file("kopie.mdb")), 0) << look.name;
            EXPECT_EQ(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0) << look.name;
            EXPECT_EQ(errorOf([&] { db.CompactTo(dir.file("kompakt.mdb")); }), 0) << look.name;
        }
        db.Close();
        for (const char* name : {"kopie.mdb", "kompakt.mdb"}) {
            jet::Database copy = jet::Database::open(dir.file(name));
            EXPECT_EQ(copy.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5) << look.name << ' ' << name;
        }
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << look.name;
    }
}

// Where owners and modes are kept, a folder under the name that is not the one just made for
// the copy (another user's, or another of this user's that shows open to others although the
// program gave it mode 0700) is refused, and the folder made is not left behind. The file
// system's type says that they are kept, or, for a FUSE disk (NTFS through ntfs-3g with
// "permissions"), a file made in the folder that shows each mode it is given; never what
// shows in the folder: another user who may rename in the target's folder can put a folder
// of this user's that he may write under the new folder's name, and another folder of this
// user's under the name of one the program makes in it (the name of a probe).
TEST(JetDatabase, AFolderNotTakenForACopyIsRemovedAtOnce)
{
    const uid_t user = ::geteuid();
    struct Look { uid_t owner; mode_t mode; };
    struct Case { const char* name; long type; Look folder; std::optional<Look> madeInIt; };
    const Case cases[] = {
        {"another user's folder", FileSystemType::kExt4, {anotherUser(user), 0700}, {}},
        {"another user's folder open to all", FileSystemType::kExt4, {anotherUser(user), 0777}, {}},
        {"a folder of this user open to others", FileSystemType::kExt4, {user, 0755}, {}},
        {"a folder of this user open to all, with another user's folder in it", FileSystemType::kExt4, {user, 0777},
         Look{anotherUser(user), 0755}},
        {"a folder of this user open to all, with a folder of this user's open to others in it",
         FileSystemType::kExt4, {user, 0777}, Look{user, 0755}},
        {"FUSE: another user's folder open to all", FileSystemType::kFuse, {anotherUser(user), 0777}, {}},
        {"FUSE: a folder of this user open to others", FileSystemType::kFuse, {user, 0755}, {}},
        {"FUSE: an empty folder of this user open to all, with another one under the probe's name",
         FileSystemType::kFuse, {user, 0777}, Look{user, 0777}},
    };
    for (const Case& c : cases) {
        TempDir dir;
        jet::Database db = makeFleet(dir.file("q.mdb"));
        {
            const ShownType type(c.type);
            const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([&](struct stat& st) {
                if (!S_ISDIR(st.st_mode))
                    return;
                const std::optional<Look> look = isCopyFolderIn(st, dir.path()) ? c.folder : c.madeInIt;
                if (look) {
                    st.st_uid = look->owner;
                    st.st_mode = S_IFDIR | look->mode;
                }
            });
            EXPECT_EQ(jet::PrivateFolder::tryBeside(dir.file("kopie.mdb")), EACCES) << c.name;
            EXPECT_NE(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0) << c.name;
            EXPECT_NE(errorOf([&] { db.CompactTo(dir.file("kompakt.mdb")); }), 0) << c.name;
            jet::PrivateFolder::setShown(previous);
        }
        db.Close();
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  (QStringList{"q.mdb", "q.mdb-shm", "q.mdb-wal"}))
            << c.name;
    }
}

// Another user who may rename in the target's folder puts a folder of this user's with files in
// it under the name of the folder just made (it shows as this user's and open to nobody else,
// as the folder made would): it is not taken, and nothing in it is marked or removed.
TEST(JetDatabase, AFolderWithAnythingInItIsNotTakenForACopy)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    QStringList planted;
    {
        const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([&](struct stat& st) {
            for (const QString& folder : copyFoldersIn(dir.path())) {
                if (S_ISDIR(st.st_mode) && isCopyFolderIn(st, dir.path()) && !planted.contains(folder)) {
                    PutFile(dir.file(folder + "/Privat.txt"), "meins");
                    planted << folder;
                }
            }
        });
        EXPECT_NE(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
        jet::PrivateFolder::setShown(previous);
    }
    db.Close();
    ASSERT_EQ(planted.size(), 1);
    EXPECT_EQ(QDir(dir.file(planted[0])).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              QStringList{"Privat.txt"});
    EXPECT_FALSE(QFileInfo::exists(dir.file("kopie.mdb")));
}

// Another user who may write the database's folder puts a FIFO under the name of its log or
// shared memory: the database is not opened, and nothing waits for the FIFO's other end.
TEST(JetDatabase, AFifoUnderASideFilesNameIsNotTakenForIt)
{
    for (const char* suffix : {"-wal", "-shm"}) {
        SCOPED_TRACE(suffix);
        TempDir dir;
        makeFleet(dir.file("q.mdb")).Close();
        // in place of the file the program left there
        ASSERT_TRUE(QFile::remove(dir.file("q.mdb") + suffix));
        ASSERT_EQ(::mkfifo(QFile::encodeName(dir.file("q.mdb") + suffix).constData(), 0666), 0);
        const ChildEnd end = RunInChild(
            [&] {
                try {
                    jet::Database db = jet::Database::open(dir.file("q.mdb"));
                    db.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES ('NEU', 5001)");
                    return QStringLiteral("geöffnet");
                } catch (const jet::Error&) {
                    return QStringLiteral("abgelehnt");
                }
            },
            {}, 60);
        EXPECT_TRUE(end.endedNormally());
        EXPECT_EQ(end.text, "abgelehnt");
        struct stat st {};
        ASSERT_EQ(::lstat(QFile::encodeName(dir.file("q.mdb") + suffix).constData(), &st), 0);
        EXPECT_TRUE(S_ISFIFO(st.st_mode));
    }
}

// Another user who may rename in the target's folder puts a folder of this user's, with a file
// in it, under the name of the folder the moment it is made. The program gives what it opens
// mode 0700 before it looks into it; a folder it then does not take gets its own mode back.
TEST(JetDatabase, AFolderOfThisUsersNotTakenForACopyKeepsItsMode)
{
    for (const mode_t mode : {mode_t(0755), mode_t(0777), mode_t(0750)}) {
        SCOPED_TRACE(QString::number(mode, 8).toStdString());
        TempDir dir;
        jet::Database db = makeFleet(dir.file("q.mdb"));
        const QString mine = dir.file("meins");
        ASSERT_TRUE(QDir().mkdir(mine));
        PutFile(mine + "/Privat.txt", "meins");
        ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), mode), 0);
        QString plantedAs;
        {
            const FolderWatch watch([&](const QString& folder, jet::PrivateFolder::Step step) {
                if (step != jet::PrivateFolder::Step::Named || !plantedAs.isEmpty())
                    return;
                if (QFile::rename(folder, dir.file("weg")) && QFile::rename(mine, folder))
                    plantedAs = folder;
            });
            EXPECT_NE(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
        }
        db.Close();
        ASSERT_FALSE(plantedAs.isEmpty());
        struct stat st {};
        ASSERT_EQ(::stat(QFile::encodeName(plantedAs).constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, mode);
        EXPECT_EQ(QDir(plantedAs).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                  QStringList{"Privat.txt"});
        EXPECT_FALSE(QFileInfo::exists(dir.file("kopie.mdb")));
    }
}

// A file system whose type is not known to keep owners and modes may keep them all the same
// (NTFS through ntfs-3g with permissions, a share through FUSE, NFS, a Windows share with Unix
// extensions): a folder that shows as made, this user's and open to nobody else, is taken
// there as anywhere.
TEST(JetDatabase, CopiesAreMadeWhereTheTypeIsNotKnownToKeepOwnersAndModes)
{
    struct Case { const char* name; long type; };
    const Case cases[] = {
        {"NTFS through ntfs-3g, a share through FUSE", FileSystemType::kFuse},
        {"NFS", FileSystemType::kNfs},
        {"a Windows share with Unix extensions", FileSystemType::kSmb2},
    };
    for (const Case& c : cases) {
        TempDir dir;
        jet::Database db = makeFleet(dir.file("q.mdb"));
        {
            const ShownType type(c.type);
            EXPECT_EQ(jet::PrivateFolder::tryBeside(dir.file("kopie.mdb")), 0) << c.name;
            EXPECT_EQ(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0) << c.name;
            EXPECT_EQ(errorOf([&] { db.CompactTo(dir.file("kompakt.mdb")); }), 0) << c.name;
        }
        db.Close();
        EXPECT_EQ(jet::Database::open(dir.file("kompakt.mdb")).scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5)
            << c.name;
        EXPECT_EQ(copyFoldersIn(dir.path()), QStringList()) << c.name;
    }
}

// Where the type does not tell whether owners and modes are kept, what is made in the folder
// tells. Another user who may write the folder made (it shows open to all) and rename in it
// puts a file of this user's under the name of each file that shows up there, the moment the
// program looks at it: the program removes nothing of his, whether it takes the folder or not.
TEST(JetDatabase, NothingOfThisUsersIsRemovedFromAFolderLookedInto)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("q.mdb"));
    const QString list = dir.file("Kundenliste.txt");
    PutFile(list, "Kunden");
    {
        const ShownType nfs(FileSystemType::kNfs);
        const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([&](struct stat& st) {
            if (S_ISDIR(st.st_mode)) {
                if (isCopyFolderIn(st, dir.path()))
                    st.st_mode = S_IFDIR | 0777;
                return;
            }
            for (const QString& folder : copyFoldersIn(dir.path())) {
                const QDir made(dir.file(folder));
                for (const QString& name : made.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
                    if (QFile::rename(made.filePath(name), made.filePath(name + ".weg")))
                        QFile::rename(list, made.filePath(name));
                }
            }
        });
        EXPECT_NE(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
        jet::PrivateFolder::setShown(previous);
    }
    db.Close();
    QStringList found;
    for (QDirIterator it(dir.path(), QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
         it.hasNext();) {
        const QString file = it.next();
        if (QFileInfo(file).isFile() && FileBytes(file) == "Kunden")
            found << file;
    }
    EXPECT_EQ(found.size(), 1) << found.join(' ').toStdString();
}

// A copy ended hard (kill -9) leaves its folder with a nearly whole copy of the database in it.
// The next copy made in that folder removes it, with what a compaction into a folder of its
// own left inside it (a backup's), but never the folder of a copy that runs (a real second
// process), nor a folder under such a name that the program did not make, nor what a link
// under such a name leads to.
TEST(JetDatabase, TheNextCopyRemovesWhatACopyEndedHardLeftButNothingInUse)
{
    struct Case { const char* name; std::function<void(jet::Database& db, const QString& beside)> job; };
    const Case cases[] = {
        {"a copy", [](jet::Database& db, const QString& beside) { db.CopyTo(beside); }},
        {"a compaction into a folder of its own",
         [](jet::Database& db, const QString& beside) {
             const jet::PrivateFolder place(beside);
             db.CompactTo(place.file());
         }},
    };
    // Ends the child the moment its copy is complete, before it takes its name.
    const auto killedDuring = [](const QString& database, const QString& beside, const Case& c) {
        return RunInChild([&] {
            jet::Database db = jet::Database::open(database);
            const FolderWatch watch([](const QString&, jet::PrivateFolder::Step step) {
                if (step == jet::PrivateFolder::Step::Filled)
                    ::raise(SIGKILL);
            });
            c.job(db, beside);
            return QStringLiteral("nicht abgebrochen");
        });
    };
    const auto copiesIn = [](const QString& folder) {
        QStringList copies;
        for (QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
             it.hasNext();) {
            const QString file = it.next();
            if (QFileInfo(file).isFile() && QFileInfo(file).size() > 0)
                copies << file;
        }
        return copies;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const QString q = dir.file("q.mdb");
        makeFleet(q).Close();
        LiveChild other([&](const LiveChild::Ready& ready) {
            const jet::PrivateFolder place(dir.file("anders.mdb"));
            PutFile(place.shownFile(), "in Arbeit");
            ready(QFileInfo(place.shownFile()).path());
        });
        ASSERT_FALSE(other.text().isEmpty());
        const QString held = other.text();

        ASSERT_TRUE(killedDuring(q, dir.file("kopie.mdb"), c).killedBy(SIGKILL));
        QStringList left = copyFoldersIn(dir.path());
        left.removeAll(QFileInfo(held).fileName());
        ASSERT_EQ(left.size(), 1);
        const QString leftover = dir.file(left[0]);
        EXPECT_EQ(copiesIn(leftover).size(), 1);
        // a folder of this user's under the program's kind of name, and a link under one to
        // what a copy ended hard left elsewhere
        const QString mine = dir.file(".quorvel-meins0");
        ASSERT_TRUE(QDir().mkdir(mine));
        ASSERT_EQ(::chmod(QFile::encodeName(mine).constData(), 0700), 0);
        PutFile(mine + "/Notiz.txt", "meins");
        const QString elsewhere = dir.file("woanders");
        ASSERT_TRUE(QDir().mkdir(elsewhere));
        ASSERT_TRUE(killedDuring(q, elsewhere + "/kopie.mdb", c).killedBy(SIGKILL));
        ASSERT_EQ(copyFoldersIn(elsewhere).size(), 1);
        ASSERT_TRUE(QFile::link(elsewhere + "/" + copyFoldersIn(elsewhere)[0], dir.file(".quorvel-link00")));

        jet::Database db = jet::Database::open(q);
        EXPECT_EQ(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
        db.Close();

        EXPECT_FALSE(QFileInfo::exists(leftover));
        EXPECT_EQ(FileBytes(held + "/anders.mdb"), "in Arbeit");
        EXPECT_EQ(FileBytes(mine + "/Notiz.txt"), "meins");
        EXPECT_EQ(copiesIn(elsewhere).size(), 1);
        EXPECT_TRUE(QFileInfo(dir.file(".quorvel-link00")).isSymLink());
        EXPECT_EQ(jet::Database::open(dir.file("kopie.mdb")).scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
        // the copy that runs clears up after itself
        EXPECT_TRUE(other.finish().endedNormally());
        EXPECT_FALSE(QFileInfo::exists(held));
    }
}

// A folder under the program's kind of name that carries its mark and that nobody holds is what
// a copy ended hard left only where it could be one: this user's, open to nobody else, on the
// file system of the folder it lies in. Anything else under such a name stays, on a disk whose
// type says that it keeps owners and modes as on a FUSE disk that shows it does.
TEST(JetDatabase, NoLeftoverIsTakenThatIsNotOneThisUserLeftThere)
{
    struct Case {
        const char* name;
        mode_t mode;
        std::function<void(struct stat&)> shown;   // how the file system shows the folder
        bool removed;
    };
    const Case cases[] = {
        {"what a copy ended hard left", 0700, {}, true},
        {"a folder of this user open to others", 0755, {}, false},
        {"another user's folder", 0700, [](struct stat& st) { st.st_uid = anotherUser(::geteuid()); }, false},
        {"a folder of another file system mounted there", 0700, [](struct stat& st) { st.st_dev ^= 1; }, false},
    };
    for (const long type : {FileSystemType::kExt4, FileSystemType::kFuse}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.name << (type == FileSystemType::kFuse ? " on FUSE" : ""));
            TempDir dir;
            jet::Database db = makeFleet(dir.file("q.mdb"));
            const QString left = dir.file(".quorvel-left00");
            ASSERT_TRUE(QDir().mkdir(left));
            ASSERT_EQ(::chmod(QFile::encodeName(left).constData(), c.mode), 0);
            PutFile(left + "/.quorvel-copy", "");
            PutFile(left + "/q.mdb", "fast eine Kopie");
            struct stat leftover {};
            ASSERT_EQ(::stat(QFile::encodeName(left).constData(), &leftover), 0);
            {
                const ShownType shownType(type);
                const jet::PrivateFolder::Shown previous = jet::PrivateFolder::setShown([&](struct stat& st) {
                    if (c.shown && st.st_dev == leftover.st_dev && st.st_ino == leftover.st_ino)
                        c.shown(st);
                });
                EXPECT_EQ(errorOf([&] { db.CopyTo(dir.file("kopie.mdb")); }), 0);
                jet::PrivateFolder::setShown(previous);
            }
            db.Close();
            EXPECT_EQ(QFileInfo::exists(left), !c.removed);
            if (!c.removed) {
                EXPECT_EQ(FileBytes(left + "/q.mdb"), "fast eine Kopie");
            }
            EXPECT_EQ(copyFoldersIn(dir.path()), c.removed ? QStringList() : QStringList{".quorvel-left00"});
        }
    }
}

// Reading a database in log mode makes its log and shared memory beside it. A reader (the
// source of a copy, such as a backup that is restored) leaves none of them behind when it
// closes, and the file as it was; those another connection uses stay with it, and it goes on.
TEST(JetDatabase, AReaderLeavesNothingBesideTheFile)
{
    TempDir dir;
    const QString q = dir.file("q.mdb");
    makeFleet(q).Close();
    // a copy of a database, which nobody opened where it lies
    for (const char* suffix : {"-wal", "-shm"})
        ASSERT_TRUE(QFile::remove(q + suffix));
    ASSERT_EQ(::chmod(QFile::encodeName(q).constData(), 0640), 0);
    const QByteArray bytes = FileBytes(q);
    const auto beside = [&] {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        names.removeAll("q.mdb");
        names.removeAll("kopien");
        return names;
    };
    ASSERT_TRUE(QDir(dir.path()).mkdir("kopien"));
    {
        jet::Database reader = jet::Database::openReadOnly(q);
        EXPECT_EQ(reader.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
        EXPECT_EQ(beside(), (QStringList{"q.mdb-shm", "q.mdb-wal"}));
        reader.CopyTo(dir.file("kopien/kopie.mdb"));
        reader.Close();
    }
    EXPECT_EQ(beside(), QStringList());
    {
        // the last handle goes without a Close
        jet::Database reader = jet::Database::openReadOnly(q);
        EXPECT_EQ(reader.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);
    }
    EXPECT_EQ(beside(), QStringList());
    EXPECT_EQ(FileBytes(q), bytes);
    EXPECT_EQ(QFile::permissions(q), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup);

    // a connection that opens while the reader reads, and one that was there before it
    for (const bool before : {false, true}) {
        jet::Database writer;
        if (before)
            writer = jet::Database::open(q);
        jet::Database reader = jet::Database::openReadOnly(q);
        EXPECT_EQ(reader.scalar("SELECT count(*) FROM Fuhrpark WHERE Code < 300").toInt(), 5);
        if (!before)
            writer = jet::Database::open(q);
        reader.Close();
        EXPECT_EQ(beside(), (QStringList{"q.mdb-shm", "q.mdb-wal"})) << before;
        writer.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES (?, ?)", {QString("HB-W %1").arg(before), 300 + before});
        EXPECT_EQ(jet::Database::openReadOnly(q).scalar("SELECT count(*) FROM Fuhrpark WHERE Code >= 300").toInt(), 1 + before);
        writer.Close();
        // the writer's log stays for the next, emptied
        EXPECT_EQ(beside(), (QStringList{"q.mdb-shm", "q.mdb-wal"})) << before;
        EXPECT_EQ(QFileInfo(q + "-wal").size(), 0) << before;
    }
}

// SQLite makes a database's journal when a transaction first writes, long after the database
// was opened: it too is made in the folder the program holds, even when another user has
// renamed that folder by then and put a link to a folder of the program's user under its name.
TEST(JetDatabase, EveryFileSQLiteMakesInAHeldFolderIsMadeThroughTheHold)
{
    TempDir dir;
    ASSERT_TRUE(QDir(dir.path()).mkdir("privat"));
    const QString privat = dir.file("privat");
    const jet::PrivateFolder place(dir.file("q.mdb"));
    ASSERT_TRUE(place.made());
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open_v2(QFile::encodeName(place.file()).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                              jet::detail::programVfs()),
              SQLITE_OK);
    EXPECT_EQ(QString::fromUtf8(sqlite3_db_filename(h, "main")), place.file());
    const QString folder = QFileInfo(place.shownFile()).path();
    ASSERT_TRUE(QFile::rename(folder, folder + ".weg"));
    ASSERT_TRUE(QFile::link(privat, folder));

    EXPECT_EQ(sqlite3_exec(h, "BEGIN; CREATE TABLE t (a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr), SQLITE_OK);
    EXPECT_TRUE(QFileInfo::exists(folder + ".weg/q.mdb-journal"));
    EXPECT_TRUE(QDir(privat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
    EXPECT_EQ(sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(h);
    EXPECT_TRUE(QDir(privat).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot).isEmpty());
}

// A name the user gives that begins like the names through a folder the program holds is the
// path it says, even where its number is the descriptor of a folder this process holds for a
// copy at that moment: no such path exists here, so nothing is found, moved or made through it,
// and the held folder is left as it was.
TEST(JetDatabase, ANameThatOnlyLooksHeldIsThePathItSays)
{
    if (QFileInfo::exists("/.quorvel-held"))
        GTEST_SKIP() << "this machine has a folder /.quorvel-held";
    TempDir dir;
    makeFleet(dir.file("q.mdb")).Close();
    const jet::PrivateFolder place(dir.file("kopie.mdb"));
    ASSERT_TRUE(place.made());
    const QString held = QFileInfo(place.shownFile()).path();
    ASSERT_TRUE(QFile::copy(dir.file("q.mdb"), held + "/q.mdb"));
    const QStringList inHeld = QDir(held).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    ASSERT_TRUE(inHeld.contains("q.mdb"));
    const int fd = descriptorOf(held);
    ASSERT_GE(fd, 0);
    const QString lookalike = QStringLiteral("/.quorvel-held/%1/").arg(fd);

    struct stat st {};
    EXPECT_EQ(jet::statName(lookalike + "q.mdb", st), ENOENT);
    errno = 0;
    EXPECT_EQ(jet::openName(lookalike + "neu.mdb", O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(jet::renameName(held + "/q.mdb", lookalike + "weg.mdb"), ENOENT);
    EXPECT_EQ(jet::removeName(lookalike + "q.mdb"), ENOENT);
    EXPECT_NE(errorOf([&] { jet::Database::create(lookalike + "neu.mdb").Close(); }), 0);
    jet::Database db = jet::Database::open(dir.file("q.mdb"));
    EXPECT_NE(errorOf([&] { db.CopyTo(lookalike + "kopie.mdb"); }), 0);
    EXPECT_NE(errorOf([&] { db.CompactTo(lookalike + "kompakt.mdb"); }), 0);
    db.Close();

    EXPECT_EQ(QDir(held).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot), inHeld);
    // the folder's own name through the hold still reaches it
    EXPECT_EQ(jet::statName(QFileInfo(place.file()).path() + "/q.mdb", st), 0);
}

// A write the disk does not take is told as the full disk it is, in German, whether SQLite
// calls it "full" (no room in the file) or an I/O error (a quota, a file size limit).
TEST(JetDatabase, AFullDiskIsToldInGerman)
{
    TempDir dir(TempDir::For::OtherUsersToo);
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    const QString path = dir.file("q.mdb");
    {
        jet::Database db = makeFleet(path);
        db.Execute("CREATE TABLE Notizen (Text TEXT)");
        db.Execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300) "
                   "INSERT INTO Notizen SELECT hex(randomblob(500)) FROM n");
        // no page beyond the ones there are
        db.scalar(QStringLiteral("PRAGMA max_page_count = %1").arg(db.scalar("PRAGMA page_count").toLongLong()));
        try {
            db.Execute("INSERT INTO Notizen SELECT Text FROM Notizen");
            ADD_FAILURE() << "the file grew";
        } catch (const jet::Error& e) {
            EXPECT_EQ(e.number(), jet::kDiskFull);
            EXPECT_EQ(e.description(), "Der Datenträger ist voll.");
        }
        db.Close();
    }
    // a compacted copy (the backup's first step) that the disk does not take whole
    OpenFolderToAll(dir.path());
    OpenFileToAll(path);
    const QString told = RunWithFileSizeLimit(64 * 1024, [&] {
        try {
            jet::CompactDatabase(path, dir.file("kompakt.mdb"));
            return QStringLiteral("kompaktiert");
        } catch (const jet::Error& e) {
            return QStringLiteral("%1 %2").arg(e.number()).arg(e.description());
        }
    });
    EXPECT_EQ(told, "3026 Der Datenträger ist voll.");
}

TEST(JetDatabase, DatesAreDaySerials)
{
    EXPECT_EQ(jet::toSerial(QDate(1899, 12, 30)), 0.0);
    EXPECT_EQ(jet::toSerial(QDateTime(QDate(2024, 3, 1), QTime(12, 0))), 45352.5);
    EXPECT_EQ(jet::fromSerial(45352.75), QDateTime(QDate(2024, 3, 1), QTime(18, 0), Qt::UTC));
    EXPECT_EQ(jet::fromSerial(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0), Qt::UTC));
    const QDateTime odd(QDate(2023, 3, 26), QTime(2, 30, 17));   // lies in the daylight-saving gap
    EXPECT_EQ(jet::fromSerial(jet::toSerial(odd)).time(), QTime(2, 30, 17));
    EXPECT_EQ(jet::currencyUnits(QVariant(12.345)), 123450);
    EXPECT_EQ(jet::currencyUnits(QVariant(0.1 + 0.2)), 3000);
}

// A long job's larger page cache holds while the job runs and gives the connection its own
// size back afterwards, also when the connection was closed meanwhile.
TEST(JetDatabase, ALargerPageCacheEndsWithItsJob)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("fleet.mdb"));
    db.Execute("PRAGMA cache_size=-3000");
    {
        const LargerPageCache cache(db);
        EXPECT_EQ(db.scalar("PRAGMA cache_size").toLongLong(), -LargerPageCache::kKibibytes);
        {
            const LargerPageCache larger(db, 2 * LargerPageCache::kKibibytes);
            EXPECT_EQ(db.scalar("PRAGMA cache_size").toLongLong(), -2 * LargerPageCache::kKibibytes);
        }
        EXPECT_EQ(db.scalar("PRAGMA cache_size").toLongLong(), -LargerPageCache::kKibibytes);
    }
    EXPECT_EQ(db.scalar("PRAGMA cache_size").toLongLong(), -3000);
    {
        const LargerPageCache cache(db);
        db.Close();   // nothing to give back, and no error
    }
    EXPECT_FALSE(db.isOpen());
    {
        const LargerPageCache onClosed(db);   // a closed connection keeps what it has
    }
}

// A stamp tells whether anything was written since it was taken: a row or a definition by
// this connection, a commit of another connection on the file (as another copy of the
// program makes), and a transaction open when it was taken, whose writes may yet be undone.
// A connection opened again is another one, whatever it finds.
TEST(JetDatabase, AChangeStampTellsEveryWriteSinceItWasTaken)
{
    TempDir dir;
    const QString path = dir.file("q.mdb");
    makeFleet(path).Close();
    using Step = std::function<void(jet::Database& db, jet::Database& other)>;
    struct Case {
        const char* what;
        Step before;   // run before the stamp is taken
        Step after;    // run after it
        bool unchanged;
    };
    const Step none = [](jet::Database&, jet::Database&) {};
    const std::vector<Case> cases{
        {"reads only", none,
         [](jet::Database& db, jet::Database& other) {
             db.scalar("SELECT count(*) FROM Fuhrpark");
             other.scalar("SELECT count(*) FROM Fuhrpark");
         },
         true},
        {"a row changed here", none, [](jet::Database& db, jet::Database&) { db.Execute("UPDATE Fuhrpark SET Code = 7 WHERE Nr = 1"); },
         false},
        {"a row deleted by another connection", none,
         [](jet::Database&, jet::Database& other) { other.Execute("DELETE FROM Fuhrpark WHERE Nr = 2"); }, false},
        {"a row added in a transaction of another connection", none,
         [](jet::Database&, jet::Database& other) {
             other.BeginTrans();
             other.Execute("INSERT INTO Fuhrpark (Kennzeichen, Code) VALUES ('HB-B 1', 900)");
             other.CommitTrans();
         },
         false},
        {"a field added here", none,
         [](jet::Database& db, jet::Database&) { db.AppendField("Fuhrpark", {"Notiz", jet::FieldType::Text, 20}); }, false},
        {"stamped in a transaction that is undone", [](jet::Database& db, jet::Database&) {
             db.BeginTrans();
             db.Execute("UPDATE Fuhrpark SET Code = 8 WHERE Nr = 1");
         },
         [](jet::Database& db, jet::Database&) { db.Rollback(); }, false},
        {"stamped in a transaction begun by SQL", [](jet::Database& db, jet::Database&) { db.Execute("BEGIN"); },
         [](jet::Database& db, jet::Database&) { db.Execute("ROLLBACK"); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        jet::Database db = jet::Database::open(path);
        jet::Database other = jet::Database::open(path);
        c.before(db, other);
        const jet::ChangeStamp stamp = db.changeStamp();
        c.after(db, other);
        EXPECT_EQ(db.unchangedSince(stamp), c.unchanged);
        EXPECT_TRUE(db.unchangedSince(db.changeStamp()));
    }

    jet::Database db = jet::Database::open(path);
    const jet::ChangeStamp stamp = db.changeStamp();
    db.Close();
    EXPECT_FALSE(db.unchangedSince(stamp));
    db = jet::Database::open(path);
    EXPECT_FALSE(db.unchangedSince(stamp));
    EXPECT_FALSE(db.unchangedSince({}));
}

// A statement is read as SQLite reads it, prepared and never run: a write changes nothing, a
// query that would never end returns at once, and what it reads and calls is told as SQLite
// names it.
TEST(JetDatabase, AStatementIsReadNeverRun)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("fleet.mdb"));
    const jet::StatementReading write = db.readStatement(
        "DELETE FROM Fuhrpark WHERE Code IN (SELECT Code FROM Fuhrpark WHERE abs(Code) > 0);  \n\t");
    EXPECT_TRUE(write.readable);
    EXPECT_FALSE(write.followed);
    EXPECT_TRUE(write.otherActions);
    EXPECT_EQ(write.selects, 1);
    EXPECT_EQ(write.tablesRead, QStringList({"Fuhrpark"}));
    EXPECT_EQ(write.functions, QStringList({"abs"}));
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark").toInt(), 5);

    const jet::StatementReading endless = db.readStatement(
        "WITH RECURSIVE c(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM c) SELECT i FROM c WHERE i < 0 AND "
        "? IS NULL; -- and more");
    EXPECT_TRUE(endless.readable);
    EXPECT_TRUE(endless.followed);   // a comment after the end is something after it too
    EXPECT_TRUE(endless.recursive);
    EXPECT_EQ(endless.parameters, 1);
    EXPECT_FALSE(endless.otherActions);

    const jet::StatementReading unknown = db.readStatement("SELECT Fuhrpark.Gibtsnicht FROM Fuhrpark");
    EXPECT_FALSE(unknown.readable);
    EXPECT_EQ(unknown.unknownColumn, "Fuhrpark.Gibtsnicht");
    EXPECT_FALSE(db.readStatement("SELECT (1").readable);
    // the connection's statements are read with nothing noted any more
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Fuhrpark WHERE Farbe LIKE 'rot*'").toInt(), 5);
}

// What running a statement costs is read from the program SQLite codes for it, never from its
// text: texts joined, each call with its arguments and whether its first is the same on every
// row, the longest constant as SQLite reads it (a doubled quote is one character).
TEST(JetDatabase, AStatementsProgramIsReadWithItsCosts)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("fleet.mdb"));
    const jet::StatementReading plain = db.readStatement("SELECT * FROM Fuhrpark WHERE Farbe LIKE 'r''||*'");
    EXPECT_GT(plain.steps, 0);
    EXPECT_FALSE(plain.joinsTexts);
    EXPECT_EQ(plain.longestConstant, 5);
    ASSERT_EQ(plain.calls.size(), 1u);
    EXPECT_EQ(plain.calls[0].function, "like");
    EXPECT_EQ(plain.calls[0].arguments, 2);
    EXPECT_TRUE(plain.calls[0].firstFixed);

    const jet::StatementReading costly = db.readStatement(
        "SELECT * FROM Fuhrpark WHERE Kennzeichen || 'abc' LIKE Farbe ESCAPE '!' AND ABS(Code) = x'0102030405060708'; "
        "SELECT '" + QString(100, 'a') + "'");
    EXPECT_TRUE(costly.joinsTexts);
    EXPECT_EQ(costly.longestConstant, 8);   // the blob's bytes; the second statement is not read
    ASSERT_EQ(costly.calls.size(), 2u);
    EXPECT_EQ(costly.calls[0].function, "like");
    EXPECT_EQ(costly.calls[0].arguments, 3);
    EXPECT_FALSE(costly.calls[0].firstFixed);
    EXPECT_EQ(costly.calls[1].function, "abs");
    EXPECT_EQ(costly.calls[1].arguments, 1);

    // more conditions, more steps
    EXPECT_GT(db.readStatement("SELECT * FROM Fuhrpark WHERE Farbe LIKE 'r*' AND Code > 1").steps, plain.steps);
    EXPECT_EQ(db.readStatement("SELECT (1").steps, 0);
    EXPECT_EQ(db.readStatement("EXPLAIN SELECT * FROM Fuhrpark").steps, 0);
}

// Names are SQLite's: only A to Z fold to a to z, so a table whose name differs by a letter
// that merely looks like another (the KELVIN SIGN for K) is a table of its own.
TEST(JetDatabase, AStatementsNamesAreComparedAsSQLiteComparesThem)
{
    TempDir dir;
    jet::Database db = makeFleet(dir.file("fleet.mdb"));
    const QString kelvin = QString("Fuhrpar") + QChar(0x212A);
    db.Execute("CREATE TABLE " + jet::quoteName(kelvin) + " (Nr INTEGER)");
    const jet::StatementReading both =
        db.readStatement("SELECT * FROM Fuhrpark WHERE Nr IN (SELECT Nr FROM " + jet::quoteName(kelvin) + ")");
    EXPECT_EQ(both.tablesRead, QStringList({"Fuhrpark", kelvin}));
    EXPECT_TRUE(jet::sameName("Fuhrpark", "fUHRPARK"));
    EXPECT_FALSE(jet::sameName("Fuhrpark", kelvin));
    EXPECT_FALSE(jet::sameName(QString::fromUtf8("Kästen"), QString::fromUtf8("KÄSTEN")));
    EXPECT_FALSE(jet::sameName("Fuhrpark", "Fuhrpar"));
    // the definition of a table is its own, never the look-alike's made after it
    const jet::TableDef def = db.tableDef("fuhrpark");
    EXPECT_EQ(def.name, "Fuhrpark");
    EXPECT_GT(def.fields.size(), 1u);
}

// An exFAT stick mounted for root with the depot group's gid and fmask 0117 shows every file as
// root's, of the group, 0660. A copy of the database there loses nobody who reads the database
// through the group: a user counts with his groups, as the system decides. Root, who may read
// and change every file anyway, is named neither among those who lose access nor among those
// who gain it. Where root runs the test, the clerk (nobody, of the group nogroup) makes the copy.
TEST(JetDatabase, OnADiskWithoutModesAUserCountsWithHisGroupsAndRootIsNeverNamed)
{
    const bool root = ::geteuid() == 0;
    const uid_t clerk = root ? 65534 : ::geteuid();
    const gid_t group = root ? 65534 : ::getegid();
    TempDir dir(root ? TempDir::For::OtherUsersToo : TempDir::For::ThisUser);
    if (root && !dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    OpenFolderToAll(dir.path());
    const QString q = dir.file("q.mdb");
    makeFleet(q).Close();
    for (const QString& name : {q, q + "-wal", q + "-shm"})
        ASSERT_EQ(::chown(QFile::encodeName(name).constData(), clerk, group), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(q).constData(), 0640), 0);
    const FixedLook stick{"an exFAT stick mounted for root with the group's gid", FileSystemType::kExfat, 0, 0770, 0660, group};
    const ChildEnd end = RunInChild(
        [&] {
            jet::LookGiven given;
            try {
                jet::Database db = jet::Database::open(q);
                const FixedModes modes(stick, q);
                given = db.CompactTo(dir.file("kompakt.mdb"));
                db.Close();
            } catch (const jet::Error& e) {
                return QStringLiteral("Fehler %1").arg(e.number());
            }
            QStringList told;
            if (!given.keepsNoModes)
                told << "Modi";
            for (const jet::NamedAccess& who : given.accessLost)
                told << QStringLiteral("verloren %1 %2").arg(who.group ? "Gruppe" : "Benutzer").arg(who.id);
            for (const std::vector<jet::NamedAccess>* named : {&given.accessGained, &given.changeGained})
                for (const jet::NamedAccess& who : *named)
                    if (!who.group)
                        told << QStringLiteral("gewonnen Benutzer %1").arg(who.id);
            if (given.openToAll || given.changeOpenToAll)
                told << "alle";
            return told.join(", ");
        },
        [&] {
            if (root && (::setgroups(0, nullptr) != 0 || ::setgid(group) != 0 || ::setuid(clerk) != 0))
                ::_exit(kChildCannotPrepare);
        },
        60);
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "the clerk's child could not be made";
    EXPECT_TRUE(end.endedNormally()) << end.status;
    EXPECT_EQ(end.text.toStdString(), "");
}
