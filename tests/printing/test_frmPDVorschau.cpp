#include "print_fixture.h"
#include "platform/IniFile.h"
#include "printing/print_handover.h"
#include "support/ModalCloser.h"
#include "platform/PrintPreview.h"
#include "printing/list_print.h"
#include "reports/report_model.h"
#include "reports/report_print_view.h"
#include "shell/printer_setup.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"
#include "build_paths.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QRadioButton>
#include <gtest/gtest.h>

using Printing::PrintSettings;
using print::PageItem;

namespace {

class Preview : public PrintFixture {
protected:
    // A preview of the fuelling list as the print dialog hands it over, activated.
    std::unique_ptr<frmPDVorschau> open(const QString& mode = "T")
    {
        auto w = std::make_unique<frmPDVorschau>();
        w->rs = &openRows();
        w->Mode = mode;
        w->Form_Activate();
        return w;
    }
    // Builds the list.
    std::unique_ptr<frmPDVorschau> built(int fuellings, bool landscape = false)
    {
        addFuellings(fuellings);
        auto w = open();
        w->optOrientation[landscape ? 1 : 0]->click();
        w->btnOK_Click();
        return w;
    }
};

} // namespace

TEST_F(Preview, FirstPreviewTakesTheDefaultPrinter)
{
    auto w = open();
    EXPECT_EQ(PrintSettings.PrinterName, "PDF");
    EXPECT_EQ(w->lblPrintername->text(), "PDF");
    EXPECT_FALSE(w->pnlAuswahl->isHidden());
    EXPECT_TRUE(w->pnlAuswahl1->isHidden());
    EXPECT_TRUE(w->optOrientation[0]->isChecked());
}

TEST_F(Preview, PrinterCases)
{
    struct Case {
        const char* remembered;
        const char* defaultPrinter;
        const char* label;
        bool listPanel;
        int selected;   // in lstPrinters, -1 none
    };
    const Case cases[] = {
        // no longer listed: the component's own printer (the default) is used, the label keeps the name
        {"Weg", "PDF", "Weg", false, -1},
        // not listed and the component's printer unusable: the list without a selection
        {"Weg", "Kaputt", "Weg", true, -1},
        // listed but unusable
        {"Kaputt", "PDF", "----", true, 1},
        // printers, but no default one: the list without a selection
        {"", "", "", true, -1},
    };
    for (const Case& c : cases) {
        auto guard = FakePrinters::install({{"PDF", true, dir.file("a.pdf")}, {"Kaputt", false, {}}}, c.defaultPrinter);
        PrintSettings.PrinterName = c.remembered;
        auto w = open();
        EXPECT_EQ(w->lblPrintername->text(), c.label) << c.remembered;
        EXPECT_EQ(w->pnlAuswahl1->isHidden(), !c.listPanel) << c.remembered;
        EXPECT_EQ(w->pnlAuswahl->isHidden(), c.listPanel) << c.remembered;
        if (c.listPanel) {
            EXPECT_EQ(w->lstPrinters->count(), 2);
            EXPECT_EQ(w->lstPrinters->currentIndex(), c.selected) << c.remembered;
        }
        EXPECT_EQ(PrintSettings.PrinterName, c.remembered) << "kept until another printer is taken";
    }
}

TEST_F(Preview, ListPanelTakesOnlyAUsablePrinter)
{
    PrintSettings.PrinterName = "Kaputt";
    auto w = open();
    ASSERT_FALSE(w->pnlAuswahl1->isHidden());
    {
        ScriptedPrompt prompt;
        prompt.ok("Der gewählte Drucker ist nicht verfügbar");
        w->btnOK1_Click();   // "Kaputt" is selected
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_FALSE(w->pnlAuswahl1->isHidden());
    }
    w->lstPrinters->setCurrentIndex(-1);
    w->btnOK1_Click();   // nothing selected: nothing happens
    EXPECT_FALSE(w->pnlAuswahl1->isHidden());
    w->lstPrinters->setCurrentText("PDF");
    w->btnOK1_Click();
    EXPECT_TRUE(w->pnlAuswahl1->isHidden());
    EXPECT_FALSE(w->pnlAuswahl->isHidden());
    EXPECT_EQ(PrintSettings.PrinterName, "PDF");
    EXPECT_EQ(w->lblPrintername->text(), "PDF");
}

TEST_F(Preview, NoPrinterAtAll)
{
    auto guard = FakePrinters::install({}, QString());
    auto w = open();
    EXPECT_FALSE(w->pnlAuswahl1->isHidden());
    EXPECT_EQ(w->lstPrinters->count(), 0);
    w->btnOK1_Click();   // does nothing, shows nothing
    EXPECT_FALSE(w->pnlAuswahl1->isHidden());
}

TEST_F(Preview, PrinterDialogThroughItsSeam)
{
    auto w = open();
    int shown = 0;
    SetPrintDialogRunner([&](QPrinter& printer, QWidget*, PrintDialogPages&) {
        ++shown;
        EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Portrait);
        printer.setPageOrientation(QPageLayout::Landscape);
        return false;   // cancelled
    });
    w->btnDrucker_Click();
    EXPECT_TRUE(w->optOrientation[0]->isChecked()) << "a cancelled dialog changes nothing";
    EXPECT_EQ(PrintSettings.Orientation, 0);
    SetPrintDialogRunner([&](QPrinter& printer, QWidget*, PrintDialogPages&) {
        ++shown;
        printer.setPageOrientation(QPageLayout::Landscape);
        return true;
    });
    w->btnDrucker_Click();
    SetPrintDialogRunner({});
    EXPECT_EQ(shown, 2);
    EXPECT_TRUE(w->optOrientation[1]->isChecked());
    EXPECT_EQ(PrintSettings.Orientation, 1);
    EXPECT_EQ(PrintSettings.PrinterName, "PDF");
}

TEST_F(Preview, QuerformatIsLaidOutLandscapeAndRemembered)
{
    auto w = built(3, true);
    EXPECT_EQ(PrintSettings.Orientation, 1);
    EXPECT_EQ(w->document().PageWidth(), 16838);
    EXPECT_EQ(w->txtBis->text(), "1");
    EXPECT_FALSE(w->VSPrinter->isHidden());
    EXPECT_TRUE(w->pnlButtons->isEnabled());
    // the next preview of the run starts in landscape, also from the printer it takes
    w.reset();
    auto next = open();
    EXPECT_TRUE(next->optOrientation[1]->isChecked());
    EXPECT_EQ(PrintSettings.Orientation, 1);
    next.reset();

    // at the next program run the dialog's stored orientation is kept too
    frmPDVorschau::ForgetPrinterOrientations();
    auto nextRun = open();
    EXPECT_TRUE(nextRun->optOrientation[1]->isChecked());
    EXPECT_EQ(PrintSettings.Orientation, 1);
    // while a printer used in portrait in this run shows portrait
    nextRun->optOrientation[0]->click();
    nextRun->btnOK_Click();
    nextRun.reset();
    PrintSettings.Orientation = 1;
    EXPECT_TRUE(open()->optOrientation[0]->isChecked());
}

TEST_F(Preview, HeaderAndFooterOfEveryPage)
{
    auto w = built(70);
    const print::PrintDocument& doc = w->document();
    ASSERT_EQ(doc.PageCount(), 2);
    const int pageW = 11906, pageH = 16838, m = 1134;
    for (int page = 1; page <= 2; ++page) {
        SCOPED_TRACE(page);
        const QString number = QString::number(page);
        // the left texts carry the page's own number
        ASSERT_EQ(textsOn(doc, page, "Tankdaten vom " + TodayText()).size(), 1u) << doc.dumpPage(page).toStdString();
        ASSERT_EQ(textsOn(doc, page, "Seite " + number + " von Quorvel").size(), 1u);
        // right header text flush at the right margin, its foot 200 above the top margin
        const auto right = textsOn(doc, page, "Seite " + number);
        ASSERT_EQ(right.size(), 1u);
        EXPECT_EQ(right[0]->align, PageItem::Align::Right);
        EXPECT_EQ(right[0]->box.left() + right[0]->box.width(), pageW - m);
        EXPECT_EQ(right[0]->box.top() + right[0]->box.height(), m - 200);
        const auto foot = textsOn(doc, page, "Depot Nord");
        ASSERT_EQ(foot.size(), 1u);
        EXPECT_EQ(foot[0]->box.left() + foot[0]->box.width(), pageW - m);
        EXPECT_EQ(foot[0]->box.top(), pageH - m + 200);
        // the rules: under the header and over the footer, 10 x LineWidth
        std::vector<QLine> rules;
        for (const PageItem* l : itemsOn(doc, page, PageItem::Kind::Line))
            if (l->penWidth == 20) {
                rules.push_back(l->line);
                EXPECT_EQ(QColor(l->colour), QColor(0, 0, 0x80));
            }
        EXPECT_EQ(rules, (std::vector<QLine>{QLine(m, m - 200 + 20, pageW - m, m - 200 + 20),
                                             QLine(m, pageH - m + 200 - 20, pageW - m, pageH - m + 200 - 20)}));
        // the table's header row again, in the body font; the fixture's columns (10500 twips
        // and the 1-twip filler) are wider than the 9638 between the margins, so the table
        // shows it reduced with them
        const auto head = textsOn(doc, page, "Menge");
        ASSERT_EQ(head.size(), 1u);
        EXPECT_EQ(doc.fontAt(head[0]->font), (print::PrintFont{"Arial", 10 * (9638.0 / 10501.0)}));
    }
}

TEST_F(Preview, NoRulesWhileLineColorIsMinusOne)
{
    PrintSettings.LineColor = -1;
    PrintSettings.LineWidth = 3;
    auto w = built(2);
    for (const PageItem* l : itemsOn(w->document(), 1, PageItem::Kind::Line))
        EXPECT_EQ(l->penWidth, 5) << "only the table's own rules";
    EXPECT_EQ(textsOn(w->document(), 1, "Seite 1").size(), 1u) << "the right texts are still drawn";
}

TEST_F(Preview, HandOverOpensThePreviewModally)
{
    addFuellings(2);
    openRows();
    bool checked = false;
    {
        ModalCloser closer([&](QWidget& w) {
            auto* preview = qobject_cast<frmPDVorschau*>(&w);
            ASSERT_NE(preview, nullptr);
            checked = true;
            EXPECT_EQ(preview->windowTitle(), "Quorvel 3-Druckvorschau");
            EXPECT_TRUE(preview->VSPrinter->isHidden());
            EXPECT_TRUE(preview->pnlButtons->isHidden());
            EXPECT_FALSE(preview->pnlAuswahl->isHidden());
            EXPECT_EQ(preview->Mode, "F");
            EXPECT_EQ(preview->rs, &rows);
            EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "the hourglass ends when the preview is active";
        });
        OpenPrintPreview(nullptr, "F", &rows);
    }
    EXPECT_TRUE(checked);
    EXPECT_FALSE(IniFile::getString("FormParameters", "PDVorschau", "", Shell::IniFilePath).isEmpty());
}

TEST_F(Preview, NothingActsOnAHalfBuiltDocument)
{
    addFuellings(5);
    auto w = open();
    w->show();
    bool seen = false;
    QTimer::singleShot(0, w.get(), [&] {   // runs while the builder lets events through
        seen = true;
        EXPECT_FALSE(w->pnlButtons->isEnabled());
        EXPECT_FALSE(w->close()) << "no close while the document is built";
        EXPECT_TRUE(w->isVisible());
    });
    w->btnOK_Click();
    EXPECT_TRUE(seen);
    // the close asked for meanwhile is carried out once the layout has stopped
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(w->pnlButtons->isEnabled());
}

TEST_F(Preview, BuildErrorIsReportedAndTheBarStaysUsable)
{
    auto w = open();   // no fuellings
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen des Ausdrucks, Fehler: ");
    w->txtBis->setText("1");
    w->btnOK_Click();
    EXPECT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(w->txtBis->text(), "1");
    EXPECT_TRUE(w->pnlButtons->isEnabled());
}

// The report's rows as the preview counts them: from 0, the first row below the captions. A
// page's headings name the first fuelling from the row being added on, also when that row is
// a sum row.
TEST_F(Preview, ReportHeadingsOnEveryNewPage)
{
    const qint64 a = insert("Tankdaten", {{"Datum", DateFromText("01.03.2024")}, {"Fahrzeug", "HH-Q 7"}, {"Menge", 4550}});
    const qint64 b = insert("Tankdaten", {{"Datum", DateFromText("02.03.2024")}, {"Fahrzeug", "HH-Q 8"}, {"Menge", 1000}});
    Reports::ReportGridModel grid;
    Reports::ReportLoadRequest request;
    request.sql = "SELECT * FROM Tankdaten ORDER BY Fahrzeug, Datum";
    request.layoutOrder = "Fahrzeug";
    request.shownFields = {"Datum", "Fahrzeug", "Menge"};
    ASSERT_TRUE(grid.Load(db, request).ok);
    ASSERT_EQ(grid.rowCount(), 4);   // A, its sum, B, its sum
    const ReportGridPrintView view(grid, 1500);
    ASSERT_EQ(view.nr(0), a);
    ASSERT_EQ(view.marker(1), "G");
    PrintSettings.ReportGrid = &view;
    PrintSettings.Ueber1 = {"Fahrzeug %Fahrzeug%, %Menge%", "Times New Roman", 14, -1, 0, 0, 255};
    PrintSettings.Ueber2 = {"%Gliederung% bis %d", "Arial", 8, 0, 0, 0, 0};
    PrintSettings.Gliederung = "Sorte";

    auto w = std::make_unique<frmPDVorschau>();
    w->Mode = "B";
    ASSERT_TRUE(w->LoadBFieldnames());
    EXPECT_TRUE(w->BFieldnames.contains("Fahrzeug"));
    EXPECT_FALSE(w->BFieldnames.contains("#Overflow"));
    EXPECT_EQ(w->BFieldnames.back(), "");
    w->BRecordset = db.OpenTable("Tankdaten");
    w->CurrentReportRow = 0;
    print::PrintDocument& doc = w->document();
    doc.Font = {"Arial", 10};
    doc.TextColor = QColor(1, 1, 1);
    doc.StartDoc();
    EXPECT_EQ(w->HeadingRecordNr, a);
    const auto first = textsOn(doc, 1, "Fahrzeug HH-Q 7, 4550");
    ASSERT_EQ(first.size(), 1u) << doc.dumpPage(1).toStdString();
    EXPECT_EQ(doc.fontAt(first[0]->font), (print::PrintFont{"Times New Roman", 14, true}));
    EXPECT_EQ(QColor(first[0]->colour), QColor(255, 0, 0));
    ASSERT_EQ(textsOn(doc, 1, "Sorte bis " + TodayText()).size(), 1u);
    EXPECT_EQ(doc.Font, (print::PrintFont{"Arial", 10})) << "the font before the headings again";
    EXPECT_GT(doc.CurrentY, first[0]->box.bottom());

    // a page that starts with A's sum row: B's fuelling is the first on it
    w->CurrentReportRow = 1;
    doc.NewPage();
    EXPECT_EQ(w->HeadingRecordNr, b);
    EXPECT_EQ(textsOn(doc, 2, "Fahrzeug HH-Q 8, 1000").size(), 1u);

    // only sum rows below: the field placeholders stay
    w->CurrentReportRow = 3;
    doc.NewPage();
    EXPECT_EQ(w->HeadingRecordNr, -1);
    EXPECT_EQ(textsOn(doc, 3, "Fahrzeug %Fahrzeug%, %Menge%").size(), 1u);

    // a total block broken across pages goes on in its own font
    w->Mode = "X";
    doc.NewPage();
    EXPECT_EQ(doc.Font.size, 12);
    EXPECT_EQ(doc.TextColor, QColor(1, 1, 1));
    EXPECT_TRUE(textsOn(doc, 4, "Sorte bis " + TodayText()).empty()) << "no headings in a total block";
    doc.Paragraph("Summe Diesel");
    EXPECT_EQ(doc.fontAt(textsOn(doc, 4, "Summe Diesel")[0]->font).size, 12);
    PrintSettings.ReportGrid = nullptr;
}

TEST_F(Preview, PrintButtonFillsTheRangeAsksAndPrints)
{
    auto w = built(70);
    ASSERT_EQ(w->document().PageCount(), 2);
    w->txtVon->clear();
    w->txtBis->clear();
    w->optPages[2]->setChecked(true);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Ausdruck starten?");
        w->btnDrucken_Click();
        EXPECT_EQ(prompt.shown().at(0).buttons, Prompt::Buttons::YesNo);
    }
    EXPECT_EQ(w->txtVon->text(), "1");
    EXPECT_EQ(w->txtBis->text(), "2");
    EXPECT_FALSE(QFile::exists(dir.file("druck.pdf"))) << "No prints nothing";

    w->txtVon->setText("2");
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
        w->btnDrucken_Click();
    }
    EXPECT_EQ(PdfPageCount(dir.file("druck.pdf")), 1);

    w->optPages[0]->setChecked(true);
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
        w->btnDrucken_Click();
    }
    EXPECT_EQ(PdfPageCount(dir.file("druck.pdf")), 2);

    w->optPages[2]->setChecked(true);
    w->txtVon->setText("2");
    w->txtBis->setText("1");
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?").ok("Fehler beim Drucken, Code: ");
        w->btnDrucken_Click();
        EXPECT_EQ(prompt.pending(), 0u);
    }
}

// Leaves a landscape fuelling list of two pages in the build folder, for a look at the
// rendered pages (pdftoppm).
TEST_F(Preview, TwoPageLandscapeFuellingListPdf)
{
    PrintSettings.Umbruch = -1;
    PrintSettings.FussR.Text = "Quorvel 3 %d";
    auto w = built(45, true);
    ASSERT_EQ(w->document().PageCount(), 2) << w->document().dumpPage(1).toStdString();
    const QString path = QStringLiteral(QUORVEL_BUILD_DIR) + "/print-fuelling-list.pdf";
    QFile::remove(path);
    auto printer = Printers().printer("PDF");
    printer->setOutputFileName(path);
    w->document().print(*printer, 1, 2, "Quorvel Druckausgabe");
    EXPECT_EQ(PdfPageCount(path), 2);
}
