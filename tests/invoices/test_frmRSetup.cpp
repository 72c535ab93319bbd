#include "invoices/frmRSetup.h"
#include "invoices/invoice_settings.h"
#include "platform/FileWrites.h"
#include "platform/TextControl.h"
#include "printing/font_dialogs.h"
#include "shell/ini_access.h"
#include "shell/printer_setup.h"
#include "shell/shell_state.h"
#include "invoice_fixture.h"
#include "support/FakePrinters.h"
#include "support/FileSizeLimit.h"
#include "support/ModalCloser.h"
#include "support/ScratchIni.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

using namespace Invoices;

namespace {

const QString kOutOfRange = QStringLiteral("Eingabe außerhalb des erlaubten Bereichs");
const QString kStoredNrInvalid = QStringLiteral("Die gespeicherte Rechnungsnummer ist ungültig");
const QString kNextNrInvalid = QStringLiteral("Die gespeicherte Rechnungsnummer ist ungültig, sie wird nicht verwendet");

// The document window as the settings see it: what it was told to do. A start for the next
// run is stored through its counter, as the window's settings command wires it: a counter
// the window read when it loaded, which then knows the write as its own.
struct FakeDocument {
    int recCount = 0;
    std::vector<qint32> renumbered;
    int changed = 0;
    TextControl tx;
    std::optional<InvoiceCounter> counter;
    int startsStored = 0;

    InvoiceSettingsDocument handle()
    {
        // loaded just before its settings open, with the window's reading of the counter
        counter.emplace(StoredInvoiceNr(ReadIniValue(Q, "InvoiceNr", "0")).value_or(-1));
        return {recCount, [this](qint32 last) { renumbered.push_back(last); }, [this] { ++changed; }, &tx,
                [this](qint32 last, const CounterSeen& seen) {
                    ++startsStored;
                    return counter->storeChosen(last, seen);
                }};
    }
};

// A disk that refuses every write of the settings file that would change the value of `key`,
// as a disk that fills up or fails may refuse one write and take the next; the file's other
// writes go through. The test fails when no write was refused: the program did not write
// what the test meant.
class RefusingDisk : public FileWrites::Disk {
public:
    explicit RefusingDisk(const char* key) : entry_(QByteArray("\n") + key + '='), previous_(FileWrites::setDisk(this)) {}
    ~RefusingDisk() override
    {
        FileWrites::setDisk(previous_);
        EXPECT_GT(refused_, 0) << "no write changed " << entry_.mid(1).toStdString();
    }
    RefusingDisk(const RefusingDisk&) = delete;
    RefusingDisk& operator=(const RefusingDisk&) = delete;

    qint64 write(QFileDevice& file, const QByteArray& bytes) override
    {
        QFile settings(Shell::IniFilePath);
        if (settings.open(QIODevice::ReadOnly) && valueIn(bytes) != valueIn(settings.readAll())) {
            ++refused_;
            return -1;
        }
        return Disk::write(file, bytes);
    }

private:
    // the value as the file holds it; none when the key is not there
    std::optional<QByteArray> valueIn(const QByteArray& text) const
    {
        const qsizetype at = text.indexOf(entry_);
        if (at < 0)
            return std::nullopt;
        const qsizetype from = at + entry_.size();
        return text.mid(from, text.indexOf('\r', from) - from);
    }

    QByteArray entry_;
    FileWrites::Disk* previous_;
    int refused_ = 0;
};

class InvoiceSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { SetCurrentPrinter(nullptr); }
    void TearDown() override { SetCurrentPrinter(nullptr); }

    std::unique_ptr<frmRSetup> dialog() { return std::make_unique<frmRSetup>(document.handle()); }

    static QString ini(const QString& key, const QString& section = Q) { return IniFile::getString(section, key, "<none>", Shell::IniFilePath); }
    QByteArray iniBytes() const
    {
        QFile f(scratch.path());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    static QStringList margins(const frmRSetup& d)
    {
        return {d.txtLBorder->text(), d.txtRBorder->text(), d.txtTBorder->text(), d.txtBBorder->text()};
    }
    static void leave(frmRSetup& d, QLineEdit* box, const QString& typed)
    {
        box->setText(typed);
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &out);
    }

    ScratchIni scratch;
    FakeDocument document;
};

TEST_F(InvoiceSettingsTest, MarginsAreStoredInTwipsAndShownAgain)
{
    auto d = dialog();
    EXPECT_EQ(margins(*d), QStringList({"15", "15", "17", "17"}));
    d->btnWeiter->click();
    EXPECT_EQ(d->result(), QDialog::Accepted);
    EXPECT_EQ(ini("PageBorders", "Position"), "850,39365 850,39365 963,77947 963,77947");
    // the document takes them in whole twips, counts as changed, and nothing else is renumbered
    EXPECT_EQ(document.tx.MarginLeft(), 850);
    EXPECT_EQ(document.tx.MarginRight(), 850);
    EXPECT_EQ(document.tx.MarginTop(), 964);
    EXPECT_EQ(document.tx.MarginBottom(), 964);
    EXPECT_EQ(document.changed, 1);
    EXPECT_EQ(margins(*dialog()), QStringList({"15", "15", "17", "17"}));

    auto again = dialog();
    again->txtLBorder->setText("5");
    again->txtRBorder->setText("90");
    again->txtTBorder->setText(" 20 ");
    again->btnWeiter->click();
    EXPECT_EQ(ini("PageBorders", "Position"), "283,46455 5102,3619 1133,8582 963,77947");
    EXPECT_EQ(margins(*dialog()), QStringList({"5", "90", "20", "17"}));
    EXPECT_EQ(document.tx.MarginRight(), 5102);
}

TEST_F(InvoiceSettingsTest, StoredMarginsAreReadWithEitherSeparatorAndDefaultsByPosition)
{
    struct Case {
        const char* stored;
        QStringList shown;
    };
    const Case cases[] = {
        {"1134 1134", {"20", "20", "15", "15"}},
        {"850.39365 850,39365 963.77947 963,77947", {"15", "15", "17", "17"}},
        {"   1417,5   ", {"25", "15", "15", "17"}},
        {"0 850 992 992", {"", "15", "17", "17"}},               // 0 shows as an empty box
        {"abc 1134", {"15", "20", "15", "15"}},                  // not a number: that place's default
        {"99999999999 283", {"15", "5", "15", "15"}},            // beyond the 32-bit range
        {"-850 850 992 992", {"-15", "15", "17", "17"}},
    };
    for (const Case& c : cases) {
        WriteIniValue("Position", "PageBorders", c.stored);
        EXPECT_EQ(margins(*dialog()), c.shown) << c.stored;
    }
}

TEST_F(InvoiceSettingsTest, AMarginLeftEmptyOrOutOfRangeGetsItsDefault)
{
    struct Case {
        const char* typed;
        bool top;           // the top box (default 17), else the left one (15)
        const char* after;
        const char* warning; // "" for none
    };
    const Case cases[] = {
        {"4", false, "15", "Eingabe außerhalb des erlaubten Bereichs"},
        {"91", true, "17", "Eingabe außerhalb des erlaubten Bereichs"},
        {"x1", false, "15", "Nur Zahlen und Vorzeichen erlaubt"},
        {"", true, "17", ""},
        {"  ", false, "15", ""},
        {" 5 ", false, "5", ""},
        {"90", true, "90", ""},
    };
    for (const Case& c : cases) {
        auto d = dialog();
        QLineEdit* box = c.top ? d->txtTBorder : d->txtLBorder;
        ScriptedPrompt prompt;
        if (*c.warning)
            prompt.ok(c.warning);
        leave(*d, box, c.typed);
        EXPECT_EQ(box->text(), c.after) << c.typed;
        EXPECT_EQ(prompt.shown().size(), *c.warning ? 1u : 0u) << c.typed;
    }
}

TEST_F(InvoiceSettingsTest, ABoxIsYellowOnlyWhileItHasTheFocus)
{
    auto d = dialog();
    for (QLineEdit* box : {d->txtBBorder, d->txtRechnungsnummer, d->txtNetTotalDescriptor}) {
        QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
        QCoreApplication::sendEvent(box, &in);
        EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 0)) << box->objectName().toStdString();
        leave(*d, box, " 30 ");
        EXPECT_NE(box->palette().color(QPalette::Base), QColor(255, 255, 0));
        EXPECT_EQ(box->text(), "30");
    }
}

TEST_F(InvoiceSettingsTest, WeiterChecksAMarginThatWasNeverLeft)
{
    // "&Weiter" through its access key leaves the focus in the box
    auto d = dialog();
    d->show();
    d->txtRBorder->setText("91");
    {
        ScriptedPrompt prompt;
        prompt.ok(kOutOfRange);
        d->btnWeiter->click();
    }
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(d->txtRBorder->text(), "15");
    EXPECT_EQ(ini("PageBorders", "Position"), "<none>");
    EXPECT_EQ(document.changed, 0);
    d->btnWeiter->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(document.changed, 1);
}

TEST_F(InvoiceSettingsTest, AnEmptyMarginIsStoredAsFifteen)
{
    WriteIniValue("Position", "PageBorders", "1134 1134 0 0");
    auto d = dialog();
    EXPECT_EQ(margins(*d), QStringList({"20", "20", "", ""}));
    d->btnWeiter->click();
    EXPECT_EQ(ini("PageBorders", "Position"), "1133,8582 1133,8582 850,39365 850,39365");
}

TEST_F(InvoiceSettingsTest, TheStoredInvoiceNumberIsShownPlusOne)
{
    struct Case {
        const char* stored; // nullptr: missing
        const char* shown;
        bool warned;
    };
    const Case cases[] = {
        {nullptr, "2", false},
        {"", "2", false},
        {"0", "1", false},
        {"41", "42", false},
        {"2147483647", "2147483648", false}, // the 32-bit limit: shown whole, one beyond it
        {"abc", "1", true},
        {"-3", "1", true},
        {"-1", "1", true},
        {"12x", "1", true},
    };
    for (const Case& c : cases) {
        ScratchIni fresh;
        if (c.stored)
            WriteIniValue(Q, "InvoiceNr", c.stored);
        ScriptedPrompt prompt;
        if (c.warned)
            prompt.ok(kStoredNrInvalid);
        auto d = dialog();
        EXPECT_EQ(d->txtRechnungsnummer->text(), c.shown) << (c.stored ? c.stored : "missing");
        EXPECT_EQ(prompt.texts(), c.warned ? QStringList{kStoredNrInvalid} : QStringList{});
    }
}

TEST_F(InvoiceSettingsTest, TheNextNumberRenumbersOrIsKeptAsTheOptionsSay)
{
    struct Case {
        int recCount;
        int option;        // optRN selected, or with no invoice loaded chkRN ticked (1) or not (0)
        const char* next;
        const char* stored; // InvoiceNr afterwards
        std::vector<qint32> renumbered;
        bool warned = false;
    };
    const Case cases[] = {
        {3, 0, "100", "41", {99}},
        {3, 1, "100", "99", {}},
        {0, 1, "100", "99", {}},
        {0, 0, "100", "41", {}},
        {3, 0, "0", "41", {-1}},  // the loaded invoices are numbered from 0
        {3, 1, "0", "-1", {}},    // as the dialog has always stored it
        {0, 1, "0", "-1", {}},
        {3, 1, "2147483648", "41", {}, true},
        {3, 0, "", "41", {}, true},
        {0, 1, "-5", "41", {}, true},
    };
    for (const Case& c : cases) {
        WriteIniValue(Q, "InvoiceNr", "41");
        WriteIniValue(Q, "FontName", "Arial");
        document.recCount = c.recCount;
        document.renumbered.clear();
        document.startsStored = 0;
        auto d = dialog();
        EXPECT_EQ(d->pnlOpt->isHidden(), c.recCount == 0);
        EXPECT_EQ(d->pnlCHK->isHidden(), c.recCount > 0);
        EXPECT_TRUE(d->optRN[0]->isChecked());
        EXPECT_FALSE(d->chkRN->isChecked());
        if (c.recCount > 0)
            d->optRN[c.option]->setChecked(true);
        else
            d->chkRN->setChecked(c.option == 1);
        d->txtRechnungsnummer->setText(c.next);
        ScriptedPrompt prompt;
        if (c.warned)
            prompt.ok(kNextNrInvalid);
        d->txtLBorder->setText("30");
        d->btnWeiter->click();
        d->btnWeiter->click(); // a second click once closed does nothing more
        EXPECT_EQ(ini("InvoiceNr"), c.stored) << c.recCount << " " << c.option << " " << c.next;
        EXPECT_EQ(document.renumbered, c.renumbered) << c.next;
        // a start goes through the window's counter, as the window wires it
        EXPECT_EQ(document.startsStored, QByteArray(c.stored) == "41" ? 0 : 1) << c.next;
        // a number that is not used still lets everything else be stored
        EXPECT_TRUE(ini("PageBorders", "Position").startsWith("1700,7873 ")) << c.next;
        EXPECT_EQ(d->result(), QDialog::Accepted);
        WriteIniValue("Position", "PageBorders", "");
    }
}

// How another copy moved the counter while the settings were open.
enum class MovedBy {
    Written,   // by a copy that keeps no note of the numbers it gives out (an earlier version)
    Taken,     // by a run of this program, taking the numbers up to it one by one
    GivenBack, // the same, then given back as by a run no queue took
    // the same, while between the run's first two numbers another copy sets the counter back
    // below where the run began and gives out the number behind it
    GivenBackOverASetBack,
    Kept,      // by a window that printed up to it before the counter was set back, as it closes
    // by a run of this program whose note of the numbers it gives out the disk refuses
    TakenWithoutNote,
    // not at all: a run took the next number, and the disk refused the counter
    CounterRefused,
};

// A start for the next run sets the counter back only while it still holds what the dialog
// proposed from: a next number left as proposed, typed at or above the proposal, or typed below
// it never sets back a counter another copy moved while the dialog was open. The counter stays
// and the dialog says where the next run starts, naming what the user did, and whether a run
// gave out numbers meanwhile (the last of them) or another copy's settings only moved the
// start. A counter that went down below the typed number meanwhile gets the number, and so
// does one that another copy's settings could not move for a full disk.
TEST_F(InvoiceSettingsTest, AStartSetsBackOnlyTheCounterTheDialogProposedFrom)
{
    const QString moved = "Der Beginn des nächsten Laufs ist inzwischen in einer anderen Programmkopie verschoben worden, "
                          "vergeben wurde keine Nummer. Der nächste Lauf beginnt mit der Nummer ";
    const QString proposal = "Die vorgeschlagene Rechnungsnummer ist inzwischen in einem anderen Lauf vergeben worden. "
                             "Der nächste Lauf beginnt mit der Nummer 00000045.";
    auto typed = [](const char* counter, const char* next, const char* typedNr) {
        return QStringLiteral("Die Rechnungsnummer %1 ist inzwischen in einem anderen Lauf vergeben worden. Der "
                              "nächste Lauf beginnt mit der Nummer %2, nicht mit der eingegebenen Nummer %3.")
            .arg(counter, next, typedNr);
    };
    struct Case {
        int recCount;          // with none loaded, chkRN ticked, else optRN 1
        const char* meanwhile; // the counter as it stands at "Weiter" (GivenBack: taken up to)
        const char* stored;
        QString told;                // the box, if any
        const char* typed = nullptr; // the next number typed over the proposal
        const char* opened = "41";   // the counter when the dialog opens ("": none; it proposes 2)
        // after `meanwhile`, another copy's settings store this as its next run's start
        const char* startMoved = nullptr;
        // the counter when the dialog opens is a start stored in the settings behind a run's
        // counter, this one
        const char* openedAtAStartBehind = nullptr;
        MovedBy by = MovedBy::Written; // how `meanwhile` is reached
        // "InvoiceNrChosen" when the dialog opens, edited by hand
        const char* chosenByHand = nullptr;
        // "InvoiceNrGiven" when the dialog opens; none: no run noted its numbers in the file
        const char* given = nullptr;
        // the other copy's settings, which store `startMoved`, opened with these
        bool otherOpenedToo = false;
        // "InvoiceNrGiven" as edited by hand at last, while the dialog is open ("": emptied)
        const char* noteByHand = nullptr;
        // the other copy stores `startMoved` where no file may grow any more, and is told that
        // its settings could not be saved
        bool startOnAFullDisk = false;
    };
    const Case cases[] = {
        {3, "44", "44", proposal},
        {0, "44", "44", proposal},
        {3, "30", "41", {}},
        // moved forward from the proposal, yet not past the other copy's numbers
        {3, "44", "44", typed("00000044", "00000045", "00000043"), "43"},
        {0, "44", "44", typed("00000044", "00000045", "00000044"), "44"},
        {0, "44", "44", {}, "45"},
        {3, "44", "46", {}, "47"},
        // below the proposal: a set-back meant for the counter the dialog showed, not the other's
        {0, "44", "44", typed("00000044", "00000045", "00000040"), "40"},
        {3, "44", "44", typed("00000044", "00000045", "00000040"), "40"},
        // set back by another copy meanwhile: neither is this set-back's to lower further
        {3, "35", "35", typed("00000035", "00000036", "00000031"), "31"},
        {3, "30", "39", {}, "40"},
        // one below the proposal, nobody printing meanwhile: the last invoice is to be printed again
        {3, "41", "40", {}, "41"},
        {0, "41", "40", {}, "41"},
        // no number stored when the dialog opened: whatever another copy stores since is its
        {0, "1", "1", typed("00000001", "00000002", "00000001"), "1", ""},
        {0, "", "0", {}, "1", ""},
        // only another copy's settings moved the counter: no number was given out
        {3, "41", "44", moved + "00000045.", nullptr, "41", "45"},
        {0, "41", "44", moved + "00000045, nicht mit der eingegebenen Nummer 00000043.", "43", "41", "45"},
        {3, "41", "35", moved + "00000036, nicht mit der eingegebenen Nummer 00000031.", "31", "41", "36"},
        {3, "41", "44", moved + "00000045.", nullptr, "41", "45", "30"},
        {0, "", "44", moved + "00000045.", nullptr, "", "45"},
        // a run gave out numbers before the start moved on
        {3, "43", "44", proposal, nullptr, "41", "45"},
        {3, "43", "44", proposal, nullptr, "41", "45", "30"},
        // the box names the last number given out, not the start stored after it
        {3, "44", "50", typed("00000044", "00000051", "00000043"), "43", "41", "51"},
        {3, "44", "50", typed("00000044", "00000051", "00000043"), "43", "41", "51", nullptr, MovedBy::Taken,
         nullptr, "9 30"},
        // the other copy's settings opened before the run: its start is noted behind the run
        // the file holds when it is stored, not the one its settings opened at
        {3, "44", "50", typed("00000044", "00000051", "00000043"), "43", "41", "51", nullptr, MovedBy::Written,
         nullptr, nullptr, true},
        // set back from 44 for a reprint before the dialog opened; the reprint gives out 42 to 44
        // again and leaves the counter as the set-back found it
        {3, "44", "44", typed("00000044", "00000045", "00000040"), "40", "41", nullptr, "44", MovedBy::Taken},
        {0, "44", "44", typed("00000044", "00000045", "00000040"), "40", "41", nullptr, "44", MovedBy::Taken,
         nullptr, "9 30"},
        // a start noted by hand above the counter, reached by a run
        {3, "44", "44", typed("00000044", "00000045", "00000040"), "40", "41", nullptr, nullptr, MovedBy::Taken,
         "44 41"},
        // numbers given back were never given out
        {3, "44", "44", moved + "00000045, nicht mit der eingegebenen Nummer 00000043.", "43", "41", "45", nullptr,
         MovedBy::GivenBack, nullptr, "9 30"},
        // numbers printed before the set-back and kept as their window closes: given out before
        // the dialog opened
        {3, "44", "44", moved + "00000045, nicht mit der eingegebenen Nummer 00000040.", "40", "41", nullptr, "44",
         MovedBy::Kept, nullptr, "9 30"},
        // beside the note, a copy that keeps none (an earlier version, or one whose note the
        // disk refused) gave out numbers: the counter moved and holds no start stored since
        {3, "44", "44", typed("00000044", "00000045", "00000040"), "40", "41", nullptr, nullptr, MovedBy::Written,
         nullptr, "9 30"},
        {0, "44", "44", proposal, nullptr, "41", nullptr, nullptr, MovedBy::TakenWithoutNote, nullptr, "9 30"},
        // a note edited by hand that names no number given out, or one the counter never
        // reached, tells nothing: the counter is read as in a file without the note
        {3, "41", "44", moved + "00000045.", nullptr, "41", "45", nullptr, MovedBy::Written, nullptr, "9 30", false,
         "abc"},
        {3, "41", "44", moved + "00000045.", nullptr, "41", "45", nullptr, MovedBy::Written, nullptr, "9 30", false,
         "7 99"},
        {3, "44", "44", typed("00000044", "00000045", "00000040"), "40", "41", nullptr, nullptr, MovedBy::Written,
         nullptr, "9 30", false, ""},
        // a run that could not store the counter gave out nothing: its note went back
        {3, "41", "44", moved + "00000045.", nullptr, "41", "45", nullptr, MovedBy::CounterRefused, nullptr, "9 30"},
        // numbers given back behind another copy's number leave the note as the run's take behind
        // it left it, never as the run found it before that copy's take
        {3, "43", "44", typed("00000043", "00000045", "00000040"), "40", "41", "45", nullptr,
         MovedBy::GivenBackOverASetBack, nullptr, "9 30"},
        // a start another copy could not store whole is not stored: nothing moved and nothing was
        // given out; where its note fits and its counter does not, the note goes back. Last, for
        // they skip the test where no folder lets the other copy's user through.
        {3, "41", "39", {}, "40", "41", "45", nullptr, MovedBy::Written, nullptr, "9 30", false, nullptr, true},
        {3, "41", "39", {}, "40", "41", "1000", nullptr, MovedBy::Written, "500 20", "9 30", false, nullptr, true},
    };
    // another copy of the program storing a start for its next run in its settings, opened
    // now or before
    const auto openOther = [](FakeDocument& other) {
        auto d = std::make_unique<frmRSetup>(other.handle());
        d->chkRN->setChecked(true);
        return d;
    };
    const auto storeStart = [](frmRSetup& d, const char* next) {
        d.txtRechnungsnummer->setText(next);
        d.btnWeiter->click();
        ASSERT_EQ(ReadIniValue(Q, "InvoiceNr", "").toInt() + 1, QString(next).toInt());
    };
    // the counter moved by another copy as `how` says
    const auto reach = [](const char* counter, MovedBy how) {
        const qint32 to = QString(counter).toInt();
        if (how == MovedBy::Written) {
            WriteIniValue(Q, "InvoiceNr", counter);
            return;
        }
        const qint32 from = StoredInvoiceNr(ReadIniValue(Q, "InvoiceNr", "")).value_or(-1);
        if (how == MovedBy::Kept) {
            ASSERT_EQ(InvoiceCounter(to).keep(to).stored, to);
            return;
        }
        if (how == MovedBy::CounterRefused) {
            const RefusingDisk disk("InvoiceNr");
            const TakenInvoiceNr taken = InvoiceCounter(to).take(to + 1);
            ASSERT_FALSE(taken.ok);
            ASSERT_EQ(taken.stored, to);
            return;
        }
        std::optional<RefusingDisk> disk;
        if (how == MovedBy::TakenWithoutNote)
            disk.emplace("InvoiceNrGiven");
        InvoiceCounter run(from);
        for (qint32 nr = from + 1; nr <= to; ++nr) {
            if (how == MovedBy::GivenBackOverASetBack && nr == from + 2) {
                ASSERT_TRUE(InvoiceCounter(nr - 1).storeChosen(from - 3, ReadCounterSeen()).ok);
                ASSERT_TRUE(InvoiceCounter(from - 3).take(from - 2).ok);
            }
            ASSERT_EQ(run.take(nr).stored, nr);
        }
        if (how == MovedBy::GivenBack || how == MovedBy::GivenBackOverASetBack) {
            ASSERT_EQ(run.giveBack(to, from), GiveBack::Returned);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " " + c.meanwhile + " " + std::to_string(c.recCount) + " " +
                     (c.typed ? c.typed : "-") + " " + (c.startMoved ? c.startMoved : "-") + " by " +
                     std::to_string(int(c.by)) + (c.openedAtAStartBehind ? " at a start" : "") +
                     (c.chosenByHand ? " chosen by hand" : "") + (c.given ? " noted" : "") +
                     (c.otherOpenedToo ? " other opened too" : "") +
                     (c.noteByHand ? std::string(" note edited to '") + c.noteByHand + "'" : "") +
                     (c.startOnAFullDisk ? " on a full disk" : ""));
        ScratchIni fresh(c.startOnAFullDisk ? TempDir::For::OtherUsersToo : TempDir::For::ThisUser);
        if (c.startOnAFullDisk && !fresh.othersCanReach())
            GTEST_SKIP() << TempDir::kNoFolderForOthers;
        if (c.given)
            WriteIniValue(Q, "InvoiceNrGiven", c.given);
        if (c.openedAtAStartBehind) {
            WriteIniValue(Q, "InvoiceNr", c.openedAtAStartBehind);
            FakeDocument before;
            storeStart(*openOther(before), "42");
        }
        WriteIniValue(Q, "InvoiceNr", c.opened);
        if (c.chosenByHand)
            WriteIniValue(Q, "InvoiceNrChosen", c.chosenByHand);
        document.recCount = c.recCount;
        auto d = dialog();
        ASSERT_EQ(d->txtRechnungsnummer->text(), *c.opened ? "42" : "2");
        if (c.typed)
            d->txtRechnungsnummer->setText(c.typed);
        if (c.recCount > 0)
            d->optRN[1]->setChecked(true);
        else
            d->chkRN->setChecked(true);
        FakeDocument other;
        std::unique_ptr<frmRSetup> others;
        if (c.otherOpenedToo)
            others = openOther(other);
        reach(c.meanwhile, c.by);
        if (c.startOnAFullDisk) {
            const QByteArray before = iniBytes();
            OpenFolderToAll(QFileInfo(fresh.path()).absolutePath());
            OpenFileToAll(fresh.path());
            const QString told = RunWithFileSizeLimit(before.size(), [&] {
                ScriptedPrompt full;
                full.ok(kSettingsNotSaved);
                auto theirs = openOther(other);
                theirs->txtRechnungsnummer->setText(c.startMoved);
                theirs->btnWeiter->click();
                return full.texts().join(QLatin1Char('|'));
            });
            EXPECT_EQ(told, kSettingsNotSaved + "\rDer Datenträger ist voll: " + QFileInfo(fresh.path()).canonicalPath());
            EXPECT_EQ(QString::fromLatin1(iniBytes()), QString::fromLatin1(before));
        } else if (c.startMoved) {
            storeStart(others ? *others : *openOther(other), c.startMoved);
        }
        if (c.noteByHand)
            WriteIniValue(Q, "InvoiceNrGiven", c.noteByHand);
        ScriptedPrompt prompt;
        if (!c.told.isEmpty())
            prompt.ok(c.told);
        d->btnWeiter->click();
        EXPECT_EQ(ini("InvoiceNr"), c.stored);
        EXPECT_EQ(prompt.texts(), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        EXPECT_EQ(d->result(), QDialog::Accepted);
    }
}

// A run that gives its numbers back behind another copy's take puts the note back as its own
// take from there found it, the other copy's take in it: the note the dialog read when it
// opened, after that take. A start another copy stores meanwhile is told as only moved.
TEST_F(InvoiceSettingsTest, NumbersGivenBackBehindAnotherCopysTakeLeaveThatTakesNote)
{
    WriteIniValue(Q, "InvoiceNr", "39");
    WriteIniValue(Q, "InvoiceNrGiven", "9 30");
    InvoiceCounter run(39);
    ASSERT_TRUE(run.take(40).ok);
    ASSERT_TRUE(InvoiceCounter(40).take(41).ok); // another copy's invoice, printed
    document.recCount = 3;
    auto d = dialog();
    ASSERT_EQ(d->txtRechnungsnummer->text(), "42");
    // the run's next invoice, then no queue takes its job
    ASSERT_TRUE(run.take(42).ok);
    ASSERT_EQ(run.giveBack(42, 39), GiveBack::Returned);
    ASSERT_EQ(ini("InvoiceNr"), "41");
    FakeDocument other;
    auto others = std::make_unique<frmRSetup>(other.handle());
    others->chkRN->setChecked(true);
    others->txtRechnungsnummer->setText("45");
    others->btnWeiter->click();
    ASSERT_EQ(ini("InvoiceNr"), "44");

    d->optRN[1]->setChecked(true);
    d->txtRechnungsnummer->setText("43");
    const QString told = "Der Beginn des nächsten Laufs ist inzwischen in einer anderen Programmkopie verschoben "
                         "worden, vergeben wurde keine Nummer. Der nächste Lauf beginnt mit der Nummer 00000045, "
                         "nicht mit der eingegebenen Nummer 00000043.";
    ScriptedPrompt prompt;
    prompt.ok(told);
    d->btnWeiter->click();
    EXPECT_EQ(prompt.texts(), QStringList{told});
    EXPECT_EQ(ini("InvoiceNr"), "44");
}

TEST_F(InvoiceSettingsTest, NextNumberZeroIsReportedAsInvalidWhenTheDialogOpensAgain)
{
    document.recCount = 0;
    auto d = dialog();
    d->chkRN->setChecked(true);
    d->txtRechnungsnummer->setText("0");
    d->btnWeiter->click();
    ASSERT_EQ(ini("InvoiceNr"), "-1");
    ScriptedPrompt prompt;
    prompt.ok(kStoredNrInvalid);
    EXPECT_EQ(dialog()->txtRechnungsnummer->text(), "1");
}

TEST_F(InvoiceSettingsTest, TheNumberBoxChecksItsRangeAndTakesEightTypedCharacters)
{
    WriteIniValue(Q, "InvoiceNr", "123456789");
    auto d = dialog();
    EXPECT_EQ(d->txtRechnungsnummer->text(), "123456790"); // filled in whole
    leave(*d, d->txtRechnungsnummer, "");
    EXPECT_EQ(d->txtRechnungsnummer->text(), "1");
    {
        ScriptedPrompt prompt;
        prompt.ok(kOutOfRange);
        leave(*d, d->txtRechnungsnummer, "-1");
        EXPECT_EQ(d->txtRechnungsnummer->text(), "-1"); // left for the user to mend
    }
    d->show();
    d->txtRechnungsnummer->clear();
    QTest::keyClicks(d->txtRechnungsnummer, "123456789");
    EXPECT_EQ(d->txtRechnungsnummer->text(), "12345678");
    d->txtLBorder->clear();
    QTest::keyClicks(d->txtLBorder, "1000");
    EXPECT_EQ(d->txtLBorder->text(), "100");
    const QString fifty(50, QLatin1Char('a'));
    d->txtSumdescriptor->clear();
    QTest::keyClicks(d->txtSumdescriptor, fifty + "bc");
    EXPECT_EQ(d->txtSumdescriptor->text(), fifty);
}

TEST_F(InvoiceSettingsTest, DescriptorsAreShownTrimmedAndStored)
{
    WriteIniValue(Q, "SumDescriptor", "Summe gesamt");
    WriteIniValue(Q, "NetMwStDescriptor", "USt");
    auto d = dialog();
    EXPECT_EQ(d->txtSumdescriptor->text(), "Summe gesamt");
    EXPECT_EQ(d->txtNetMwStDescriptor->text(), "USt");
    EXPECT_EQ(d->txtPartSumDescriptor->text(), "");
    d->txtSumdescriptor->clear();
    d->txtPartSumDescriptor->setText("  Sorte  ");
    d->txtNetTotalDescriptor->setText("Netto gesamt");
    d->btnWeiter->click();
    // an emptied box is stored empty, so that the merge takes its own text again
    EXPECT_EQ(ReadIniValue(Q, "SumDescriptor", "<default>"), "<default>");
    EXPECT_TRUE(QString::fromLatin1(iniBytes()).contains("\nSumDescriptor=\r\n"));
    EXPECT_EQ(ini("PartSumDescriptor"), "Sorte");
    EXPECT_EQ(ini("NetMwStDescriptor"), "USt");
    EXPECT_EQ(ini("NetTotalDescriptor"), "Netto gesamt");
}

TEST_F(InvoiceSettingsTest, EnterMovesThroughTheMarginsAndTheDescriptorsToWeiter)
{
    auto d = dialog();
    d->setWindowModality(Qt::ApplicationModal);
    d->show();
    d->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(d.get()));
    const std::vector<std::vector<QWidget*>> orders = {
        {d->txtLBorder, d->txtRBorder, d->txtTBorder, d->txtBBorder, d->btnWeiter},
        {d->txtPartSumDescriptor, d->txtSumdescriptor, d->txtMwStDescriptor, d->txtTotalDescriptor,
         d->txtNetPartSumDescriptor, d->txtNetSumdescriptor, d->txtNetMwStDescriptor, d->txtNetTotalDescriptor,
         d->btnWeiter}};
    for (const auto& order : orders) {
        order.front()->setFocus();
        for (size_t i = 0; i + 1 < order.size(); ++i) {
            ASSERT_EQ(QApplication::focusWidget(), order[i]);
            QTest::keyClick(order[i], Qt::Key_Return);
            EXPECT_EQ(QApplication::focusWidget(), order[i + 1]) << i;
        }
    }
    EXPECT_TRUE(d->isVisible()); // Enter in the boxes stores nothing
    EXPECT_EQ(document.changed, 0);
}

TEST_F(InvoiceSettingsTest, TheFontDialogStartsFromTheLabelsAndNothingIsStoredUntilWeiter)
{
    WriteIniValue(Q, "Fontname", "Courier New");
    WriteIniValue(Q, "Fontsize", "9");
    std::vector<BoxFont> asked;
    std::optional<BoxFont> answer;
    const FontDialogRunner previous = SetFontDialogRunner([&](const BoxFont& current, QWidget*) {
        asked.push_back(current);
        return answer;
    });
    struct Restore {
        FontDialogRunner runner;
        ~Restore() { SetFontDialogRunner(runner); }
    } restore{previous};

    auto d = dialog();
    EXPECT_EQ(d->lblFont->text(), "Courier New");
    EXPECT_EQ(d->lblFontsize->text(), "9");
    d->btnFonts->click(); // cancelled
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].name, "Courier New");
    EXPECT_DOUBLE_EQ(asked[0].size, 9);
    EXPECT_EQ(d->lblFont->text(), "Courier New");

    answer = BoxFont{"Arial", 10.5};
    d->btnFonts->click();
    EXPECT_EQ(d->lblFont->text(), "Arial");
    EXPECT_EQ(d->lblFontsize->text(), "10,5");
    answer = BoxFont{"", 20};
    d->btnFonts->click(); // no name: nothing changes
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_DOUBLE_EQ(asked[2].size, 10.5);
    EXPECT_EQ(d->lblFontsize->text(), "10,5");

    const QByteArray before = iniBytes();
    d->btnAbbrechen->click();
    EXPECT_EQ(iniBytes(), before);

    auto stored = dialog();
    answer = BoxFont{"Liberation Sans", 14};
    stored->btnFonts->click();
    stored->btnWeiter->click();
    EXPECT_EQ(ini("FontName"), "Liberation Sans");
    EXPECT_EQ(ini("FontSize"), "14");
}

TEST_F(InvoiceSettingsTest, WithoutStoredFontTheDialogShowsTimesTwelve)
{
    auto d = dialog();
    EXPECT_EQ(d->lblFont->text(), "Times New Roman");
    EXPECT_EQ(d->lblFontsize->text(), "12");
    EXPECT_EQ(d->windowTitle(), "Quorvel 3-Einstellungen");
}

TEST_F(InvoiceSettingsTest, AChosenPrinterStaysAfterAbbrechenAndIsNeverStored)
{
    TempDir out;
    const auto printers = FakePrinters::install(
        {{"Büro", true, out.file("a.pdf")}, {"Lager", true, out.file("b.pdf")}, {"Kaputt", false, {}}}, "Büro");
    WriteIniValue(Q, "InvoiceNr", "7");
    const QByteArray before = iniBytes();

    auto d = dialog();
    d->show();
    EXPECT_TRUE(d->pnlAuswahl1->isHidden());
    d->btnDrucker->click();
    EXPECT_FALSE(d->pnlAuswahl1->isHidden());
    ASSERT_EQ(d->lstPrinters->count(), 3);
    EXPECT_EQ(d->lstPrinters->itemText(2), "Kaputt");
    EXPECT_EQ(d->lstPrinters->currentText(), "Büro");
    d->lstPrinters->setCurrentIndex(1);
    d->btnOK1->click();
    EXPECT_TRUE(d->pnlAuswahl1->isHidden());
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(CurrentPrinterName(), "Lager");
    EXPECT_EQ(CurrentPrinter().outputFileName(), out.file("b.pdf"));
    d->btnDrucker->click();
    d->lstPrinters->setCurrentIndex(-1); // nothing chosen: the printer stays
    d->btnOK1->click();
    EXPECT_EQ(CurrentPrinterName(), "Lager");

    d->btnAbbrechen->click();
    EXPECT_FALSE(d->isVisible());
    EXPECT_EQ(d->result(), QDialog::Rejected);
    EXPECT_EQ(CurrentPrinterName(), "Lager");
    EXPECT_EQ(iniBytes(), before);
    EXPECT_EQ(document.changed, 0);

    // the panel's own "&Abbrechen" closes the whole dialog; the list shows the current printer
    auto second = dialog();
    second->show();
    second->btnDrucker->click();
    EXPECT_EQ(second->lstPrinters->currentText(), "Lager");
    second->lstPrinters->setCurrentIndex(0);
    second->btnAbbrechen1->click();
    EXPECT_FALSE(second->isVisible());
    EXPECT_EQ(second->result(), QDialog::Rejected);
    EXPECT_EQ(CurrentPrinterName(), "Lager");
    EXPECT_EQ(iniBytes(), before);
}

TEST_F(InvoiceSettingsTest, AFailedSettingsWriteIsReported)
{
    TempDir dir;
    Shell::IniFilePath = dir.file("gone/Quorvel.INI"); // a folder that is not there
    ScriptedPrompt prompt;
    prompt.ok("Die Einstellungen konnten nicht gespeichert werden");
    auto d = dialog();
    d->btnWeiter->click();
    EXPECT_EQ(prompt.texts(),
              QStringList{"Die Einstellungen konnten nicht gespeichert werden\rDer Ordner existiert nicht: " + dir.file("gone")});
    EXPECT_FALSE(QFile::exists(Shell::IniFilePath));
    EXPECT_EQ(document.changed, 1); // the open document has taken them all the same
}

TEST_F(InvoiceSettingsTest, TheDocumentWindowOpensItModalAndCentred)
{
    document.recCount = 2;
    QWidget owner;
    bool seen = false;
    ModalCloser closer([&](QWidget& modal) {
        auto* d = qobject_cast<frmRSetup*>(&modal);
        ASSERT_NE(d, nullptr);
        seen = true;
        d->optRN[1]->setChecked(true);
        d->txtRechnungsnummer->setText("500");
        d->btnWeiter->click();
    });
    ShowInvoiceSettings(&owner, document.handle());
    EXPECT_TRUE(seen);
    EXPECT_EQ(closer.titles(), QStringList{"Quorvel 3-Einstellungen"});
    EXPECT_EQ(ini("InvoiceNr"), "499");
    EXPECT_EQ(document.changed, 1);
}

TEST(InvoiceSettingsText, MillimetresAndTwips)
{
    struct Case {
        int mm;
        const char* text;
        int twips;
    };
    const Case cases[] = {{15, "850,39365", 850}, {17, "963,77947", 964}, {5, "283,46455", 283},
                          {90, "5102,3619", 5102}, {0, "0", 0}, {20, "1133,8582", 1134}};
    for (const Case& c : cases) {
        EXPECT_EQ(TwipsText(c.mm), c.text) << c.mm;
        EXPECT_EQ(TwipsFromMillimetres(c.mm), c.twips) << c.mm;
        EXPECT_EQ(MillimetreText(c.twips), c.mm ? QString::number(c.mm) : QString()) << c.mm;
    }
    EXPECT_EQ(MarginsFromPageBorders(""), kDefaultMarginTwips);
    EXPECT_EQ(MarginsFromPageBorders("850,5 851,5 992.5 0,49"), (Margins{850, 852, 992, 0})); // halves to even
}

} // namespace
