#include "admin/database_jobs.h"
#include "admin/frmKonfig.h"
#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "platform/JetWorkspace.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "shell/database_files.h"
#include "shell/database_open.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/DeepFolder.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"
#include "build_paths.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <gtest/gtest.h>
#include <utility>

namespace {

struct SetupRun {
    int exitCode;
    QString errors;
};

SetupRun runSetup(const QStringList& args)
{
    QProcess p;
    p.start(QStringLiteral(QUORVEL_BUILD_DIR "/tools/quorvel-setup"), args);
    EXPECT_TRUE(p.waitForFinished(-1));
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromLocal8Bit(p.readAllStandardError())};
}

QByteArray contents(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// The program on the installation in a folder, the administrator logged in; open() opens its
// database and holds it shared as the start does. The settings name the scratch database the
// administration's backup and restore need, as the demo's do.
class ProgramOnInstallation {
public:
    explicit ProgramOnInstallation(const QString& folder)
        : savedIni_(Shell::IniFilePath), savedDatabase_(Shell::DatabasePath), savedUser_(Shell::LoggedInUser)
    {
        Shell::IniFilePath = folder + "/Quorvel.INI";
        Shell::DatabasePath = IniFile::getString("Quorvel", "DBName", "", Shell::IniFilePath, IniFile::kPathChars);
        Shell::WorkgroupWorkspace = jet::Workspace("ORBA");
        Shell::LoggedInUser = "ORBA";
        IniFile::writeString("Quorvel", "DBScratchName", scratch(), Shell::IniFilePath);
    }
    ~ProgramOnInstallation()
    {
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        Shell::IniFilePath = savedIni_;
        Shell::DatabasePath = savedDatabase_;
        Shell::LoggedInUser = savedUser_;
    }
    ProgramOnInstallation(const ProgramOnInstallation&) = delete;
    ProgramOnInstallation& operator=(const ProgramOnInstallation&) = delete;

    QString database() const { return Shell::DatabasePath; }
    QString scratch() const { return QFileInfo(Shell::IniFilePath).path() + "/Quorvel_tmp.mdb"; }
    bool open() const
    {
        Shell::MainDatabase = Shell::WorkgroupWorkspace.OpenDatabase(Shell::DatabasePath);
        Shell::DatabaseLock = ExclusiveLock(Shell::DatabasePath);
        return Shell::DatabaseLock.lockShared();
    }
    static qint64 addFuelling(int quantity)
    {
        // a day of its own for each quantity: one vehicle fuels once at a moment
        Shell::MainDatabase.Execute("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (?, 1, ?)",
                                    {40000 + quantity, quantity});
        return Shell::MainDatabase.lastInsertRowid();
    }
    // A fuelling booked, then "Datenbank sichern" of the administration window confirmed and
    // the program started again: the fuelling's number, the backup's name as the box gives it.
    std::pair<qint64, QString> bookAndBackUp() const
    {
        EXPECT_TRUE(open());
        const qint64 booked = addFuelling(1111);
        QString backup;
        {
            frmKonfig w;
            ScriptedPrompt prompt;
            prompt.answer(Prompt::Answer::Ok, "Dieser Vorgang löscht Ihre Backupdatenbank")
                .ok("Die Sicherungskopie wurde erstellt unter :\r");
            EXPECT_THROW(w.btnSicherung_Click(), Terminate::ProgramTerminated);
            if (prompt.shown().size() == 2)
                backup = prompt.shown()[1].text.section('\r', 1, 1);
        }
        EXPECT_TRUE(open());
        return {booked, backup};
    }
    // "Sicherungsdatei einlesen" of the administration window, confirmed; its box must say told.
    static void readBackupBack(const QString& told)
    {
        frmKonfig w;
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Einlesen der Sicherungsdatei").ok(told);
        EXPECT_THROW(w.btnRueckSichern_Click(), Terminate::ProgramTerminated);
    }
    // The start finds no database and the clerk takes the restore it offers from backup
    // (DBBakName); its last box must say told.
    void restoreAtStart(const QString& backup, const QString& told) const
    {
        IniFile::writeString("Quorvel", "DBBakName", backup, Shell::IniFilePath);
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        DatabaseFiles::removeDatabaseFiles(database());
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Wollen Sie die Sicherungskopie einlesen?").ok(told);
        jet::Database db;
        EXPECT_THROW(OpenDatabaseWithRecovery(db, database()), Terminate::ProgramTerminated);
        db.Close();
        Shell::DatabaseLock = ExclusiveLock();
    }

private:
    QString savedIni_, savedDatabase_, savedUser_;
};

QList<qint64> fuellingsIn(const QString& path)
{
    jet::Database db = jet::Database::openReadOnly(path);
    QList<qint64> numbers;
    for (jet::Recordset rs = db.OpenRecordset("SELECT Nr FROM Tankdaten ORDER BY Nr"); !rs.IsEOF(); rs.MoveNext())
        numbers << rs.value("Nr").toLongLong();
    return numbers;
}

} // namespace

TEST(QuorvelSetup, CreatesAnInstallationThatOpens)
{
    TempDir dir;
    const QString folder = dir.file("neu");
    const SetupRun run = runSetup({folder, "Geheim1", "0x234"});
    ASSERT_EQ(run.exitCode, 0) << run.errors.toStdString();

    const QString ini = folder + "/Quorvel.INI";
    const QString database = folder + "/Quorvel.MDB";
    const QString workgroup = folder + "/ORBA.MDW";
    // read as the program reads a setting that names a file
    EXPECT_EQ(IniFile::getString("Quorvel", "DBName", "", ini, IniFile::kPathChars), database);
    EXPECT_EQ(IniFile::getString("Options", "SystemDB", "", ini, IniFile::kPathChars), workgroup);
    EXPECT_TRUE(contents(ini).contains("\r\n"));

    EXPECT_TRUE(Workgroup::verify(workgroup, "ORBA", "Geheim1"));
    EXPECT_FALSE(Workgroup::verify(workgroup, "ORBA", "geheim1"));

    jet::Database db = jet::Workspace("ORBA").OpenDatabase(database);
    const int version = db.scalar("PRAGMA schema_version").toInt();
    EXPECT_TRUE(UpgradeDatabaseSchema(db));
    EXPECT_EQ(db.scalar("PRAGMA schema_version").toInt(), version);
    for (const auto& t : DatabaseTables())
        EXPECT_EQ(db.tableDef(t.name).fieldNames().size(), qsizetype(t.fields.size())) << t.name.toStdString();
    EXPECT_EQ(db.scalar("SELECT SysID FROM Daten").toInt(), 0x234);
    EXPECT_EQ(db.scalar("SELECT count(*) FROM Status").toInt(), 3);
}

TEST(QuorvelSetup, NeverOverwritesAnInstallation)
{
    TempDir dir;
    ASSERT_EQ(runSetup({dir.path(), "erstes"}).exitCode, 0);
    const QByteArray database = contents(dir.file("Quorvel.MDB"));
    const QByteArray workgroup = contents(dir.file("ORBA.MDW"));

    const SetupRun again = runSetup({dir.path(), "zweites"});
    EXPECT_NE(again.exitCode, 0);
    EXPECT_TRUE(again.errors.contains("bereits")) << again.errors.toStdString();
    EXPECT_EQ(contents(dir.file("Quorvel.MDB")), database);
    EXPECT_EQ(contents(dir.file("ORBA.MDW")), workgroup);
    EXPECT_TRUE(Workgroup::verify(dir.file("ORBA.MDW"), "ORBA", "erstes"));

    // a folder holding only a stray workgroup file is refused too, and nothing is made
    TempDir other;
    QFile stray(other.file("ORBA.MDW"));
    ASSERT_TRUE(stray.open(QIODevice::WriteOnly));
    stray.close();
    EXPECT_NE(runSetup({other.path(), "x"}).exitCode, 0);
    EXPECT_FALSE(QFile::exists(other.file("Quorvel.MDB")));
    EXPECT_FALSE(QFile::exists(other.file("Quorvel.INI")));
}

TEST(QuorvelSetup, RefusesBadCalls)
{
    TempDir dir;
    // longer than any path the system takes
    const QString longFolder = dir.file(QString(PATH_MAX, 'x'));
    // a path the system takes, but no database name the engine takes
    const QString deep = MakeDeepFolder(dir.path(), 600);
    ASSERT_FALSE(deep.isEmpty());
    const QString tooDeep = deep + "/neu";
    struct Case { QStringList args; int code; };
    const Case cases[] = {
        {{}, 2},
        {{dir.path()}, 2},
        {{dir.path(), ""}, 2},
        {{dir.path(), "pw", "keine-zahl"}, 2},
        {{longFolder, "pw"}, 1},
        {{tooDeep, "pw"}, 1},
    };
    for (const auto& c : cases) {
        const SetupRun run = runSetup(c.args);
        EXPECT_EQ(run.exitCode, c.code) << c.args.join(' ').toStdString();
        if (c.code == 1) {
            EXPECT_TRUE(run.errors.contains("Der Pfad ist zu lang")) << run.errors.toStdString();
        }
    }
    EXPECT_FALSE(QFile::exists(dir.file("Quorvel.MDB")));
    EXPECT_FALSE(QFile::exists(longFolder));
    EXPECT_FALSE(QFile::exists(tooDeep));
}

// The deepest folder the set-up takes (found by trying: it refuses before it makes anything)
// keeps a backup that reads back: after "Datenbank sichern" both "Sicherungsdatei einlesen"
// and the restore the start offers bring back what was saved. Its copies, made in a private
// folder deeper still, are no reason to refuse it. One folder deeper, where the set-up
// refuses, an installation put there by hand gets no backup that would never be read back:
// "Datenbank sichern" says that the name is too long before it does anything. A backup put
// there by other means is told as a path not valid (3044), in words, not as missing, and so
// is a database there that the start is to open.
TEST(QuorvelSetup, TheDeepestFolderItTakesReadsItsBackupBack)
{
    TempDir dir;
    const auto folderOf = [&](int length) { return MakeDeepFolder(dir.file(QString::number(length)), length); };
    const auto takes = [&](int length) {
        const QString folder = folderOf(length);
        EXPECT_EQ(folder.size(), length);
        const SetupRun run = runSetup({folder, "tief"});
        if (run.exitCode != 0) {
            EXPECT_TRUE(run.errors.contains("Der Pfad ist zu lang")) << run.errors.toStdString();
            EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList());
        }
        return run.exitCode == 0;
    };
    int taken = 300;
    int refused = 600;
    ASSERT_FALSE(takes(refused));
    while (refused - taken > 1) {
        const int length = (taken + refused) / 2;
        (takes(length) ? taken : refused) = length;
    }
    const QString deepest = folderOf(taken);
    ASSERT_TRUE(QFileInfo::exists(deepest + "/Quorvel.INI")) << taken;
    const QString deeper = folderOf(refused);
    for (const QString name : {"Quorvel.MDB", "ORBA.MDW"})
        ASSERT_TRUE(QFile::copy(deepest + '/' + name, deeper + '/' + name));
    const QString deeperIni = deeper + "/Quorvel.INI";
    ASSERT_TRUE(IniFile::writeString("Quorvel", "DBName", deeper + "/Quorvel.MDB", deeperIni));
    ASSERT_TRUE(IniFile::writeString("Options", "SystemDB", deeper + "/ORBA.MDW", deeperIni));

    QString deepestBackup;
    {
        SCOPED_TRACE("the deepest folder taken");
        const ProgramOnInstallation program(deepest);
        const auto [saved, backup] = program.bookAndBackUp();
        deepestBackup = backup;
        ASSERT_TRUE(QFileInfo(backup).isFile());
        const qint64 later = program.addFuelling(2222);
        program.readBackupBack(DatabaseFiles::RestoredFromBackupText(program.scratch(), backup));
        EXPECT_EQ(fuellingsIn(program.database()), QList<qint64>{saved});
        EXPECT_EQ(fuellingsIn(program.scratch()), (QList<qint64>{saved, later}));

        ASSERT_TRUE(program.open());
        program.restoreAtStart(backup, DatabaseFiles::RestoredFromBackupText(program.scratch(), backup));
        EXPECT_EQ(fuellingsIn(program.database()), QList<qint64>{saved});
    }
    {
        SCOPED_TRACE("one folder deeper");
        const ProgramOnInstallation program(deeper);
        ASSERT_TRUE(program.open());
        const qint64 saved = program.addFuelling(1111);
        const QString backup = deeper + "/Quorvel_bak.mdb";
        {
            frmKonfig w;
            ScriptedPrompt prompt;
            prompt.ok(NameTooLongText(backup));
            w.btnSicherung_Click();
        }
        EXPECT_FALSE(QFileInfo::exists(backup));
        EXPECT_EQ(fuellingsIn(program.database()), QList<qint64>{saved});

        const QString notValid = "Fehler beim Erstellen der Datenbankkopie\rCode: Q3044 Der Pfad ist nicht zulässig.";
        ASSERT_TRUE(QFile::copy(deepestBackup, backup));
        program.readBackupBack(notValid);
        EXPECT_EQ(fuellingsIn(program.database()), QList<qint64>{saved});
        EXPECT_FALSE(QFileInfo::exists(program.scratch()));

        ASSERT_TRUE(program.open());
        program.restoreAtStart(backup, notValid);
        EXPECT_FALSE(QFileInfo::exists(program.database()));

        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Fehler beim Öffnen der Datenbank, Code: 3044 Der Pfad ist nicht zulässig.\r");
        jet::Database db;
        EXPECT_THROW(OpenDatabaseWithRecovery(db, backup), Terminate::ProgramTerminated);
        Shell::DatabaseLock = ExclusiveLock();
    }
}
