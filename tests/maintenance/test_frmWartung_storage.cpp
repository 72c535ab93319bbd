// The repair tab of the maintenance window against the simulated station: a sector repaired
// paragraph by paragraph, the memory paragraphs, the journal pointers and their frames, the
// card diagnostics, the "Adr" calculators and the checks of the fields.
#include "maintenance_fixture.h"

#include "shell/EditDialog.h"

#include <QApplication>
#include <QGroupBox>
#include <QHBoxLayout>

using A = Prompt::Answer;

namespace {

// The byte at offset i is first plus i modulo 26, so a run starting at 'A' cycles through the
// alphabet and its content tells its offset. Offset 32 gives 32 % 26 = 6, the letter G, which is
// why paragraph 2 of a filled sector reads G to V.
QByteArray Filled(char first, int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(first + i % 26));
    return bytes;
}

// Adds short access to the window's edit boxes and to the raw lines of station 0. The tests open
// the window first, then set fields and call the click handlers directly, and compare the commands
// the simulator received with the memory it holds.
class StorageTest : public MaintenanceTest {
protected:
    QLineEdit* box(const char* name) const { return window->box(QString::fromLatin1(name)); }
    // The lines the station received, line ends included, from position from on.
    QStringList linesFrom(qsizetype from) const { return sims[0].lines().mid(from); }
};
} // namespace

// Follows one sector through the station's buffer: MTR loads it from the card, MR and MW read and
// change single paragraphs of 16 bytes there, and MTW puts the buffer back. The card content is
// compared before and after MTW, because MW alone must not change it.
TEST_F(StorageTest, SectorRepairedParagraphByParagraph)
{
    JournalTerminal& j = sims[0].terminal().journals;
    j.sectors[0x1234] = Filled('A', 512);
    frmWartung& w = open();
    ScriptedPrompt prompt;

    // The sector number is hexadecimal: 1234 typed here is key 0x1234 of the simulator's sectors,
    // and a successful read pads the field to the eight digits that the command carries.
    box("txtSektor")->setText(QStringLiteral("1234"));
    w.btnSecLesen_Click();
    EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("00001234"));

    // Paragraph 2 covers bytes 32 to 47 of the 512. Both views come from the one MR02 reply, as
    // hex pairs and as text.
    box("txtCFPara")->setText(QStringLiteral("2"));
    w.btnCFLesen_Click();
    EXPECT_EQ(box("txtSecBuffer")->text(), QStringLiteral("47 48 49 4A 4B 4C 4D 4E 4F 50 51 52 53 54 55 56 "));
    EXPECT_EQ(box("txtSecBufferA")->text(), QStringLiteral("GHIJKLMNOPQRSTUV"));

    // Seven characters become seven bytes, Ä being the single byte C4, and MW02 carries them with
    // nine zero bytes added to fill the paragraph. The text has to be converted before CFWrite
    // sends it.
    box("txtSecBufferA")->setText(QStringLiteral("Hallo Ä"));
    w.btnConvertA_Click();
    w.CFWrite_Click();
    // the card changes only when the buffer is written back
    EXPECT_EQ(j.sectors[0x1234].mid(32, 16), Filled('A', 512).mid(32, 16));
    w.btnSecWrite_Click();
    // The shorter text replaces the whole paragraph, so no letters of the old content remain
    // behind it. The first 32 bytes, paragraphs 0 and 1, must come back from the buffer unchanged.
    EXPECT_EQ(j.sectors[0x1234].mid(32, 16), QByteArray("Hallo \xC4").leftJustified(16, '\0'));
    EXPECT_EQ(j.sectors[0x1234].left(32), Filled('A', 512).left(32));

    // the next paragraph, and the last one read again at its end
    w.btnCFIncPara_Click();
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("3"));
    // 1F is 31, the last of the 32 paragraphs (bytes 496 to 511). Stepping on from there sends
    // MR1F again instead of asking for a paragraph 20 that the sector does not have.
    box("txtCFPara")->setText(QStringLiteral("1F"));
    w.btnCFIncPara_Click();
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("1F"));

    // The exact list also proves that nothing extra is sent: one MTR serves all the paragraph
    // commands, conversion is done locally, and each step to a paragraph costs one MR.
    EXPECT_EQ(received(0), (QStringList{"MTR00001234", "MR02", "MW02" + QStringLiteral("48616C6C6F20C4000000000000000000"),
                                        "MTW00001234", "MR03", "MR1F"}));
    // All commands of this test end in LF CR. The journal pointer reads end in CR LF instead, so
    // the order of the two characters depends on the command.
    for (const QString& line : sims[0].lines())
        EXPECT_TRUE(line.endsWith(QStringLiteral("\n\r"))) << line.toStdString();
    EXPECT_TRUE(prompt.shown().empty());
}

// The station refuses with a digit whose meaning depends on the command: 2 is a card access error
// for MTR but a failed data write for MW. Each row therefore pairs a command with its digit and
// the text expected for it.
TEST_F(StorageTest, RefusedSectorAndParagraphCommands)
{
    frmWartung& w = open();
    struct Case {
        const char* command;
        const char* letter;
        const char* message;
    };
    const Case cases[] = {
        {"MTR", "1", "Die Station ist nicht gesperrt oder derzeit in Verwendung"},
        {"MTR", "2", "Fehler beim Zugriff auf die Karte"},
        {"MTW", "3", "CFKartenfehler"},
        {"MW", "1", "Die Station ist derzeit in Verwendung, Funktion nicht möglich"},
        {"MW", "2", "Fehler beim Schreiben der Daten, Funktion nicht möglich"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + c.letter);
        // Assigning the whole map drops the refusal of the previous row, so just one command is
        // refused at a time.
        sims[0].terminal().refusals = {{QString::fromLatin1(c.command), QString::fromLatin1(c.letter)}};
        // Three digits on purpose: a successful read would pad them to 00000FA9, so an unchanged
        // FA9 shows that the refusal left the field alone.
        box("txtSektor")->setText(QStringLiteral("FA9"));
        box("txtCFPara")->clear();
        ScriptedPrompt prompt;
        prompt.ok(QString::fromUtf8(c.message));
        if (QByteArray(c.command) == "MTR")
            w.btnSecLesen_Click();
        else if (QByteArray(c.command) == "MTW")
            w.btnSecWrite_Click();
        else
            w.CFWrite_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        // a refused command leaves the sector as typed
        EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("FA9"));
    }
    // MW with an empty paragraph field writes paragraph 00 and shows "0"
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("0"));
    // The last row is an MW, so the last command received is the one built from the empty
    // paragraph field. The frame carries two digits, 00, while the field shows the number without
    // padding.
    EXPECT_TRUE(received(0).back().startsWith(QStringLiteral("MW00")));
}

// A sector of more than eight digits names no sector the command can carry: refused before
// anything is sent, whether the field was left or not.
TEST_F(StorageTest, ASectorOfNineDigitsIsRefusedAndNeverCut)
{
    JournalTerminal& j = sims[0].terminal().journals;
    // 23456789 is what would remain of 123456789 if its first digit were cut off. Filling that
    // sector makes a shortened write visible as changed content.
    j.sectors[0x23456789] = Filled('A', 512);
    frmWartung& w = open();
    // The two handlers run through member pointers with the same input. The write comes first,
    // while no sector has been loaded by a read.
    for (void (frmWartung::*click)() : {&frmWartung::btnSecWrite_Click, &frmWartung::btnSecLesen_Click}) {
        box("txtSektor")->setText(QStringLiteral("123456789"));
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Ungültige Eingabe"));
        (w.*click)();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("123456789"));
    }
    EXPECT_TRUE(sims[0].commands().isEmpty());
    EXPECT_EQ(j.sectors[0x23456789], Filled('A', 512));
    // leading zeros are no digits of the number
    box("txtSektor")->setText(QStringLiteral("0023456789"));
    // Ten characters, but eight digits once the leading zeros are gone, so the read goes out, and
    // it is the first command the station gets in this test.
    w.btnSecLesen_Click();
    EXPECT_EQ(received(0), QStringList({"MTR23456789"}));
}

// Walks the station's EEPROM by paragraph number, which is hexadecimal and travels as four digits
// after X8. The label shows 16 bytes as hex pairs followed by the same bytes as text.
TEST_F(StorageTest, MemoryParagraphs)
{
    JournalTerminal& j = sims[0].terminal().journals;
    // Eight bytes chosen for the text view: the space, Ä (C4) and ~ (7E) are shown as they are,
    // while FF, 1F and the zero bytes appear as dots. The rest of the paragraph reads as zeros.
    j.eeprom[0] = QByteArray("\x41\x42\x20\x30\xC4\xFF\x7E\x1F", 8);
    j.eeprom[0x10] = QByteArray("Quorvel");
    frmWartung& w = open();
    auto* eeprom = w.findChild<QLabel*>(QStringLiteral("lblEEPROM"));
    // Before the first read the hex part holds dashes, which keeps "not read yet" distinct from a
    // paragraph of zeros and from the blank shown after a failed read.
    EXPECT_EQ(eeprom->text(), QStringLiteral("-- -- -- -- -- -- -- -- -- -- -- -- -- -- -- --  ................"));
    ScriptedPrompt prompt;

    w.btnInhalt_Click();
    EXPECT_EQ(box("txtPara")->text(), QStringLiteral("0"));
    EXPECT_EQ(eeprom->text(), QStringLiteral("41 42 20 30 C4 FF 7E 1F 00 00 00 00 00 00 00 00  AB 0Ä.~........."));

    // The step counts in hexadecimal: F plus 1 is 10, the key 0x10 that holds the text, requested
    // as X80010.
    box("txtPara")->setText(QStringLiteral("F"));
    w.btnIncPara_Click();
    EXPECT_EQ(box("txtPara")->text(), QStringLiteral("10"));
    EXPECT_TRUE(eeprom->text().endsWith(QStringLiteral("Quorvel.........")));

    // past the last paragraph the count starts again
    box("txtPara")->setText(QStringLiteral("FFFF"));
    w.btnIncPara_Click();
    EXPECT_EQ(box("txtPara")->text(), QStringLiteral("0"));

    // a read that fails shows the empty paragraph
    sims[0].queueFaultOn(QStringLiteral("X8"), SimFault::NoReply, 2);
    prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
    w.btnInhalt_Click();
    // A failed read replaces the old content, so bytes of an earlier paragraph cannot be taken for
    // the current one. This blank form is 16 spaces, one more space and 16 dots, shorter than the
    // normal line.
    EXPECT_EQ(eeprom->text(), QString(16, QLatin1Char(' ')) + QLatin1Char(' ') + QString(16, QLatin1Char('.')));

    // the checksum from both of its buttons
    w.button(QStringLiteral("btnPrüfsumme"))->click();
    w.button(QStringLiteral("btnChecksum"))->click();
    EXPECT_EQ(sims[0].terminal().checksumRenewals, 2);
    EXPECT_EQ(prompt.pending(), 0u);
    // The failed read accounts for two of the X80000 entries, the first try and one repeat, which
    // is why two faults were queued. The others are the first read and the wrap from FFFF to 0.
    EXPECT_EQ(received(0), (QStringList{"X80000", "X80010", "X80000", "X80000", "X80000", "X7", "X7"}));
}

// Checks the exact frame of every pointer command. In ATM mode a digit after MPR or MPW selects
// the pointer, 1 for the card and 0 for TDS; outside it the digit is left out. A write then adds
// the value as eight hex digits, so 1A2B for the card becomes MPW, 1, 00001A2B.
TEST_F(StorageTest, JournalPointerFrames)
{
    JournalTerminal& j = sims[0].terminal().journals;
    j.cardPointer = 0x1F4A80;
    j.tdsPointer = 0x1234;
    struct Case {
        bool atm;
        void (frmWartung::*click)();
        const char* field;
        const char* typed;
        const char* letters;
        const char* lineEnd;
        const char* shown;
    };
    // The reads stand before the writes because they expect the pointers set above, which the
    // writes change. An empty field is written as pointer 0, and 123456789 is lowered to 1FFFFF
    // before it is sent.
    const Case cases[] = {
        {true, &frmWartung::btnJPtrLesenBK_Click, "txtZeigerBK", "5", "MPR1", "\r\n", "001F4A80"},
        {false, &frmWartung::btnJPtrLesenTDS_Click, "txtZeigerTDS", "5", "MPR", "\r\n", "00001234"},
        {true, &frmWartung::btnJPtrLesenTDS_Click, "txtZeigerTDS", "5", "MPR0", "\r\n", "00001234"},
        {true, &frmWartung::btnJPtrWriteBK_Click, "txtZeigerBK", "1A2B", "MPW100001A2B", "\n\r", "00001A2B"},
        {false, &frmWartung::btnJPtrWriteTDS_Click, "txtZeigerTDS", "", "MPW00000000", "\n\r", "00000000"},
        // the field's check caps a pointer beyond the journal, also when the box was not left
        {true, &frmWartung::btnJPtrWriteTDS_Click, "txtZeigerTDS", "123456789", "MPW0001FFFFF", "\n\r", "001FFFFF"},
    };
    frmWartung& w = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letters);
        // The window is opened once and the mode changes between clicks, so the handlers must look
        // at the mode when clicked, not when the window opens.
        Shell::ActiveOperationMode = c.atm ? QStringLiteral("ATM") : QString();
        box(c.field)->setText(QString::fromLatin1(c.typed));
        // Remembering the number of earlier lines limits the comparison to this click. A repeated
        // or additional frame would make the list longer than one and fail the row.
        const qsizetype before = sims[0].lines().size();
        ScriptedPrompt prompt;
        (w.*c.click)();
        EXPECT_TRUE(prompt.shown().empty());
        EXPECT_EQ(linesFrom(before), QStringList{frame(0, QString::fromLatin1(c.letters), QString::fromLatin1(c.lineEnd))});
        EXPECT_EQ(box(c.field)->text(), QString::fromLatin1(c.shown));
    }
    EXPECT_EQ(j.cardPointer, 0x1A2Bu);
    // The last write decides: the earlier write of 0 from the empty field has been replaced by the
    // capped value.
    EXPECT_EQ(j.tdsPointer, 0x1FFFFFu);
}

// Reads and writes number the same faults differently: the card access error is 2 for MPR but 4
// for MPW, and the card fault is 3 or 5. Digit 1 means the same for both.
TEST_F(StorageTest, JournalPointerRefusals)
{
    frmWartung& w = open();
    struct Case {
        bool read;
        const char* letter;
        const char* message;
    };
    const Case cases[] = {
        {true, "1", "Die Station ist nicht gesperrt oder derzeit in Verwendung"},
        {true, "2", "Fehler beim Zugriff auf die Karte"},
        {true, "3", "CFKartenfehler"},
        {false, "1", "Die Station ist nicht gesperrt oder derzeit in Verwendung"},
        {false, "4", "Fehler beim Zugriff auf die Karte"},
        {false, "5", "CFKartenfehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.read ? "read " : "write ") + c.letter);
        sims[0].terminal().refusals = {{QString::fromLatin1(c.read ? "MPR" : "MPW"), QString::fromLatin1(c.letter)}};
        box("txtZeigerTDS")->setText(QStringLiteral("77"));
        ScriptedPrompt prompt;
        prompt.ok(QString::fromUtf8(c.message));
        if (c.read)
            w.btnJPtrLesenTDS_Click();
        else
            w.btnJPtrWriteTDS_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        // a read that fails leaves the field empty, a refused write leaves it as it was
        EXPECT_EQ(box("txtZeigerTDS")->text(), c.read ? QString() : QStringLiteral("77"));
    }
    // The refusals must go first, or the next read would be answered with the last one instead of
    // running into the queued silence.
    sims[0].terminal().refusals.clear();
    {
        // Two lost replies use up the first try and its repeat. Two boxes follow, one for the
        // missing answer and one saying that the function was not carried out.
        sims[0].queueFaultOn(QStringLiteral("MPR"), SimFault::NoReply, 2);
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Keine Antwort vom Ziel"));
        prompt.ok(QStringLiteral("Kommunikationsfehler, Funktion nicht ausgeführt"));
        w.btnJPtrLesenTDS_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
    // a click while another exchange runs empties the read's field whatever the answer
    for (const A answer : {A::Yes, A::No}) {
        // Set again for each answer, because "Nein" releases the link while "Ja" keeps it with the
        // running exchange.
        Link::CommBusy = true;
        box("txtZeigerTDS")->setText(QStringLiteral("77"));
        ScriptedPrompt prompt;
        prompt.answer(answer, QStringLiteral("Abbrechen?"));
        w.btnJPtrLesenTDS_Click();
        EXPECT_EQ(box("txtZeigerTDS")->text(), QString());
        EXPECT_EQ(Link::CommBusy, answer == A::Yes);
    }
    Link::CommBusy = false;
}

// Each button is tried with a normal reply or with a refusal. Reading the card ID opens no box
// when it succeeds, so its row has an empty message and the number of boxes is checked as well.
TEST_F(StorageTest, CardDiagnostics)
{
    frmWartung& w = open();
    struct Case {
        void (frmWartung::*click)();
        const char* refused; // "" none
        const char* message; // "" no box
    };
    const Case cases[] = {
        {&frmWartung::btnCFDiag_Click, "", "Diagnostic Result: Card OK"},
        {&frmWartung::btnCFSense_Click, "", "Diagnostic Result: No Sense"},
        {&frmWartung::btnCFTaskfile_Click, "", "Taskfile: 00 01 02 03 04 05 06 "},
        {&frmWartung::btnCFCardID_Click, "", ""},
        {&frmWartung::btnCFDiag_Click, "1", "Die Station ist nicht gesperrt"},
        {&frmWartung::btnCFTaskfile_Click, "2", "Fehler beim Zugriff auf die Karte"},
        {&frmWartung::btnCFCardID_Click, "3", "CFKartenfehler"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.message) + c.refused);
        sims[0].terminal().refusals.clear();
        // The key MT is the common start of the card commands, so one entry serves whichever
        // button the row clicks.
        if (*c.refused)
            sims[0].terminal().refusals = {{QStringLiteral("MT"), QString::fromLatin1(c.refused)}};
        ScriptedPrompt prompt;
        if (*c.message)
            prompt.ok(QString::fromUtf8(c.message));
        (w.*c.click)();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), *c.message ? 1u : 0u);
        // The full text is compared for successful replies only. The size test guards front(),
        // since the failed expectation above does not end the test and the list may be empty.
        if (*c.message && !*c.refused && prompt.shown().size() == 1) {
            EXPECT_EQ(prompt.shown().front().text, QString::fromUtf8(c.message));
        }
    }
}

// The "Adr" buttons turn a journal pointer into a sector and, for the card pointer or in ATM mode,
// a paragraph. They work from the fields alone, so no command may reach the station.
TEST_F(StorageTest, AdrButtons)
{
    frmWartung& w = open();
    box("txtZeigerBK")->setText(QStringLiteral("80"));
    w.btnCalcSectorBK_Click();
    EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("FA9"));
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("8"));

    box("txtZeigerTDS")->clear();
    // A marker value: outside ATM mode the TDS button fills in the sector only, so the 3 must
    // survive both clicks below. In ATM mode the same button replaces it.
    box("txtCFPara")->setText(QStringLiteral("3"));
    w.btnCalcSectorTDS_Click();
    EXPECT_EQ(box("txtZeigerTDS")->text(), QStringLiteral("0"));
    EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("0"));
    box("txtZeigerTDS")->setText(QStringLiteral("5"));
    w.btnCalcSectorTDS_Click();
    EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("1"));
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("3"));

    Shell::ActiveOperationMode = QStringLiteral("ATM");
    box("txtZeigerTDS")->setText(QStringLiteral("12345"));
    w.btnCalcSectorTDS_Click();
    EXPECT_EQ(box("txtSektor")->text(), QStringLiteral("83A"));
    EXPECT_EQ(box("txtCFPara")->text(), QStringLiteral("14"));
    EXPECT_TRUE(sims[0].commands().isEmpty());
}

// Calls the focus handlers directly, without moving the real focus. Leaving a field trims, caps or
// refuses its content, and a refused field keeps the focus colour while an accepted one gets its
// normal colour back.
TEST_F(StorageTest, FieldsAreCheckedWhenLeft)
{
    frmWartung& w = open();
    // Within this test the name hides the window pointer of the fixture; box() still reaches the
    // pointer.
    const QColor window = QApplication::palette().color(QPalette::Base);
    struct Case {
        const char* field;
        const char* typed;
        const char* shown;
        const char* warning; // "" none
        QColor colour;       // after leaving a valid field
    };
    // Limits are hexadecimal: 2a is 42 and is lowered to 1F (31), and ten F digits are capped at
    // 1FFFFF without overflowing. An empty sector becomes 0 but a blank txtPara stays empty, and
    // txtSecBuffer is not checked on leaving.
    const Case cases[] = {
        {"txtCFPara", "2a", "1F", "", window},
        {"txtCFPara", "1G", "1G", "Ungültige Eingabe", EditDialog::FocusColour()},
        {"txtZeigerBK", "200000", "1FFFFF", "", QColor(255, 255, 255)},
        {"txtZeigerTDS", "FFFFFFFFFF", "1FFFFF", "", window},
        {"txtSektor", "", "0", "", window},
        {"txtPara", " ", "", "", window},
        {"txtSecBuffer", "zz", "zz", "", window},
        {"txtJrnlPID", " 12 ", "12", "", window},
        {"txtJrnlFID", "100000", "100000", "", EditDialog::FocusColour()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " '" + c.typed + "'");
        QLineEdit* field = box(c.field);
        w.CheckedField_GotFocus(field);
        EXPECT_EQ(field->palette().color(QPalette::Base), EditDialog::FocusColour());
        field->setText(QString::fromLatin1(c.typed));
        ScriptedPrompt prompt;
        if (*c.warning)
            prompt.ok(QString::fromUtf8(c.warning));
        const bool numberBox = QByteArray(c.field).startsWith("txtJrnl");
        const bool refused = QByteArray(c.shown) == "100000";
        // The row for 100000 has no warning text in the table, yet a box does appear, so it is
        // accepted here whatever it says.
        if (numberBox && refused)
            prompt.ok(); // the range check's own warning
        w.CheckedField_LostFocus(field);
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(field->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(field->palette().color(QPalette::Base), c.colour);
    }
    EXPECT_EQ(box("txtJrnlPID")->maxLength(), 12);
}

// A click during another exchange asks whether to cancel, and the answers work in opposite ways:
// "Ja" keeps the busy flag for the two sector handlers but releases it for the memory read. The
// leaves column holds the answer after which the flag is still set.
TEST_F(StorageTest, BusyClicksSendNothing)
{
    frmWartung& w = open();
    auto* eeprom = w.findChild<QLabel*>(QStringLiteral("lblEEPROM"));
    // "Ja" leaves the sector read; "Nein" leaves the memory read, whose "Ja" also hides the
    // monitor
    struct Case {
        void (frmWartung::*click)();
        A leaves;
    };
    for (const Case c : {Case{&frmWartung::btnSecLesen_Click, A::Yes}, Case{&frmWartung::btnInhalt_Click, A::No},
                         Case{&frmWartung::btnCFLesen_Click, A::Yes}}) {
        for (const A answer : {A::Yes, A::No}) {
            // Both flags are armed again for every answer, because the previous pass may have
            // released the link or hidden the monitor.
            Link::CommBusy = true;
            monitor.visible = true;
            box("txtSecBuffer")->setText(QStringLiteral("11"));
            ScriptedPrompt prompt;
            prompt.answer(answer, QStringLiteral("Abbrechen?"));
            (w.*c.click)();
            EXPECT_EQ(Link::CommBusy, answer == c.leaves);
            if (c.click == &frmWartung::btnInhalt_Click) {
                EXPECT_EQ(monitor.visible, answer == c.leaves);
                // The label is emptied with either answer, so no old paragraph stays on display
                // after a read that did not take place.
                EXPECT_EQ(eeprom->text(), QString());
            }
            if (c.click == &frmWartung::btnCFLesen_Click) {
                EXPECT_EQ(box("txtSecBuffer")->text(), QString());
            }
        }
    }
    Link::CommBusy = false;
    EXPECT_TRUE(sims[0].commands().isEmpty());
}

// The repair tab names its two stores, and each field and button row says what it is.
TEST_F(StorageTest, RepairFramesAndFieldsCarryTheirCaptions)
{
    frmWartung& w = open();
    EXPECT_EQ(w.pnlEEPROM->title(), "EEPROM");
    EXPECT_EQ(w.pnlCFCard->title(), "CF-Karte");
    struct Case { QWidget* frame; const char* label; const char* caption; const char* labelled; };
    for (const Case& c : {Case{w.pnlEEPROM, "Label_Para", "Para:", "txtPara"},
                          Case{w.pnlCFCard, "lblSektor", "Sektor", "txtSektor"},
                          Case{w.pnlCFCard, "lblCFDiagnose", "CF-Diagnose", "btnCFCardID"}}) {
        SCOPED_TRACE(c.label);
        // The search starts at the frame, so a label placed in the other frame is not found and
        // the assertion stops the test before the pointer is used.
        auto* label = c.frame->findChild<QLabel*>(QString::fromLatin1(c.label));
        ASSERT_TRUE(label);
        EXPECT_EQ(label->text(), QString::fromUtf8(c.caption));
        // the label stands right before what it names, in the same row
        QWidget* labelled = c.frame->findChild<QWidget*>(QString::fromLatin1(c.labelled));
        ASSERT_TRUE(labelled);
        bool before = false;
        // Looks through every row of the frame, nested ones included. indexOf gives -1 for a
        // widget that is not in the row, so a row without the label is skipped, and a named field
        // in another row cannot equal at + 1, which is at least 1.
        for (QHBoxLayout* row : c.frame->findChildren<QHBoxLayout*>())
            if (const int at = row->indexOf(label); at >= 0)
                before = row->indexOf(labelled) == at + 1;
        EXPECT_TRUE(before);
    }
    // The first entry spells out std::pair to give the list its element type; the bare braces
    // after it are converted to that type.
    for (const auto& [name, tip] : {std::pair{"btnSecWrite", "CF-Karte Sektor schreiben"},
                                    {"btnCFLesen", "Angegebenen Paragraph aus Sektor anzeigen"},
                                    {"CFWrite", "Daten in den angegebenen Paragraph schreiben"}})
        EXPECT_EQ(button(QString::fromLatin1(name))->toolTip(), QString::fromUtf8(tip)) << name;
}
