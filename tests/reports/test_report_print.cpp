#include "report_fixture.h"
#include "build_paths.h"
#include "platform/PrintDocument.h"
#include "printing/font_dialogs.h"
#include "printing/frmPDVorschau.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "printing/report_print.h"
#include "reports/frmBDruck.h"
#include "reports/frmBericht.h"
#include "reports/report_print_view.h"
#include "reports/reports_state.h"
#include "shell/frmStart.h"
#include "support/FakePrinters.h"
#include "support/PdfPages.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <functional>
#include <memory>

using Printing::PrintSettings;
using print::PageItem;

namespace {

template <class W>
class ModalOf {
public:
    explicit ModalOf(std::function<void(W&)> check) : check_(std::move(check))
    {
        timer_.setInterval(0);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            auto* w = qobject_cast<W*>(QApplication::activeModalWidget());
            if (!w || seen_)
                return;
            seen_ = true;
            if (check_)
                check_(*w);
            if (w->isVisible())
                w->close();
        });
        timer_.start();
    }
    bool seen() const { return seen_; }

private:
    std::function<void(W&)> check_;
    QTimer timer_;
    bool seen_ = false;
};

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
    QString error;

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
        for (int p = 1; p <= int(pages.size()); ++p)
            out << texts(p);
        return out;
    }
    const Item* find(const QString& text, int page = 0) const
    {
        for (int p = 1; p <= int(pages.size()); ++p)
            if (page == 0 || page == p)
                for (const Item& i : pages[size_t(p - 1)])
                    if (i.kind == PageItem::Kind::Text && i.text == text)
                        return &i;
        return nullptr;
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

// Fuellings of today: vehicle A with Diesel 10 L for 15,00 and Super 20 L for 30,00; vehicle B
// with Super 40 L for 60,00 and one without a grade, 5 L for 7,50. The report groups them by
// vehicle.
class ReportPrint : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("bericht.pdf")}}, "PDF");
        frmPDVorschau::ForgetPrinterOrientations();
        PrintSettings = {};
        today = DaySerialFromDate(QDate::currentDate());
    }
    void TearDown() override
    {
        report.reset();
        PrintSettings = {};
        printers.reset();
        ReportTest::TearDown();
    }
    qint64 add(const char* vehicle, const QVariant& grade, int menge, double preis)
    {
        return addFuelling({{"Datum", today + double(++n) / 1000.0}, {"Fahrzeug", vehicle}, {"Sorte", grade},
                            {"Menge", menge}, {"Preis", preis}});
    }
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
        return *report;
    }
    // Prints the report through its dialog as set up, and keeps what was built.
    Printed print(const std::function<void(frmBDruck&)>& setup = {})
    {
        frmBDruck d(*report, report.get());
        d.txtUeber1->clear();
        d.txtUeber2->clear();
        if (setup)
            setup(d);
        Printed out;
        ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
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

// Page break off: every row, then the lines per grade over all fuellings and the grand total,
// which agrees with the grid's group sums to the cent (the fuelling without a grade counts).
// "Nur Summen": the sum rows alone, the totals the same.
TEST_F(ReportPrint, SumsOnlyOffAndOn)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    const Printed all = print(noBreak);
    ASSERT_EQ(all.pages.size(), 1u);
    const QStringList t = all.texts(1);
    for (const char* row : {"10,00", "20,00", "40,00", "5,00", "30,00", "45,00"})
        EXPECT_TRUE(t.contains(row)) << row << " " << t.join('|').toStdString();
    const QStringList tail = t.mid(t.indexOf("Summe Diesel"));
    EXPECT_EQ(tail, QStringList({"Summe Diesel", "Menge:", "10,00 L", "Preis:", "15,00 €", "Summe Super", "Menge:",
                                 "60,00 L", "Preis:", "90,00 €", "GesamtPreis", "112,50 €"}));
    EXPECT_EQ(all.find("GesamtPreis")->size, 12);
    EXPECT_EQ(QColor(all.find("GesamtPreis")->colour), QColor(1, 1, 1));

    w.chkSummen->setChecked(true);
    w.chkSummen_Click();
    const Printed sums = print(noBreak);
    const QStringList s = sums.texts(1);
    for (const char* row : {"10,00", "20,00", "40,00", "5,00"})
        EXPECT_FALSE(s.contains(row)) << row;
    EXPECT_TRUE(s.contains("30,00"));
    EXPECT_TRUE(s.contains("45,00"));
    EXPECT_EQ(s.mid(s.indexOf("GesamtPreis")), QStringList({"GesamtPreis", "112,50 €"}));
}

// Page break on, as the dialog hands it over (-1) and as older settings have it (1): each group
// ends with its own lines and total on its own page, none after the last group, no grand total.
TEST_F(ReportPrint, PageBreakAfterEachGroup)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    const Printed out = print([](frmBDruck& d) { d.txtUeber1->setText("Fahrzeug %Fahrzeug%"); });
    ASSERT_EQ(out.pages.size(), 2u);
    const QStringList one = out.texts(1);
    EXPECT_EQ(one.front(), "Fahrzeug A") << "the page's first fuelling";
    EXPECT_EQ(one.mid(one.indexOf("Summe Diesel")),
              QStringList({"Summe Diesel", "Menge:", "10,00 L", "Preis:", "15,00 €", "Summe Super", "Menge:",
                           "20,00 L", "Preis:", "30,00 €", "Gesamtpreis", "45,00 €"}));
    const QStringList two = out.texts(2);
    EXPECT_EQ(two.front(), "Fahrzeug B");
    EXPECT_EQ(two.mid(two.indexOf("Summe Super")), QStringList({"Summe Super", "45,00 L", "Preis:", "67,50 €"}))
        << "one named grade: the one-grade total, the fuelling without grade counted";
    EXPECT_FALSE(out.allTexts().contains("GesamtPreis"));
    EXPECT_FALSE(out.allTexts().contains("Gesamtmenge:"));

    // the same with the value 1
    PrintSettings.Umbruch = 1;
    const ReportGridPrintView view(w);
    print::PrintDocument doc;
    doc.setPaperSize(QSize(11906, 16838));
    const auto lookup = [&](qint64 nr) -> std::optional<FuellingAmounts> {
        const QVariant g = scalar("SELECT Sorte FROM Tankdaten WHERE Nr = ?", {nr});
        return FuellingAmounts{g.isNull() ? QString() : g.toString(),
                               scalar("SELECT Menge FROM Tankdaten WHERE Nr = ?", {nr}).toLongLong(),
                               Currency::fromDouble(scalar("SELECT Preis FROM Tankdaten WHERE Nr = ?", {nr}).toDouble())};
    };
    PrintSettings.Ueber1 = {};
    EXPECT_EQ(BuildReportDocument(doc, view, PrintSettings, 12, lookup, TodayText(), {}), 2);
    const Printed withOne = capture(doc);
    EXPECT_EQ(withOne.texts(2).mid(withOne.texts(2).indexOf("Summe Super")), two.mid(two.indexOf("Summe Super")));
    EXPECT_FALSE(withOne.allTexts().contains("GesamtPreis"));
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
    const QStringList t = off.texts(1);
    EXPECT_FALSE(t.contains("Summe Super"));
    EXPECT_EQ(t.mid(t.indexOf("Gesamtmenge:")), QStringList({"Gesamtmenge:", "60,00 L", "Preis:", "90,00 €"}));
    const Printed on = print();
    EXPECT_EQ(on.texts(1).mid(on.texts(1).indexOf("Summe Super")), QStringList({"Summe Super", "20,00 L", "Preis:", "30,00 €"}));
}

// Row colours: fuellings near-black on white; group rows in their colours, a black background
// as near-black; widths 1.1 times the screen's; "%Gliederung%" in a heading.
TEST_F(ReportPrint, ColoursWidthsAndHeadings)
{
    seed();
    ScriptedPrompt prompt;
    frmBericht& w = openReport();
    int fahrzeug = -1;
    for (int p = 0; p < w.model()->columnCount(); ++p)
        if (w.model()->headerText(w.ColumnKeyAt(p)) == "Fahrzeug")
            fahrzeug = p;
    ASSERT_GT(fahrzeug, 0);
    w.SetColumnWidthAt(fahrzeug, 1000);
    const Printed out = print([](frmBDruck& d) {
        d.chkGUmbruch->setChecked(false);
        d.txtUeber2->setText("Gruppe: %Gliederung%");
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(0); });
        d.RowColour_Click(ReportPrintLayout::GH);
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(255); });
        d.RowColour_Click(ReportPrintLayout::GS);
        SetColourDialogRunner({});
    });
    const QStringList t = out.texts(1);
    EXPECT_EQ(t.front(), "Gruppe: Fahrzeug");
    const Printed::Item* heading = out.find("Fahrzeug", 1);
    ASSERT_NE(heading, nullptr);
    EXPECT_EQ(heading->box.width(), 1100 - 2 * 60);
    std::vector<QRgb> fills;
    for (const Printed::Item& i : out.pages[0])
        if (i.kind == PageItem::Kind::Rect)
            fills.push_back(i.colour);
    EXPECT_NE(std::find(fills.begin(), fills.end(), QColor(1, 1, 1).rgb()), fills.end()) << "black as near-black";
    const Printed::Item* groupSum = out.find("45,00", 1);
    ASSERT_NE(groupSum, nullptr);
    EXPECT_EQ(QColor(groupSum->colour), QColor(255, 0, 0));
    EXPECT_EQ(QColor(out.find("10,00", 1)->colour), QColor(1, 1, 1));
    SetColourDialogRunner({});
}

// The width rule of the table: 1000 and 650 twips on the screen print 1100 and 715.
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
    EXPECT_EQ(GroupTotalRow(g), "Gesamtpreis|1,24 €;");
}

// Thirty grades of one vehicle: the lines per grade run over onto the next page, in size 12
// there too; a page that begins with sum rows names the next fuelling in its heading.
TEST_F(ReportPrint, TotalsGoOnOverAPageBreak)
{
    for (int i = 1; i <= 30; ++i)
        add("A", QStringLiteral("Sorte %1").arg(i, 2, 10, QLatin1Char('0')), 100 * i, i);
    ScriptedPrompt prompt;
    openReport();
    const Printed out = print(noBreak);
    ASSERT_GE(out.pages.size(), 2u);
    const Printed::Item* last = out.find("Summe Sorte 30");
    ASSERT_NE(last, nullptr);
    const Printed::Item* onNext = out.find("Summe Sorte 30", int(out.pages.size()));
    EXPECT_EQ(onNext, last) << "the block ends on the last page";
    EXPECT_EQ(last->size, 12);
    EXPECT_EQ(out.find("GesamtPreis")->size, 12);
    EXPECT_EQ(out.find("465,00 €") != nullptr, true);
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

// A grouped report with shaded sum rows and headings, printed to a PDF that stays in the build
// folder to be looked at.
TEST_F(ReportPrint, GroupedReportToPdf)
{
    for (int i = 0; i < 45; ++i)
        add(i % 3 == 0 ? "KI-Q 1" : i % 3 == 1 ? "KI-Q 2" : "KI-Q 3", i % 2 ? "Diesel" : "Super", 2000 + 37 * i,
            30.0 + i * 0.45);
    const QString out = QStringLiteral(QUORVEL_BUILD_DIR) + "/print_dialogs";
    QDir().mkpath(out);
    const QString pdf = out + "/bericht.pdf";
    QFile::remove(pdf);
    auto guard = FakePrinters::install({{"PDF", true, pdf}}, "PDF");
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
    openReport();
    frmBDruck d(*report, report.get());
    d.txtUeber1->setText("Tankungen von Fahrzeug %Fahrzeug%");
    d.txtUeber2->setText("Gliederung: %Gliederung%, %DatumVon% bis %DatumBis%");
    d.txtKopfL->setText("Quorvel");
    d.txtKopfR->setText("Bericht vom %d");
    d.txtFussR->setText("Seite %s");
    d.UpDown1_Click(true);
    const qint32 colours[] = {0x000080, 0xC0E0FF, 0x004000, 0xD0FFD0};
    for (int i = 0; i < 4; ++i) {
        SetColourDialogRunner([&](qint32, QWidget*) { return colours[i]; });
        d.RowColour_Click(i);
    }
    SetColourDialogRunner([](qint32, QWidget*) { return qint32(0xE0E0E0); });
    d.btnKopfschattierung_Click();
    SetColourDialogRunner({});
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
