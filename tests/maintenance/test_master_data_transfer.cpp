// The master-data files sent to a simulated station from the maintenance window: staff,
// vehicles, accounts, language and system data, the replies and the missing ones, the abort,
// the closing checksum command, the deletes, the pump prices and labels and the odometers.
#include "maintenance_fixture.h"

#include "link/fleet_sync.h"
#include "maintenance/file_transfer.h"
#include "platform/Cp1252.h"
#include "support/PlantedNames.h"
#include "support/Screenshot.h"

#include <QFile>

using A = Prompt::Answer;

namespace {

// Fixes the installation number at 0A1 for each test, because it forms the last three characters
// of the record keys. The front is the record number as five hex digits: number 26 gives 0001A and
// so the key 0001A0A1.
class TransferTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The number lives outside the fixture, so the old value is kept here and put back in
        // TearDown. Otherwise later tests in the same process would build their keys with 0A1.
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("0A1");
    }
    void TearDown() override
    {
        Shell::InstallationId = savedId_;
        // This list is not a member of the fixture either and would carry entries over into the
        // next test.
        ClearFleetSyncList();
        MaintenanceTest::TearDown();
    }
    // Adds one staff row. A null code is allowed and reaches the station as 00000000; locked
    // follows the database's truth value, so -1 means locked.
    void person(int nr, const QString& name, const QVariant& code, int groups = 0, int locked = 0)
    {
        insert(QStringLiteral("Personal"),
               {{"Nr", nr}, {"Name", name}, {"Code", code}, {"Gruppe", groups}, {"Sperre", locked}});
    }
    // Replaces the file, since opening with WriteOnly empties it first; an empty list therefore
    // leaves a file of no bytes. Text goes out in the Windows code page with CR LF. The ASSERT
    // leaves this helper but not the calling test.
    void writeFile(const QString& name, const QStringList& lines)
    {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        for (const QString& l : lines)
            f.write(Cp1252::encode(l + QStringLiteral("\r\n")));
    }
    // Letters of the commands station 0 received, by their first letters.
    int count(const QString& prefix) const
    {
        int n = 0;
        for (const QString& c : received(0))
            n += c.startsWith(prefix) ? 1 : 0;
        return n;
    }
    // The simulated station keeps its state for the whole test, so a test with several cases has
    // to clear what it wants to count afresh.
    StationTerminal& station() { return sims[0].terminal(); }

private:
    QString savedId_;
};

// Each file button and its "X" says in its tool tip what it sends or deletes.
TEST_F(TransferTest, FileButtonsSayWhatTheyDo)
{
    open();
    expectButtonTexts({
        {"btnSystem", "&Systemdatei", "Konfigurationsdatei and Zielsystem schicken"},
        {"btnPersonal", "&Personal", "Personal an Zielsystem schicken"},
        {"btnPersonalX", "X", "Personaldatei im Zielsystem löschen"},
        {"btnFuhrpark", "&Fuhrpark", "Fuhrpark an Zielsystem schicken"},
        {"btnFuhrparkX", "X", "Fuhrpark im Zielsystem löschen"},
        {"btnSprachen", "&Sprachen", "Sprachdatei an Zielsystem schicken"},
        {"btnSprachenX", "X", "Sprachdatei im Zielsystem löschen"},
    });
    KeepScreenshot(*window, QStringLiteral("maintenance-window"));
}

TEST_F(TransferTest, StaffFileReachesTheStationUnderItsIdentities)
{
    // Expected record, field by field: code 255 as eight hex digits 000000FF, groups 3 as 03, the
    // lock as 10, and the name cut to six characters, Meierh. Row 27 shows the other ends: no code
    // gives zeros, groups 10 gives 0A, and Li is padded with blanks to six.
    person(26, "Meierhofer", 255, 3, -1);
    person(27, "Li", QVariant(), 10);
    person(28, "van Dam", 1);
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.btnPersonal_Click();
    EXPECT_EQ(prompt.shown().size(), 0u) << prompt.texts().join("|").toStdString();
    const std::map<QString, QString> expected = {
        {"0001A0A1", "000000FF0310Meierh"},
        {"0001B0A1", "000000000A00Li    "},
        {"0001C0A1", "000000010000van   "},
    };
    EXPECT_EQ(station().staff, expected);
    // A send is framed by the usage query U, which must come before any record, and by X7, after
    // which the station renews its checksum once.
    EXPECT_EQ(received(0).first(), "U");
    EXPECT_EQ(received(0).last(), "X7");
    EXPECT_EQ(station().checksumRenewals, 1);
    // A finished transfer has to give back what it took: the busy flag, the abort button and the
    // monitor window. With the flag left set, the next file button would ask whether to abort.
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(shown(w.btnAbbrechen));
    EXPECT_FALSE(monitor.visible);
    EXPECT_EQ(monitor.shownAt, w.pos());
    // the second station was not touched
    EXPECT_TRUE(sims[1].commands().isEmpty());
}

// Writing the staff file and sending it are separate steps. The table is exported first and the
// station asked afterwards, so a busy station stops the sending but not the fresh file on disk.
TEST_F(TransferTest, StaffFileIsRewrittenButNotSentWhileTheStationIsInUse)
{
    person(1, "Alt", 1);
    frmWartung& w = open();
    station().usage = QStringLiteral("8");
    ScriptedPrompt prompt;
    prompt.ok("Station in Benutzung, Datei kann nicht geladen werden");
    w.btnPersonal_Click();
    // The command log runs on through the test. The same single U is expected again after the
    // second click, which proves that an empty table ends the job before the station is even
    // asked.
    EXPECT_EQ(received(0), QStringList{"U"});
    QFile f(dir.file("Quorvel.Per"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().contains("P0 000010A1"));

    // an empty table: the old file stays, nothing is asked or sent
    exec("DELETE FROM Personal");
    prompt.ok("Keine Einträge, Alte Datei bleibt erhalten");
    w.btnPersonal_Click();
    EXPECT_EQ(received(0), QStringList{"U"});
}

TEST_F(TransferTest, VehicleFileStoresEveryVehicle)
{
    // Code 4711 becomes 00001267 at the front of the record. The odometer of 1 leaves zeros in its
    // eight digits, as it does for vehicle 5.
    addVehicle(1, "A", {{"KM-Stand", 1}, {"Sorte", 16 + 2}, {"Code", 4711}});
    // The quantity 500 becomes 01F4, and the negative odometer is sent by its amount: -5000 gives
    // 00001388, and the station then holds 5000.
    addVehicle(2, "B", {{"KM-Stand", -5000}, {"MaxMenge", 500}, {"Sorte", 64 + 1}});
    addVehicle(5, "E", {{"KM-Stand", 1}, {"Sorte", 0}, {"Sperre", -1}});
    frmWartung& w = open();
    ScriptedPrompt prompt;
    w.btnFuhrpark_Click();
    const std::map<QString, QString> expected = {
        {"000010A1", "000012670000000000000000000002000103"},
        {"000020A1", "0000000001F400001388000000000100" "4201"},
        {"000050A1", "000000000000000000000000000000001101"},
    };
    EXPECT_EQ(station().vehicles, expected);
    EXPECT_EQ(station().vehicleOdometers.at("000020A1"), 5000);
    EXPECT_EQ(received(0).last(), "X7");
}

// In ATM mode the vehicle button sends account records instead of vehicle records. The station is
// asked with U0 rather than U, and no X7 follows the last record.
TEST_F(TransferTest, AccountFileInCardTerminalModeEndsWithoutChecksum)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    // The account export reads this column, which the test's vehicle table has to be given first.
    exec(QStringLiteral("ALTER TABLE Fuhrpark ADD COLUMN [BK-Bezahlung] INTEGER"));
    addVehicle(5, "E", {{"Code", 99}, {"Sperre", -1}, {"BK-Bezahlung", -1}});
    addVehicle(6, "F", {{"Code", 100}});
    frmWartung& w = open();
    station().atmStatus = QStringLiteral("2L10IIPPOFF000000000000000");
    ScriptedPrompt prompt;
    w.btnFuhrpark_Click();
    // An account record carries just the code, 99 as 00000063 and 100 as 00000064. The lock and
    // the card payment flag of vehicle 5 do not show in it.
    const std::map<QString, QString> expected = {{"000050A1", "00000063"}, {"000060A1", "00000064"}};
    EXPECT_EQ(station().accounts, expected);
    // Pins the leading U0 and the total of three commands. The two records are compared with
    // themselves here, as their content is already checked through the accounts above.
    EXPECT_EQ(received(0), (QStringList{"U0", received(0).value(1), received(0).value(2)}));
    EXPECT_EQ(count("X7"), 0);

    // the status checks, each refusing before anything is sent
    const struct {
        const char* status;
        const char* warning;
    } refusals[] = {
        {"2C10IIPPOFF000000000000000",
         "Station nicht bereit zur Datenübertragung (Status: 02C10IIPPOFF000000000000000), Datei kann nicht geladen "
         "werden"},
        {"2I30IIPPOFF000000000000000", "Station nicht gesperrt, Datei kann nicht geladen werden"},
    };
    // The log still holds the commands of earlier rounds, so each round looks only at what was
    // added since before. A lone U0 there means the refusal came from the status and no record
    // followed.
    for (const auto& r : refusals) {
        SCOPED_TRACE(r.status);
        station().atmStatus = QString::fromUtf8(r.status);
        const int before = received(0).size();
        prompt.ok(QString::fromUtf8(r.warning));
        w.btnFuhrpark_Click();
        EXPECT_EQ(received(0).mid(before), QStringList{"U0"});
    }
    // The checks see the status with a 0 in front, as the warning text above shows: 2C10 becomes
    // 02C10. For a transfer, an empty status and -1 give the same text, while a leading 8 is
    // reported as a failed query.
    EXPECT_EQ(AtmTransferRefusal(""), "Keine oder falsche Antwort.");
    EXPECT_EQ(AtmTransferRefusal("-1"), "Keine oder falsche Antwort.");
    EXPECT_EQ(AtmTransferRefusal("82I1"), "Fehler bei der Statusabfrage");
    EXPECT_EQ(AtmTransferRefusal("02E1"), "");
    // Deleting judges the same status differently from sending. -1 and an empty status have texts
    // of their own, and the letter L, with which the account file above went out, counts here as a
    // station in use.
    EXPECT_EQ(AtmDeleteRefusal("-1"), "Fehler bei der Statusabfrage");
    EXPECT_EQ(AtmDeleteRefusal(""), "Status nicht übertragen");
    EXPECT_EQ(AtmDeleteRefusal("02L1"), "Station in Benutzung, Datei kann nicht geladen werden");
    EXPECT_EQ(AtmDeleteRefusal("02I3"), "Station nicht gesperrt, Datei kann nicht geladen werden");
    EXPECT_EQ(AtmDeleteRefusal("02I1"), "");
}

TEST_F(TransferTest, FullMemoryStopsTheVehicleFileAndRenewsTheChecksum)
{
    // One transaction around the 500 inserts spares a commit for every row.
    exec("BEGIN");
    for (int nr = 1; nr <= 500; ++nr)
        addVehicle(nr, QString::number(nr), {{"KM-Stand", 0}});
    exec("COMMIT");
    frmWartung& w = open();
    // With room for 119 vehicles, the 120th record is the one refused. So 120 F0 commands are
    // logged for 119 stored entries, the remaining 380 are not tried, and X7 still closes the file
    // because the station's data has changed.
    station().vehicleCapacity = 119;
    ScriptedPrompt prompt;
    prompt.ok("Es konnte kein freier Speicherplatz mehr gefunden werden");
    w.btnFuhrpark_Click();
    EXPECT_EQ(station().vehicles.size(), 119u);
    EXPECT_EQ(station().vehicles.rbegin()->first, "000770A1"); // record 119 is Nr 0x77
    EXPECT_EQ(count("F0"), 120);
    EXPECT_EQ(received(0).last(), "X7");
}

// Records 7 and 8 of ten get no reply, and the answer to the first question decides the rest. Yes
// stops after 1 to 6, so 6 are stored and one question is put. No goes on and asks again at 8,
// leaving 8 stored and two questions. Cancel goes on without asking again, leaving 8 stored and
// one question.
TEST_F(TransferTest, NoReplyQuestion)
{
    for (int nr = 1; nr <= 10; ++nr)
        person(nr, QStringLiteral("P%1").arg(nr), nr);
    frmWartung& w = open();
    const QString seventh = QStringLiteral("P0000070A1");
    const QString eighth = QStringLiteral("P0000080A1");
    const QString question = QStringLiteral("Fehler bei der Datenübertragung\r  Ja: Abbrechen\r  Nein: Weiter\r"
                                            "  Abbrechen: Bei weiteren Fehlern nicht wieder fragen");
    struct Case {
        A answer;
        int stored;  // entries the station holds at the end
        int asked;   // questions put
    };
    const Case cases[] = {{A::Yes, 6, 1}, {A::No, 8, 2}, {A::Cancel, 8, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.answer));
        // Each case must start from an empty station and an empty fault queue. After Yes, record 8
        // is never sent, so its queued faults would still be waiting in the next case.
        station().staff.clear();
        sims[0].clearFaults();
        // records 7 and 8 stay unanswered
        sims[0].queueFaultOn(seventh, SimFault::NoReply, Link::CommAttempts);
        // A record is repeated up to CommAttempts times, so that many faults are needed for it to
        // count as unanswered. With one fewer, the last try would get through and no question
        // would come.
        sims[0].queueFaultOn(eighth, SimFault::NoReply, Link::CommAttempts);
        const int before = received(0).size();
        ScriptedPrompt prompt;
        // The plain notice about the missing reply comes before the question, and it comes for
        // record 8 too when Cancel has switched the questions off.
        prompt.ok("Keine Antwort vom Ziel");
        prompt.answer(c.answer, question);
        if (c.answer != A::Yes) {
            prompt.ok("Keine Antwort vom Ziel");
            if (c.answer == A::No)
                prompt.answer(A::No, question);
        }
        w.btnPersonal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(int(station().staff.size()), c.stored);
        // Record 9 tells stopping from going on: it can reach the station only if the transfer
        // continued past both silent records.
        EXPECT_EQ(station().staff.count("000090A1"), c.answer == A::Yes ? 0u : 1u);
        const QStringList sent = received(0).mid(before);
        // Even a transfer stopped with Yes ends with X7, because six records have already changed
        // the station's data.
        EXPECT_EQ(sent.last(), "X7");
        int questions = 0;
        for (const auto& r : prompt.shown())
            questions += r.buttons == Prompt::Buttons::YesNoCancel ? 1 : 0;
        EXPECT_EQ(questions, c.asked);
    }
}

TEST_F(TransferTest, AbortDuringAStaffFileSendsNothingMoreButTheChecksum)
{
    for (int nr = 1; nr <= 80; ++nr)
        person(nr, QStringLiteral("P%1").arg(nr), nr);
    frmWartung& w = open();
    int staffRecords = 0;
    // The hook sees the raw command, whose first seven characters stand before the letters, hence
    // mid(7). The fault is queued before the abort is requested, so the fiftieth record is left
    // waiting for a reply when the abort arrives.
    sims[0].onCommand = [&](const QString& command) {
        if (command.mid(7).startsWith("P0") && ++staffRecords == 50) {
            // the reply stays out, so the abort ends the wait and not the reply
            sims[0].queueFault(SimFault::NoReply);
            Link::RequestAbort();
        }
    };
    ScriptedPrompt prompt;
    prompt.ok("Abgebrochen");
    w.btnPersonal_Click();
    // Fifty means two things: records 51 to 80 were not sent, and the unanswered fiftieth was not
    // repeated.
    EXPECT_EQ(count("P0"), 50);
    EXPECT_EQ(received(0).last(), "X7");
    // The request must be used up by the transfer it ended, or the next exchange would begin
    // already aborted.
    EXPECT_FALSE(Link::AbortRequested);
}

// The language button sends its file line by line as it stands, so any kind of line can be tried
// through it. In these cases the last line decides about X7: a staff header alone brings it
// without any record sent, while a staff record followed by a foreign line does not.
TEST_F(TransferTest, ChecksumFollowsOnlyStaffVehicleAndLanguageLines)
{
    frmWartung& w = open();
    struct Case {
        const char* name;
        QStringList lines;
        int sent;     // records sent
        bool checksum;
    };
    const std::vector<Case> cases = {
        {"empty", {}, 0, false},
        {"staff header only", {"  SysId + Nr    Code      Gruppe    Sperre Name"}, 0, true},
        {"vehicle header only", {"  N    Code       MaxMenge   KM-Stand        KM-ULimit KM-OLimit Sorte Gruppe Mode kmProc"}, 0, false},
        {"account file", {"  N    Code       Sperre  BK-Bezahlung", "A0 000050A1 00000063 Ja Ja "}, 1, false},
        {"staff then a foreign line", {"P0 000010A1 00000001 00 00 Hans      ", "; Ende"}, 1, false},
        {"language", {"  SysId + Nr    Code      Gruppe    Sperre Name", "S 1 1 Bitte Karte einstecken", "S 2 1 Danke"}, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeFile("Quorvel.spr", c.lines);
        const int before = received(0).size();
        ScriptedPrompt prompt;
        w.btnSprachen_Click();
        const QStringList sent = received(0).mid(before);
        // The expected total is the records plus one for X7 where a checksum is due. Header lines
        // and the foreign line are therefore shown not to be sent.
        EXPECT_EQ(sent.size(), c.sent + (c.checksum ? 1 : 0)) << sent.join(" ").toStdString();
        EXPECT_EQ(!sent.isEmpty() && sent.last() == "X7", c.checksum);
    }
    // index and language less one, then the text of 31 characters
    EXPECT_EQ(station().languageEntries.at("000"), QString("Bitte Karte einstecken").leftJustified(31));
    // The line S 2 1 lands under 010: index 2 less one as 01, then language 1 less one as 0. These
    // entries come from the last case in the table.
    EXPECT_EQ(station().languageEntries.at("010"), QString("Danke").leftJustified(31));

    // a file that is not there
    QFile::remove(dir.file("Quorvel.spr"));
    ScriptedPrompt prompt;
    prompt.ok("Datei nicht gefunden");
    const int before = received(0).size();
    w.btnSprachen_Click();
    // A missing file is noticed before the station is asked, so the log does not grow at all.
    EXPECT_EQ(received(0).size(), before);
}

TEST_F(TransferTest, SystemFileRepliesUnlockAndReportFaults)
{
    frmWartung& w = open();
    choose(0);
    // the station's own file: the number goes before the first dot
    writeFile("Quorvel_1.sys", {"V 1 2 3", "V 4 5 6"});
    struct Case {
        const char* reply;
        QStringList warnings; // per line
    };
    // Apart from the digits, the low five bits of the reply each stand for one fault. A is 0x41
    // with bit 0 set, giving one warning; _ is 0x5F with bits 0 to 4 set, giving all five; @ and
    // the blank have none of them set. The digits are codes of their own: 0 is 0x30 and has bit 4
    // set, yet it reports nothing.
    const std::vector<Case> cases = {
        {"0", {}},
        {"A", {"EPROMFEHLER!"}},
        {"_", {"EPROMFEHLER!", "EEPROMFEHLER!", "CF-KARTENFEHLER", "JOURNALFEHLER!", "DISPLAYFEHLER!"}},
        {"@", {}},
        {" ", {}},
        {"1", {"Station nicht gesperrt oder in Benutzung, Datei kann nicht geladen werden"}},
        {"2", {"Vor dem Laden der Systemdaten müssen die Tankdaten entleert werden"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        station().systemData.clear();
        station().systemDataReply = QString::fromUtf8(c.reply);
        w.StationLocked = true;
        w.lblGesperrt->show();
        ScriptedPrompt prompt;
        // The file has two lines and the station gives the same reply to both, so the whole set of
        // warnings is expected twice.
        for (int line = 0; line < 2; ++line)
            for (const QString& warning : c.warnings)
                prompt.ok(warning);
        const int before = received(0).size();
        w.btnSystem_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        // Each number becomes two hex digits, and the record is filled with zeros to 56 digits: V
        // 1 2 3 gives 010203 and 50 zeros. The second line arrives in every case, so a warning
        // does not end the file.
        EXPECT_EQ(station().systemData, (QStringList{"010203" + QString(50, '0'), "040506" + QString(50, '0')}));
        EXPECT_EQ(received(0).size() - before, 2); // no X7 after system data
        // Any reply, even one that reports a fault, ends the locked state in the window. The
        // silent station below is the contrast, where the flag stays set.
        EXPECT_FALSE(w.StationLocked);
        EXPECT_FALSE(shown(w.lblGesperrt));
    }

    // no reply to a system-data line stops the file at once, without a question
    station().systemData.clear();
    station().systemDataReply = "0";
    w.StationLocked = true;
    sims[0].queueFaultOn("V", SimFault::NoReply, Link::CommAttempts);
    {
        ScriptedPrompt prompt;
        prompt.ok("Keine Antwort vom Ziel");
        w.btnSystem_Click();
    }
    EXPECT_TRUE(station().systemData.isEmpty());
    EXPECT_TRUE(w.StationLocked);
}

TEST_F(TransferTest, SystemFileNameAndItsDialog)
{
    frmWartung& w = open();
    choose(1); // station 2
    IniFile::writeString("Quorvel", "SystemFile", "Anlage", Shell::IniFilePath);
    QStringList presets;
    QString pick;
    // Stands in for the file dialog: it notes the proposed name and returns whatever pick holds at
    // that moment. An empty pick is a cancelled dialog.
    w.ChooseSystemFile = [&](const QString& preset) {
        presets << preset;
        return pick;
    };
    // missing: the dialog comes preset to the station's name; cancelling sends nothing
    {
        ScriptedPrompt prompt;
        w.btnSystem_Click();
    }
    EXPECT_EQ(presets, QStringList{dir.file("Anlage_2")});
    EXPECT_TRUE(sims[1].commands().isEmpty());
    // a chosen file that is not there either
    pick = dir.file("Weg.sys");
    {
        ScriptedPrompt prompt;
        prompt.ok("Die Systemdatei " + dir.file("Weg.sys") + " kann nicht gefunden werden");
        w.btnSystem_Click();
    }
    // the chosen file goes out
    writeFile("Andere.sys", {"V 7"});
    pick = dir.file("Andere.sys");
    {
        ScriptedPrompt prompt;
        w.btnSystem_Click();
    }
    EXPECT_EQ(sims[1].terminal().systemData, QStringList{"07" + QString(54, '0')});
    // the station's own file needs no dialog
    writeFile("Anlage_2", {"V 8"});
    presets.clear();
    {
        ScriptedPrompt prompt;
        w.btnSystem_Click();
    }
    // The pick still names Andere.sys here. No preset noted and 08 as the last record together
    // show that Anlage_2 was taken directly.
    EXPECT_TRUE(presets.isEmpty());
    EXPECT_EQ(sims[1].terminal().systemData.last(), "08" + QString(54, '0'));
    // The dot that counts is the first one in the file name, not in the path: the folder V1.0
    // stays as it is.
    EXPECT_EQ(StationSystemFileName("C:\\V1.0\\Quorvel.sys", 12), "C:\\V1.0\\Quorvel_12.sys");
    EXPECT_EQ(StationSystemFileName("C:\\Daten\\System.sys", 12), "C:\\Daten\\System_12.sys");
}

TEST_F(TransferTest, DeletesAndTheAdministratorsTables)
{
    person(1, "A", 1);
    addVehicle(1, "A", {{"KM-Stand", 0}});
    frmWartung& w = open();
    // The entries need no valid content, they just have to be there so that the empty maps at the
    // end prove the three delete commands arrived.
    station().staff["000010A1"] = "x";
    station().vehicles["000010A1"] = "x";
    station().languageEntries["00"] = "x";

    struct Case {
        const char* name;
        const char* user;
        std::function<void(frmWartung&)> click;
        const char* first;   // the first question
        const char* letters; // the delete command
        const char* table;   // the table an administrator may empty ("" none)
    };
    const std::vector<Case> cases = {
        {"Personal", "Meier", [](frmWartung& x) { x.btnPersonalX_Click(); }, "Personal löschen?", "X3", "Personal"},
        {"Fuhrpark", "Meier", [](frmWartung& x) { x.btnFuhrparkX_Click(); }, "Fuhrpark löschen?", "X4", "Fuhrpark"},
        {"Sprachen", "ORBA", [](frmWartung& x) { x.btnSprachenX_Click(); }, "Spracheinträge löschen?", "X5", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shell::LoggedInUser = QString::fromUtf8(c.user);
        // No: nothing at all
        {
            ScriptedPrompt prompt;
            prompt.answer(A::No, QString::fromUtf8(c.first));
            const int before = received(0).size();
            c.click(w);
            EXPECT_EQ(received(0).size(), before);
            EXPECT_EQ(prompt.shown().at(0).defaultButton, 1);
        }
        // a user who is no administrator is asked once and keeps the table
        {
            ScriptedPrompt prompt;
            prompt.answer(A::Yes, QString::fromUtf8(c.first));
            const int before = received(0).size();
            c.click(w);
            // The script holds a single question, so the offer to empty the database as well must
            // not appear. The usage query again comes before the delete command.
            EXPECT_EQ(received(0).mid(before), (QStringList{"U", c.letters}));
        }
        if (*c.table) {
            EXPECT_EQ(rowCount(QString::fromUtf8(c.table)), 1);
        }
    }
    EXPECT_TRUE(station().staff.empty());
    EXPECT_TRUE(station().vehicles.empty());
    EXPECT_TRUE(station().languageEntries.empty());

    // the administrator who confirms twice loses the rows even when the station refuses
    Shell::LoggedInUser = QStringLiteral("kovra");
    // The refusal concerns the delete command itself, which comes after the usage query. By then
    // the rows are given up, whatever the station replies to X3.
    station().refusals["X3"] = "1";
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, "Personal löschen?").answer(A::Yes, "Auch Datenbank löschen?");
        prompt.answer(A::Yes, "Datenbank löschen bestätigen");
        prompt.ok("Station nicht gesperrt oder in Verwendung, Funktion nicht durchgeführt");
        w.btnPersonalX_Click();
    }
    EXPECT_EQ(rowCount("Personal"), 0);
    // and the one whose station does not answer at all
    sims[0].queueFaultOn("X4", SimFault::NoReply, Link::CommAttempts);
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, "Fuhrpark löschen?").answer(A::Yes, "Auch Datenbank löschen?");
        prompt.answer(A::Yes, "Datenbank löschen bestätigen");
        prompt.ok("Keine Antwort vom Ziel");
        w.btnFuhrparkX_Click();
    }
    EXPECT_EQ(rowCount("Fuhrpark"), 0);
    // a station in use: nothing sent, nothing deleted
    addVehicle(2, "B", {{"KM-Stand", 0}});
    // A busy station is found out by U, ahead of both the delete command and the emptying of the
    // table. So the row survives here, although all three questions were answered with Yes.
    station().usage = "8";
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, "Fuhrpark löschen?").answer(A::Yes, "Auch Datenbank löschen?");
        prompt.answer(A::Yes, "Datenbank löschen bestätigen");
        prompt.ok("Station nicht gesperrt oder in Benutzung, Datei kann nicht geladen werden");
        const int before = received(0).size();
        w.btnFuhrparkX_Click();
        EXPECT_EQ(received(0).mid(before), QStringList{"U"});
    }
    EXPECT_EQ(rowCount("Fuhrpark"), 1);
}

// Deleting asks for the card terminal status with U0 first. The status with I3 is refused and the
// one with I1 lets X5 through; no X7 follows. The log is not reset between the two clicks, hence
// two U0 in the final list.
TEST_F(TransferTest, LanguageDeleteInCardTerminalModeChecksTheStatus)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    frmWartung& w = open();
    station().atmStatus = QStringLiteral("2I30IIPPOFF000000000000000");
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, "Spracheinträge löschen?");
    prompt.ok("Station nicht gesperrt, Datei kann nicht geladen werden");
    w.btnSprachenX_Click();
    EXPECT_EQ(received(0), QStringList{"U0"});
    station().atmStatus = QStringLiteral("2I10IIPPOFF000000000000000");
    prompt.answer(A::Yes, "Spracheinträge löschen?");
    w.btnSprachenX_Click();
    EXPECT_EQ(received(0), (QStringList{"U0", "U0", "X5"}));
}

TEST_F(TransferTest, FileButtonsWhileAnotherExchangeRuns)
{
    // Staff, a price, system data and a system file are put in place, so that for those buttons an
    // empty command log comes from the busy flag and not from a lack of data.
    person(1, "A", 1);
    exec("UPDATE Lager SET [VK-Preis] = 1.239");
    writeSystemFile("V 1 2 3 4 5 6 7 8 9 10 3\r\n");
    frmWartung& w = open();
    writeFile("Quorvel_1.sys", {"V 1"});
    const std::vector<std::function<void()>> clicks = {
        [&] { w.btnPersonal_Click(); }, [&] { w.btnFuhrpark_Click(); }, [&] { w.btnSprachen_Click(); },
        [&] { w.btnSystem_Click(); },   [&] { w.btnPreiseSenden_Click(); }, [&] { w.btnSortenSenden_Click(); },
        [&] { w.btnSorte_Click(0); },
    };
    for (size_t i = 0; i < clicks.size(); ++i) {
        SCOPED_TRACE(i);
        for (const A answer : {A::Yes, A::No}) {
            // The flag is set by hand to play a running exchange. Yes leaves the flag and the
            // abort button as they are, No clears both, and in neither case does the clicked
            // button start its own transfer. Both are set again for every round because No has
            // cleared them.
            Link::CommBusy = true;
            w.btnAbbrechen->show();
            ScriptedPrompt prompt;
            prompt.answer(answer, "Abbrechen?");
            clicks[i]();
            EXPECT_EQ(Link::CommBusy, answer == A::Yes);
            EXPECT_EQ(shown(w.btnAbbrechen), answer == A::Yes);
        }
    }
    Link::CommBusy = true;
    w.btnPreis_Click(0); // a price read asks nothing
    // The flag is shared by the whole process and has to be down again before the next test.
    Link::CommBusy = false;
    EXPECT_TRUE(sims[0].commands().isEmpty());
}

} // namespace

// A file sent at a name the settings give it is read only as a plain file of its own: nothing
// planted under the name reaches the station. A file the user picks in the dialog is the
// user's choice, a link included.
TEST_F(TransferTest, APlantedFileIsNotSentButAPickedLinkIs)
{
    const QString path = dir.file(QStringLiteral("Anlage_2"));
    // The sending function is called directly with the settings' file name, without the window. It
    // adds the marker |gelesen if the file was opened, whereas the expected text is the open error
    // with path and reason alone.
    ExpectEveryPlantedRefused(
        path, dir.file(QStringLiteral("privat/schluessel")),
        [&] { return BoxAnd([&] { return SendFileToStation(path, 1, nullptr).opened ? QStringLiteral("|gelesen") : QString(); }); },
        [&](const QString& reason) { return QStringLiteral("Fehler beim Öffnen der Datei\rCode: '%1': %2").arg(path, reason); });

    frmWartung& w = open();
    choose(1); // station 2
    IniFile::writeString("Quorvel", "SystemFile", "Anlage", Shell::IniFilePath);
    writeFile("Andere.sys", {"V 9"});
    // The first argument is the target and the second the link. Without the link the rest would
    // prove nothing, hence ASSERT. The record 09 further down can only have come through it, from
    // Andere.sys.
    ASSERT_TRUE(QFile::link(dir.file("Andere.sys"), dir.file("Verweis.sys")));
    w.ChooseSystemFile = [&](const QString&) { return dir.file("Verweis.sys"); };
    {
        ScriptedPrompt prompt;
        w.btnSystem_Click();
    }
    EXPECT_EQ(sims[1].terminal().systemData, QStringList{"09" + QString(54, '0')});
}
