#include "report_fixture.h"
#include "report_print_dialog.h"
#include "platform/PageStore.h"
#include "platform/PrintPreview.h"
#include "printing/font_dialogs.h"
#include "printing/frmPDVorschau.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "reports/frmBDruck.h"
#include "reports/frmBericht.h"
#include "reports/report_fields.h"
#include "shell/ini_access.h"
#include "support/FakePrinters.h"
#include "support/ModalOf.h"
#include "support/PageDumps.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <gtest/gtest.h>

namespace {

// A report of 150 fuellings in March 2024, grouped by vehicle and sub-grouped by grade, with
// headings, coloured sum rows (no text in the colour of its background) and a new page after
// each group, printed in landscape through the report's print dialog and its preview.
class RecordedReportPages : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("bericht.pdf")}}, "PDF");
        frmPDVorschau::ForgetPrinterOrientations();
        Printing::PrintSettings = {};
        const QStringList offered = Reports::OfferedFields(db.tableDef("Tankdaten").fieldNames(), false);
        QString flags = "0";
        for (const QString& f : offered)
            flags += QStringList({"Datum", "Fahrzeug", "Sorte", "Menge", "Preis"}).contains(f) ? '1' : '0';
        WriteIniValue(Q, "BFieldSettings", flags);
        WriteIniValue(Q, "BLayoutOrder", "Fahrzeug");
        WriteIniValue(Q, "BSubLayoutOrder", "Sorte");
        const char* vehicles[] = {"KI-Q 1", "KI-Q 2", "KI-Q 3"};
        for (int i = 0; i < 150; ++i)
            addFuelling({{"Datum", DateSerial(2024, 3, 1) + double(i) / 6.0},
                         {"Fahrzeug", vehicles[i % 3]},
                         {"Sorte", i % 2 ? "Diesel" : "Super"},
                         {"Menge", 2000 + 37 * i},
                         {"Preis", 30.0 + i * 0.45}});
        report = std::make_unique<frmBericht>();
        report->show();
        report->CreateWindowContent();
        report->txtVon->setText("01.03.2024");
        report->txtBis->setText("31.03.2024");
        report->CreateSQLFromDate();
        report->LadeTabelle(true);
        QCoreApplication::processEvents();
    }
    void TearDown() override
    {
        SetColourDialogRunner({});
        report.reset();
        Printing::PrintSettings = {};
        printers.reset();
        ReportTest::TearDown();
    }
    // The print dialog set up as a clerk would for a grouped report; `inPreview` runs on the
    // preview once it is built.
    void print(const std::function<void(frmPDVorschau&)>& inPreview)
    {
        frmBDruck d(*report, report.get());
        FillReportPrintDialog(d);
        d.chkGUmbruch->setChecked(true);
        ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
            p.optOrientation[1]->click();   // the sum lines' fixed widths fit a landscape page
            p.document().setPageMemory(pageMemory);
            p.btnOK_Click();
            EXPECT_EQ(p.document().pagesInFile(), pageMemory == 0);
            inPreview(p);
        });
        d.btnDruck->click();
        EXPECT_TRUE(preview.seen());
    }

    std::unique_ptr<FakePrinters::Installed> printers;
    std::unique_ptr<frmBericht> report;
    qint64 pageMemory = print::PageStore::kDefaultBudget;   // the packed pages' memory before their file
};

// Pages kept in memory, and pages that all went to the file.
const qint64 kReportPageMemories[] = {print::PageStore::kDefaultBudget, 0};

} // namespace

TEST_F(RecordedReportPages, EveryPageAsRecorded)
{
    for (const qint64 memory : kReportPageMemories) {
        SCOPED_TRACE(memory);
        pageMemory = memory;
        int pages = 0;
        print([&](frmPDVorschau& p) {
            pages = p.document().PageCount();
            ExpectTablesFit(p.document());
            ExpectRecordedPages(p.document(), TodayText(), "report_pages.txt");
        });
        EXPECT_EQ(pages, 6);
    }
}

// "Alles" and "Aktuelle Seite" print the very pages they printed when recorded.
TEST_F(RecordedReportPages, PrintedPagesAsRecorded)
{
    pageMemory = 0;   // every page read back from the file
    QByteArray all;
    QByteArray current;
    print([&](frmPDVorschau& p) {
        const auto printOnce = [&] {
            QFile::remove(dir.file("bericht.pdf"));
            ScriptedPrompt prompt;
            prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
            p.btnDrucken_Click();
            EXPECT_EQ(prompt.pending(), 0u);
            return PdfWithoutDate(dir.file("bericht.pdf"));
        };
        all = printOnce();
        EXPECT_EQ(PdfPageCount(dir.file("bericht.pdf")), p.document().PageCount());
        p.optPages[1]->setChecked(true);
        p.VSPrinter->setPage(2);
        current = printOnce();
        EXPECT_EQ(PdfPageCount(dir.file("bericht.pdf")), 1);
    });
    ExpectRecorded(all, "report_pages_all.pdf");
    ExpectRecorded(current, "report_page_2.pdf");
}
