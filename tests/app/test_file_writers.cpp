// Every file the program writes, on a disk that really fills up and in a folder that takes no
// new file: the old file stays byte for byte, the user is told in the writer's own words, and
// no failure passes for success. And no file the user names goes over the program's own.
#include "invoices/document_data.h"
#include "link/fuel_fetch.h"
#include "maintenance/master_data_files.h"
#include "maintenance/pending_stock.h"
#include "maintenance/station_journals.h"
#include "platform/IniFile.h"
#include "platform/TextControl.h"
#include "printing/export_file.h"
#include "shell/ini_access.h"
#include "support/ChildProcess.h"
#include "support/FileBytes.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"

#include <QDir>
#include <QTextDocument>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

namespace {

const QString kFull = QStringLiteral("Der Datenträger ist voll");
const QString kNoRight = QStringLiteral("Keine Berechtigung zum Schreiben");
const QString kDenied = QStringLiteral("Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");

class FileWriters : public DatabaseTest {
protected:
    // the disk fills up for a child that drops to another user
    FileWriters() : DatabaseTest(TempDir::For::OtherUsersToo) {}

    TempDir secondDir;   // where a test mounts the installation's folder a second time

    void SetUp() override
    {
        DatabaseTest::SetUp();
        // enough staff for a file beyond Qt's buffer, few vehicles for one well within it
        for (int nr = 1; nr <= 1000; ++nr)
            addDriver(nr, QStringLiteral("Fahrer %1").arg(nr), QStringLiteral("Vorname"));
        for (int nr = 1; nr <= 10; ++nr)
            addVehicle(nr, QStringLiteral("KA-Q %1").arg(nr), {{"KM-Stand", 1000 + nr}});
    }

    // One writer of the program: writes the file at path with a small (below 16 KiB) or a
    // large text and returns what the user is told ("" for success, as the writer says it).
    struct Writer {
        const char* name;
        std::function<QString(const QString& path, bool large)> write;
        QString success;          // what the writer says when the file was written
        QString fullDisk;         // ... on a full disk
        QString readOnlyFolder;   // ... in a folder that takes no new file
        bool hasSmall = true;
    };

    std::vector<Writer> writers()
    {
        return {
            {"settings (INI)",
             [](const QString& path, bool large) {
                 return IniFile::writeString("Quorvel", "RFilename", QString(large ? 70000 : 900, QLatin1Char('x')), path)
                            ? QStringLiteral("geschrieben")
                            : QStringLiteral("nicht geschrieben");
             },
             "geschrieben", "nicht geschrieben", "nicht geschrieben"},
            {"list export",
             [](const QString& path, bool large) {
                 return ExportResultText(WriteExportFile(path, ";", [large](ExportLines& lines) {
                     for (int row = 0; row < (large ? 2000 : 20); ++row) {
                         lines.field(QStringLiteral("Zeile %1 mit etwas Text").arg(row));
                         lines.field(QStringLiteral("12,50"));
                         lines.endLine();
                     }
                 }));
             },
             "Datei erzeugt", "Fehler beim Erstellen der Datei\rCode: " + kFull + "\rDie vorhandene Datei bleibt unverändert.",
             kDenied},
            {"invoice hand-over file",
             [](const QString& path, bool large) {
                 Invoices::DocumentDataText text(Invoices::DocumentHeader{true, false, "Sorte", "01.03.2024", "31.03.2024"});
                 for (int nr = 1; nr <= (large ? 12000 : 120); ++nr)
                     text.AddFuelling(QString::number(nr));
                 return Invoices::WriteDocumentDataFile(path, text.bytes());
             },
             // a folder that takes no new file: the file itself is written, in place
             "", "Fehler beim Erzeugen der Dokumentdaten. Code: " + kFull, ""},
            {"invoice template",
             [](const QString& path, bool large) {
                 TextControl tx;
                 tx.document()->setPlainText(QString(large ? 60000 : 900, QLatin1Char('r')));
                 try {
                     tx.SaveDocument(path);
                 } catch (const TextControlError& e) {
                     return e.text();
                 }
                 return QString();
             },
             "", "Die Datei %1 kann nicht geschrieben werden: " + kFull,
             "Die Datei %1 kann nicht geschrieben werden: " + kNoRight},
            {"station master-data file",
             [this](const QString& path, bool large) {
                 return WriteMasterDataFile(db, large ? MasterDataFile::Personaldatei : MasterDataFile::Fuhrparkdatei, path)
                     .warning;
             },
             "", "Fehler beim Erstellen der %2\rCode: " + kFull, "Fehler beim Erstellen der %2\rCode: " + kNoRight},
            {"pending stock file",
             [](const QString& path, bool large) {
                 std::vector<TankBooking> bookings;
                 for (int k = 0; k < (large ? 8000 : 80); ++k)
                     bookings.push_back({k % 4 + 1, 1000 + k});
                 return WritePendingStock(path, bookings);
             },
             "", kFull, kNoRight},
        };
    }
};

TEST_F(FileWriters, EveryWholeFileIsNewOrOldByteForByte)
{
    struct Case {
        const char* name;
        bool large;
        qint64 limit;
        bool readOnlyFolder;
    };
    const Case cases[] = {
        {"fits in Qt's buffer, disk full", false, 200, false},
        {"larger than Qt's buffer, disk full", true, 20000, false},
        {"read-only folder", false, 0, true},
        {"room enough", true, 0, false},
    };
    const QByteArray old = "Die alte Datei, die bleiben muss.\r\n[Ports]\r\nCom1=/dev/ttyS0\r\n";
    for (const Writer& w : writers()) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(w.name) + ": " + c.name);
            TempDir scratch(TempDir::For::OtherUsersToo);
            if (!scratch.othersCanReach())
                GTEST_SKIP() << TempDir::kNoFolderForOthers;
            const QString folder = scratch.file("ziel");
            ASSERT_TRUE(QDir().mkdir(folder));
            const QString path = folder + "/datei.txt";
            PutFile(path, old);
            OpenFolderToAll(scratch.path());
            OpenFolderToAll(folder);
            OpenFileToAll(path);
            if (c.readOnlyFolder)
                MakeFolderReadOnly(folder);
            const QString told = RunWithFileSizeLimit(c.limit, [&] { return w.write(path, c.large); });
            const QString staffOrFleet = c.large ? "Personaldatei" : "Fuhrparkdatei";
            QString expected = c.limit > 0 ? w.fullDisk : c.readOnlyFolder ? w.readOnlyFolder : w.success;
            if (expected.contains("%1"))
                expected = expected.arg(path);
            expected.replace("%2", staffOrFleet);
            EXPECT_EQ(told, expected);
            const QByteArray now = FileBytes(path);
            if (told == w.success) {
                EXPECT_NE(now, old);
                EXPECT_FALSE(now.isEmpty());
            } else {
                EXPECT_EQ(now, old);
            }
            // nothing half-written is left behind; the settings keep their lock file beside them
            QStringList left = QDir(folder).entryList(QDir::Files | QDir::Hidden);
            left.removeAll(QStringLiteral("datei.txt.lck"));
            EXPECT_EQ(left, QStringList{"datei.txt"});
            OpenFolderToAll(folder);
        }
    }
}

// The files written line by line: a line that does not fit is taken back and reported, and
// the file holds exactly the lines reported written, whole.
TEST_F(FileWriters, AppendedFilesHoldWholeLinesOnly)
{
    if (!dir.othersCanReach())
        GTEST_SKIP() << TempDir::kNoFolderForOthers;
    const QString line = QString(98, QLatin1Char('z'));   // 100 bytes with CR LF
    OpenFolderToAll(dir.path());
    const QString fetch = dir.file("Quorvel_1.tnk");
    const QString told = RunWithFileSizeLimit(1050, [&] {
        if (!OpenDataFile(fetch, 0))
            return QStringLiteral("nicht geöffnet");
        int written = 0;
        while (written < 20 && PrintLine(Link::kDataFileNumber, line))
            ++written;
        return QStringLiteral("%1 %2").arg(written).arg(CloseAndCheckFile(Link::kDataFileNumber) ? "ganz" : "unvollständig");
    });
    EXPECT_EQ(told, "10 ganz");
    EXPECT_EQ(FileBytes(fetch).size(), 1000);
    EXPECT_TRUE(FileBytes(fetch).endsWith("zz\r\n"));

    const QString journal = dir.file("TDJNL_1.jnl");
    const QString journalTold = RunWithFileSizeLimit(1050, [&] {
        JournalFile file;
        if (!file.create(journal))
            return QStringLiteral("nicht geöffnet");
        for (int k = 0; k < 20; ++k)
            file.writeLine(line);
        return file.finish() ? QStringLiteral("ganz") : QStringLiteral("unvollständig");
    });
    EXPECT_EQ(journalTold, "unvollständig");
    EXPECT_EQ(FileBytes(journal).size(), 1000);
}

// What the three writers of a file the user names (an export, the hand-over file, a template)
// say when they write target, one line each ("" for a success).
QString writeAsTheUser(const QString& target)
{
    const QString exported = ExportResultText(WriteExportFile(target, ";", [](ExportLines& lines) {
        lines.field(QStringLiteral("Nr"));
        lines.endLine();
    }));
    const QString handedOver = Invoices::WriteDocumentDataFile(target, "10000000Sorte\r\n");
    TextControl tx;
    tx.document()->setPlainText(QStringLiteral("Vorlage"));
    QString saved;
    try {
        tx.SaveDocument(target);
    } catch (const TextControlError& e) {
        saved = e.text();
    }
    return exported + "\n" + handedOver + "\n" + saved;
}

QString refusedAsTheUser(const QString& target)
{
    return kDenied + "\nZugriff auf Dokumentdatei verweigert, möglicherweise von anderem Programm verwendet\n"
           + QStringLiteral("Die Datei %1 kann nicht geschrieben werden: ").arg(target) + kDenied;
}

// An export, a hand-over file or a template aimed at the database, its side files, the
// settings, the workgroup file, a file the settings name for the program's work (the system
// file, the fuel-data files of every station and the copies kept of them, the fetch's log,
// the backup and the place a damaged database is set aside), or at any of them through a
// link or a hard link: refused in the words for a file the system refuses, nothing written.
TEST_F(FileWriters, TheProgramsOwnFilesAreNeverWrittenOver)
{
    const QString previousWorkgroup = Shell::WorkgroupFilePath;
    Shell::WorkgroupFilePath = dir.file("Quorvel.mdw");
    PutFile(Shell::WorkgroupFilePath, "Arbeitsgruppe");
    PutFile(Shell::IniFilePath, "[Quorvel]\r\nDBName=Quorvel.MDB\r\nSystemFile=Quorvel.sys\r\n"
                                "Fueldatafile=C:\\Programme\\Quorvel\\Quorvel.tnk\r\nLogFileName=Holen.log\r\n"
                                "DBBakName=Sicherung.mdb\r\nDBScratchName=Ablage.mdb\r\nRFilename=Rechnung.rtf\r\n");
    for (const char* name : {"Quorvel.sys", "Quorvel_3.tnk", "Quorvel_3-20240301101500.tnk", "Holen.log", "Sicherung.mdb",
                             "Rechnung.rtf"})
        PutFile(dir.file(name), name);
    const QString link = dir.file("liste.csv");
    ASSERT_TRUE(QFile::link(dbPath, link));
    const QString hardLink = dir.file("Docdata.dat");
    ASSERT_EQ(::link(QFile::encodeName(dbPath).constData(), QFile::encodeName(hardLink).constData()), 0);
    ASSERT_TRUE(QFile::link(dbPath + "-journal", dir.file("journal.csv")));   // lead where nothing is yet
    ASSERT_TRUE(QFile::link(dbPath + "-wal", dir.file("wal.csv")));
    ASSERT_TRUE(IniFile::writeString("Quorvel", "InvoiceNr", "7", Shell::IniFilePath));   // makes its lock file
    const QString targets[] = {dbPath, dbPath + "-wal", Shell::IniFilePath, Shell::IniFilePath + ".lck",
                               Shell::WorkgroupFilePath, link, dir.path() + "/./Quorvel.MDB", hardLink,
                               dir.file("journal.csv"), dir.file("wal.csv"), dir.file("Quorvel.sys"),
                               dir.file("Quorvel.tnk"), dir.file("Quorvel_3.tnk"), dir.file("Quorvel_17.tnk"),
                               dir.file("Quorvel_3-20240301101500.tnk"), dir.file("Holen.log"),
                               dir.file("Sicherung.mdb"), dir.file("Ablage.mdb")};
    for (const QString& target : targets) {
        SCOPED_TRACE(target.toStdString());
        const QByteArray before = FileBytes(target);
        EXPECT_EQ(writeAsTheUser(target), refusedAsTheUser(target));
        EXPECT_EQ(FileBytes(target), before);
    }
    for (const char* absent : {"Quorvel.MDB-journal", "Quorvel.tnk", "Quorvel_17.tnk", "Ablage.mdb"})
        EXPECT_FALSE(QFile::exists(dir.file(absent))) << absent;
    // the invoice template stays the user's document, wherever the settings name it
    EXPECT_EQ(writeAsTheUser(dir.file("Rechnung.rtf")), "Datei erzeugt\n\n");
    // a folder that is not there is no refusal of the system
    EXPECT_EQ(ExportResultText(WriteExportFile(dir.file("fehlt/liste.csv"), ";", [](ExportLines&) {})),
              "Fehler beim Erstellen der Datei\rCode: Der Ordner existiert nicht");
    // the database is still a database
    EXPECT_EQ(scalar("SELECT count(*) FROM Personal").toInt(), 1000);
    Shell::WorkgroupFilePath = previousWorkgroup;
}

// The installation's folder mounted a second time shows the program's files under other
// paths: they are refused all the same.
TEST_F(FileWriters, TheProgramsOwnFilesAreRefusedThroughASecondMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can mount a folder a second time";
    PutFile(dir.file("Quorvel_3.tnk"), "Tankung");
    const QString second = secondDir.path();
    const QByteArray database = FileBytes(dbPath);
    const QByteArray settings = FileBytes(Shell::IniFilePath);
    const ChildEnd end = RunInChild(
        [&] {
            QStringList seen;
            for (const char* name : {"/Quorvel.MDB", "/Quorvel.INI", "/Quorvel_3.tnk", "/Quorvel.MDB-journal"})
                seen += writeAsTheUser(second + name) == refusedAsTheUser(second + name) ? "verweigert" : "geschrieben";
            return seen.join(' ');
        },
        [&] {
            EnterOwnMountNamespace();
            if (::mount(QFile::encodeName(dir.path()).constData(), QFile::encodeName(second).constData(), nullptr, MS_BIND,
                        nullptr)
                != 0)
                ::_exit(kChildCannotPrepare);
        });
    if (end.exitedWith(kChildCannotPrepare))
        GTEST_SKIP() << "this machine makes no mount namespace for a child";
    EXPECT_TRUE(end.endedNormally());
    EXPECT_EQ(end.text, "verweigert verweigert verweigert verweigert");
    EXPECT_EQ(FileBytes(dbPath), database);
    EXPECT_EQ(FileBytes(Shell::IniFilePath), settings);
    EXPECT_EQ(FileBytes(dir.file("Quorvel_3.tnk")), "Tankung");
    EXPECT_FALSE(QFile::exists(dbPath + "-journal"));
    EXPECT_EQ(scalar("SELECT count(*) FROM Personal").toInt(), 1000);
}

// Settings that do not reach the disk are told once per action, however many there were.
TEST_F(FileWriters, AFailedSettingsWriteIsToldOncePerAction)
{
    const QString ini = Shell::IniFilePath;
    Shell::IniFilePath = dir.file("fehlt/Quorvel.INI");
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Einstellungen konnten nicht gespeichert werden");
        IniWrites writes;
        EXPECT_FALSE(writes.write("Quorvel", "InvoiceNr", "17"));
        EXPECT_FALSE(writes.write("FormParameters", "RDruck", "0 0 100 100 0"));
        EXPECT_FALSE(writes.finish());
        EXPECT_FALSE(writes.finish());
    }
    Shell::IniFilePath = ini;
    {
        ScriptedPrompt prompt;   // no box when all went through
        IniWrites writes;
        EXPECT_TRUE(writes.write("Quorvel", "InvoiceNr", "17"));
    }
    EXPECT_EQ(ReadIniValue("Quorvel", "InvoiceNr", ""), "17");
}

} // namespace
