#include "report_fixture.h"
#include "platform/Calendar.h"
#include "report_print_dialog.h"
#include "build_paths.h"
#include "platform/PrintDocument.h"
#include "printing/font_dialogs.h"
#include "printing/frmPDVorschau.h"
#include "printing/list_print.h"
#include "printing/print_layout.h"
#include "printing/printing_state.h"
#include "printing/report_print.h"
#include "reports/frmBDruck.h"
#include "reports/frmBericht.h"
#include "reports/report_fields.h"
#include "reports/report_print_view.h"
#include "shell/ini_access.h"
#include "support/FakePrinters.h"
#include "support/ModalOf.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/StatementLog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTimer>
#include <functional>
#include <limits>
#include <memory>
#include <random>

using Printing::PrintSettings;
using print::PageItem;

namespace {

// What a built report print holds, page by page.
struct Printed {
    struct Item {
        PageItem::Kind kind;
        QString text;
        double size = 0;
        QRgb colour = 0;
        QRect box;
    };
    std::vector<std::vector<Item>> pages;

    int pageCount() const { return int(pages.size()); }
    QStringList texts(int page) const
    {
        QStringList out;
        for (const Item& i : pages.at(size_t(page - 1)))
            if (i.kind == PageItem::Kind::Text)
                out << i.text;
        return out;
    }
    QStringList allTexts() const
    {
        QStringList out;
        for (int p = 1; p <= pageCount(); ++p)
            out << texts(p);
        return out;
    }
    // The texts from the first one equal to `from` on (all pages), empty when there is none.
    QStringList tailFrom(const QString& from) const
    {
        const QStringList all = allTexts();
        const qsizetype at = all.indexOf(from);
        return at < 0 ? QStringList() : all.mid(at);
    }
    const Item* find(const QString& text, int page = 0) const
    {
        for (int p = 1; p <= pageCount(); ++p)
            if (page == 0 || page == p)
                for (const Item& i : pages[size_t(p - 1)])
                    if (i.kind == PageItem::Kind::Text && i.text == text)
                        return &i;
        return nullptr;
    }
    int pageOf(const QString& text) const
    {
        for (int p = 1; p <= pageCount(); ++p)
            if (find(text, p))
                return p;
        return 0;
    }
};

Printed capture(const print::PrintDocument& doc)
{
    Printed out;
    for (int p = 1; p <= doc.PageCount(); ++p) {
        std::vector<Printed::Item> items;
        for (const PageItem& i : doc.page(p).items)
            items.push_back({i.kind, i.text, i.font >= 0 ? doc.fontAt(i.font).size : 0, i.colour, i.box});
        out.pages.push_back(std::move(items));
    }
    return out;
}

const QColor kNearBlack(1, 1, 1);

// Fuellings of today through the real report window, grouped by vehicle (the window's
// default), with the columns Datum, Fahrzeug, Sorte, Menge and Preis.
class ReportPrint : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("bericht.pdf")}}, "PDF");
        frmPDVorschau::ForgetPrinterOrientations();
        PrintSettings = {};
        today = DaySerialFromDate(Calendar::Today());
        const QStringList offered = Reports::OfferedFields(db.tableDef("Tankdaten").fieldNames(), false);
        QString flags = "0";
        for (const QString& f : offered)
            flags += QStringList({"Datum", "Fahrzeug", "Sorte", "Menge", "Preis"}).contains(f) ? '1' : '0';
        WriteIniValue("Quorvel", "BFieldSettings", flags);
    }
    void TearDown() override
    {
        SetColourDialogRunner({});
        report.reset();
        PrintSettings = {};
        printers.reset();
        ReportTest::TearDown();
    }
    qint64 add(const QString& vehicle, const QVariant& grade, int menge, double preis)
    {
        return addFuelling({{"Datum", today + double(++n) / 2000.0}, {"Fahrzeug", vehicle}, {"Sorte", grade},
                            {"Menge", menge}, {"Preis", preis}});
    }
    // Vehicle A: Diesel 10 L for 15,00 and Super 20 L for 30,00; vehicle B: Super 40 L for
    // 60,00 and 5 L without a grade for 7,50.
    void seed()
    {
        add("A", "Diesel", 1000, 15.0);
        add("A", "Super", 2000, 30.0);
        add("B", "Super", 4000, 60.0);
        add("B", QVariant(), 500, 7.5);
    }
    frmBericht& openReport()
    {
        report = std::make_unique<frmBericht>();
        report->CreateWindowContent();
        QCoreApplication::processEvents();   // the window settles before anyone prints
        return *report;
    }
    // The display position of a report column.
    int positionOf(const QString& header) const
    {
        for (int p = 0; p < report->model()->columnCount(); ++p)
            if (report->model()->headerText(report->ColumnKeyAt(p)) == header)
                return p;
        return -1;
    }
    // The text of a column in a row of the report's grid.
    QString cell(int row, const QString& header) const
    {
        return report->model()->cellText(row, report->ColumnKeyAt(positionOf(header)));
    }
    // Prints the report through its dialog as set up (the headings empty unless the setup
    // says otherwise) and keeps what the preview built; whileBuilding runs at the first turn
    // of the event loop once the first page was begun.
    Printed print(const std::function<void(frmBDruck&)>& setup = {}, const std::function<void()>& whileBuilding = {})
    {
        frmBDruck d(*report, report.get());
        if (setup)
            setup(d);
        Printed out;
        ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
            QTimer firstPage;
            firstPage.setInterval(0);
            QObject::connect(&firstPage, &QTimer::timeout, [&] {
                if (p.document().PageCount() == 0)
                    return;
                firstPage.stop();
                whileBuilding();
            });
            if (whileBuilding)
                firstPage.start();
            p.btnOK_Click();
            out = capture(p.document());
        });
        d.btnDruck->click();
        EXPECT_TRUE(preview.seen());
        return out;
    }

    std::unique_ptr<FakePrinters::Installed> printers;
    std::unique_ptr<frmBericht> report;
    double today = 0;
    int n = 0;
};

const auto noBreak = [](frmBDruck& d) { d.chkGUmbruch->setChecked(false); };

} // namespace

// Page break off: every row, then one line per grade over all fuellings and the grand total,
// which agrees with the grid's group sums (the fuelling without a grade counts). "Nur Summen":
// the sum rows alone, the totals the same.
TEST_F(ReportPrint, SumsOnlyOffAndOn)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    ASSERT_EQ(w.model()->rowCount(), 6);   // A, A, sum A, B, B, sum B

    const Printed all = print(noBreak);
    ASSERT_EQ(all.pageCount(), 1);
    const QStringList t = all.texts(1);
    for (const char* cell : {"10,00", "20,00", "40,00", "5,00", "30,00", "45,00"})
        EXPECT_TRUE(t.contains(cell)) << cell << " in " << t.join('|').toStdString();
    EXPECT_EQ(all.tailFrom("Summe Diesel"),
              QStringList({"Summe Diesel", "Menge:", "10,00 L", "Preis:", "15,00 €", "Summe Super", "Menge:", "60,00 L",
                           "Preis:", "90,00 €", "GesamtPreis", "112,50 €"}));
    EXPECT_EQ(cell(2, "Preis"), "45,00");
    EXPECT_EQ(cell(5, "Preis"), "67,50");   // 45,00 + 67,50 = 112,50
    // the totals' 10000 twips are wider than the 9638 between the margins: reduced with them
    EXPECT_EQ(all.find("GesamtPreis")->size, 12 * (9638.0 / 10000.0));
    EXPECT_EQ(QColor(all.find("GesamtPreis")->colour), kNearBlack);

    w.chkSummen->setChecked(true);
    w.chkSummen_Click();
    const Printed sums = print(noBreak);
    const QStringList s = sums.texts(1);
    for (const char* cell : {"10,00", "20,00", "40,00", "5,00"})
        EXPECT_FALSE(s.contains(cell)) << cell;
    EXPECT_TRUE(s.contains("30,00"));
    EXPECT_TRUE(s.contains("45,00"));
    EXPECT_TRUE(s.contains("Fahrzeug")) << "the captions head the table of sum rows";
    EXPECT_EQ(sums.tailFrom("Summe Diesel"), all.tailFrom("Summe Diesel"));
}

// Page break on, as the dialog hands it over (-1) and as older settings have it (1): each
// group ends with its own lines and total and a new page, none after the last group, and no
// grand total closes the report.
TEST_F(ReportPrint, PageBreakAfterEachGroup)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    const Printed out = print([](frmBDruck& d) { d.txtUeber1->setText("Fahrzeug %Fahrzeug%"); });
    EXPECT_EQ(PrintSettings.Umbruch, -1);
    ASSERT_EQ(out.pageCount(), 2);
    const QStringList one = out.texts(1);
    const QStringList two = out.texts(2);
    EXPECT_EQ(one.front(), "Fahrzeug A");
    EXPECT_EQ(one.mid(one.indexOf("Summe Diesel")),
              QStringList({"Summe Diesel", "Menge:", "10,00 L", "Preis:", "15,00 €", "Summe Super", "Menge:", "20,00 L",
                           "Preis:", "30,00 €", "Gesamtpreis", "45,00 €"}));
    EXPECT_EQ(two.front(), "Fahrzeug B");
    EXPECT_EQ(two.mid(two.indexOf("Summe Super")), QStringList({"Summe Super", "45,00 L", "Preis:", "67,50 €"}))
        << "one named grade: its total, the fuelling without a grade counted";
    EXPECT_FALSE(out.allTexts().contains("GesamtPreis"));
    EXPECT_FALSE(out.allTexts().contains("Gesamtmenge:"));

    // the value 1 prints the same
    const Printing::PrintSettingsRecord handed = PrintSettings;
    PrintSettings.Umbruch = 1;
    PrintSettings.Ueber1 = handed.Ueber1;
    const ReportGridPrintView view(w);
    PrintSettings.ReportGrid = &view;
    const FuellingAmountTable amounts = ReadFuellingAmounts(db, 0, 1000);
    ASSERT_EQ(amounts.size(), 4);
    frmPDVorschau preview;
    preview.Mode = "B";
    preview.LoadBFieldnames();
    preview.BRecordset = db.OpenTable("Tankdaten");
    const auto lookup = [&](int, qint64 nr) { return amounts.find(nr); };
    ReportBuildHooks hooks;
    hooks.rowReached = [&](int row) { preview.CurrentReportRow = row; };
    EXPECT_EQ(BuildReportDocument(preview.document(), view, PrintSettings, 12, lookup, TodayText(), hooks), 2);
    PrintSettings.ReportGrid = nullptr;
    const Printed withOne = capture(preview.document());
    EXPECT_EQ(withOne.texts(1), one);
    EXPECT_EQ(withOne.texts(2), two);
}

// The amounts come from the database. While nothing was written to it since the report was
// loaded, they are the report's own and no fuelling is read again; after a write of this
// copy or of another, before the print or while its first page is laid out, the printout
// adds up the fuellings as they are stored then (one deleted since counts nothing), while
// the rows keep the report's texts.
TEST_F(ReportPrint, AmountsAsStoredWhenThePrintBegins)
{
    using Change = std::function<void(jet::Database& other, const std::vector<qint64>& nrs)>;
    struct Case {
        const char* what;
        Change before;         // after the report was loaded
        Change whileBuilding;  // while the first page is laid out
        QStringList pageOne;   // the page's texts from "Summe Diesel" on
        QStringList pageTwo;   // from "Summe Super" on
        bool fuellingsRead;
    };
    const QStringList one{"Summe Diesel", "Menge:", "10,00 L", "Preis:", "15,00 €", "Summe Super", "Menge:", "20,00 L",
                          "Preis:", "30,00 €", "Gesamtpreis", "45,00 €"};
    const QStringList two{"Summe Super", "45,00 L", "Preis:", "67,50 €"};
    QStringList oneChanged = one;
    oneChanged[2] = "15,00 L";
    const std::vector<Case> cases{
        {"nothing written", {}, {}, one, two, false},
        {"a quantity changed by this copy",
         [](jet::Database&, const std::vector<qint64>& nrs) {
             Shell::MainDatabase.Execute("UPDATE Tankdaten SET Menge = 1500 WHERE Nr = ?", {nrs[0]});
         },
         {}, oneChanged, two, true},
        {"a fuelling deleted by another copy",
         [](jet::Database& other, const std::vector<qint64>& nrs) {
             other.Execute("DELETE FROM Tankdaten WHERE Nr = ?", {nrs[2]});
         },
         {}, one, {}, true},
        {"a quantity changed by another copy during the first page", {},
         [](jet::Database& other, const std::vector<qint64>& nrs) {
             other.Execute("UPDATE Tankdaten SET Menge = 4400 WHERE Nr = ?", {nrs[2]});
         },
         one, {"Summe Super", "49,00 L", "Preis:", "67,50 €"}, true},
    };
    ScriptedPrompt prompt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Execute("DELETE FROM Tankdaten");
        std::vector<qint64> nrs{add("A", "Diesel", 1000, 15.0), add("A", "Super", 2000, 30.0),
                                add("B", "Super", 4000, 60.0), add("B", QVariant(), 500, 7.5)};
        openReport();
        jet::Database other = jet::Database::open(dbPath);
        if (c.before)
            c.before(other, nrs);
        StatementLog reads(Shell::MainDatabase.handle(), QStringLiteral("SELECT Nr, Sorte, Menge, Preis FROM Tankdaten"));
        const Printed out = print({}, [&] {
            if (c.whileBuilding)
                c.whileBuilding(other, nrs);
        });
        ASSERT_EQ(out.pageCount(), 2);
        EXPECT_EQ(cell(3, "Menge"), "40,00") << "the rows keep the report's texts";
        EXPECT_TRUE(out.texts(2).contains("40,00"));
        const QStringList pageOne = out.texts(1);
        const QStringList pageTwo = out.texts(2);
        EXPECT_EQ(pageOne.mid(pageOne.indexOf("Summe Diesel")), c.pageOne);
        if (c.pageTwo.isEmpty())   // the fuelling without a grade alone
            EXPECT_EQ(pageTwo.mid(pageTwo.size() - 3), QStringList({"5,00 L", "Preis:", "7,50 €"}));
        else
            EXPECT_EQ(pageTwo.mid(pageTwo.indexOf("Summe Super")), c.pageTwo);
        EXPECT_EQ(!reads.matches.isEmpty(), c.fuellingsRead) << reads.matches.size();
    }
}

// What the report keeps of each fuelling for its printout is what a reading of the fuelling
// gives, at the ends of the quantities and amounts, beyond them (held), Null, texts and
// numbers in their fields; seeded.
TEST_F(ReportTest, TheReportsAmountsAreTheStoredOnes)
{
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    const QVariantList grades{QVariant(), "", "Diesel", "Süper", 5, 2.5};
    const QVariantList quantities{QVariant(), 0, 4550, -250, kMax, kMin, 12.5, -0.5, 1e30, -1e30, "x"};
    const QVariantList prices{QVariant(), 0, 12.5, 0.1, -7.25, 922337203685477.5807, -922337203685477.5808,
                              1e20, -1e20, 3, "x"};
    std::mt19937 random(70);
    Shell::MainDatabase.BeginTrans();
    for (int i = 0; i < 300; ++i)
        fuelling({{"Fahrzeug", i % 3 ? "A" : "B"}, {"Sorte", grades[qsizetype(random() % grades.size())]},
                  {"Menge", quantities[qsizetype(random() % quantities.size())]},
                  {"Preis", prices[qsizetype(random() % prices.size())]}});
    Shell::MainDatabase.CommitTrans();
    ASSERT_TRUE(load(QStringList{"Fahrzeug", "Sorte", "Menge", "Preis"}, "Fahrzeug", "Sorte").ok);
    const ReportGridPrintView view(grid, 1000);
    ASSERT_TRUE(view.holdsAmounts());
    EXPECT_TRUE(Shell::MainDatabase.unchangedSince(view.readStamp()));
    int fuellings = 0;
    for (int r = 0; r < view.rowCount(); ++r) {
        if (view.nr(r) < 0) {
            EXPECT_FALSE(view.amountsRead(r).has_value()) << r;
            continue;
        }
        ++fuellings;
        const std::optional<FuellingAmounts> kept = view.amountsRead(r);
        const std::optional<FuellingAmounts> stored = ReadFuellingAmount(db, view.nr(r));
        ASSERT_TRUE(kept && stored) << r;
        EXPECT_EQ(kept->grade, stored->grade) << r;
        EXPECT_EQ(kept->hundredths, stored->hundredths) << r;
        EXPECT_EQ(kept->amount.raw(), stored->amount.raw()) << r;
    }
    EXPECT_EQ(fuellings, 300);

    ASSERT_TRUE(load(QStringList{"Fahrzeug", "Sorte", "Menge"}, "Fahrzeug", "").ok);
    EXPECT_FALSE(view.holdsAmounts()) << "without Preis";
}

// One grade: no lines per grade; the total names the grade (page break on) or reads
// "Gesamtmenge:" (off).
TEST_F(ReportPrint, OneGrade)
{
    add("A", "Super", 2000, 30.0);
    add("B", "Super", 4000, 60.0);
    ScriptedPrompt prompt;
    openReport();
    const Printed off = print(noBreak);
    EXPECT_FALSE(off.allTexts().contains("Summe Super"));
    EXPECT_EQ(off.tailFrom("Gesamtmenge:"), QStringList({"Gesamtmenge:", "60,00 L", "Preis:", "90,00 €"}));
    const Printed on = print();
    ASSERT_EQ(on.pageCount(), 2);
    EXPECT_EQ(on.texts(1).mid(on.texts(1).indexOf("Summe Super")),
              QStringList({"Summe Super", "20,00 L", "Preis:", "30,00 €"}));
    EXPECT_EQ(on.texts(2).mid(on.texts(2).indexOf("Summe Super")),
              QStringList({"Summe Super", "40,00 L", "Preis:", "60,00 €"}));
}

// A "|" in a grade's name stays in its cell: the grade's line and its group's total print
// whole, with the amounts beside them. The printout with a page break per group stays in the
// build folder as a PDF to be looked at.
TEST_F(ReportPrint, AGradeNameWithABarPrintsWhole)
{
    add("A", "Super|Plus", 10863, 180.22);
    add("A", "Diesel", 1000, 15.0);
    add("B", "Super|Plus", 2000, 33.1);
    ScriptedPrompt prompt;
    openReport();
    const Printed off = print(noBreak);
    EXPECT_EQ(off.tailFrom("Summe Super|Plus"),
              QStringList({"Summe Super|Plus", "Menge:", "128,63 L", "Preis:", "213,32 €", "Summe Diesel", "Menge:",
                           "10,00 L", "Preis:", "15,00 €", "GesamtPreis", "228,32 €"}));

    const QString folder = QStringLiteral(QUORVEL_BUILD_DIR) + "/print_dialogs";
    QDir().mkpath(folder);
    const QString pdf = folder + "/bericht-sorte-mit-strich.pdf";
    QFile::remove(pdf);
    const auto toFile = FakePrinters::install({{"PDF", true, pdf}}, "PDF");
    prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
    frmBDruck d(*report, report.get());
    FillReportPrintDialog(d);
    Printed on;
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        p.btnOK_Click();
        on = capture(p.document());
        p.btnDrucken_Click();
    });
    d.btnDruck->click();
    ASSERT_EQ(on.pageCount(), 2);
    const QStringList one = on.texts(1);
    const QStringList two = on.texts(2);
    EXPECT_EQ(one.mid(one.indexOf("Summe Super|Plus")),
              QStringList({"Summe Super|Plus", "Menge:", "108,63 L", "Preis:", "180,22 €", "Summe Diesel", "Menge:",
                           "10,00 L", "Preis:", "15,00 €", "Gesamtpreis", "195,22 €"}));
    EXPECT_EQ(two.mid(two.indexOf("Summe Super|Plus")),
              QStringList({"Summe Super|Plus", "20,00 L", "Preis:", "33,10 €"}));
    EXPECT_EQ(PdfPageCount(pdf), 2);
}

// The totals are the grid's to the cent: amounts and quantities added in their own units,
// not as binary fractions.
TEST_F(ReportPrint, TotalsAreTheGridsToTheCent)
{
    for (int i = 0; i < 40; ++i)
        add("A", "Diesel", 1, 0.1 + 0.0049 * (i % 3));
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    const int last = w.model()->rowCount() - 1;
    ASSERT_EQ(w.model()->marker(last), "G");
    const Printed out = print();
    EXPECT_EQ(out.tailFrom("Summe Diesel"),
              QStringList({"Summe Diesel", cell(last, "Menge") + " L", "Preis:", cell(last, "Preis") + " €"}));
    EXPECT_EQ(cell(last, "Preis"), "4,19");   // 14 x 0,1 + 13 x 0,1049 + 13 x 0,1098 = 4,1911
}

// Row colours: fuellings near-black on white whatever the body colour; group rows in their
// colours, a black background as near-black. Widths are 1.1 times the screen's. "%Gliederung%"
// in a heading names the grouping.
TEST_F(ReportPrint, ColoursWidthsAndGrouping)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    w.SetColumnWidthAt(positionOf("Fahrzeug"), 1000);
    w.SetColumnWidthAt(positionOf("Menge"), 650);
    const Printed out = print([](frmBDruck& d) {
        d.chkGUmbruch->setChecked(false);
        d.txtUeber2->setText("Gruppe: %Gliederung%");
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(0); });
        d.RowColour_Click(ReportPrintLayout::GH);
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(255); });
        d.RowColour_Click(ReportPrintLayout::GS);
    });
    const QStringList t = out.texts(1);
    EXPECT_EQ(t.front(), "Gruppe: Fahrzeug");
    // a cell's text box is its column less 60 twips each side
    EXPECT_EQ(out.find("Fahrzeug", 1)->box.width(), 1100 - 120);
    EXPECT_EQ(out.find("Menge", 1)->box.width(), 715 - 120);
    std::vector<QRgb> fills;
    for (const Printed::Item& i : out.pages[0])
        if (i.kind == PageItem::Kind::Rect)
            fills.push_back(i.colour);
    EXPECT_EQ(std::count(fills.begin(), fills.end(), kNearBlack.rgb()), 2) << "both group rows, black as near-black";
    EXPECT_EQ(QColor(out.find("45,00", 1)->colour), QColor(255, 0, 0));
    EXPECT_EQ(QColor(out.find("10,00", 1)->colour), kNearBlack);
}

// The row colour panels start out white: a first printout's group sum rows are printed in
// black on their white band, not white on white; the stored colours stay as they are.
TEST_F(ReportPrint, SumRowsInTheDefaultColoursCanBeRead)
{
    seed();
    ScriptedPrompt prompt;
    openReport();
    ASSERT_EQ(cell(2, "Preis"), "45,00");
    const Printed out = print(noBreak);
    EXPECT_EQ(PrintSettings.GSFarbe, 0xFFFFFF);
    EXPECT_EQ(PrintSettings.GHFarbe, 0xFFFFFF);
    for (const char* sum : {"45,00", "67,50"}) {
        ASSERT_NE(out.find(sum), nullptr) << sum;
        EXPECT_EQ(QColor(out.find(sum)->colour), kNearBlack) << sum;
    }

    struct Case {
        qint32 text, background;
        QColor printed;
    };
    const Case cases[] = {
        {0xFFFFFF, 0xFFFFFF, kNearBlack},
        {0x800000, 0x800000, Qt::white},               // dark blue on dark blue
        {0, 0, Qt::white},                             // black on a black band (near-black)
        {65793, 0, Qt::white},                         // near-black on a black band
        {255, 0xFFFFFF, QColor(255, 0, 0)},            // red on white as chosen
        {kWindowTextColour, 0xFFFFFF, QColor(Qt::black)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SumRowTextColour(c.text, c.background), c.printed) << c.text << " on " << c.background;
}

// A report showing every field it offers is wider than the paper upright: its table is
// reduced to the room between the margins, each column's caption and the first fuelling's
// text in it inside that room, and the preview's status line says so.
TEST_F(ReportPrint, EveryShownColumnReachesThePaper)
{
    const QStringList offered = Reports::OfferedFields(db.tableDef("Tankdaten").fieldNames(), false);
    WriteIniValue("Quorvel", "BFieldSettings", "0" + QString(offered.size(), '1'));
    seed();
    ScriptedPrompt prompt;
    openReport();
    frmBDruck d(*report, report.get());
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        p.btnOK_Click();
        const print::PrintDocument& doc = p.document();
        const int left = doc.MarginLeft;
        const int right = doc.PageWidth() - doc.MarginRight;
        const ReportPrintView& view = *PrintSettings.ReportGrid;
        ASSERT_GT(view.columns.size(), 10u);
        qint64 wide = 0;
        for (const ReportPrintColumn& c : view.columns)
            wide += c.width * 11 / 10;
        EXPECT_GT(wide, right - left) << "the columns at their widths run past the margin";
        EXPECT_TRUE(p.lblStatus->text().startsWith("Tabelle auf ")) << p.lblStatus->text().toStdString();
        p.show();
        KeepScreenshot(p, QStringLiteral("report-preview-reduced"));
        for (const ReportPrintColumn& c : view.columns) {
            SCOPED_TRACE(c.caption.toStdString());
            const print::PageItem* head = nullptr;
            for (const print::PageItem& i : doc.page(1).items)
                if (i.kind == PageItem::Kind::Text && i.text == c.caption && !head)
                    head = &i;
            ASSERT_NE(head, nullptr);
            EXPECT_GE(head->clip.left(), left);
            EXPECT_LE(head->clip.right(), right);
            const QString value = view.cellText(0, c.key);
            if (value.isEmpty())
                continue;
            bool under = false;
            for (const print::PageItem& i : doc.page(1).items)
                under = under || (i.text == value && i.clip.left() == head->clip.left() && i.box.top() > head->box.top());
            EXPECT_TRUE(under) << value.toStdString();
        }
    });
    d.btnDruck->click();
    EXPECT_TRUE(preview.seen());
}

// Many fuellings, no page break by group: the first heading of every page names the first
// fuelling on that page, and fuelling rows that open a page keep their near-black.
TEST_F(ReportPrint, HeadingsNameEachPagesFirstFuelling)
{
    QHash<QString, qint64> nrByMenge;   // every fuelling's Menge is its own
    for (int i = 1; i <= 150; ++i) {
        const int menge = 1000 + i;
        nrByMenge.insert(FormatNumber(menge * 0.01, "0.00"), add(QStringLiteral("F%1").arg(i / 40), "Diesel", menge, 1.0));
    }
    ScriptedPrompt prompt;
    openReport();
    const Printed out = print([](frmBDruck& d) {
        d.chkGUmbruch->setChecked(false);
        d.txtUeber1->setText("Erste %Nr%");
    });
    ASSERT_GE(out.pageCount(), 3);
    for (int p = 1; p <= out.pageCount(); ++p) {
        const QStringList t = out.texts(p);
        const auto first = std::find_if(t.begin(), t.end(), [&](const QString& s) { return nrByMenge.contains(s); });
        if (first == t.end())
            continue;   // the last page may hold totals only
        EXPECT_EQ(t.front(), QStringLiteral("Erste %1").arg(nrByMenge.value(*first))) << "page " << p;
        EXPECT_EQ(QColor(out.find(*first, p)->colour), kNearBlack) << "page " << p;
    }
}

// "Nur Summen" over many groups: every page begins with group rows, and its heading names
// the first fuelling from the page's first row on, the one of the group after it.
TEST_F(ReportPrint, PageBeginningWithSumRows)
{
    for (int i = 1; i <= 90; ++i)
        add(QStringLiteral("V%1").arg(i, 2, 10, QLatin1Char('0')), "Diesel", 1000, 1.0);
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    w.chkSummen->setChecked(true);
    w.chkSummen_Click();
    const Printed out = print([](frmBDruck& d) {
        d.chkGUmbruch->setChecked(false);
        d.txtUeber1->setText("Fahrzeug %Fahrzeug%");
    });
    ASSERT_GE(out.pageCount(), 2);
    EXPECT_EQ(out.texts(1).front(), "Fahrzeug V01");
    const QRegularExpression vehicle("^V(\\d\\d)$");
    const QStringList two = out.texts(2);
    const auto first = std::find_if(two.begin(), two.end(), [&](const QString& s) { return vehicle.match(s).hasMatch(); });
    ASSERT_NE(first, two.end());
    const int k = vehicle.match(*first).captured(1).toInt();
    EXPECT_GT(k, 1);
    EXPECT_EQ(two.front(), QStringLiteral("Fahrzeug V%1").arg(k + 1, 2, 10, QLatin1Char('0')));
}

// Thirty grades of one vehicle: the lines per grade run on over a page break, there too in
// size 12 and near-black, without the headings.
TEST_F(ReportPrint, TotalBlockGoesOnOverAPageBreak)
{
    for (int i = 1; i <= 30; ++i)
        add("A", QStringLiteral("Sorte %1").arg(i, 2, 10, QLatin1Char('0')), 100 * i, i);
    ScriptedPrompt prompt;
    openReport();
    const Printed out = print([](frmBDruck& d) {
        d.chkGUmbruch->setChecked(false);
        d.txtUeber1->setText("Bericht");
    });
    const int begins = out.pageOf("Summe Sorte 01");
    const int ends = out.pageOf("Summe Sorte 30");
    ASSERT_GT(begins, 0);
    ASSERT_GT(ends, begins) << "the block is broken over a page: " << out.allTexts().join('|').toStdString();
    EXPECT_EQ(out.pageOf("GesamtPreis"), ends);
    EXPECT_FALSE(out.texts(ends).contains("Bericht")) << "no headings on a page begun by totals";
    for (const char* line : {"Summe Sorte 30", "GesamtPreis", "465,00 €"}) {
        ASSERT_NE(out.find(line, ends), nullptr) << line;
        EXPECT_EQ(out.find(line, ends)->size, 12 * (9638.0 / 10000.0)) << line;   // reduced to the margins
        EXPECT_EQ(QColor(out.find(line, ends)->colour), kNearBlack) << line;
    }
    EXPECT_EQ(out.find("Sorte 01", 1)->size, 11) << "the body font";
}

// The 32nd grade stops the build with its message.
TEST_F(ReportPrint, TooManyGrades)
{
    for (int i = 1; i <= 32; ++i)
        add("A", QStringLiteral("G%1").arg(i), 100, 1.0);
    ScriptedPrompt prompt;
    openReport();
    prompt.ok("Fehler beim Erzeugen des Ausdrucks, Fehler: Index außerhalb des gültigen Bereichs");
    print(noBreak);
}

// The report loaded again while the build lets events run: the build stops rather than
// print rows that no longer belong to the report, and the document stays unended.
TEST_F(ReportPrint, ReloadWhileBuildingStops)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    const ReportGridPrintView view(w);
    print::PrintDocument doc;
    int rows = 0;
    ReportBuildHooks hooks;
    hooks.yield = [&] {
        if (++rows == 2)
            w.LadeTabelle(true);
    };
    EXPECT_THROW(BuildReportDocument(doc, view, PrintSettings, 12, {}, TodayText(), hooks), std::runtime_error);
    EXPECT_EQ(rows, 2);
    EXPECT_FALSE(doc.ended());
}

// The table's widths: 1.1 times the screen's, the remaining room as in the lists.
TEST(ReportTable, WidthsAreOnePointOneTimesTheScreens)
{
    const ListTableLayout t = LayoutReportTable({{"Datum", 1000, false, 1}, {"Menge", 650, true, 2}}, 9000);
    EXPECT_EQ(t.format, "~1100|~>715|~1|7185;");
    EXPECT_EQ(t.header, "Datum|Menge|ZZ;");
    EXPECT_EQ(ReportColumnWidthText(655), "720,5");
}

// Grades by slot: the empty grade in slot 0, 31 named ones, the 32nd an error.
TEST(ReportTable, GradeSlots)
{
    GradeTotals g;
    g.add({"", 100, Currency::fromWhole(1)});
    g.add({"Diesel", 250, Currency::fromRaw(12345)});
    g.add({"", 50, Currency::fromRaw(5)});
    g.add({"Diesel", 1, Currency::fromRaw(1)});
    EXPECT_EQ(g.gradeCount(), 1);
    EXPECT_EQ(g.slot(0).hundredths, 150);
    EXPECT_EQ(g.slot(1).hundredths, 251);
    EXPECT_EQ(g.totalAmount(), Currency::fromRaw(10000 + 12345 + 5 + 1));
    for (int i = 2; i <= 31; ++i)
        g.add({QStringLiteral("S%1").arg(i), 1, {}});
    EXPECT_EQ(g.gradeCount(), 31);
    EXPECT_THROW(g.add({"S32", 1, {}}), std::runtime_error);
    EXPECT_EQ(GroupTotalRow(g), QStringList({"Gesamtpreis", "2,24 €"}));
}

// A grouped report with shaded sum rows and headings, printed to a PDF that stays in the build
// folder to be looked at.
TEST_F(ReportPrint, GroupedReportToPdf)
{
    WriteIniValue("Quorvel", "BSubLayoutOrder", "Sorte");
    for (int i = 0; i < 45; ++i)
        add(i % 3 == 0 ? "KI-Q 1" : i % 3 == 1 ? "KI-Q 2" : "KI-Q 3", i % 2 ? "Diesel" : "Super", 2000 + 37 * i,
            30.0 + i * 0.45);
    const QString folder = QStringLiteral(QUORVEL_BUILD_DIR) + "/print_dialogs";
    QDir().mkpath(folder);
    const QString pdf = folder + "/bericht.pdf";
    QFile::remove(pdf);
    const auto toFile = FakePrinters::install({{"PDF", true, pdf}}, "PDF");
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
    openReport();
    frmBDruck d(*report, report.get());
    FillReportPrintDialog(d);
    d.UpDown1_Click(true);
    int pages = 0;
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        p.btnOK_Click();
        pages = p.document().PageCount();
        p.btnDrucken_Click();
    });
    d.btnDruck->click();
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(PdfPageCount(pdf), pages);
}

// The printout's amounts are found by Nr across the packed blocks, at the ends of the types,
// and a Nr that is not there (a gap, a fuelling deleted since) finds nothing.
TEST(ReportAmounts, FoundByNrAcrossPackedBlocks)
{
    QRandomGenerator random(70);
    const QString grades[] = {"", "Diesel", "Super", "AdBlue"};
    constexpr qint64 kMin = std::numeric_limits<qint64>::min();
    constexpr qint64 kMax = std::numeric_limits<qint64>::max();
    FuellingAmountTable table;
    std::vector<std::pair<qint64, FuellingAmounts>> added;
    qint64 nr = kMin;
    for (int i = 0; i < 10000; ++i) {
        FuellingAmounts f;
        f.grade = grades[random.bounded(4)];
        f.hundredths = i % 997 == 0 ? kMax : i % 991 == 0 ? kMin : qint64(random.bounded(100000));
        f.amount = Currency::fromRaw(i % 983 == 0 ? kMin : qint64(random.bounded(10000000)));
        if (i == 9999)
            nr = kMax;
        table.add(nr, f);
        added.emplace_back(nr, f);
        if (i < 9998)
            nr += 2 + qint64(random.bounded(3));   // a gap of one number at least
    }
    ASSERT_EQ(table.size(), 10000u);
    for (const auto& [n, f] : added) {
        const std::optional<FuellingAmounts> found = table.find(n);
        ASSERT_TRUE(found.has_value()) << n;
        EXPECT_EQ(found->grade, f.grade) << n;
        EXPECT_EQ(found->hundredths, f.hundredths) << n;
        EXPECT_EQ(found->amount.raw(), f.amount.raw()) << n;
        if (n != kMax) {
            EXPECT_FALSE(table.find(n + 1).has_value()) << n + 1;
        }
    }
    EXPECT_THROW(table.add(kMax, {}), std::logic_error);
}
