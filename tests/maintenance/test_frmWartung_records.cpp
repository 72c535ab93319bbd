// The status button and the fuel records by hand: the count, the fetch into the station's
// fuel-data file with its skips and the offer to clear the station, and the import of a
// fuel-data file into the database.
#include "records_fixture.h"

#include "support/DeepFolder.h"
#include "support/FileBytes.h"
#include "support/FullDisk.h"
#include "support/ModalCloser.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <optional>
#include <unistd.h>

using A = Prompt::Answer;

namespace {
const QString kSkip = QStringLiteral("Soll die Tankung übersprungen");
const QString kClear = QStringLiteral("Löschen der externen Tankungen?");
const QString kKept = QStringLiteral("Die Tankdaten bleiben bis zu ihrer Buchung auch in der Datei '");

// Answers the import's file dialog with path; presets, when given, receives the file it offered.
std::function<void(QWidget&)> picking(const QString& path, QStringList* presets = nullptr)
{
    return [path, presets](QWidget& modal) {
        auto* dialog = qobject_cast<QFileDialog*>(&modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName(), QStringLiteral("dlgFile"));
        if (presets)
            *presets << dialog->selectedFiles().value(0);
        dialog->selectFile(path);
        static_cast<QDialog*>(dialog)->accept();
    };
}
} // namespace

// ---- Status ----------------------------------------------------------------------------

TEST_F(RecordsTest, StatusShowsTheUsageMarks)
{
    frmWartung& w = open();
    sims[0].terminal().usage = QStringLiteral("3");
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Aktuelle Benutzung: X X 0 0 "));
    w.button(QStringLiteral("btnStatus"))->click();
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    EXPECT_EQ(prompt.shown()[0].title, QStringLiteral("Quorvel 3"));
    EXPECT_EQ(received(0), QStringList{"U"});
    EXPECT_TRUE(w.button(QStringLiteral("btnStatus"))->isEnabled());
    EXPECT_FALSE(shown(w.btnAbbrechen));
    EXPECT_FALSE(shown(w.lblMessage));
    EXPECT_FALSE(Link::CommBusy);
}

TEST_F(RecordsTest, StatusInAtmModeDecodesTheReply)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    frmWartung& w = open();
    // open user group, paying by card; automat ready; locked; card terminal ready; note
    // reader OK; pump A ready with nozzle 1, pump B not used; no printer
    sims[0].terminal().atmStatus = QStringLiteral("CI101I") + AnsiChar(0x11) + AnsiChar(224) + QStringLiteral("OFF")
        + QString(14, QLatin1Char('0'));
    ScriptedPrompt prompt;
    prompt.ok();
    w.btnStatus_Click();
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].text,
              QStringLiteral("BK-Kasse: Offener Benutzerkreis\nIdentifikation: Bezahlung nur BK-Kasse\nAutomat: Bereit\n"
                             "Station gesperrt\nBK-Kasse: Bereit\nBanknotenleser: OK\nZapfsäule A: Bereit Zapfhahn 1\n"
                             "Zapfsäule B: Nicht verwendet\nDrucker:  nicht verfügbar"));
    EXPECT_EQ(prompt.shown()[0].title, QStringLiteral("Quorvel"));
    EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::None);
    EXPECT_EQ(received(0), QStringList{"U0"});

    // a letter where the lock digit belongs: the type error, and the button works again
    sims[0].terminal().atmStatus = QStringLiteral("0IX00II00000000000000000000");
    ScriptedPrompt again;
    again.ok(QStringLiteral("Fehler, Code: Typen unverträglich"));
    w.btnStatus_Click();
    EXPECT_EQ(again.shown().at(0).title, QStringLiteral("Quorvel 3"));
    EXPECT_TRUE(w.button(QStringLiteral("btnStatus"))->isEnabled());
}

TEST_F(RecordsTest, StatusWhileAnotherExchangeRunsSendsNothing)
{
    frmWartung& w = open();
    Link::CommBusy = true;
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Benutzung nicht ermittelt"));
    w.btnStatus_Click();
    EXPECT_TRUE(sims[0].commands().isEmpty());
    Link::CommBusy = false;
}

// ---- Count -----------------------------------------------------------------------------

TEST_F(RecordsTest, CountShowsTheStoredRecordsInDecimal)
{
    frmWartung& w = open();
    for (int i = 0; i < 26; ++i)
        sims[0].terminal().records.push_back(record(17, i));
    w.lblTankzahl->setText(QStringLiteral("alt"));
    w.button(QStringLiteral("btnTankzahl"))->click();
    EXPECT_EQ(w.lblTankzahl->text(), QStringLiteral("26"));
    EXPECT_EQ(received(0), QStringList{"J0"});
    EXPECT_FALSE(shown(w.btnAbbrechen));

    // no reply: the label stays empty
    sims[0].queueFault(SimFault::NoReply, 2);
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort"));
    w.btnTankzahl_Click();
    EXPECT_EQ(w.lblTankzahl->text(), QString());
}

// ---- Fetch to file ---------------------------------------------------------------------

TEST_F(RecordsTest, FetchWritesTheRecordsAndClearsTheStationOnlyWhenAsked)
{
    frmWartung& w = open();
    std::vector<QString> records;
    for (int i = 0; i < 5; ++i)
        records.push_back(record(17, i, 1000 + i));
    sims[0].terminal().records = records;
    // records 1 and 3 come through damaged on every try
    sims[0].queueFaultOn(QStringLiteral("R0001"), SimFault::NoReply, 2);
    sims[0].queueFaultOn(QStringLiteral("R0003"), SimFault::BareAck, 2);
    bool busyDuringRead = true;
    sims[0].onCommand = [&busyDuringRead](const QString& c) {
        if (c.mid(7).startsWith(QLatin1Char('R')))
            busyDuringRead = busyDuringRead && Link::CommBusy;
    };
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    prompt.answer(A::Yes, kSkip);
    prompt.answer(A::Yes, kSkip);
    prompt.ok(QStringLiteral("Beim Import der Tankungen sind 2 Tankungen übersprungen worden."));
    prompt.answer(A::Yes, kClear);
    prompt.ok(kKept);
    w.button(QStringLiteral("btnTankDaten"))->click();
    sims[0].onCommand = nullptr;

    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fileLines(stationFile()), (QStringList{lineOf(records[0]), lineOf(records[2]), lineOf(records[4])}));
    EXPECT_EQ(fileLines(logFile()), (QStringList{"Leerzeile", "Leerzeile"}));
    EXPECT_TRUE(busyDuringRead) << "another command could have used the link between two records";
    // neither lock nor unlock: the station was locked before
    const QStringList sent = received(0);
    EXPECT_EQ(sent.first(), QStringLiteral("J0"));
    EXPECT_EQ(sent.last(), QStringLiteral("I"));
    EXPECT_FALSE(sent.contains(QStringLiteral("X1")));
    EXPECT_FALSE(sent.contains(QStringLiteral("X2")));
    EXPECT_TRUE(sims[0].terminal().records.empty());
    EXPECT_EQ(w.lblTankzahl->text(), QStringLiteral("00000"));
    EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
    EXPECT_FALSE(FileIsOpen(Link::kLogFileNumber));
    EXPECT_FALSE(monitor.visible);
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(shown(w.btnAbbrechen));
}

TEST_F(RecordsTest, FetchDeclinedClearKeepsTheStationsRecords)
{
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1), record(17, 2)};
    ScriptedPrompt prompt;
    prompt.answer(A::No, kClear);
    w.btnTankDaten_Click();
    EXPECT_EQ(fileLines(stationFile()).size(), 2);
    EXPECT_EQ(sims[0].terminal().records.size(), 2u);
    EXPECT_EQ(w.lblTankzahl->text(), QStringLiteral("2"));
    EXPECT_FALSE(received(0).contains(QStringLiteral("I")));
}

TEST_F(RecordsTest, FetchStopsWithoutOfferingTheClear)
{
    struct Case {
        const char* name;
        std::function<void(StationSimulator&)> arrange;
        std::function<void(ScriptedPrompt&)> answers;
        int linesWritten;
    };
    const std::vector<Case> cases = {
        {"skip declined",
         [](StationSimulator& s) { s.queueFaultOn(QStringLiteral("R0001"), SimFault::BareAck, 2); },
         [](ScriptedPrompt& p) { p.answer(A::No, kSkip); }, 1},
        {"station not locked",
         [](StationSimulator& s) { s.terminal().locked = false; },
         [](ScriptedPrompt& p) { p.ok(QStringLiteral("Station nicht gesperrt oder Gerät in Benutzung, Datentransfer "
                                                     "derzeit nicht möglich")); },
         0},
        {"no records",
         [](StationSimulator& s) { s.terminal().records.clear(); },
         [](ScriptedPrompt& p) { p.ok(QStringLiteral("Keine Tankungen verfügbar")); }, 0},
        {"no count",
         [](StationSimulator& s) { s.queueFaultOn(QStringLiteral("J0"), SimFault::NoReply, 2); },
         [](ScriptedPrompt& p) {
             p.ok(QStringLiteral("Keine Antwort"));
             p.ok(QStringLiteral("Fehler beim Abfragen der Daten vom Gerät"));
         },
         0},
    };
    frmWartung& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sims[0].terminal().locked = true;
        sims[0].terminal().records = {record(17, 1), record(17, 2), record(17, 3)};
        sims[0].clearFaults();
        c.arrange(sims[0]);
        const size_t held = sims[0].terminal().records.size();
        ScriptedPrompt prompt;
        c.answers(prompt);
        w.btnTankDaten_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(fileLines(stationFile()).size(), c.linesWritten);
        EXPECT_TRUE(QFile::exists(stationFile()));
        EXPECT_EQ(sims[0].terminal().records.size(), held);
        EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
        EXPECT_FALSE(FileIsOpen(Link::kLogFileNumber));
        EXPECT_FALSE(monitor.visible);
        EXPECT_FALSE(Link::CommBusy);
        EXPECT_FALSE(shown(w.btnAbbrechen));
    }
}

TEST_F(RecordsTest, FetchOfMoreThanTenThousandRecordsStopsAtIndex10000)
{
    frmWartung& w = open();
    sims[0].terminal().records.assign(10001, record(17, 5));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Verbindung"));
    w.btnTankDaten_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fileLines(stationFile()).size(), 10000);
    EXPECT_EQ(sims[0].commands().size(), 10001) << "the count and records 0 to 9999";
    EXPECT_EQ(received(0).last(), QStringLiteral("R9999"));
    EXPECT_EQ(sims[0].terminal().records.size(), 10001u);
}

// The settings name the file with its whole path, and a folder may hold a dot (a home folder
// named first.last): the station's number goes into the file's own name only.
TEST_F(RecordsTest, FuelDataFileWithADotInAFolderName)
{
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("max.mustermann/daten")));
    setIni(QStringLiteral("FuelDataFile"), dir.file(QStringLiteral("max.mustermann/daten/Tank")));
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1)};
    ScriptedPrompt prompt;
    prompt.answer(A::No, kClear);
    w.btnTankDaten_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fileLines(dir.file(QStringLiteral("max.mustermann/daten/Tank_1"))), QStringList{lineOf(record(17, 1))});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"max.mustermann"});
}

TEST_F(RecordsTest, FetchWithoutItsLogSendsNothing)
{
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1)};
    setIni(QStringLiteral("LogFileName"), dir.file(QStringLiteral("fehlt/Quorvel.log")));
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Öffnen der Logdatei"));
        w.btnTankDaten_Click();
    }
    // the fuel-data file was opened before the log failed: it is closed again
    EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
    EXPECT_TRUE(sims[0].commands().isEmpty());

}

// A line that cannot be written stops the run: the station is not offered to forget records
// the file does not hold.
TEST_F(RecordsTest, WriteErrorStopsTheFetchWithoutTheClear)
{
    // the disk is full from the first byte of the fuel-data file on
    FullDisk disk(QFileInfo(stationFile()).fileName(), 0);
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1), record(17, 2)};
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Lesen der Tankdaten"));
    w.btnTankDaten_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(received(0), (QStringList{"J0", "R0000"}));
    EXPECT_EQ(sims[0].terminal().records.size(), 2u);
    EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
    EXPECT_FALSE(Link::CommBusy);
}

// A count the link layer declines, because another exchange holds the link, leaves that
// exchange's busy flag alone: only the read this command runs is its own to release.
TEST_F(RecordsTest, ADeclinedCountLeavesTheOtherExchangesLinkBusy)
{
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1)};
    Link::CommBusy = true;
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, QStringLiteral("Abbrechen?")).ok(QStringLiteral("Fehler beim Abfragen der Daten vom Gerät"));
        w.btnTankDaten_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_TRUE(Link::CommBusy);
    EXPECT_TRUE(sims[0].commands().isEmpty());
    EXPECT_EQ(sims[0].terminal().records.size(), 1u);
    Link::CommBusy = false;
}

// ---- Import ----------------------------------------------------------------------------

// The station's own file is offered first; booked twice, its records are booked once.
TEST_F(RecordsTest, ImportOfTheStationsFileBooksEachRecordOnce)
{
    frmWartung& w = open();
    sims[0].terminal().records = {record(17, 1, 1111), record(18, 2, 2222)};
    {
        ScriptedPrompt prompt;
        prompt.answer(A::No, kClear);
        w.btnTankDaten_Click();
    }
    ASSERT_EQ(fileLines(stationFile()).size(), 2);
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, QStringLiteral("Wollen Sie die Tankdaten von ") + stationFile() + QStringLiteral(" einlesen"));
        prompt.ok(QStringLiteral("Daten importiert"));
        ModalCloser never([](QWidget&) { ADD_FAILURE() << "no dialog expected"; });
        w.button(QStringLiteral("btnTankdatenImport"))->click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(fuellings(), 2);
    }
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE FPtr = 17 AND Menge = 1111 AND Station = ?"),
                     {QStringLiteral("Hof Nord")})
                  .toInt(),
              1);
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = 1")).toLongLong(), 100000 - 1111 - 2222);
    EXPECT_TRUE(sims[0].commands().size() == 3) << "the import uses no station link";
}

TEST_F(RecordsTest, ImportDialogWhenTheOfferIsDeclinedOrTheFileMissing)
{
    frmWartung& w = open();
    // another file, chosen in the dialog after declining the station's own
    const QString other = dir.file(QStringLiteral("anders.tnk"));
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Cp1252::encode(lineOf(record(18, 7, 3333)) + QStringLiteral("\r\n")));
    }
    {
        QFile f(stationFile());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Cp1252::encode(lineOf(record(17, 1, 1111)) + QStringLiteral("\r\n")));
    }
    QStringList presets;
    ModalCloser chooser(picking(other, &presets));
    {
        ScriptedPrompt prompt;
        prompt.answer(A::No, QStringLiteral("einlesen"));
        prompt.ok(QStringLiteral("Daten importiert"));
        w.btnTankdatenImport_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(presets, QStringList{stationFile()});
    EXPECT_EQ(scalar(QStringLiteral("SELECT Menge FROM Tankdaten")).toInt(), 3333);

    // the station's file gone: straight to the dialog; a name that does not exist is refused
    QFile::remove(stationFile());
    QFile::remove(other);
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Die Tankdatendatei ") + other + QStringLiteral(" kann nicht gefunden werden"));
        w.btnTankdatenImport_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(fuellings(), 1);
}

// A file the user picks in the dialog is read as the user chose it: through a link, or under
// a second name. The station's own file, offered by the name the program makes, is taken
// only as a plain file of its own.
TEST_F(RecordsTest, APickedLinkOrSecondNameIsImported)
{
    frmWartung& w = open();
    const QString real = dir.file(QStringLiteral("ablage/echt.tnk"));
    const QString picked = dir.file(QStringLiteral("gewaehlt.tnk"));
    ASSERT_TRUE(QDir().mkpath(QFileInfo(real).absolutePath()));
    const auto putRecord = [&](int quantity) {
        PutFile(real, Cp1252::encode(lineOf(record(17, quantity % 60, quantity)) + QStringLiteral("\r\n")));
    };
    const auto booked = [this](int quantity) {
        return scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE Menge = ? AND Station = ?"),
                      {quantity, QStringLiteral("Hof Nord")})
            .toInt();
    };
    const struct {
        const char* what;
        int quantity;
        int (*make)(const char* target, const char* name);
    } cases[] = {{"a link", 1111, &::symlink}, {"a second name", 2222, &::link}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        putRecord(c.quantity);
        ASSERT_EQ(c.make(QFile::encodeName(real).constData(), QFile::encodeName(picked).constData()), 0);
        ModalCloser chooser(picking(picked));
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Daten importiert"));
        w.btnTankdatenImport_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(chooser.count(), 1);
        EXPECT_EQ(booked(c.quantity), 1);
        EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
        QFile::remove(picked);
    }

    putRecord(3333);
    ASSERT_TRUE(QFile::link(real, stationFile()));
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, QStringLiteral("Wollen Sie die Tankdaten von ") + stationFile());
    prompt.ok(QStringLiteral("Fehler beim Öffnen der Datei '%1' zum Lesen\rCode: 75, Die Datei ist eine Verknüpfung")
                  .arg(stationFile()));
    prompt.ok(QStringLiteral("Daten fehlerhaft oder unvollständig importiert"));
    w.btnTankdatenImport_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(booked(3333), 0);
    EXPECT_EQ(fuellings(), 2);
}

TEST_F(RecordsTest, ImportDialogCancelledDoesNothing)
{
    frmWartung& w = open();
    ModalCloser cancel([](QWidget& modal) { static_cast<QDialog&>(modal).reject(); });
    ScriptedPrompt prompt; // no box at all
    w.btnTankdatenImport_Click();
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_EQ(fuellings(), 0);
}

// ---- Records that only the file holds --------------------------------------------------

// Before the station may forget records that are not booked, a copy of its file is kept
// under a name no run writes: the next run rewrites the station's file, the copy stays, and
// from there the records book as station 1's. Declining the clear leaves no copy behind.
TEST_F(RecordsTest, RecordsTheStationForgotAreKeptUntilTheyAreBooked)
{
    frmWartung& w = open();
    const std::vector<QString> held = {record(17, 1, 1111), record(18, 2, 2222)};
    const auto copies = [this] { return QDir(dir.path()).entryList({QStringLiteral("Quorvel_1-*.tnk")}); };
    sims[0].terminal().records = held;
    {
        ScriptedPrompt prompt;
        prompt.answer(A::No, kClear);
        w.btnTankDaten_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_TRUE(copies().isEmpty());
    QString kept;
    {
        ScriptedPrompt prompt;
        prompt.answer(A::Yes, kClear);
        prompt.ok(kKept);
        w.btnTankDaten_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        ASSERT_EQ(prompt.shown().size(), 2u);
        kept = prompt.shown()[1].text.section(QLatin1Char('\''), 1, 1);
    }
    ASSERT_TRUE(sims[0].terminal().records.empty());
    EXPECT_EQ(copies(), QStringList{QFileInfo(kept).fileName()});
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Tankungen verfügbar"));
        w.btnTankDaten_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(fileLines(stationFile()), QStringList{});
    EXPECT_EQ(fileLines(kept), (QStringList{lineOf(held[0]), lineOf(held[1])}));

    ModalCloser chooser(picking(kept));
    ScriptedPrompt prompt;
    prompt.answer(A::No, QStringLiteral("einlesen"));
    prompt.ok(QStringLiteral("Daten importiert"));
    w.btnTankdatenImport_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE Station = ? AND Menge IN (1111, 2222)"),
                     {QStringLiteral("Hof Nord")})
                  .toInt(),
              2);
}

// The file does not take every line (a full disk at a line end or within a line), or it
// changed under the read: the station is not offered to forget anything, and the broken file
// goes; the next run writes every record and offers the clear.
TEST_F(RecordsTest, AFileThatDidNotTakeEveryRecordOffersNoClear)
{
    frmWartung& w = open();
    const std::vector<QString> held = {record(17, 1, 1111), record(18, 2, 2222), record(17, 3, 3333)};
    const qint64 lineBytes = lineOf(held[0]).size() + 2;
    const QString kNotWritten = QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: Die Zeile konnte nicht in die Datei");
    const struct {
        const char* what;
        qint64 room;   // -1: the disk has room, but another writer empties the file during the read
    } cases[] = {{"full at a line end", lineBytes}, {"full within a line", lineBytes + 7}, {"emptied meanwhile", -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sims[0].terminal().records = held;
        std::optional<FullDisk> disk;
        if (c.room >= 0)
            disk.emplace(QStringLiteral("Quorvel_1.tnk"), c.room);
        else
            sims[0].onCommand = [this](const QString& command) {
                if (command.mid(7).startsWith(QLatin1String("R0002")))
                    QFile(stationFile()).resize(0);
            };
        ScriptedPrompt prompt;
        prompt.ok(kNotWritten);
        w.btnTankDaten_Click();
        sims[0].onCommand = nullptr;
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(sims[0].terminal().records, held);
        EXPECT_FALSE(received(0).contains(QStringLiteral("I")));
        EXPECT_FALSE(QFile::exists(stationFile()));
        EXPECT_FALSE(FileIsOpen(Link::kDataFileNumber));
        EXPECT_FALSE(Link::CommBusy);
    }
    ScriptedPrompt prompt;
    prompt.answer(A::Yes, kClear);
    prompt.ok(kKept);
    w.btnTankDaten_Click();
    EXPECT_EQ(fileLines(stationFile()), (QStringList{lineOf(held[0]), lineOf(held[1]), lineOf(held[2])}));
    EXPECT_TRUE(sims[0].terminal().records.empty());
}

// A file named for station 2 is refused under station 1, whose records it does not hold;
// under station 2 it books once, however often it is imported. The settings may name the
// fuel-data file deep down the folders, longer than the 79 characters of other settings: the
// import takes the name whole, both for the station's file it offers and for the station a
// picked file belongs to.
TEST_F(RecordsTest, AFileOfAnotherStationIsNotImportedUnderTheChosenOne)
{
    frmWartung& w = open();
    const QString deep = MakeDeepFolder(dir.file(QStringLiteral("tief")), 120);
    ASSERT_FALSE(deep.isEmpty());
    int booked = 0;
    for (const QString& folder : {dir.path(), deep}) {
        const QString configured = folder + QStringLiteral("/Quorvel.tnk");
        const QString file = folder + QStringLiteral("/Quorvel_2.tnk");
        SCOPED_TRACE(configured.toStdString());
        setIni(QStringLiteral("FuelDataFile"), configured);
        {
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(Cp1252::encode(lineOf(record(17, booked + 1, 1111)) + QStringLiteral("\r\n")
                                   + lineOf(record(18, booked + 2, 2222)) + QStringLiteral("\r\n")));
        }
        choose(0);
        {
            ModalCloser chooser(picking(file));
            ScriptedPrompt prompt;
            prompt.ok(QStringLiteral("Die Datei %1 enthält die Tankdaten der Station 2, nicht der gewählten Station 1. "
                                     "Die Daten werden nicht importiert.")
                          .arg(file));
            w.btnTankdatenImport_Click();
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_EQ(chooser.count(), 1);
        }
        EXPECT_EQ(fuellings(), booked);

        choose(1);
        for (int run = 0; run < 2; ++run) {
            SCOPED_TRACE(run);
            ScriptedPrompt prompt;
            prompt.answer(A::Yes, QStringLiteral("Wollen Sie die Tankdaten von ") + file + QStringLiteral(" einlesen"));
            prompt.ok(QStringLiteral("Daten importiert"));
            ModalCloser never([](QWidget&) { ADD_FAILURE() << "no dialog expected"; });
            w.btnTankdatenImport_Click();
            EXPECT_EQ(prompt.pending(), 0u);
            EXPECT_EQ(scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE Station = ?"), {QStringLiteral("Hof Süd")})
                          .toInt(),
                      booked + 2);
        }
        booked += 2;
        EXPECT_EQ(fuellings(), booked);
    }
}
