// The query of the entries a station has stored, end to end over a pty: by database number
// and by slot, in both notations and both operation modes, with the result boxes' texts.
#include "service_fixture.h"

#include "service/frmDatenabfrage.h"

#include <QCheckBox>

namespace {
const QString kUnknown = QStringLiteral("Im Gerät kann die ID nicht zugeordnet werden");

// A vehicle record after its ID8: code 99, quantity 50, the odometer, limits 100 and 1000,
// grades 0F, group 01, mode field 02, last field 00.
QString VehicleRest(const char* odometer)
{
    // The fields follow each other without separators, so odometer must be exactly eight hex
    // digits or the later fields shift. 000186A0 stands for 100000.
    return QStringLiteral("00000063" "0032") + QString::fromLatin1(odometer) + "0064" "03E8" "0F" "01" "02" "00";
}
} // namespace

// Each test stores entries in the simulated station, clicks a query button, and compares both the
// line sent and the text of the box shown. Entries are keyed by the number as five hex digits
// followed by the installation, so number 26 in 0A1 is 0001A0A1.
class EntryQueryTest : public ServiceTest {
protected:
    // The one result box of a query: its text, after checking that it is the plain box.
    static QString resultBox(const ScriptedPrompt& prompt, size_t at)
    {
        // A missing box yields a marker text, so the caller's comparison fails readably instead of
        // indexing past the end.
        if (prompt.shown().size() <= at)
            return QStringLiteral("(no box)");
        const Prompt::Request& box = prompt.shown()[at];
        EXPECT_EQ(box.title, "Quorvel");
        EXPECT_EQ(box.icon, Prompt::Icon::None);
        EXPECT_EQ(box.buttons, Prompt::Buttons::Ok);
        return box.text;
    }
    // Returns a reference, so tests write entries straight into station 0, the one expectSent()
    // checks by default.
    StationTerminal& station() { return sims[0].terminal(); }
};

// The short query P3 asks by number and puts the slot it gets back into the slot box; the long
// query P4 then asks by that slot. Decimal notation turns 0000162E into 5678 and installation 0A1
// into 161.
TEST_F(EntryQueryTest, StaffByNumberFillsTheSlotBoxForTheLongQuery)
{
    station().staff["0001A0A1"] = QStringLiteral("0000162E" "03" "00" "ANNA  ");
    station().service.staffSlots["0001A0A1"] = 3;
    auto& w = make<frmDatenabfrage>();
    EXPECT_EQ(w.windowTitle(), "Personal- und Fuhrparkabfrage");
    ScriptedPrompt prompt;
    // Answers are queued in the order the boxes appear, one for each of the three clicks; the last
    // check expects none left over.
    prompt.ok("Speicherstelle").ok("System").ok("System");

    w.txtPID->setText("26");
    click(w.btnPersonal);
    expectSent("P30001A0A1");
    EXPECT_EQ(resultBox(prompt, 0), "Speicherstelle: \t3\r\nPersonalcode:   \t5678\r\nGruppen:        \t3\r\n"
                                    "Status:         \t0\r\n");
    EXPECT_EQ(w.txtPNr->text(), "3");

    click(w.btnPnr);
    expectSent("P40003");
    // the name is text in either notation
    EXPECT_EQ(resultBox(prompt, 1), "System:         \t161  \nID:             \t26   \r\nPersonalcode:   \t5678\r\n"
                                    "Gruppen:        \t3\r\nStatus:         \t0\r\nNamen:          \tANNA  \r\n");
    // Only the notation changes before the same slot is asked again, so the numbers now appear as
    // padded hex digits.
    w.chkNotation->setChecked(true);
    click(w.btnPnr);
    EXPECT_EQ(resultBox(prompt, 2), "System:         \t0A1  \nID:             \t0001A\r\nPersonalcode:   \t0000162E\r\n"
                                    "Gruppen:        \t03\r\nStatus:         \t00\r\nNamen:          \tANNA  \r\n");
    EXPECT_EQ(prompt.pending(), 0u);
}

// Covers the edges of the two number types. Odometer FFFFFFFF reads as the signed value -1, while
// slot 8001 stays the positive 32769. An entry with slot -1 shows slot 0 in the text and leaves
// the slot box empty. The slot box stays decimal in either notation: slot 300 appears as 012C in
// the hex text but as 300 in the box.
TEST_F(EntryQueryTest, VehicleOdometersSlotsAndBlankSlots)
{
    station().vehicles["000010A1"] = VehicleRest("000186A0");
    station().vehicleOdometers["000010A1"] = 100000;
    station().service.vehicleSlots["000010A1"] = 300;
    station().vehicles["000020A1"] = VehicleRest("FFFFFFFF");
    station().vehicleOdometers["000020A1"] = -1;
    station().service.vehicleSlots["000020A1"] = 0x8001;
    station().vehicles["000030A1"] = VehicleRest("00000000");
    station().service.vehicleSlots["000030A1"] = -1;
    auto& w = make<frmDatenabfrage>();
    const struct {
        const char* nr;
        bool hex;
        const char* slotBox;
        const char* text;
    } cases[] = {
        {"1", false, "300", "Speicherstelle: \t300\r\nFuhrparkcode:   \t99\r\nKM-Stand:       \t100000\r\nStatus:          \t2\r\n"},
        {"1", true, "300", "Speicherstelle: \t012C\r\nFuhrparkcode:   \t00000063\r\nKM-Stand:       \t000186A0\r\nStatus:          \t02\r\n"},
        {"2", false, "32769", "Speicherstelle: \t32769\r\nFuhrparkcode:   \t99\r\nKM-Stand:       \t-1\r\nStatus:          \t2\r\n"},
        {"2", true, "32769", "Speicherstelle: \t8001\r\nFuhrparkcode:   \t00000063\r\nKM-Stand:       \tFFFFFFFF\r\nStatus:          \t02\r\n"},
        {"3", false, "", "Speicherstelle: \t0\r\nFuhrparkcode:   \t99\r\nKM-Stand:       \t0\r\nStatus:          \t2\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.nr) + (c.hex ? " hex" : " decimal"));
        w.chkNotation->setChecked(c.hex);
        w.txtFID->setText(QString::fromLatin1(c.nr));
        // A value that no case expects, so a slot box the query failed to overwrite or clear would
        // show.
        w.txtFNr->setText("77");
        ScriptedPrompt prompt;
        prompt.ok();
        click(w.btnFuhrpark);
        // The zeros are padded by hand, which works only because each number in the table is a
        // single digit.
        expectSent("F30000" + QString::fromLatin1(c.nr) + "0A1");
        EXPECT_EQ(resultBox(prompt, 0), QString::fromLatin1(c.text));
        EXPECT_EQ(w.txtFNr->text(), QString::fromLatin1(c.slotBox));
    }

    // the long query of slot 300 reads the whole record
    w.chkNotation->setChecked(false);
    w.txtFNr->setText("300");
    ScriptedPrompt prompt;
    prompt.ok();
    click(w.btnFNr);
    // 300 is 012C in the four hex digits of a slot.
    expectSent("F4012C");
    EXPECT_EQ(resultBox(prompt, 0), "System:          \t161  \nID:             \t1    \r\nFuhrparkcode:   \t99\r\n"
                                    "Menge:          \t50\r\nKM/Stunden:     \t100000\r\nUntergrenze:    \t100\r\n"
                                    "Obergrenze:     \t1000\r\nSorten:         \t15\r\nGruppen:        \t1\r\n"
                                    "Status:         \t2\r\nModus:         \t0\r\n");
}

TEST_F(EntryQueryTest, AccountsInAtmModeShowTheLockAndCardPayment)
{
    // Has to be set before make(), because the staff widgets are checked as hidden right after the
    // window is built.
    Shell::ActiveOperationMode = "ATM";
    station().accounts["000050A1"] = QStringLiteral("80000001");
    station().service.accountSlots["000050A1"] = 7;
    auto& w = make<frmDatenabfrage>();
    for (const char* staff : {"btnPersonal", "lblPID", "txtPID", "btnPnr", "lblPNr", "txtPNr"})
        EXPECT_TRUE(w.findChild<QWidget*>(staff)->isHidden()) << staff;
    EXPECT_FALSE(w.btnFuhrpark->isHidden());
    EXPECT_EQ(w.btnFuhrpark->text(), "Fuhrpark Kurz");

    ScriptedPrompt prompt;
    prompt.ok().ok();
    w.txtFID->setText("5");
    click(w.btnFuhrpark);
    // Accounts use A3 and A4 where vehicles use F3 and F4, though the same boxes and buttons serve
    // both. The lock is spelled Sperre in the short result and SPERRE in the long one.
    expectSent("A3000050A1");
    EXPECT_EQ(resultBox(prompt, 0), "Speicherstelle: \t7\r\nFuhrparkcode:   \tSperre\r\nBK-Bezahlung\r\n");
    EXPECT_EQ(w.txtFNr->text(), "7");
    click(w.btnFNr);
    expectSent("A40007");
    EXPECT_EQ(resultBox(prompt, 1),
              "System:          \t161  \nID:             \t5    \r\nFuhrparkcode:   \tSPERRE\r\nBK-Bezahlung\r\n");
}

// A failed short query must not touch the slot box: the 12 typed beforehand is still there, and
// the long query sends it as 000C.
TEST_F(EntryQueryTest, AnUnknownEntryLeavesTheSlotBox)
{
    auto& w = make<frmDatenabfrage>();
    w.txtFID->setText("99");
    w.txtFNr->setText("12");
    ScriptedPrompt prompt;
    prompt.ok(kUnknown).ok(kUnknown);
    click(w.btnFuhrpark);
    EXPECT_EQ(w.txtFNr->text(), "12");
    click(w.btnFNr);
    expectSent("F4000C");
    // Fatal on failure, because the next lines index the second box.
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_EQ(prompt.shown()[1].icon, Prompt::Icon::Warning);
    EXPECT_EQ(prompt.shown()[1].title, "Quorvel 3");

    // an acknowledgement without the entry's fields shows no entry
    sims[0].queueFault(SimFault::BareAck);
    prompt.ok("Kommunikationsfehler, Funktion nicht ausgeführt");
    // The reply acknowledges the query but carries no slot, so the user gets the communication
    // error and the box keeps its 12.
    click(w.btnFuhrpark);
    EXPECT_EQ(w.txtFNr->text(), "12");
    EXPECT_EQ(prompt.pending(), 0u);
}

// An ID has five hex digits, so 1048575 (FFFFF) is the highest accepted; a slot has four, so 65535
// (FFFF) is. A minus sign passes the character check and fails the range check, while 1a already
// fails the first. Surrounding blanks are dropped, as with " 0 ". Accepted numbers still end in
// the unknown-entry message, since no entries are stored here.
TEST_F(EntryQueryTest, NumberBoxesTakeOnlyWhatAStationCanHold)
{
    auto& w = make<frmDatenabfrage>();
    const QString outOfRange = QStringLiteral("Eingabe außerhalb des erlaubten Bereichs");
    const struct {
        QLineEdit* box;
        QPushButton* button;
        const char* text;
        const char* sent; // nullptr: refused with the message
        QString message;
    } cases[] = {
        {w.txtPID, w.btnPersonal, "1048576", nullptr, outOfRange},
        {w.txtPID, w.btnPersonal, "1048575", "P3FFFFF0A1", kUnknown},
        {w.txtFID, w.btnFuhrpark, "-1", nullptr, outOfRange},
        {w.txtFID, w.btnFuhrpark, " 0 ", "F3000000A1", kUnknown},
        {w.txtPNr, w.btnPnr, "70000", nullptr, outOfRange},
        {w.txtPNr, w.btnPnr, "65535", "P4FFFF", kUnknown},
        {w.txtFNr, w.btnFNr, "65536", nullptr, outOfRange},
        {w.txtFNr, w.btnFNr, "1a", nullptr, "Nur Zahlen und Vorzeichen erlaubt"},
        {w.txtFNr, w.btnFNr, "", nullptr, "Keine Eingabe"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // Counting the station's lines before the click shows that a refused input sends nothing
        // at all.
        const qsizetype before = sims[0].lines().size();
        c.box->setText(QString::fromLatin1(c.text));
        ScriptedPrompt prompt;
        prompt.ok(c.message);
        click(c.button);
        if (c.sent) {
            expectSent(QString::fromLatin1(c.sent));
        } else {
            EXPECT_EQ(sims[0].lines().size(), before);
            EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
        }
        // Refused or answered, the window must be idle again before the next case clicks.
        EXPECT_TRUE(idle(w));
        EXPECT_EQ(prompt.pending(), 0u);
    }

    // the same check when the box is left; it is yellow while it has the focus
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    // The focus events are sent directly, so the check does not depend on the window really
    // holding the keyboard focus.
    QApplication::sendEvent(w.txtPNr, &in);
    EXPECT_EQ(w.txtPNr->palette().color(QPalette::Base), QColor(255, 255, 0));
    w.txtPNr->setText("70000");
    ScriptedPrompt prompt;
    prompt.ok(outOfRange);
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.txtPNr, &out);
    EXPECT_EQ(prompt.pending(), 0u);
    w.txtPNr->setText(" 42 ");
    // Leaving with a valid number rewrites the box without its blanks and takes the yellow away.
    QApplication::sendEvent(w.txtPNr, &out);
    EXPECT_EQ(w.txtPNr->text(), "42");
    EXPECT_NE(w.txtPNr->palette().color(QPalette::Base), QColor(255, 255, 0));
}
