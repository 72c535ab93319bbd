// Invoice numbers are never given out twice: stored as they are printed, read again before a
// run gives them out, never moved back behind a number printed or a start number chosen.
#include "print_fixture.h"
#include "invoices/frmRSetup.h"
#include "invoices/document_data.h"
#include "platform/IniFile.h"
#include "platform/JetWorkspace.h"
#include "platform/TextControl.h"
#include "support/FullDisk.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QRadioButton>
#include <csignal>
#include <cstdio>
#include <list>
#include <optional>
#include <utility>
#include <functional>
#include <gtest/gtest.h>

namespace {

const char* const kChildFolder = "QUORVEL_TEST_INVOICE_RUN_FOLDER";
const char* const kChildNextStart = "QUORVEL_TEST_INVOICE_NEXT_START";

class InvoiceCounter : public DocumentWindowFixture {
protected:
    // Another copy of the program (this test program, running one of the helpers below) on
    // the same installation: it prints from the hand-over file (or stores a start in its
    // settings) and then waits, window open. nextStart: the start of the next run a helper
    // that sets it types in.
    void startOtherCopy(QProcess& other, const QString& helper = QStringLiteral("PrintsAllAndWaits"),
                        bool waitUntilPrinted = true, const char* nextStart = nullptr)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(kChildFolder, dir.path());
        if (nextStart)
            env.insert(kChildNextStart, nextStart);
        other.setProcessEnvironment(env);
        other.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=InvoiceCounterOtherCopy.") + helper});
        ASSERT_TRUE(other.waitForStarted());
        if (!waitUntilPrinted)
            return;
        QByteArray out;
        while (!out.contains("ready") && other.waitForReadyRead(60000))
            out += other.readAllStandardOutput();
        ASSERT_TRUE(out.contains("ready")) << out.toStdString() << other.readAllStandardError().toStdString();
    }
    // Ended hard, as kill -9, a crash or a power cut would end it: the window never closes.
    static void killHard(QProcess& other)
    {
        other.kill();
        ASSERT_TRUE(other.waitForFinished(30000));
        EXPECT_EQ(other.exitStatus(), QProcess::CrashExit);
    }
};

// The program ended hard between printing and closing the window: the next run numbers on
// behind what was printed. And a run of another copy, made while this window was already
// open with the same numbers, is seen before this window prints: its invoices move on.
TEST_F(InvoiceCounter, AHardEndAndAnotherCopysRunNeverGiveANumberTwice)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto mine = open(); // numbered 42 to 44 from the counter 41, like the other copy's
    ASSERT_EQ(mine->InvoiceNumbers(), QStringList({"00000042", "00000043", "00000044"}));

    QProcess other;
    startOtherCopy(other);
    killHard(other);
    EXPECT_EQ(storedInvoiceNr(), "44");

    DialogAnswer answer;
    answerPrintDialog(answer);
    mine->mnuDruck2->trigger();
    EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000045", "00000046", "00000047"}));
    EXPECT_EQ(storedInvoiceNr(), "47");

    // and a window opened afterwards starts behind both runs
    mine->close();
    auto next = open();
    EXPECT_EQ(next->InvoiceNumbers().first(), "00000048");
}

// One step of an order in which a clerk prints, here or in another copy of the program.
struct OrderStep {
    enum What {
        Document,          // "Dokument drucken" of this window's invoice `invoice`
        DocumentCancelled, // the same, the print dialog left with "Abbrechen"
        All,               // "Alle Datensätze drucken"
        AllAborted,        // the same, "Druck Abbrechen" at its first page
        Reopen,            // this window closed and opened again
        OtherFirst,        // another copy prints its first invoice and stays open
        OtherAll,          // another copy prints all and stays open
        OtherDiesOnSecond, // another copy prints all and is killed once it took the second number
        OtherSetsBack,     // another copy's next run set to start at `next` by hand, opened again, all printed
        OtherSetsStart,    // another copy's next run set to start at `next` by hand, nothing printed
        SettingsAround,    // "Einstellungen" open here while another copy prints all, then left
        Refused,           // "Dokument drucken" of `invoice` (0: "Alle Datensätze drucken") on a
                           // printer that drops the job, learnt as the job ends; at its first page
                           // another copy stores `othersStart` for its next run, another prints all
    } what;
    int invoice = 0;
    // the pages the step printed ("number an name"; another copy's in its own file; none: not
    // looked at), the box it showed (a part of its text), the counter afterwards
    std::optional<QStringList> printed;
    QString box;
    const char* counter = nullptr;
    // SettingsAround: left with "Weiter" (else "Abbrechen"), its option (with no invoice
    // loaded: 1 ticks the check box) and next number (none: as proposed); OtherSetsBack: the
    // next number typed there
    bool weiter = false;
    int option = 0;
    const char* next = nullptr;
    // SettingsAround: whether another copy prints all, and the start a copy (a third one, when
    // another printed) then only stores for its next run in its settings; Refused: that start
    bool othersPrint = true;
    const char* othersStart = nullptr;
};

// The pages of invoices as the tests' template prints them: "00000017 an Kröger".
QStringList Pages(std::initializer_list<std::pair<int, const char*>> invoices)
{
    QStringList pages;
    for (const auto& [nr, name] : invoices)
        pages << InvoiceNumberText(nr) + " an " + QString::fromUtf8(name);
    return pages;
}

OrderStep Printing(OrderStep::What what, int invoice, const QStringList& printed, const char* counter,
                   const QString& box = {})
{
    return {what, invoice, printed, box, counter};
}
OrderStep Settings(bool weiter, int option, const char* next, const QStringList& othersPrinted, const char* counter,
                   const QString& box = {})
{
    return {OrderStep::SettingsAround, 0, othersPrinted, box, counter, weiter, option, next};
}
// "Einstellungen" open here, left with "Weiter", while another copy stores `othersStart` as
// its next run's start in its settings, after another copy printed all (othersPrinted: its
// pages; empty: none prints).
OrderStep SettingsAroundAStart(int option, const char* othersStart, const QStringList& othersPrinted,
                               const char* counter, const QString& box, const char* next = nullptr)
{
    OrderStep step{OrderStep::SettingsAround, 0, othersPrinted, box, counter, true, option, next};
    step.othersPrint = !othersPrinted.isEmpty();
    step.othersStart = othersStart;
    return step;
}
// "Dokument drucken" of this window's invoice `invoice` (0: "Alle Datensätze drucken") on a
// printer whose queue drops the job, told once it ends: at its first page another copy sets its
// next run to start at `othersStart`, and then another copy prints all (othersPrinted).
OrderStep RefusedAround(int invoice, const char* othersStart, const QStringList& othersPrinted, const char* counter)
{
    OrderStep step{OrderStep::Refused, invoice, othersPrinted, "hat den Druckauftrag nicht angenommen", counter};
    step.othersStart = othersStart;
    return step;
}
OrderStep Other(OrderStep::What what, const std::optional<QStringList>& printed, const char* counter,
                const char* next = nullptr)
{
    return {what, 0, printed, {}, counter, false, 0, next};
}

// Whatever order the invoices are printed in, here alone or while another copy prints the
// same addresses, a number is on paper for one invoice only: this window prints the numbers
// it loaded or printed as they are, and moves only those another copy gave out ("Dokument
// drucken" says so and prints nothing), or may give out again after it set the counter back.
// A next run's start chosen in the settings, left as proposed or typed, never sets back a
// counter another copy raised meanwhile: the settings say where the next run starts instead.
TEST_F(InvoiceCounter, EveryOrderOfPrintingGivesEachNumberOnce)
{
    using S = OrderStep;
    const QStringList names{"Ahlers", "Kröger", "Overbeck", "Lindner"};
    QList<qint64> fuellings;
    for (int nr = 1; nr <= 4; ++nr) {
        address(nr, names[nr - 1]);
        fuellings << fuelling(nr, march(nr), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}});
    }
    writeTemplate(invoiceBody());
    const QString moved = "ist inzwischen in einem anderen Lauf vergeben worden. Die Rechnung trägt jetzt die Nummer ";
    const QString followed = "Die vorgeschlagene Rechnungsnummer ist inzwischen in einem anderen Lauf vergeben worden. "
                             "Der nächste Lauf beginnt mit der Nummer ";
    const QString typedFollowed = "Die Rechnungsnummer 00000004 ist inzwischen in einem anderen Lauf vergeben worden. "
                                  "Der nächste Lauf beginnt mit der Nummer 00000005, nicht mit der eingegebenen Nummer ";
    const QString startMoved = "Der Beginn des nächsten Laufs ist inzwischen in einer anderen Programmkopie verschoben worden, "
                               "vergeben wurde keine Nummer. Der nächste Lauf beginnt mit der Nummer ";
    const QStringList allFourth = Pages({{21, "Ahlers"}, {22, "Kröger"}, {23, "Overbeck"}, {24, "Lindner"}});
    const QString reprinted = "Die Rechnungsnummer 00000024 ist inzwischen in einem anderen Lauf vergeben worden. "
                              "Der nächste Lauf beginnt mit der Nummer 00000025, nicht mit der eingegebenen Nummer ";
    const QString movedOnFrom24 = "Die Rechnungsnummer 00000024 ist inzwischen in einem anderen Lauf vergeben worden. "
                                  "Der nächste Lauf beginnt mit der Nummer 00000031, nicht mit der eingegebenen Nummer ";
    const QString setBackFollowed = "Die Rechnungsnummer 00000008 ist inzwischen in einem anderen Lauf vergeben worden. "
                                    "Der nächste Lauf beginnt mit der Nummer 00000009, nicht mit der eingegebenen Nummer "
                                    "00000001.";
    const QStringList allThird = Pages({{9, "Ahlers"}, {10, "Kröger"}, {11, "Overbeck"}, {12, "Lindner"}});
    const QStringList allFirst = Pages({{1, "Ahlers"}, {2, "Kröger"}, {3, "Overbeck"}, {4, "Lindner"}});
    const QStringList allBehind = Pages({{5, "Ahlers"}, {6, "Kröger"}, {7, "Overbeck"}, {8, "Lindner"}});
    const QStringList allFrom22 = Pages({{22, "Ahlers"}, {23, "Kröger"}, {24, "Overbeck"}, {25, "Lindner"}});
    const struct {
        const char* what;
        const char* start;       // the counter when this window opens
        bool otherWithoutFirst;  // the other copy's run leaves out Ahlers
        std::vector<OrderStep> steps;
        int othersLast = 4;      // the other copy's run ends with this address
        bool loadsNone = false;  // this window opens without invoices (the settings' check box)
        // "InvoiceNrChosen" as found when this window opens, edited by hand or left by an
        // earlier version of the program, which kept no note of the numbers given out
        const char* chosenByHand = nullptr;
    } cases[] = {
        {"2 then 1", "0", false,
         {Printing(S::Document, 2, Pages({{2, "Kröger"}}), "2"),
          Printing(S::Document, 1, Pages({{1, "Ahlers"}}), "2")}},
        {"3, 1, 2", "0", false,
         {Printing(S::Document, 3, Pages({{3, "Overbeck"}}), "3"),
          Printing(S::Document, 1, Pages({{1, "Ahlers"}}), "3"),
          Printing(S::Document, 2, Pages({{2, "Kröger"}}), "3")}},
        {"2 then all", "0", false,
         {Printing(S::Document, 2, Pages({{2, "Kröger"}}), "2"), Printing(S::All, 0, allFirst, "4")}},
        {"a print dialog cancelled in between", "0", false,
         {Printing(S::Document, 2, Pages({{2, "Kröger"}}), "2"), Printing(S::DocumentCancelled, 1, {}, "2"),
          Printing(S::Document, 3, Pages({{3, "Overbeck"}}), "3"),
          Printing(S::Document, 1, Pages({{1, "Ahlers"}}), "3")}},
        {"all aborted at the first, then 3 and 2", "0", false,
         {Printing(S::AllAborted, 0, Pages({{1, "Ahlers"}}), "1", "Drucken Abgebrochen"),
          Printing(S::Document, 3, Pages({{3, "Overbeck"}}), "3"),
          Printing(S::Document, 2, Pages({{2, "Kröger"}}), "3")}},
        // the other copy shows its first invoice, Kröger's 17, and prints it; this window
        // prints its third twice (its own number), then its first: 17 is the other's; its
        // other invoices keep their numbers, printed (19) or not (18)
        {"the other copy's first, then here 3, 3, 1", "16", true,
         {Printing(S::OtherFirst, 0, Pages({{17, "Kröger"}}), "17"),
          Printing(S::Document, 3, Pages({{19, "Overbeck"}}), "19"),
          Printing(S::Document, 3, Pages({{19, "Overbeck"}}), "19"),
          Printing(S::Document, 1, {}, "19", moved + "00000020"),
          Printing(S::Document, 1, Pages({{20, "Ahlers"}}), "20"),
          Printing(S::All, 0, Pages({{20, "Ahlers"}, {18, "Kröger"}, {19, "Overbeck"}, {21, "Lindner"}}), "21")}},
        {"the other copy killed while printing, then all here", "0", false,
         {{S::OtherDiesOnSecond, 0, std::nullopt, {}, "2"},
          Printing(S::All, 0, Pages({{3, "Ahlers"}, {4, "Kröger"}, {5, "Overbeck"}, {6, "Lindner"}}), "6")}},
        {"settings open around the other copy's run, cancelled", "0", false,
         {Settings(false, 0, nullptr, allFirst, "4"), Printing(S::All, 0, allBehind, "8")}},
        {"settings open around the other copy's run, Weiter as proposed", "0", false,
         {Settings(true, 0, nullptr, allFirst, "4"), Printing(S::Document, 2, {}, "4", moved + "00000005"),
          Printing(S::All, 0, allBehind, "8")}},
        // the proposal was 1; the next run, here opened again, starts behind the other's 4
        {"settings open around the other copy's run, next run as proposed", "0", false,
         {Settings(true, 1, nullptr, allFirst, "4", followed + "00000005."), Other(S::Reopen, std::nullopt, "4"),
          Printing(S::All, 0, allBehind, "8")}},
        // the other copy printed exactly one number: the counter keeps it
        {"settings open around the other copy's one invoice, next run as proposed", "0", false,
         {Settings(true, 1, nullptr, Pages({{1, "Ahlers"}}), "1", followed + "00000002."),
          Printing(S::All, 0, Pages({{2, "Ahlers"}, {3, "Kröger"}, {4, "Overbeck"}, {5, "Lindner"}}), "5")},
         1},
        // typed forward from the proposal 1, the clerk cannot know the other copy passed 3:
        // no set-back; this window's loaded numbers are the other's
        {"settings open around the other copy's run, next run typed as 3", "0", false,
         {Settings(true, 1, "3", allFirst, "4", typedFollowed + "00000003."), Printing(S::All, 0, allBehind, "8")}},
        {"no invoices loaded, settings open around the other copy's run, next run typed as 3", "0", false,
         {Settings(true, 1, "3", allFirst, "4", typedFollowed + "00000003."), Other(S::Reopen, std::nullopt, "4"),
          Printing(S::All, 0, allBehind, "8")},
         4, true},
        // 1 to 4 printed before, the settings propose 5: the clerk means to print 1 to 4 again,
        // and cannot know that the other copy printed 5 to 8 meanwhile; no set-back, and this
        // window's loaded numbers are the other's
        {"settings open around the other copy's run, next run typed below the proposal", "4", false,
         {Settings(true, 1, "1", allBehind, "8", setBackFollowed), Printing(S::All, 0, allThird, "12")}},
        {"no invoices loaded, settings open around the other copy's run, next run typed below the proposal", "4",
         false,
         {Settings(true, 1, "1", allBehind, "8", setBackFollowed), Other(S::Reopen, std::nullopt, "8"),
          Printing(S::All, 0, allThird, "12")},
         4, true},
        // a start beyond the other copy's numbers is where the next run starts
        {"no invoices loaded, settings open around the other copy's run, next run typed as 7", "0", false,
         {Settings(true, 1, "7", allFirst, "6"), Other(S::Reopen, std::nullopt, "6"),
          Printing(S::All, 0, Pages({{7, "Ahlers"}, {8, "Kröger"}, {9, "Overbeck"}, {10, "Lindner"}}), "10")},
         4, true},
        // 4 is printed here; the other copy gives out 1 and 2 again: this window's 1 to 3 move
        // behind them and behind its own 4, which stays as printed (and which the run of 3
        // stores as the counter again)
        {"the other copy sets the counter back and prints 1 and 2", "0", false,
         {Printing(S::Document, 4, Pages({{4, "Lindner"}}), "4"),
          Other(S::OtherSetsBack, Pages({{1, "Ahlers"}, {2, "Kröger"}}), "2", "1"),
          Printing(S::Document, 1, {}, "2", moved + "00000003"),
          Printing(S::Document, 1, Pages({{3, "Ahlers"}}), "4"),
          Printing(S::All, 0, Pages({{3, "Ahlers"}, {5, "Kröger"}, {6, "Overbeck"}, {4, "Lindner"}}), "6")},
         2},
        // 1 and 4 are printed here; the other copy sets the counter back to 2 and gives out 3:
        // the numbers up to it may be the other's, but 1 stays on the invoice it was printed on
        {"the other copy sets the counter back below a number printed here", "0", false,
         {Printing(S::Document, 1, Pages({{1, "Ahlers"}}), "1"), Printing(S::Document, 4, Pages({{4, "Lindner"}}), "4"),
          Other(S::OtherSetsBack, Pages({{3, "Ahlers"}}), "3", "3"),
          Printing(S::All, 0, Pages({{1, "Ahlers"}, {5, "Kröger"}, {6, "Overbeck"}, {4, "Lindner"}}), "6")},
         1},
        {"settings open around the other copy's run, renumbered from 20", "0", false,
         {Settings(true, 0, "20", allFirst, "4"),
          Printing(S::All, 0, Pages({{20, "Ahlers"}, {21, "Kröger"}, {22, "Overbeck"}, {23, "Lindner"}}), "23")}},
        // 21 printed here, then the other copy prints 22 to 25 while the settings renumber this
        // window's invoices from 10 for a reprint: the counter rose from where this window left
        // it, so only the numbers above are the other's, and 10 to 13 print as set
        {"settings open around the other copy's run, renumbered below the counter for a reprint", "20", false,
         {Printing(S::Document, 1, Pages({{21, "Ahlers"}}), "21"), Settings(true, 0, "10", allFrom22, "25"),
          Printing(S::All, 0, Pages({{10, "Ahlers"}, {11, "Kröger"}, {12, "Overbeck"}, {13, "Lindner"}}), "25")}},
        // another copy only stored a start for its next run: nothing was given out, and the
        // box says so; this window's run starts behind that start
        {"settings open while another copy moves the next run's start, next run as proposed", "0", false,
         {SettingsAroundAStart(1, "21", {}, "20", startMoved + "00000021."), Other(S::Reopen, std::nullopt, "20"),
          Printing(S::All, 0, allFourth, "24")}},
        // three copies: one prints, then another moves the start behind its numbers
        {"settings open while one copy prints and another moves the next run's start", "0", false,
         {SettingsAroundAStart(1, "21", allFirst, "20", followed + "00000021."), Other(S::Reopen, std::nullopt, "20"),
          Printing(S::All, 0, allFourth, "24")}},
        // the settings open at a start another copy stored; a third copy moves it on
        {"settings open at one copy's start while another moves it on", "0", false,
         {Other(S::OtherSetsStart, QStringList{}, "10", "11"), SettingsAroundAStart(1, "21", {}, "20", startMoved + "00000021."),
          Other(S::Reopen, std::nullopt, "20"), Printing(S::All, 0, allFourth, "24")}},
        // three copies: one prints 21 to 24, another sets the start back to 21 for a reprint,
        // the settings open here, the first copy prints 21 to 24 again, 17 is typed here: the
        // numbers were given out while the settings were open
        {"settings open while one copy prints again what another set back for", "20", false,
         {Other(S::OtherAll, allFourth, "24"), Other(S::OtherSetsStart, QStringList{}, "20", "21"),
          Settings(true, 1, "17", allFourth, "24", reprinted + "00000017."),
          Printing(S::All, 0, Pages({{25, "Ahlers"}, {26, "Kröger"}, {27, "Overbeck"}, {28, "Lindner"}}), "28")}},
        // one copy prints 21 to 24, then another moves the start to 31: the box names what was
        // given out, not the start
        {"settings open while one copy prints and another moves the start, next run typed as 22", "20", false,
         {SettingsAroundAStart(1, "31", allFourth, "30", movedOnFrom24 + "00000022.", "22"),
          Printing(S::All, 0, Pages({{31, "Ahlers"}, {32, "Kröger"}, {33, "Overbeck"}, {34, "Lindner"}}), "34")}},
        // a start noted above the counter is no start the counter holds once a run reaches it
        {"settings open around the other copy's run up to a start noted by hand", "20", false,
         {Settings(true, 1, "17", allFourth, "24", reprinted + "00000017."),
          Printing(S::All, 0, Pages({{25, "Ahlers"}, {26, "Kröger"}, {27, "Overbeck"}, {28, "Lindner"}}), "28")},
         4, false, "24 20"},
        // 25 is taken here for an invoice whose job no queue takes; meanwhile one copy sets the
        // next run back to 22 and another prints 22 to 25: the counter holds 25 again when it is
        // given back, yet 25 is on the other copy's paper and stays given out
        {"a number given back after another copy set back and printed up to it", "24", false,
         {RefusedAround(1, "22", allFrom22, "25"), Printing(S::Document, 1, {}, "25", moved + "00000026"),
          Printing(S::Document, 1, Pages({{26, "Ahlers"}}), "26")}},
        // the same at a run's first invoice: the run's later numbers, taken behind the other
        // copy's 25, go back to it
        {"a run given back after another copy set back and printed up to its first number", "24", false,
         {RefusedAround(0, "22", allFrom22, "25"),
          Printing(S::All, 0, Pages({{26, "Ahlers"}, {27, "Kröger"}, {28, "Overbeck"}, {29, "Lindner"}}), "29")}},
        {"settings open around the other copy's run, next run from 100", "0", false,
         {Settings(true, 1, "100", allFirst, "99"),
          Printing(S::All, 0, Pages({{100, "Ahlers"}, {101, "Kröger"}, {102, "Overbeck"}, {103, "Lindner"}}),
                   "103")}},
    };
    const QString othersPdf = dir.path() + "/andere.pdf";
    auto pagesOf = [](const QString& file) {
        QStringList pages = printedPages(file);
        for (QString& page : pages)
            page = page.section(QLatin1Char(' '), 1, 3);
        return pages;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", c.start);
        if (c.chosenByHand) {
            WriteIniValue(Q, "InvoiceNrChosen", c.chosenByHand);
            WriteIniValue(Q, "InvoiceNrGiven", "");
        }
        QByteArray mine, others;
        for (int nr = 1; nr <= 4; ++nr) {
            const QByteArray lines =
                "A" + QByteArray::number(nr) + "\r\nF" + QByteArray::number(fuellings[nr - 1]) + "\r\n";
            mine += lines;
            if ((nr > 1 || !c.otherWithoutFirst) && nr <= c.othersLast)
                others += lines;
        }
        handOver(c.loadsNone ? QByteArray() : mine);
        auto w = open();
        ASSERT_EQ(w->RecCount, c.loadsNone ? 0 : 4);
        handOver(others); // what the other copy reads when it opens
        std::list<QProcess> otherCopies;
        DialogAnswer answer;
        answerPrintDialog(answer);
        int n = 0;
        for (const OrderStep& step : c.steps) {
            SCOPED_TRACE("step " + std::to_string(++n));
            const bool here = step.what <= S::Reopen;
            QFile::remove(here ? pdf() : othersPdf);
            ScriptedPrompt prompt;
            if (!step.box.isEmpty())
                prompt.ok(step.box);
            answer.confirm = step.what != S::DocumentCancelled;
            if (step.what == S::Document || step.what == S::DocumentCancelled) {
                w->btnFirst->click();
                for (int i = 1; i < step.invoice; ++i)
                    w->btnNext->click();
                w->mnuDruck1->trigger();
            } else if (step.what == S::All) {
                w->mnuDruck2->trigger();
            } else if (step.what == S::AllAborted) {
                PrintWatch watch(*w, [&](const QString&) { w->btnAbort->click(); });
                w->mnuDruck2->trigger();
            } else if (step.what == S::Reopen) {
                w->close();
                w = open();
            } else if (step.what == S::OtherFirst) {
                startOtherCopy(otherCopies.emplace_back(), QStringLiteral("PrintsTheFirstAndWaits"));
            } else if (step.what == S::OtherAll) {
                startOtherCopy(otherCopies.emplace_back());
            } else if (step.what == S::OtherSetsBack) {
                startOtherCopy(otherCopies.emplace_back(), QStringLiteral("SetsBackAndPrintsAll"), true, step.next);
            } else if (step.what == S::OtherSetsStart) {
                startOtherCopy(otherCopies.emplace_back(), QStringLiteral("SetsTheStartAndWaits"), true, step.next);
            } else if (step.what == S::Refused) {
                ASSERT_TRUE(UseInstalledPrinter("Verwerfend"));
                w->btnFirst->click();
                for (int i = 1; i < step.invoice; ++i)
                    w->btnNext->click();
                int acted = 0;
                {
                    PrintWatch watch(*w, [&](const QString&) {
                        if (acted++ > 0)
                            return;
                        startOtherCopy(otherCopies.emplace_back(), QStringLiteral("SetsTheStartAndWaits"), true,
                                       step.othersStart);
                        startOtherCopy(otherCopies.emplace_back());
                    });
                    if (step.invoice > 0)
                        w->mnuDruck1->trigger();
                    else
                        w->mnuDruck2->trigger();
                }
                EXPECT_GT(acted, 0);
                ASSERT_TRUE(UseInstalledPrinter("PDF"));
            } else if (step.what == S::OtherDiesOnSecond) {
                QProcess& other = otherCopies.emplace_back();
                startOtherCopy(other, QStringLiteral("DiesOnTheSecond"), false);
                ASSERT_TRUE(other.waitForFinished(60000));
                EXPECT_EQ(other.exitStatus(), QProcess::CrashExit) << other.readAllStandardError().toStdString();
            } else {
                ModalCloser closer([&](QWidget& modal) {
                    auto* d = qobject_cast<frmRSetup*>(&modal);
                    ASSERT_NE(d, nullptr);
                    if (step.othersPrint)
                        startOtherCopy(otherCopies.emplace_back());
                    if (step.othersStart)
                        startOtherCopy(otherCopies.emplace_back(), QStringLiteral("SetsTheStartAndWaits"), true,
                                       step.othersStart);
                    if (!step.weiter) {
                        d->btnAbbrechen->click();
                        return;
                    }
                    if (d->pnlCHK->isHidden())
                        d->optRN[step.option]->setChecked(true);
                    else
                        d->chkRN->setChecked(step.option == 1);
                    if (step.next)
                        d->txtRechnungsnummer->setText(step.next);
                    d->btnWeiter->click();
                });
                w->mnuSetup->trigger();
                EXPECT_EQ(closer.count(), 1);
            }
            if (step.printed) {
                EXPECT_EQ(pagesOf(here ? pdf() : othersPdf), *step.printed);
            }
            EXPECT_EQ(storedInvoiceNr(), QString::fromLatin1(step.counter));
        }
        w->close();
        EXPECT_EQ(storedInvoiceNr(), QString::fromLatin1(c.steps.back().counter));
        for (QProcess& other : otherCopies) {
            if (other.state() != QProcess::NotRunning)
                killHard(other);
        }
    }
}

// The counter never goes back behind a number printed, and a start number chosen for the next
// run stays when it is higher than what was printed; numbers set by hand count too.
TEST_F(InvoiceCounter, StartNumbersChosenInTheSettingsAgainstARun)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    struct Case {
        const char* what;
        bool forNextRun;  // "Als Vorgabe für nächsten Lauf", else renumber the loaded invoices
        const char* next; // typed as the next number
        QStringList printed;
        const char* stored;
        const char* raisedBefore = nullptr; // the counter another copy leaves before the settings open
    } cases[] = {
        {"a higher start for the next run", true, "100", {"00000042", "00000043", "00000044"}, "99"},
        {"a lower start for the next run", true, "10", {"00000042", "00000043", "00000044"}, "44"},
        // the settings showed the other copy's counter, 50: the set-back is the clerk's, and the
        // loaded numbers, given out by the other copy, follow it
        {"a lower start for the next run, chosen after another copy's run", true, "10",
         {"00000010", "00000011", "00000012"}, "12", "50"},
        {"the loaded invoices renumbered", false, "500", {"00000500", "00000501", "00000502"}, "502"},
        // the counter read when the run was loaded is no other copy's: numbers below it stay
        {"the loaded invoices renumbered below the counter", false, "10", {"00000010", "00000011", "00000012"}, "41"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        auto w = open();
        if (c.raisedBefore)
            WriteIniValue(Q, "InvoiceNr", c.raisedBefore);
        {
            ModalCloser closer([&](QWidget& modal) {
                auto* d = qobject_cast<frmRSetup*>(&modal);
                ASSERT_NE(d, nullptr);
                d->optRN[c.forNextRun ? 1 : 0]->setChecked(true);
                d->txtRechnungsnummer->setText(c.next);
                d->btnWeiter->click();
            });
            w->mnuSetup->trigger();
            EXPECT_EQ(closer.count(), 1);
        }
        DialogAnswer answer;
        answerPrintDialog(answer);
        w->mnuDruck2->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), c.printed);
        w->close();
        EXPECT_EQ(storedInvoiceNr(), c.stored);
    }
}

// "Dokument drucken" of an invoice whose number another copy printed meanwhile: the invoice
// is merged again under the next free number and the user asked to look at it first. That
// number is given back meanwhile: when another copy takes it, it is that copy's, and the
// invoice moves on once more.
TEST_F(InvoiceCounter, ThePrintedNumberOfTheInvoiceShownMovesOn)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    w->btnNext->click(); // invoice 1, number 42
    WriteIniValue(Q, "InvoiceNr", "45"); // another copy has printed up to 45
    DialogAnswer answer;
    answerPrintDialog(answer);
    const QString moved = "Die Rechnungsnummer der angezeigten Rechnung ist inzwischen in einem anderen Lauf vergeben "
                          "worden. Die Rechnung trägt jetzt die Nummer ";
    {
        ScriptedPrompt prompt;
        prompt.ok(moved + "00000046");
        w->mnuDruck1->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(storedInvoiceNr(), "45");
    EXPECT_EQ(w->InvoiceNumbers(), QStringList({"00000046", "00000047", "00000048"}));
    EXPECT_TRUE(w->edtTX->DocumentText().startsWith("Rechnung 00000046 an Ahrens"));

    WriteIniValue(Q, "InvoiceNr", "46"); // the other copy prints the next invoice of its own
    {
        ScriptedPrompt prompt;
        prompt.ok(moved + "00000047");
        w->mnuDruck1->trigger();
    }
    EXPECT_FALSE(QFile::exists(pdf()));
    EXPECT_EQ(storedInvoiceNr(), "46");
    w->mnuDruck1->trigger();
    EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000047"}));
    w->close();
    EXPECT_EQ(storedInvoiceNr(), "47");
}

// A run that no queue took gives its numbers back, to the counter and as numbers this window
// can tell from another copy's: taken by another copy afterwards, they are that copy's. A
// number another copy took during the run is never given back, nor is any of the run's own
// once another copy took a number behind them.
TEST_F(InvoiceCounter, ARunNoQueueTookGivesItsNumbersBack)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    const struct {
        const char* what;
        const char* takenAt;           // the counter the run stored when another copy takes a number
        const char* takenDuringTheRun; // the counter as that copy leaves it
        const char* givenBackTo;
        const char* takenAfterwards;   // the same, after the run
        QStringList printedThen;
        const char* stored;
    } cases[] = {
        {"another copy's run afterwards", nullptr, nullptr, "41", "44", {"00000045", "00000046", "00000047"}, "47"},
        {"another copy's invoice during the run", "42", "43", "43", nullptr, {"00000042", "00000044", "00000045"},
         "45"},
        // 45 is on the other copy's paper: the counter never goes back behind it again
        {"another copy's invoice after the run's last", "44", "45", "45", nullptr,
         {"00000042", "00000043", "00000044"}, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        auto w = open();
        ASSERT_TRUE(UseInstalledPrinter("Verwerfend"));
        DialogAnswer answer;
        answerPrintDialog(answer);
        {
            ScriptedPrompt prompt;
            prompt.ok("Der Drucker hat den Druckauftrag nicht angenommen");
            // the run lets events through before it draws each page, once its number is stored
            bool taken = false;
            QTimer otherCopy;
            QObject::connect(&otherCopy, &QTimer::timeout, [&] {
                if (c.takenAt && !taken && storedInvoiceNr() == c.takenAt) {
                    taken = true;
                    WriteIniValue(Q, "InvoiceNr", c.takenDuringTheRun);
                }
            });
            otherCopy.start(0);
            w->mnuDruck2->trigger();
            EXPECT_EQ(taken, c.takenAt != nullptr);
        }
        EXPECT_EQ(storedInvoiceNr(), c.givenBackTo);
        if (c.takenAfterwards)
            WriteIniValue(Q, "InvoiceNr", c.takenAfterwards);
        ASSERT_TRUE(UseInstalledPrinter("PDF"));
        w->mnuDruck2->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), c.printedThen);
        w->close();
        EXPECT_EQ(storedInvoiceNr(), c.stored);
    }
}

// A settings action that cannot write tells so only after it gave the settings file back:
// another copy's invoice run, started while the box is open, prints instead of waiting for
// the file and stopping. The start number the action could not store is no write of this
// window's: its run counts on behind the other copy's.
TEST_F(InvoiceCounter, AnotherCopyPrintsWhileAFailedSettingsWriteIsTold)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    QProcess other;
    int boxes = 0;
    const Prompt::Handler unexpected = Prompt::setHandler([&](const Prompt::Request& r) {
        ++boxes;
        EXPECT_TRUE(r.text.startsWith(kSettingsNotSaved)) << r.text.toStdString();
        startOtherCopy(other);
        return Prompt::Answer::Ok;
    });
    {
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmRSetup*>(&modal);
            ASSERT_NE(d, nullptr);
            FullDisk disk("Quorvel.INI", 0);
            d->optRN[1]->setChecked(true);
            d->txtRechnungsnummer->setText("100");
            d->btnWeiter->click();
        });
        w->mnuSetup->trigger();
        EXPECT_EQ(closer.count(), 1);
    }
    Prompt::setHandler(unexpected);
    EXPECT_EQ(boxes, 1);
    EXPECT_EQ(numbersPrinted(printedPages(dir.path() + "/andere.pdf")),
              QStringList({"00000042", "00000043", "00000044"}));
    EXPECT_EQ(storedInvoiceNr(), "44");
    DialogAnswer answer;
    answerPrintDialog(answer);
    w->mnuDruck2->trigger();
    EXPECT_EQ(numbersPrinted(printedPages()), QStringList({"00000045", "00000046", "00000047"}));
    if (other.state() != QProcess::NotRunning)
        killHard(other);
}

// A counter that cannot be stored stops the run before the invoice is printed, and says why.
// The number not stored is no write of this window's: printed by another copy afterwards, it
// is that copy's, and this window's run counts on behind it.
TEST_F(InvoiceCounter, ACounterThatCannotBeStoredPrintsNothing)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    const QString lockFile = dir.path() + "/Quorvel.INI.lck";
    const struct {
        const char* what;
        bool fullDisk;           // else the lock file beside the settings cannot be opened
        QString why;             // the reason the message gives
        const char* takenAfterwards; // the counter as another copy leaves it after the run
        QStringList printedThen;
        const char* stored;
    } cases[] = {
        {"the lock file leads nowhere", false, "(Die Sperrdatei " + lockFile + " kann nicht geöffnet werden", nullptr,
         {"00000042", "00000043", "00000044"}, "44"},
        {"a full disk", true, "(Der Datenträger ist voll: " + QFileInfo(dir.path()).canonicalFilePath() + ").", "42",
         {"00000043", "00000044", "00000045"}, "45"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteIniValue(Q, "InvoiceNr", "41");
        QFile::remove(pdf());
        auto w = open();
        DialogAnswer answer;
        answerPrintDialog(answer);
        {
            std::optional<FullDisk> disk;
            if (c.fullDisk) {
                disk.emplace("Quorvel.INI", 0);
            } else {
                QFile::remove(lockFile);
                ASSERT_TRUE(QFile::link(dir.path() + "/fehlt/nirgends", lockFile));
            }
            ScriptedPrompt prompt;
            prompt.ok("Fehler beim Drucken, Code: Die Rechnungsnummer 00000042 konnte nicht als zuletzt vergebene "
                      "Nummer gespeichert werden " + c.why);
            w->mnuDruck2->trigger();
            QFile::remove(lockFile);
        }
        EXPECT_FALSE(QFile::exists(pdf()));
        EXPECT_FALSE(w->InvoicesPrinted);
        EXPECT_EQ(storedInvoiceNr(), "41");

        if (c.takenAfterwards)
            WriteIniValue(Q, "InvoiceNr", c.takenAfterwards);
        w->mnuDruck2->trigger();
        EXPECT_EQ(numbersPrinted(printedPages()), c.printedThen);
        w->close();
        EXPECT_EQ(storedInvoiceNr(), c.stored);
    }
}

} // namespace

namespace {

// Runs as the other copy of a test: opens the installation of the test that started it,
// prints (unless told it does not), reports "ready" and waits with the window open until it
// is killed. Started otherwise, the helper skips.
void PrintAndWait(const std::function<void(std::unique_ptr<frmRDruck>&)>& print, bool prints = true)
{
    const QString folder = qEnvironmentVariable(kChildFolder);
    if (folder.isEmpty())
        GTEST_SKIP() << "runs only as the other copy";
    Shell::IniFilePath = QDir(folder).filePath("Quorvel.INI");
    Shell::WorkgroupWorkspace = jet::Workspace(QStringLiteral("Admin"));
    Shell::MainDatabase = Shell::WorkgroupWorkspace.OpenDatabase(QDir(folder).filePath("Quorvel.MDB"));
    Shell::DatabasePath = Shell::MainDatabase.name();
    const auto printers = FakePrinters::install({{"PDF", true, QDir(folder).filePath("andere.pdf")}}, "PDF");
    ASSERT_TRUE(UseInstalledPrinter("PDF"));
    SetPrintDialogRunner([](QPrinter&, QWidget*, PrintDialogPages&) { return true; });
    // the settings file held by the test's own copy fails this run at once instead of after
    // the lock's patience: the test never waits on the clock
    IniFile::setLockPause([](const QDeadlineTimer&, int) { return false; });
    auto w = std::make_unique<frmRDruck>();
    w->show();
    print(w);
    ASSERT_EQ(w->InvoicesPrinted, prints);
    std::puts("ready");
    std::fflush(stdout);
    QFile in;
    ASSERT_TRUE(in.open(stdin, QIODevice::ReadOnly));
    in.readAll(); // until killed
}

} // namespace

// Not tests of their own: the other copies of AHardEndAndAnotherCopysRunNeverGiveANumberTwice
// and EveryOrderOfPrintingGivesEachNumberOnce.
TEST(InvoiceCounterOtherCopy, PrintsAllAndWaits)
{
    PrintAndWait([](auto& w) { w->mnuDruck2->trigger(); });
}

// Killed as kill -9 would kill it, once its second invoice's number is stored and before any
// page of it is drawn.
TEST(InvoiceCounterOtherCopy, DiesOnTheSecond)
{
    PrintAndWait([](auto& w) {
        // the run lets events through before it draws each page: the first pass after the
        // number is stored ends the program
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [] {
            if (ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("InvoiceNr"), QString()) == "2")
                ::raise(SIGKILL);
        });
        watch.start(0);
        w->mnuDruck2->trigger();
    });
}

TEST(InvoiceCounterOtherCopy, PrintsTheFirstAndWaits)
{
    PrintAndWait([](auto& w) {
        w->btnNext->click();
        w->mnuDruck1->trigger();
    });
}

// Sets the next run to start at the number it is given ("Als Vorgabe für nächsten Lauf", or
// the check box when no invoice is loaded).
void SetNextStart(std::unique_ptr<frmRDruck>& w)
{
    ModalCloser closer([](QWidget& modal) {
        auto* d = qobject_cast<frmRSetup*>(&modal);
        ASSERT_NE(d, nullptr);
        if (d->pnlCHK->isHidden())
            d->optRN[1]->setChecked(true);
        else
            d->chkRN->setChecked(true);
        d->txtRechnungsnummer->setText(qEnvironmentVariable(kChildNextStart));
        d->btnWeiter->click();
    });
    w->mnuSetup->trigger();
    ASSERT_EQ(closer.count(), 1);
    ASSERT_EQ(ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("InvoiceNr"), QString()).toInt() + 1,
              qEnvironmentVariable(kChildNextStart).toInt());
}

// Sets the next run to start at the number it is given by hand, prints nothing.
TEST(InvoiceCounterOtherCopy, SetsTheStartAndWaits)
{
    PrintAndWait(SetNextStart, false);
}

// Sets the next run to start at the number it is given by hand, opens the window again and
// prints all its invoices.
TEST(InvoiceCounterOtherCopy, SetsBackAndPrintsAll)
{
    PrintAndWait([](auto& w) {
        SetNextStart(w);
        w->close();
        w = std::make_unique<frmRDruck>();
        w->show();
        w->mnuDruck2->trigger();
    });
}
