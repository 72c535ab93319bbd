// The station journals of the maintenance window against the simulated station: the TDS
// journal files in both modes (golden files), the card journal file, its count and clearing,
// the watchdog limit of the card journal fetch, and the card terminal's reset.
#include "journals_fixture.h"
#include "shell/frmStart.h"
#include "support/FullDisk.h"
#include "support/PlantedNames.h"

#include <QTimer>
#include <set>

using A = Prompt::Answer;

namespace {
// The text has two uses: as the status written into the journal file and, without its "ERROR: ",
// as the message shown to the user.
const QString kNoAnswer = QStringLiteral("ERROR: Fehler beim Holen der Daten, Keine Antwort");
// The name is made of a prefix, the station's name and the time as two digits each for year,
// month, day, hour and minute: 2501201500 is 20 January 2025, 15:00. The tests' time stands still,
// so repeated fetches of a station write to the same name and each replaces the file before it.
const QString kStdName = QStringLiteral("TDJNL_Hof Nord_2501201500.jnl");
const QString kCardName = QStringLiteral("BKJNL_Hof Nord_2501201500.jnl");
const QString kNotFetched = QStringLiteral("Die Journaldaten wurden nicht abgeholt");
const QString kTakesLong = QStringLiteral("Diese Funktion kann bis zu 10 Minuten dauern. Weiter?");

// Splits a journal into its lines. A file that ends in CR LF leaves an empty piece behind the last
// separator, which is dropped so that back() is the last real line; an empty file gives an empty
// list.
QStringList LinesOf(const QByteArray& bytes)
{
    QStringList lines = Cp1252::decode(bytes).split(QStringLiteral("\r\n"));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// A card journal of records of 128 bytes: each holds its text with a zero byte after the
// tenth character and is filled up with zeros.
QByteArray CardRecords(int count)
{
    QByteArray journal;
    for (int k = 1; k <= count; ++k) {
        // The text mixes CR LF, a lone LF and bytes above 0x7F, so that a text conversion or a
        // change of line ends on the way to the file shows up in the comparison.
        QByteArray text = QByteArray("Kasse 1 Beleg ") + QByteArray::number(k) + "\r\nBetrag 12,50 EUR\n\xC4nderung \xFF\r\n";
        text.insert(10, '\0');
        // The text is far shorter than 128 bytes, so it is padded and not cut, and sizes can be
        // reckoned from the count: three records are 384 bytes.
        journal += text.leftJustified(128, '\0');
    }
    return journal;
}
} // namespace

// ---- The TDS journal, standard mode ----------------------------------------------------

TEST_F(JournalTest, StandardFetchWritesEveryEntryTheStationDelivers)
{
    // Three entries show the whole cycle: MJR sets the filter and starts, MJ0 and MJ1 bring the
    // two parts of an entry, MJS steps on. The third MJS finds no further entry and ends the
    // fetch, so there are as many MJS as entries.
    addStdEntries(3);
    // the commands sent alone end in LF CR; the reads echoed to the monitor take its CR LF
    for (const char* prefix : {"MJR", "MJS"})
        sims[0].requireLineEnd(QString::fromLatin1(prefix), "\n\r");
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4); // "Gesamt"
    ScriptedPrompt prompt;
    w.btnGetJournal_Click();

    // In standard mode a successful fetch is silent, while mode "ATM" confirms it with a message.
    EXPECT_TRUE(prompt.shown().empty());
    ASSERT_EQ(journalFiles("TDJNL_"), QStringList{kStdName});
    // golden() is given the path because the journal's header line contains it, and the folder
    // differs from run to run.
    EXPECT_EQ(fileBytes(kStdName), golden("tdjnl_std_three.jnl", journalPath(kStdName)));
    // A filter field that is not set is filled with F. "Gesamt" sets no first date, and both
    // number boxes are empty, so staff, vehicle and date are all open.
    QStringList expected{QStringLiteral("MJRFFFFFFFFFFFFFFFFFFFFFFFF0000")};
    for (int i = 0; i < 3; ++i)
        expected << "MJ0" << "MJ1" << "MJS";
    EXPECT_EQ(received(0), expected);
    EXPECT_TRUE(sims[0].refused().isEmpty()) << sims[0].refused().join('|').toStdString();
    // the monitor showed the frames and is gone again, the link is free
    EXPECT_GE(monitor.shown, 1);
    EXPECT_TRUE(monitor.content.contains(QStringLiteral("MJ1")));
    EXPECT_FALSE(monitor.visible);
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(shown(w.btnAbbrechen));
}

// A journal written to a full disk is never taken for fetched: in both modes the user is told
// that the file did not take it (the disk holds nothing of what the file's buffer held).
TEST_F(JournalTest, AJournalThatDidNotReachTheDiskIsReported)
{
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4);
    for (const char* mode : {"", "ATM"}) {
        SCOPED_TRACE(mode);
        // The mode is changed while the window is open; each click goes by the value it finds
        // then.
        Shell::ActiveOperationMode = QString::fromLatin1(mode);
        std::vector<TdsJournalEntry>& entries = sims[0].terminal().journals.tdsEntries;
        entries.clear();
        if (*mode)
            entries.push_back({QString(), QStringLiteral("0000100A"), QDate(2025, 1, 1), atmEntry(9, "0000100A")});
        else
            addStdEntries(3);
        // The failure comes at the flush, not at a write: the short journal fits into the file's
        // buffer, so the writes succeed and the loss shows when the buffer goes to the disk.
        // Checking the writes alone would miss it.
        FullDisk disk = FullDisk::atFlush(QStringLiteral("TDJNL_"));
        ScriptedPrompt prompt;
        // In mode "ATM" the message about the entries comes first and the one about the file after
        // it, so two boxes are expected there and one in standard mode.
        if (*mode)
            prompt.ok(QStringLiteral("Journaldaten abgeholt"));
        prompt.ok(QStringLiteral("Fehler beim Holen der Journaldaten, Code: Die Journaldatei '%1' konnte nicht "
                                 "vollständig geschrieben werden")
                      .arg(journalPath(kStdName)));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(fileBytes(kStdName), QByteArray());
        EXPECT_FALSE(Link::CommBusy);
    }
}

// A number goes into the filter as five hexadecimal digits followed by 00A, so staff 1 becomes
// 0000100A. The range of ten days counts today: from 20 January it starts on the 11th, hence
// 20250111. The entries carry 0000200A, so none fits.
TEST_F(JournalTest, StandardFilterOfStaffAndRange)
{
    addStdEntries(2, QStringLiteral("0000200A"));
    frmWartung& w = open();
    w.box("txtJrnlPID")->setText(QStringLiteral(" 1 "));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine passenden Einträge gefunden"));
    w.btnGetJournal_Click();

    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sims[0].terminal().journals.filters, QStringList{QStringLiteral("0000100AFFFFFFFF202501110000")});
    // The check of the box runs in the command and writes its trimmed form back, so the header
    // line below shows "1" without the blanks.
    EXPECT_EQ(w.box("txtJrnlPID")->text(), QStringLiteral("1"));
    // No matching entry is a result and not an error: the file is still written, with its header
    // and the status OK.
    EXPECT_EQ(LinesOf(fileBytes(kStdName)),
              (QStringList{QStringLiteral("Header STD ") + journalPath(kStdName) + " 20250120150000 10-Tage 1 ",
                           QStringLiteral("Status: OK")}));
}

// The same letter can come at the start or at the step to the next entry, and what it means to the
// user depends on that. "2" at the start means nothing was found and is reported; after an entry
// it is the normal end and shows no box. The status line is the same in both places.
TEST_F(JournalTest, StandardRefusalsAtTheStartAndAfterAnEntry)
{
    struct Case {
        const char* letter;
        const char* atStart;     // message when the read start is refused
        const char* afterEntry;  // message when the step to the next entry is refused ("" none)
        const char* status;
    };
    const Case cases[] = {
        {"1", "Die Station ist nicht gesperrt oder derzeit in Verwendung", "Station nicht gesperrt oder in Verwendung",
         "ERROR: Station in Verwendung"},
        {"2", "Keine passenden Einträge gefunden", "", "OK"},
        {"3", "Einrichtung fehlt", "Einrichtung fehlt", "ERROR: Einrichtung fehlt"},
        {"4", "Station in Verwendung", "Station in Verwendung", "ERROR: Station in Verwendung"},
        {"5", "Journalzeiger fehlerhaft", "Journalzeiger fehlerhaft", "ERROR: Journalzeiger fehlerhaft"},
        {"6", "Lesefehler von Einrichtung", "Lesefehler von Einrichtung", "ERROR: Lesefehler von Einrichtung"},
    };
    addStdEntries(2);
    frmWartung& w = open();
    for (const Case& c : cases) {
        for (const char* refused : {"MJR", "MJS"}) {
            SCOPED_TRACE(std::string(refused) + " " + c.letter);
            const bool atStart = QByteArray(refused) == "MJR";
            // The whole map is assigned, which removes the refusal of the round before. A leftover
            // MJR refusal would keep the MJS case from reaching its first entry.
            sims[0].terminal().refusals = {{QString::fromLatin1(refused), QString::fromLatin1(c.letter)}};
            ScriptedPrompt prompt;
            const char* message = atStart ? c.atStart : c.afterEntry;
            if (*message)
                prompt.ok(QString::fromUtf8(message));
            w.btnGetJournal_Click();
            EXPECT_EQ(prompt.pending(), 0u);
            const QStringList lines = LinesOf(fileBytes(kStdName));
            // Header and status make two lines. A refusal at the first MJS comes after one entry
            // has been written, which makes three.
            ASSERT_EQ(lines.size(), atStart ? 2 : 3);
            if (!atStart) {
                EXPECT_EQ(lines[1], QStringLiteral("1 ") + stdEntry(1, "0000100A", "0000200A"));
            }
            EXPECT_EQ(lines.back(), QStringLiteral("Status: ") + QString::fromUtf8(c.status));
        }
    }
}

// A stop by the user shows no message, a silent station shows one. In both cases the entries read
// so far stay in the file, and the golden files fix how it ends.
TEST_F(JournalTest, StandardAbortAndSilenceAreNoSuccess)
{
    addStdEntries(3);
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4);
    {
        // stopped while the station is asked for the third entry
        stoppedAt(QStringLiteral("MJS"), 2, [&w] { w.btnGetJournal_Click(); });
        EXPECT_EQ(fileBytes(kStdName), golden("tdjnl_std_abort.jnl", journalPath(kStdName)));
    }
    {
        // the station falls silent after the first entry
        sims[0].queueFaultOn(QStringLiteral("MJS"), SimFault::NoReply, 2);
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(fileBytes(kStdName), golden("tdjnl_std_noreply.jnl", journalPath(kStdName)));
    }
    EXPECT_FALSE(Link::CommBusy);
}

// Loses the second part of the second entry. Half an entry must not look like a complete one, so
// besides the link's message the window reports that the fetch failed.
TEST_F(JournalTest, StandardEntryPartMissing)
{
    addStdEntries(3);
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4);
    int parts = 0;
    sims[0].onCommand = [&](const QString& c) {
        // Entries of commands() and the argument here carry seven characters of frame ahead of the
        // command. The hook runs before the reply is made, so the fault meets this very MJ1; it
        // counts two, one for the command and one for its repetition.
        if (c.mid(7).startsWith(QLatin1String("MJ1")) && ++parts == 2)
            sims[0].queueFaultOn(QStringLiteral("MJ1"), SimFault::NoReply, 2);
    };
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    prompt.ok(QStringLiteral("Fehler beim Holen der Daten"));
    w.btnGetJournal_Click();
    // The hook holds a reference to the local counter and must be gone before that goes out of
    // scope.
    sims[0].onCommand = nullptr;
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(fileBytes(kStdName), golden("tdjnl_std_partmissing.jnl", journalPath(kStdName)));
}

TEST_F(JournalTest, FetchNeedsItsFolderAndAFreeLink)
{
    addStdEntries(1);
    frmWartung& w = open();
    {
        // Without a folder there is no file name, so the fetch ends before it creates a file or
        // sends anything to the station.
        setIni("JrnlDirectory", QString());
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Dateiname für Journaldatei fehlt"));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Critical);
        EXPECT_TRUE(journalFiles("TDJNL_").isEmpty());
        EXPECT_TRUE(sims[0].commands().isEmpty());
    }
    // with or without a closing "\" the same file
    setIni("JrnlDirectory", QStringLiteral("Journale\\"));
    w.btnGetJournal_Click();
    EXPECT_EQ(journalFiles("TDJNL_"), QStringList{kStdName});

    // another exchange running: "Nein" leaves it, "Ja" frees the link; nothing is sent
    const int sent = int(sims[0].commands().size());
    for (const A answer : {A::No, A::Yes}) {
        // Stands in for an exchange that is under way. "Ja" clears CommBusy and hides the monitor
        // but does not go on with the fetch; the user has to press the button again.
        Link::CommBusy = true;
        monitor.visible = true;
        ScriptedPrompt prompt;
        prompt.answer(answer, QStringLiteral("Abbrechen?"));
        w.btnGetJournal_Click();
        EXPECT_EQ(Link::CommBusy, answer == A::No);
        EXPECT_EQ(monitor.visible, answer == A::No);
    }
    EXPECT_EQ(int(sims[0].commands().size()), sent);
}

// ---- The TDS journal, mode "ATM" -------------------------------------------------------

TEST_F(JournalTest, AtmFetchFiltersByVehicle)
{
    // The simulated station holds two entries of vehicle 42 and, between them, one of vehicle 7,
    // so that the filter has to skip one in the middle and not just stop early.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    JournalTerminal& j = sims[1].terminal().journals;
    for (int i = 1; i <= 3; ++i) {
        const QString vehicle = i == 2 ? QStringLiteral("0000700A") : QStringLiteral("0002A00A");
        j.tdsEntries.push_back({QString(), vehicle, QDate(2025, 1, 1), atmEntry(i, vehicle)});
    }
    frmWartung& w = open();
    choose(1);
    w.cmbJrnlRange->setCurrentIndex(4);
    w.box("txtJrnlPID")->setText(QStringLiteral("5"));
    w.box("txtJrnlFID")->setText(QStringLiteral("42"));
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Journaldaten abgeholt"));
    w.btnGetJournal_Click();

    EXPECT_EQ(prompt.pending(), 0u);
    // 42 is 2A in hexadecimal, hence 0002A00A. In this mode the filter holds vehicle and date
    // alone: the staff number 5 typed in above has no place in it.
    EXPECT_EQ(j.filters, QStringList{QStringLiteral("0002A00AFFFFFFFF0000")});
    const QString name = QStringLiteral("TDJNL_Hof Süd_2501201500.jnl");
    ASSERT_EQ(journalFiles("TDJNL_"), QStringList{name});
    EXPECT_EQ(fileBytes(name), golden("tdjnl_atm_vehicle.jnl", journalPath(name)));
    // MJR already brings the first entry and each MJS the next, without the MJ0 and MJ1 of
    // standard mode. Two entries therefore take one MJR and two MJS, the last one finding the end.
    EXPECT_EQ(received(1), (QStringList{"MJR0002A00AFFFFFFFF0000", "MJS", "MJS"}));
}

// Unlike standard mode, this one gives letters 1 and 4 the same text. The entries column says how
// many entries stand in the file: none when MJR is refused, one when the first MJS is.
TEST_F(JournalTest, AtmRepliesAndAbort)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    JournalTerminal& j = sims[0].terminal().journals;
    for (int i = 1; i <= 3; ++i)
        j.tdsEntries.push_back({QString(), QStringLiteral("0000100A"), QDate(2025, 1, 1), atmEntry(i, "0000100A")});
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4);
    const QString name = kStdName;
    struct Case {
        const char* refused;
        const char* letter;
        const char* message;
        int entries;
        const char* status;
    };
    const Case cases[] = {
        {"MJR", "2", "Keine passenden Einträge gefunden", 0, "OK"},
        {"MJR", "1", "Station in Verwendung oder nicht gesperrt", 0, "ERROR: Station in Verwendung oder nicht gesperrt"},
        {"MJS", "4", "Station in Verwendung oder nicht gesperrt", 1, "ERROR: Station in Verwendung oder nicht gesperrt"},
        {"MJS", "3", "Einrichtung fehlt", 1, "ERROR: Einrichtung fehlt"},
        {"MJS", "5", "Journalzeiger fehlerhaft", 1, "ERROR: Journalzeiger fehlerhaft"},
        {"MJR", "6", "Lesefehler von Einrichtung", 0, "ERROR: Lesefehler von Einrichtung"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.refused) + c.letter);
        sims[0].terminal().refusals = {{QString::fromLatin1(c.refused), QString::fromLatin1(c.letter)}};
        ScriptedPrompt prompt;
        prompt.ok(QString::fromUtf8(c.message));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        const QStringList lines = LinesOf(fileBytes(name));
        // Header and status line, and between them the entries that arrived before the refusal.
        ASSERT_EQ(lines.size(), 2 + c.entries);
        EXPECT_EQ(lines.back(), QStringLiteral("Status: ") + QString::fromUtf8(c.status));
    }
    sims[0].terminal().refusals.clear();

    // no reply to the read start
    {
        sims[0].queueFaultOn(QStringLiteral("MJR"), SimFault::NoReply, 2);
        ScriptedPrompt prompt;
        // The link reports the silence first; then the window says that the fetch failed. The
        // second text is also the one kept in the status line.
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        prompt.ok(QStringLiteral("Fehler beim Holen der Daten, Keine Antwort"));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(LinesOf(fileBytes(name)).back(), QStringLiteral("Status: ") + kNoAnswer);
    }
    // stopped between two entries: the entries read so far, no status line
    {
        stoppedAt(QStringLiteral("MJS"), 1, [&w] { w.btnGetJournal_Click(); });
        const QStringList lines = LinesOf(fileBytes(name));
        // Header and one entry. The absent status line is how a stopped journal can be told from
        // one that ran to its end or failed.
        ASSERT_EQ(lines.size(), 2);
        EXPECT_EQ(lines[1], QStringLiteral("1 ") + atmEntry(1, "0000100A"));
        EXPECT_FALSE(Link::CommBusy);
    }
}

// ---- The card journal ------------------------------------------------------------------

TEST_F(JournalTest, CardJournalFileHoldsTheJournalsBytes)
{
    // MPR1 asks for the journal's length in bytes, MTR loads a sector and MR reads one paragraph
    // of it. The commands expected below show the arithmetic: 256 bytes take 16 paragraphs, so a
    // paragraph has 16 bytes, and the 24 paragraphs 8 to 31 of a sector hold 384.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    struct Case {
        quint32 pointer;
        const char* goldenFile; // "" an empty file
        QStringList commands;
    };
    QStringList paragraphs8to23, paragraphs8to31;
    for (int p = 8; p <= 31; ++p) {
        // The paragraph is sent as two hexadecimal digits in capitals: 8 becomes MR08 and 31
        // becomes MR1F.
        const QString mr = QStringLiteral("MR%1").arg(p, 2, 16, QLatin1Char('0')).toUpper();
        (p <= 23 ? paragraphs8to23 : paragraphs8to31) << mr;
    }
    // Up to here the second list holds 24 to 31 alone; now it becomes the full sector.
    paragraphs8to31 = paragraphs8to23 + paragraphs8to31;
    // The first sector is loaded even when the pointer is 0. At 384 bytes the first sector is used
    // up exactly, and the next one, 0FAA, is still loaded although no paragraph of it is read.
    const Case cases[] = {
        {0, "", QStringList{"MPR1", "MTR00000FA9"}},
        {256, "bkjnl_256.jnl", QStringList{"MPR1", "MTR00000FA9"} + paragraphs8to23},
        {384, "bkjnl_384.jnl", QStringList{"MPR1", "MTR00000FA9"} + paragraphs8to31 + QStringList{"MTR00000FAA"}},
    };
    frmWartung& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        StationSimulator& sim = sims[0];
        JournalTerminal& j = sim.terminal().journals;
        j.sectors.clear();
        // more on the card than the pointer counts: what lies behind it is not read
        j.setCardJournal(CardRecords(4));
        // Must follow setCardJournal(), which lets the pointer cover the whole journal; the tests
        // that do not set it rely on that.
        j.cardPointer = c.pointer;
        const qsizetype before = sim.commands().size();
        // The mark of the round before would satisfy the check below even if this fetch had set
        // none.
        w.BKJournalFetched.clear();
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Funktion ausgeführt"));
        w.btnATMGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(w.BKJournalFetched, std::set<qint32>{1});
        ASSERT_EQ(journalFiles("BKJNL_"), QStringList{kCardName});
        // A pointer of 0 still creates the file, with nothing in it, and counts as a complete
        // fetch.
        EXPECT_EQ(fileBytes(kCardName), *c.goldenFile ? golden(QString::fromLatin1(c.goldenFile)) : QByteArray());
        QStringList sent;
        for (qsizetype i = before; i < sim.commands().size(); ++i)
            sent << sim.commands()[i].mid(7).chopped(2);
        EXPECT_EQ(sent, c.commands);
    }
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(monitor.visible);
}

TEST_F(JournalTest, CardJournalStopsOnAFailedReadAndTheClearWarns)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    JournalTerminal& j = sims[0].terminal().journals;
    // A sector holds 384 bytes, so 1024 bytes are two full sectors and 256 bytes of a third. A
    // fault in the second sector thus has data both before and after it.
    j.setCardJournal(CardRecords(8)); // 1024 bytes: sectors 4009 to 4011
    frmWartung& w = open();
    struct Case {
        const char* name;
        std::function<void()> fault;
        QStringList messages;
    };
    int reads = 0;
    const Case cases[] = {
        // the fifth paragraph of the second sector does not come
        {"paragraph",
         [&] {
             sims[0].onCommand = [&](const QString& c) {
                 // The first sector takes 24 reads, so the 29th MR is the fifth of the second
                 // sector. A repetition counts on to 30 and does not queue the fault again.
                 if (c.mid(7).startsWith(QLatin1String("MR")) && ++reads == 24 + 5)
                     sims[0].queueFaultOn(QStringLiteral("MR"), SimFault::NoReply, 2);
             };
         },
         {QStringLiteral("Keine Antwort vom Ziel")}},
        // a paragraph answered without its data
        {"bare",
         [&] {
             sims[0].onCommand = [&](const QString& c) {
                 // One fault is enough here: a bare acknowledgement is a reply, so the command is
                 // not repeated, and the window has to notice the missing data itself.
                 if (c.mid(7).startsWith(QLatin1String("MR")) && ++reads == 24 + 5)
                     sims[0].queueFaultOn(QStringLiteral("MR"), SimFault::BareAck, 1);
             };
         },
         {QStringLiteral("Fehler beim Holen der Daten")}},
        // the second sector is not loaded
        {"sector",
         [&] {
             sims[0].onCommand = [&](const QString& c) {
                 // MR1F is the last read of a sector, and what follows it is the MTR of the next.
                 // Queued at the start, the fault would meet the first sector instead.
                 if (c.mid(7).startsWith(QLatin1String("MR1F")))
                     sims[0].queueFaultOn(QStringLiteral("MTR"), SimFault::NoReply, 2);
             };
         },
         {QStringLiteral("Keine Antwort vom Ziel")}},
        // the second sector is refused
        {"refused",
         [&] {
             sims[0].onCommand = [&](const QString& c) {
                 // Set at the last read for the same reason: the refusal is for MTR, and the first
                 // sector has to load before it holds.
                 if (c.mid(7).startsWith(QLatin1String("MR1F")))
                     sims[0].terminal().refusals = {{QStringLiteral("MTR"), QStringLiteral("1")}};
             };
         },
         {QStringLiteral("Die Station ist derzeit in Verwendung oder nicht gesperrt")}},
    };
    // Records are built from their number alone, so the first 384 bytes of eight records equal
    // those of four, and the golden file of the test above can serve.
    const QByteArray firstSector = golden("bkjnl_384.jnl");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        reads = 0;
        sims[0].terminal().refusals.clear();
        c.fault();
        ScriptedPrompt prompt;
        for (const QString& m : c.messages)
            prompt.ok(m);
        w.btnATMGetJournal_Click();
        sims[0].onCommand = nullptr;
        // Removes faults that were queued but not used up; they would otherwise meet a command of
        // the next case or of the clear.
        sims[0].clearFaults();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_TRUE(w.BKJournalFetched.empty());
        // the first sector was written whole, nothing of the second
        EXPECT_EQ(fileBytes(kCardName), firstSector);
        EXPECT_FALSE(Link::CommBusy);
    }
    sims[0].terminal().refusals.clear();

    // the clear warns before an unread journal goes: "Nein" keeps it
    {
        ScriptedPrompt prompt;
        // "Nein" to the warning ends the command at once; the question about the duration does not
        // follow.
        prompt.answer(A::No, kNotFetched);
        w.btnATMClear_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(j.journalClears, 0);
    }
    // after a complete fetch the clear asks only how long it may take
    {
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Funktion ausgeführt"));
        w.btnATMGetJournal_Click();
        EXPECT_EQ(w.BKJournalFetched, std::set<qint32>{1});
        prompt.answer(A::Yes, kTakesLong);
        prompt.ok(QStringLiteral("Funktion ausgeführt"));
        w.btnATMClear_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(j.journalClears, 1);
        // Clearing sets the station's pointer back to 0, so a fetch after it would give an empty
        // file.
        EXPECT_EQ(j.cardPointer, 0u);
    }
}

// A journal fetched whole counts for its station only, and only until the next fetch of it:
// after a fetch that failed, or for another station, the clear warns again.
TEST_F(JournalTest, TheClearWarnsAfterAFailedFetchAndForAnotherStation)
{
    // BKJournalFetched holds the numbers of the stations whose journal was read to its end. A
    // fetch adds its station on success and must take it out otherwise, as the clear relies on it
    // to decide whether to warn.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    sims[0].terminal().journals.setCardJournal(CardRecords(8));
    frmWartung& w = open();
    const auto fetch = [&](bool whole) {
        ScriptedPrompt prompt;
        if (whole) {
            prompt.ok(QStringLiteral("Funktion ausgeführt"));
        } else {
            prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
            // Two missing replies cover the command and its repetition; the fetch then fails at
            // its first paragraph.
            sims[0].queueFaultOn(QStringLiteral("MR"), SimFault::NoReply, 2);
        }
        w.btnATMGetJournal_Click();
        sims[0].clearFaults();
        EXPECT_EQ(prompt.pending(), 0u);
    };
    const auto clearIsWarned = [&] {
        ScriptedPrompt prompt;
        prompt.answer(A::No, kNotFetched);
        w.btnATMClear_Click();
        // True when the warning was the one box shown, so an additional question also counts as a
        // failure.
        return prompt.pending() == 0u && prompt.shown().size() == 1u;
    };

    fetch(true);
    EXPECT_EQ(w.BKJournalFetched, std::set<qint32>{1});
    // This fetch follows a successful one. Its file replaces the complete one under the same name,
    // so the earlier mark must not survive it.
    fetch(false);
    EXPECT_TRUE(w.BKJournalFetched.empty());
    EXPECT_TRUE(clearIsWarned());

    fetch(true);
    choose(1);
    EXPECT_TRUE(clearIsWarned());
    // Back at the first station the mark still holds: a change of station does not remove it, and
    // the clear goes straight to the question about the duration.
    choose(0);
    {
        ScriptedPrompt prompt;
        prompt.answer(A::No, kTakesLong);
        w.btnATMClear_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(sims[0].terminal().journals.journalClears, 0);
    EXPECT_EQ(sims[1].terminal().journals.journalClears, 0);
}

TEST_F(JournalTest, CardJournalStoppedByTheUserLeavesItUnfetched)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    sims[0].terminal().journals.setCardJournal(CardRecords(8));
    frmWartung& w = open();
    // The 30th MR is the sixth of the second sector, after the 24 of the first, so the file ends
    // with the first sector although more had arrived.
    stoppedAt(QStringLiteral("MR"), 30, [&w] { w.btnATMGetJournal_Click(); });
    ScriptedPrompt prompt;
    EXPECT_TRUE(w.BKJournalFetched.empty());
    EXPECT_EQ(fileBytes(kCardName), golden("bkjnl_384.jnl"));
    // "Ja" to the warning is not yet the clear: the question about the duration follows, and its
    // "Nein" still keeps the journal.
    prompt.answer(A::Yes, kNotFetched);
    prompt.answer(A::No, kTakesLong);
    w.btnATMClear_Click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sims[0].terminal().journals.journalClears, 0);
}

TEST_F(JournalTest, CardJournalPointerRefusedOrOutOfRange)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    JournalTerminal& j = sims[0].terminal().journals;
    frmWartung& w = open();
    {
        sims[0].terminal().refusals = {{QStringLiteral("MPR1"), QStringLiteral("2")}};
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Zugriff auf die Karte"));
        w.btnATMGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        // The file is created before the pointer is asked for, so a refusal leaves an empty one.
        EXPECT_EQ(fileBytes(kCardName), QByteArray());
        sims[0].terminal().refusals.clear();
    }
    {
        // One more than 2147483647, the largest signed 32-bit number. Taken as signed it would be
        // negative, so it has to be refused before a length is reckoned from it.
        j.cardPointer = 0x80000000u;
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Journalzeiger fehlerhaft"));
        w.btnATMGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_TRUE(w.BKJournalFetched.empty());
    // One command for each fetch: neither got as far as loading a sector.
    EXPECT_EQ(received(0), (QStringList{"MPR1", "MPR1"}));
}

TEST_F(JournalTest, CardJournalFetchSwitchesTheWatchdogLimitAndRestoresIt)
{
    // A long read would run into the usual limit of 900, so the fetch sets its own from
    // BKJnlReadTimeout, lets the timer go on and afterwards puts back the old limit with the
    // seconds at 0.
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    sims[0].terminal().journals.setCardJournal(CardRecords(2));
    setIni("BKJnlReadTimeout", QStringLiteral("5"));
    frmWartung& w = open();
    // The start values differ from those expected, so the checks fail if the hook did not run.
    short limitDuringRead = 0;
    short secondsDuringRead = -1;
    bool timerDuringRead = false;
    sims[0].onCommand = [&](const QString& c) {
        // MR10 is paragraph 16, in the middle of the 16 that 256 bytes take, so the limit is
        // looked at while the read is running.
        if (c.mid(7).startsWith(QLatin1String("MR10"))) {
            const short before = Shell::OnlineSeconds;
            // Two ticks by hand instead of two seconds of waiting. They are counted from the value
            // before, as the timer itself may already have ticked, and stay below the limit of 5.
            start.TTimer_Timer();
            start.TTimer_Timer();
            limitDuringRead = Shell::OnlineTimeout;
            secondsDuringRead = short(Shell::OnlineSeconds - before);
            timerDuringRead = start.TTimer->isActive();
        }
    };
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Funktion ausgeführt"));
    w.btnATMGetJournal_Click();
    sims[0].onCommand = nullptr;
    EXPECT_EQ(limitDuringRead, 5);
    EXPECT_EQ(secondsDuringRead, 2);
    EXPECT_TRUE(timerDuringRead);
    EXPECT_EQ(Shell::OnlineTimeout, 900);
    EXPECT_EQ(Shell::OnlineSeconds, 0);
    EXPECT_TRUE(start.TTimer->isActive());

    // a setting that is no number gives 1800; a failed fetch restores the limit as well
    setIni("BKJnlReadTimeout", QStringLiteral("lang"));
    sims[0].onCommand = [&](const QString& c) {
        if (c.mid(7).startsWith(QLatin1String("MR08"))) {
            // Read at the first paragraph, before the fault set in the next line ends the fetch.
            // After it the limit is 900 again and could not show the 1800.
            limitDuringRead = Shell::OnlineTimeout;
            sims[0].queueFaultOn(QStringLiteral("MR"), SimFault::NoReply, 2);
        }
    };
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    w.btnATMGetJournal_Click();
    sims[0].onCommand = nullptr;
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(limitDuringRead, 1800);
    EXPECT_EQ(Shell::OnlineTimeout, 900);
}

// The count is the pointer divided by the 128 bytes of a record: 0x180 is 384 and gives 3, 0x40 is
// 64 and gives 0,5. A fraction is shown with a decimal comma and not rounded away.
TEST_F(JournalTest, CardJournalCount)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    frmWartung& w = open();
    const std::pair<quint32, const char*> cases[] = {{0x180, "3"}, {0x40, "0,5"}};
    for (const auto& [pointer, count] : cases) {
        sims[0].terminal().journals.cardPointer = pointer;
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Im Journal befinden sich %1 Einträge").arg(QString::fromLatin1(count)));
        w.btnATMCount_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    sims[0].terminal().refusals = {{QStringLiteral("MPR1"), QStringLiteral("1")}};
    ScriptedPrompt prompt;
    prompt.ok(kNotLocked);
    w.btnATMCount_Click();
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(JournalTest, CardTerminalReset)
{
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    frmWartung& w = open();
    {
        ScriptedPrompt prompt;
        w.btnATMReset_Click();
        // A reset that the station accepts shows nothing; the absence of a box is the sign of
        // success.
        EXPECT_TRUE(prompt.shown().empty());
        EXPECT_EQ(sims[0].terminal().journals.terminalResets, 1);
    }
    {
        sims[0].queueFaultOn(QStringLiteral("U1"), SimFault::NoReply, 2);
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        prompt.ok(QStringLiteral("Fehler beim Übertragen des Befehls"));
        w.btnATMReset_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    // busy: "Nein" leaves the running exchange alone, "Ja" frees the link
    for (const A answer : {A::No, A::Yes}) {
        Link::CommBusy = true;
        ScriptedPrompt prompt;
        prompt.answer(answer, QStringLiteral("Abbrechen?"));
        w.btnATMReset_Click();
        EXPECT_EQ(Link::CommBusy, answer == A::No);
    }
    // One U1 for the reset that worked and two for the unanswered one, the command and its
    // repetition. The two clicks on a busy link sent none.
    EXPECT_EQ(received(0), (QStringList{"U1", "U1", "U1"}));
}

// A journal's name planted by another user of the installation: the journal is not fetched,
// and neither the planted name nor the file it leads to is written.
TEST_F(JournalTest, APlantedJournalFileIsRefusedAndLeftAsItWas)
{
    // The entries are there to be fetched, so the missing file and the missing MJ commands come
    // from the refusal and not from an empty journal.
    addStdEntries(3);
    frmWartung& w = open();
    w.cmbJrnlRange->setCurrentIndex(4);
    const QString path = journalPath(kStdName);
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        // Lives for one round. The last argument is the file outside the journal folder that the
        // planted name can lead to; expectUntouched() checks what was planted after the fetch.
        const PlantedName planted(path, kind.kind, dir.file(QStringLiteral("privat/schluessel")));
        // Taken after the planting, so that the comparison below covers the planted name itself
        // and would also show any new file beside it.
        const QMap<QString, QByteArray> before = FolderContents(journalDir);
        const qsizetype seen = sims[0].commands().size();
        ScriptedPrompt prompt;
        // Both values are given in one arg() call, which fills the places in one pass; with two
        // calls, a % sign in the path could be taken for a place.
        prompt.ok(QStringLiteral("Fehler beim Holen der Journaldaten, Code: '%1': %2").arg(path, QString::fromUtf8(kind.reason)));
        w.btnGetJournal_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        planted.expectUntouched();
        EXPECT_EQ(FolderContents(journalDir), before);
        // Checks the commands sent since the click and forbids the journal ones alone: the file
        // has to be refused before the station is asked for its first entry.
        for (const QString& command : sims[0].commands().mid(seen))
            EXPECT_FALSE(command.mid(7).startsWith(QLatin1String("MJ"))) << command.toStdString();
        EXPECT_FALSE(Link::CommBusy);
    }
}
