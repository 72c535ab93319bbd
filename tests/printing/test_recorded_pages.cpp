#include "print_fixture.h"
#include "platform/PageStore.h"
#include "platform/PrintPreview.h"
#include "printing/list_print.h"
#include "support/PageDumps.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"

#include <QLineEdit>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// A fuelling list of a few hundred rows through the preview, as the list print dialog hands
// it over: its columns fit the page and its cells their columns, so that only a change of how
// pages are kept, shown or printed could change what is recorded.
class RecordedListPages : public PrintFixture {
protected:
    // Built with the packed pages in memory up to pageMemory bytes, beyond in their file.
    frmPDVorschau& built(qint64 pageMemory)
    {
        if (!seeded) {
            Printing::PrintColumnWidths = {2000, 1000, 900, 900, 1100, 1100, 900, 900, 0};
            addFuellings(300);
            seeded = true;
        }
        preview = std::make_unique<frmPDVorschau>();
        preview->rs = &openRows();
        preview->Mode = "T";
        preview->Form_Activate();
        preview->document().setPageMemory(pageMemory);
        preview->btnOK_Click();
        EXPECT_EQ(preview->document().pagesInFile(), pageMemory == 0);
        return *preview;
    }
    // Prints through the print button, answering its question with yes; the PDF's bytes.
    QByteArray printed(frmPDVorschau& w)
    {
        QFile::remove(dir.file("druck.pdf"));
        const SteadyPdf steady;
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
        w.btnDrucken_Click();
        EXPECT_EQ(prompt.pending(), 0u);
        return PdfWithoutDate(dir.file("druck.pdf"));
    }
    std::unique_ptr<frmPDVorschau> preview;
    bool seeded = false;
};

// Pages kept in memory, and pages that all went to the file.
const qint64 kPageMemories[] = {print::PageStore::kDefaultBudget, 0};

} // namespace

TEST_F(RecordedListPages, EveryPageAsRecorded)
{
    for (const qint64 memory : kPageMemories) {
        SCOPED_TRACE(memory);
        frmPDVorschau& w = built(memory);
        ASSERT_EQ(w.document().PageCount(), 6);
        ExpectTablesFit(w.document());
        ExpectRecordedPages(w.document(), TodayText(), "list_pages.txt");
    }
}

// "Von 3 Bis 5" and "Aktuelle Seite" print the very pages they printed when recorded.
TEST_F(RecordedListPages, PrintedRangesAsRecorded)
{
    for (const qint64 memory : kPageMemories) {
        SCOPED_TRACE(memory);
        frmPDVorschau& w = built(memory);
        w.optPages[2]->setChecked(true);
        w.txtVon->setText("3");
        w.txtBis->setText("5");
        const QByteArray range = printed(w);
        EXPECT_EQ(PdfPageCount(dir.file("druck.pdf")), 3);
        ExpectRecorded(range, "list_pages_3_to_5.pdf");

        w.optPages[1]->setChecked(true);
        w.VSPrinter->setPage(6);
        const QByteArray current = printed(w);
        EXPECT_EQ(PdfPageCount(dir.file("druck.pdf")), 1);
        ExpectRecorded(current, "list_page_6.pdf");
    }
}
