// The staff, vehicle and account files a station is loaded with, line by line from a small
// table, and the rows that are refused rather than cut to other digits.
#include "link/fleet_sync.h"
#include "maintenance/master_data_files.h"
#include "maintenance/pending_stock.h"
#include "platform/Cp1252.h"
#include "shell/shell_state.h"
#include "support/KeptFiles.h"
#include "support/PlantedNames.h"
#include "support/TestDatabase.h"

#include <QFile>

namespace {

// Checks the writers for the staff, vehicle and account files, and the pending stock file beside
// them, against a test database. A test puts rows into Personal or Fuhrpark, lets the writer
// produce a file in the test directory and compares the decoded lines, the returned warning or the
// file's access rights. The fixture fixes the global installation id, because it becomes part of
// the number at the start of the data lines, and puts the old id back afterwards. Two further
// tests cover the fleet sync list filled from Fuhrpark and the emptying of a whole table.
class MasterDataFilesTest : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        savedId_ = Shell::InstallationId;
        // The three characters end up behind the five hex digits of Nr: with 0A1, Nr 26 (hex 1A)
        // is expected as 0001A0A1. The expected lines in the tests depend on this value.
        Shell::InstallationId = QStringLiteral("0A1");
        path = dir.file(QStringLiteral("Quorvel.Per"));
    }
    void TearDown() override
    {
        Shell::InstallationId = savedId_;
        DatabaseTest::TearDown();
    }
    // Reads the file at path back as text, without line ends. A file that cannot be opened yields
    // a marker line, so a comparison fails with a readable difference.
    QStringList lines() const
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {QStringLiteral("<no file>")};
        const QByteArray bytes = f.readAll();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        QStringList out = Cp1252::decode(bytes).split(QStringLiteral("\r\n"));
        // The last line also ends in CR LF, so the split leaves an empty string behind it, which
        // is dropped here.
        out.removeLast();
        return out;
    }
    // Puts a one-line file under path, so that a refused write can be recognised by this content
    // still being there.
    void writeOld() const
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old\r\n");
    }
    void person(int nr, const QVariant& name, const QVariant& code, const QVariant& groups, const QVariant& locked)
    {
        insert(QStringLiteral("Personal"), {{"Nr", nr}, {"Name", name}, {"Code", code}, {"Gruppe", groups},
                                           {"Sperre", locked}});
    }
    QString path;

private:
    QString savedId_;
};

// A default-constructed QVariant is invalid and is bound as SQL NULL, which is not the same as 0
// or an empty text.
const QVariant Null;

// The rows go in as 28, 26, 27, 29 and are expected in order of Nr. Names are cut to six
// characters and padded to ten, so Meierhofer becomes Meierh and four blanks. A Null in Code,
// Gruppe or Sperre counts as zero, and Sperre gives 10 for -1 as well as for 1.
TEST_F(MasterDataFilesTest, StaffFileLines)
{
    person(28, "van Dam", 1, 0, 0);
    person(26, "Meierhofer", 255, 3, -1);
    person(27, "Li", Null, 10, Null);
    // This code fills all eight hex digits, so a narrower number format would show up in the line.
    person(29, "Öz", 0x10000000, Null, 1);
    const MasterDataFileResult r = WriteMasterDataFile(db, MasterDataFile::Personaldatei, path);
    ASSERT_TRUE(r.written) << r.warning.toStdString();
    EXPECT_EQ(r.lines, 4);
    EXPECT_EQ(lines(), (QStringList{
                           "  SysId + Nr    Code      Gruppe    Sperre Name",
                           "P0 0001A0A1 000000FF 03 10 Meierh    ",
                           "P0 0001B0A1 00000000 0A 00 Li        ",
                           "P0 0001C0A1 00000001 00 00 van Da    ",
                           "P0 0001D0A1 10000000 00 10 Öz        ",
                       }));
    // the name field is written in the stations' code page
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // In code page 1252 the Ö is the single byte D6, where UTF-8 would have two. The z is no hex
    // digit, so it ends the escape.
    EXPECT_TRUE(f.readAll().contains("\xD6z"));
    // The heading is skipped, as it is longer. A data line has 37 characters: 3 for the record
    // mark, 9, 9, 3 and 3 for the fields with their blanks, and 10 for the name.
    for (const QString& l : lines().mid(1))
        EXPECT_EQ(l.size(), 37);
}

// The low four bits of Sorte land in the Sorte column, while its higher bits show up elsewhere: 16
// goes with kmProc 3, and 64 and 128 appear in Mode. Mode is hex without leading zeros. Vehicle 2
// has 64 + 1 and a negative reading, giving Sorte 01 and Mode 42; vehicle 5 has reading 1 and a
// lock, giving Mode 11.
TEST_F(MasterDataFilesTest, VehicleFileLines)
{
    addVehicle(1, "A", {{"KM-Stand", 1}, {"MaxMenge", 0}, {"Sorte", 16 + 2}, {"Code", 4711}});
    // A negative reading is written as its amount, -5000 as 1388 hex, with the 2 in Mode marking
    // it. KM-OLimit 65535 is the largest value that fits four hex digits.
    addVehicle(2, "B", {{"KM-Stand", -5000}, {"MaxMenge", 500}, {"Sorte", 64 + 1}, {"KM-ULimit", 100},
                        {"KM-OLimit", 65535}, {"Gruppe", 255}});
    addVehicle(3, "C", {{"KM-Stand", 2}, {"Sorte", 128 + 15}});
    addVehicle(4, "D", {{"KM-Stand", 0}, {"Sorte", 0}});
    addVehicle(5, "E", {{"KM-Stand", 1}, {"Sorte", 0}, {"Sperre", -1}});
    const MasterDataFileResult r = WriteMasterDataFile(db, MasterDataFile::Fuhrparkdatei, path);
    ASSERT_TRUE(r.written) << r.warning.toStdString();
    EXPECT_EQ(lines(), (QStringList{
                           "  N    Code       MaxMenge   KM-Stand        KM-ULimit KM-OLimit Sorte Gruppe Mode kmProc",
                           "F0 000010A1 00001267 0000 00000000 0000 0000 02 00 1 3 ",
                           "F0 000020A1 00000000 01F4 00001388 0064 FFFF 01 FF 42 1 ",
                           "F0 000030A1 00000000 0000 00000002 0000 0000 0F 00 80 1 ",
                           "F0 000040A1 00000000 0000 00000000 0000 0000 00 00 0 1 ",
                           "F0 000050A1 00000000 0000 00000000 0000 0000 00 00 11 1 ",
                       }));
}

// A value other than zero gives Ja in both flag columns, be it -1 or 1; zero and Null give three
// blanks, so the columns keep their width. Vehicle 7 has no KM-Stand and is still written here,
// whereas the vehicle file refuses such a row.
TEST_F(MasterDataFilesTest, AccountFileLines)
{
    // The column has to exist before addVehicle can fill it, so it is added first.
    exec(QStringLiteral("ALTER TABLE Fuhrpark ADD COLUMN [BK-Bezahlung] INTEGER"));
    addVehicle(5, "E", {{"Code", 99}, {"Sperre", -1}, {"BK-Bezahlung", -1}, {"KM-Stand", 1}});
    addVehicle(6, "F", {{"Sperre", 0}, {"BK-Bezahlung", 1}});
    addVehicle(7, "G", {});
    ASSERT_TRUE(WriteMasterDataFile(db, MasterDataFile::Kontendatei, path).written);
    EXPECT_EQ(lines(), (QStringList{
                           "  N    Code       Sperre  BK-Bezahlung",
                           "A0 000050A1 00000063 Ja Ja ",
                           "A0 000060A1 00000000    Ja ",
                           "A0 000070A1 00000000       ",
                       }));
}

// Nothing is written, the old file stays: an empty table, a row whose values the stations
// cannot take as they stand, a row the file cannot be written from.
// Files written whole at names the settings give them (a master-data file, the pending stock
// file beside the database), planted by another user of the installation: the write replaces
// the name itself and leaves the file a link or a hard link led to alone. Only a folder under
// the name is refused, with the file's own message.
TEST_F(MasterDataFilesTest, AWholeFileReplacesWhatWasPlantedUnderItsName)
{
    // One row is needed, since an empty table would be refused before the name under test
    // mattered.
    person(26, "Meier", 1, 0, 0);
    struct Writer {
        const char* what;
        QString name;
        // Both writers are brought to one form: the result is the error text, and an empty text
        // means success.
        std::function<QString(const QString& path)> write;
        QString refusal;   // the message for a folder under the name
    };
    const std::vector<Writer> writers = {
        {"staff file", QStringLiteral("Quorvel.Per"),
         [this](const QString& path) { return WriteMasterDataFile(db, MasterDataFile::Personaldatei, path).warning; },
         QStringLiteral("Fehler beim Erstellen der Personaldatei\rCode: Ungültiger Dateiname")},
        {"pending stock file", QStringLiteral("Quorvel.MDB.lagerabgleich"),
         [](const QString& path) { return WritePendingStock(path, {{1, 1500}}); }, QStringLiteral("Ungültiger Dateiname")},
    };
    for (const Writer& writer : writers) {
        const QString target = dir.file(writer.name);
        ASSERT_EQ(writer.write(target), QString()) << writer.what;
        // A first write to a free name gives the bytes that the later writes over planted names
        // must reproduce. The file is then removed so that the name is free for planting.
        const QByteArray written = FileBytes(target);
        QFile::remove(target);
        for (const PlantedKind& kind : PlantedKinds()) {
            SCOPED_TRACE(std::string(writer.what) + ", " + kind.what);
            const PlantedName planted(target, kind.kind, dir.file(QStringLiteral("privat/schluessel")));
            const QString failure = writer.write(target);
            if (kind.kind == PlantedKind::Folder) {
                EXPECT_EQ(failure, writer.refusal);
                planted.expectUntouched();
            } else {
                EXPECT_EQ(failure, QString());
                planted.expectPrivateUntouched();
                ExpectOwnFileWith(target, written);
            }
        }
    }
}

// The pending stock file is read only as a plain file of its own: nothing planted under its
// name is booked.
TEST_F(MasterDataFilesTest, APlantedPendingStockFileBooksNothing)
{
    const QString path = dir.file(QStringLiteral("Quorvel.MDB.lagerabgleich"));
    ExpectEveryPlantedRefused(
        path, dir.file(QStringLiteral("privat/schluessel")),
        [&] {
            const PendingStockBooking booking = BookPendingStock(db, path);
            // A booking that went through is reported as a word that cannot equal the error text
            // built below.
            return booking.booked ? QStringLiteral("gebucht") : booking.error;
        },
        [&](const QString& reason) {
            return QStringLiteral("Die Datei %1 kann nicht gelesen werden oder ist unvollständig, die Mengen darin "
                                  "sind nicht gebucht: %2")
                .arg(path, reason);
        });
}

// The cases share one table, and a case fills in its own rows. Nr has five hex digits, so 1048575
// is the last that fits and 1048576 is refused; quantity and limits have four, so 65536 is
// refused.
TEST_F(MasterDataFilesTest, RefusedFilesKeepTheOldOne)
{
    struct Case {
        const char* name;
        MasterDataFile kind;
        std::function<void()> rows;
        const char* warning;
    };
    const std::vector<Case> cases = {
        {"empty staff", MasterDataFile::Personaldatei, [] {}, "Keine Einträge, Alte Datei bleibt erhalten"},
        {"empty fleet", MasterDataFile::Fuhrparkdatei, [] {}, "Keine Einträge, Alte Datei bleibt erhalten"},
        {"staff Nr", MasterDataFile::Personaldatei,
         [this] {
             person(26, "Meier", 1, 0, 0);
             person(1048577, "Kurz", 2, 0, 0);
         },
         "Die Nr 1048577 ist für die Stationen zu groß."},
        {"vehicle Nr", MasterDataFile::Fuhrparkdatei, [] { addVehicle(0x100000, "X", {{"KM-Stand", 0}}); },
         "Die Nr 1048576 ist für die Stationen zu groß."},
        {"account Nr", MasterDataFile::Kontendatei, [] { addVehicle(0x100001, "X", {{"KM-Stand", 0}}); },
         "Die Nr 1048577 ist für die Stationen zu groß."},
        {"quantity", MasterDataFile::Fuhrparkdatei,
         [] {
             // A good row comes before the bad one, to show that one unfit row gives up the whole
             // file and not just its own line.
             addVehicle(1, "A", {{"KM-Stand", 0}});
             addVehicle(2, "B", {{"KM-Stand", 0}, {"MaxMenge", 65536}});
         },
         "Der Wert MaxMenge von Nr 2 passt nicht"},
        {"lower limit", MasterDataFile::Fuhrparkdatei, [] { addVehicle(3, "B", {{"KM-Stand", 0}, {"KM-ULimit", 70000}}); },
         "Der Wert KM-ULimit von Nr 3 passt nicht"},
        {"upper limit", MasterDataFile::Fuhrparkdatei, [] { addVehicle(4, "B", {{"KM-Stand", 0}, {"KM-OLimit", 65536}}); },
         "Der Wert KM-OLimit von Nr 4 passt nicht"},
        {"staff name Null", MasterDataFile::Personaldatei, [this] { person(5, Null, 1, 0, 0); },
         "Fehler beim Erstellen der Personaldatei\rCode: Unzulässige Verwendung von Null"},
        {"odometer Null", MasterDataFile::Fuhrparkdatei, [] { addVehicle(5, "B", {}); },
         "Fehler beim Erstellen der Fuhrparkdatei\rCode: Unzulässige Verwendung von Null"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both tables are emptied first, so that rows of the previous case cannot cause the
        // refusal.
        exec(QStringLiteral("DELETE FROM Personal"));
        exec(QStringLiteral("DELETE FROM Fuhrpark"));
        c.rows();
        writeOld();
        const MasterDataFileResult r = WriteMasterDataFile(db, c.kind, path);
        EXPECT_FALSE(r.written);
        // Just the beginning is compared, since a warning may go on after the part given in the
        // case.
        EXPECT_TRUE(r.warning.startsWith(QString::fromUtf8(c.warning))) << r.warning.toStdString();
        EXPECT_EQ(lines(), QStringList{"old"});
    }
}

// The reading must be greater than 5: 6 and 120000 are taken, while 5, -9000 and Null are left
// out. The return value counts the vehicles taken, without the spare entry.
TEST_F(MasterDataFilesTest, FleetSyncListTakesReadingsAboveFive)
{
    addVehicle(1, "A", {{"KM-Stand", 6}});
    addVehicle(2, "B", {{"KM-Stand", 5}});
    addVehicle(3, "C", {{"KM-Stand", -9000}});
    addVehicle(4, "D", {});
    addVehicle(5, "E", {{"KM-Stand", 120000}});
    EXPECT_EQ(FillFleetSyncListFromFleet(db), 2);
    ASSERT_EQ(Link::FleetSyncList.size(), 3u); // and the spare entry
    EXPECT_EQ(Link::FleetSyncList[0].Nr, 1);
    EXPECT_EQ(Link::FleetSyncList[0].KMStand, 6);
    EXPECT_EQ(Link::FleetSyncList[1].Nr, 5);
    EXPECT_EQ(Link::FleetSyncList[1].KMStand, 120000);
    // The list is global, so it is emptied before other tests run.
    ClearFleetSyncList();
}

TEST_F(MasterDataFilesTest, DeleteAllMasterDataEmptiesTheTable)
{
    person(1, "A", 1, 0, 0);
    person(2, "B", 2, 0, 0);
    EXPECT_EQ(DeleteAllMasterData(db, QStringLiteral("Personal")), QString());
    EXPECT_EQ(rowCount(QStringLiteral("Personal")), 0);
    // A table that does not exist makes the delete fail, and the error comes back as text behind
    // the fixed heading.
    EXPECT_TRUE(DeleteAllMasterData(db, QStringLiteral("Gibtsnicht")).startsWith("Fehler beim Löschen der Datenbank\rCode: "));
}

} // namespace

// The files the stations get and the pending stock are opened again by whichever clerk works
// next: made anew, and at their names also where they replace a file (whoever put it there),
// they are as open as the database, whatever the creation mask of the clerk who writes them.
TEST_F(MasterDataFilesTest, AWholeFileForTheStationsIsAsOpenAsTheDatabase)
{
    person(26, "Meier", 1, 0, 0);
    setLook(dbPath, 0660);
    const std::vector<std::pair<QString, std::function<QString(const QString&)>>> writers = {
        {QStringLiteral("Quorvel.Per"),
         [this](const QString& p) { return WriteMasterDataFile(db, MasterDataFile::Personaldatei, p).warning; }},
        {QStringLiteral("Quorvel.MDB.lagerabgleich"), [](const QString& p) { return WritePendingStock(p, {{1, 1500}}); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name.toStdString());
        const QString target = dir.file(name);
        // The first round creates the file anew, the second replaces one with rights 0666. Those
        // differ from the database's 0660, so keeping the old file's rights would be noticed.
        for (const bool planted : {false, true}) {
            QFile::remove(target);
            if (planted) {
                PutFile(target, "offen");
                setLook(target, 0666);
            }
            // With mask 022 a file created with 0660 would end up as 0640, without write access
            // for the group. The mask holds for the whole process, so it is put back right after
            // the write.
            const mode_t before = ::umask(022);
            EXPECT_EQ(write(target), QString());
            ::umask(before);
            EXPECT_EQ(LookText(target).toStdString(), LookText(dbPath).toStdString());
        }
    }
}
