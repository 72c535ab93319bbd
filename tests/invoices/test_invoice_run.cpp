// A run of invoices as a clerk meets it: every invoice printed whole, the window usable after
// the run, and the merge no edit that undo could take back.
#include "print_fixture.h"
#include "platform/TextControl.h"
#include "support/ScriptedPrompt.h"

#include <QAction>
#include <QPushButton>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <functional>

namespace {

class InvoicesPrintedWhole : public DocumentWindowFixture {
protected:
    // Three invoices of 1, `second` and 2 fuellings on a short page, so that the second
    // needs several pages and the others one.
    void invoicesOfDifferentLength(int second)
    {
        address(1, QStringLiteral("Ahrens"));
        address(2, QStringLiteral("Berger"));
        address(3, QStringLiteral("Conrad"));
        QByteArray lines;
        const int counts[3] = {1, second, 2};
        for (int a = 1; a <= 3; ++a) {
            lines += "A" + QByteArray::number(a) + "\r\n";
            for (int i = 0; i < counts[a - 1]; ++i)
                lines += "F" + QByteArray::number(fuelling(a, march(1), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}}))
                         + "\r\n";
        }
        handOver(lines);
        writeTemplate(invoiceBody(), "\\paperw11900\\paperh3000\\margl850\\margr850\\margt300\\margb300");
    }
    // The pages of each invoice as the window shows them.
    static QList<int> pagesPerInvoice(frmRDruck& w)
    {
        QList<int> counts;
        w.btnFirst->click();
        for (int i = 0; i < w.RecCount; ++i) {
            counts << w.edtTX->PageCount();
            w.btnNext->click();
        }
        return counts;
    }
    static void expectUsable(frmRDruck& w)
    {
        EXPECT_TRUE(w.pnlTEdit->isHidden());
        EXPECT_TRUE(w.pnlPrintControl->isHidden());
        for (QAction* a : {w.mnuNew, w.mnuOpen, w.mnuSave, w.mnuDruck, w.mnuSetup})
            EXPECT_TRUE(a->isEnabled()) << a->text().toStdString();
        EXPECT_TRUE(w.btnNext->isEnabled());
        EXPECT_TRUE(w.btnTabelle->isEnabled());
    }
};

// The range as offered ("Alles"): each invoice with all its own pages, the panel counting
// each invoice's own pages and wide enough for its text; a narrowed range applies to all.
TEST_F(InvoicesPrintedWhole, AllInvoicesKeepingTheOfferedRangePrintsEachWhole)
{
    invoicesOfDifferentLength(25);
    auto w = open();
    const QList<int> counts = pagesPerInvoice(*w);
    ASSERT_EQ(counts[0], 1);
    ASSERT_GE(counts[1], 3);
    ASSERT_EQ(counts[2], 1);

    DialogAnswer answer; // the range as offered: the first invoice's single page
    answerPrintDialog(answer);
    QStringList cutOff;
    {
        PrintWatch watch(*w, [&](const QString& label) {
            if (w->lblMess->width() < w->lblMess->sizeHint().width())
                cutOff << label;
        });
        w->mnuDruck2->trigger();
        EXPECT_EQ(answer.offered.toPage, 1);
        QStringList expected;
        for (int k = 0; k < 3; ++k)
            for (int page = 1; page <= counts[k]; ++page)
                expected << QStringLiteral("Drucken Seite %1 von %2").arg(page).arg(counts[k]);
        // the labels only: the counter moves on before the next invoice's first label
        QStringList labels;
        for (const QString& s : watch.seen)
            if (labels.isEmpty() || labels.last() != s.section(" | ", 0, 0))
                labels << s.section(" | ", 0, 0);
        EXPECT_EQ(labels.join("; ").toStdString(), expected.join("; ").toStdString());
    }
    EXPECT_TRUE(cutOff.isEmpty()) << cutOff.join(", ").toStdString();
    const QStringList pages = printedPages();
    ASSERT_EQ(pages.size(), counts[0] + counts[1] + counts[2]) << pages.join("\n").toStdString();
    EXPECT_TRUE(pages.last().startsWith("Rechnung 00000044 an Conrad")) << pages.last().toStdString();
    // the second invoice's last page carries its total: 25 fuellings of 12,50
    EXPECT_TRUE(pages[counts[0] + counts[1] - 1].contains("312,50 €")) << pages[counts[0] + counts[1] - 1].toStdString();
    expectUsable(*w);

    // the offered 1 to 1 chosen as a range is still everything
    QFile::remove(pdf());
    DialogAnswer same{1, 1, 1};
    answerPrintDialog(same);
    w->mnuDruck2->trigger();
    EXPECT_EQ(printedPages().size(), counts[0] + counts[1] + counts[2]);
    // a range the user narrowed (here: moved) applies to every invoice
    QFile::remove(pdf());
    DialogAnswer narrowed{2, 3, 1};
    answerPrintDialog(narrowed);
    w->mnuDruck2->trigger();
    EXPECT_EQ(printedPages().size(), 2); // only the second invoice has pages 2 and 3
}

// Neither a run nor its cancelled dialog leaves the table panel open or commands disabled,
// although the merge moves the input through the fuelling table.
TEST_F(InvoicesPrintedWhole, TheWindowIsUsableAfterPrintingAll)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    w->btnFirst->click();
    expectUsable(*w);
    DialogAnswer cancelled;
    cancelled.confirm = false;
    answerPrintDialog(cancelled);
    w->mnuDruck2->trigger();
    EXPECT_EQ(cancelled.shown, 1);
    expectUsable(*w);

    DialogAnswer answer;
    answerPrintDialog(answer);
    w->mnuDruck2->trigger();
    EXPECT_EQ(printedPages().size(), 3);
    expectUsable(*w);
    EXPECT_EQ(w->lblCount->text(), "3:3");
}

// Undo right after a move has nothing to take back: the merged invoice stays whole.
TEST_F(InvoicesPrintedWhole, UndoAfterAMergeHasNothingToTakeBack)
{
    threeInvoices();
    writeTemplate(invoiceBody());
    auto w = open();
    w->btnNext->click();
    const QString merged = w->edtTX->DocumentText();
    ASSERT_TRUE(merged.contains("Ahrens"));
    ASSERT_FALSE(merged.contains("%"));
    EXPECT_TRUE(w->btnUndo->isEnabled()); // as every navigation leaves it
    {
        ScriptedPrompt prompt;
        prompt.ok("Daten nicht verfügbar");
        w->btnUndo->click();
        EXPECT_EQ(prompt.shown().size(), 1u);
    }
    EXPECT_EQ(w->edtTX->DocumentText(), merged);

    // an edit of the user's after the merge is still taken back, and only that
    w->edtTX->editor()->setFocus();
    w->edtTX->setSelectionStart(0);
    w->edtTX->setSelectedText("ENTWURF ");
    ASSERT_TRUE(w->btnUndo->isEnabled());
    w->btnUndo->click();
    EXPECT_EQ(w->edtTX->DocumentText(), merged);
}

// A run that would print blank or identical sheets says why and prints nothing.
TEST_F(InvoicesPrintedWhole, ARunWithoutAUsableTemplateSaysSoAndPrintsNothing)
{
    threeInvoices();
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"none set", [&] { WriteIniValue(Q, "RFilename", ""); }, "Für die Rechnungen ist keine Vorlage eingestellt"},
        {"file gone", [&] { WriteIniValue(Q, "RFilename", dir.path() + "/fehlt.rtf"); },
         "Für die Rechnungen ist keine Vorlage eingestellt"},
        {"no placeholder", [&] { writeTemplate("Sehr geehrte Damen und Herren, 100 % Rabatt\\par "); },
         "Die Rechnungsvorlage enthält keinen Platzhalter"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        auto w = open();
        DialogAnswer answer;
        answerPrintDialog(answer);
        {
            ScriptedPrompt prompt;
            prompt.ok(c.message);
            w->mnuDruck2->trigger();
        }
        EXPECT_EQ(answer.shown, 0);
        EXPECT_FALSE(QFile::exists(pdf()));
        EXPECT_FALSE(w->InvoicesPrinted);
        expectUsable(*w);
    }
    // one placeholder is enough, also one of the fuelling table only
    writeTemplate("\\trowd\\cellx3000\\pard\\intbl %Menge%\\cell\\row\\pard ");
    auto w = open();
    DialogAnswer answer;
    answerPrintDialog(answer);
    w->mnuDruck2->trigger();
    EXPECT_EQ(answer.shown, 1);
    EXPECT_EQ(printedPages().size(), 3);
}

// Margins chosen in the settings reach every invoice; a template keeps its own until then.
TEST_F(InvoicesPrintedWhole, StoredMarginsWinOverTheTemplatesOwn)
{
    threeInvoices();
    writeTemplate(invoiceBody(), "\\margl1800\\margr1700\\margt1600\\margb1500");
    WriteIniValue("Position", "PageBorders", "");
    auto w = open();
    w->btnNext->click();
    EXPECT_EQ(w->edtTX->MarginLeft(), 1800);
    EXPECT_EQ(w->edtTX->MarginBottom(), 1500);
    w->close();

    WriteIniValue("Position", "PageBorders", "1133,8582 567 850,39365 283,46455");
    w = open();
    for (QPushButton* b : {w->btnNext, w->btnNext, w->btnFirst}) {
        b->click();
        EXPECT_EQ(w->edtTX->MarginLeft(), 1134);
        EXPECT_EQ(w->edtTX->MarginRight(), 567);
        EXPECT_EQ(w->edtTX->MarginTop(), 850);
        EXPECT_EQ(w->edtTX->MarginBottom(), 283);
    }
}

// Margins stored far beyond any page, as another program or a damaged file may leave them,
// are held so that the page keeps room for its text; the window lays it out.
TEST_F(InvoicesPrintedWhole, StoredMarginsBeyondThePageAreHeld)
{
    threeInvoices();
    writeTemplate(invoiceBody(), "\\paperw2147483647\\paperh-2147483648\\margl-2147483647");
    for (const char* stored : {"1000000000000 1000000000000 -1000000000000 99999999", "2147483647 0 0 2147483647"}) {
        SCOPED_TRACE(stored);
        WriteIniValue("Position", "PageBorders", stored);
        auto w = open();
        w->btnNext->click();
        const TextControl& tx = *w->edtTX;
        EXPECT_LE(tx.PageWidth(), Rtf::kMaxPageTwips);
        EXPECT_GE(tx.PageHeight(), Rtf::kMinPageTwips);
        EXPECT_GE(tx.MarginTop(), 0);
        EXPECT_GE(tx.PageWidth() - tx.MarginLeft() - tx.MarginRight(), Rtf::kMinTextTwips);
        EXPECT_GE(tx.PageHeight() - tx.MarginTop() - tx.MarginBottom(), Rtf::kMinTextTwips);
        EXPECT_GE(w->edtTX->PageCount(), 1);
        EXPECT_TRUE(w->edtTX->DocumentText().contains("Ahrens"));
    }
}

} // namespace
