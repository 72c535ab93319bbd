#include "report_fixture.h"
#include "platform/Calendar.h"
#include "printing/font_dialogs.h"
#include "printing/frmPDVorschau.h"
#include "printing/printing_state.h"
#include "reports/frmBDruck.h"
#include "reports/frmBVorgaben.h"
#include "reports/frmBericht.h"
#include "reports/preset_store.h"
#include "reports/report_print_settings.h"
#include "reports/reports_state.h"
#include "shell/ini_access.h"
#include "support/FakePrinters.h"
#include "support/ModalOf.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/WholeCaptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <memory>

using Printing::PrintSettings;

namespace {

class ReportPrintDialog : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("bericht.pdf")}}, "PDF");
        PrintSettings = {};
        Reports::PrintPresetName.clear();
        const double today = DaySerialFromDate(Calendar::Today());
        addFuelling({{"Datum", today + 0.1}, {"Fahrzeug", "A"}, {"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 15.0}});
        report = std::make_unique<frmBericht>();
        report->CreateWindowContent();
        QCoreApplication::processEvents();   // the window settles before anyone prints
    }
    void TearDown() override
    {
        SetFontDialogRunner({});
        SetColourDialogRunner({});
        report.reset();
        PrintSettings = {};
        printers.reset();
        ReportTest::TearDown();
    }
    QString ini(int k) const { return ReadIniValue("Quorvel", QStringLiteral("BPrintConfig_%1").arg(k), ""); }

    std::unique_ptr<FakePrinters::Installed> printers;
    std::unique_ptr<frmBericht> report;
};

} // namespace

// Nothing stored: margins 20, rules hidden, Times New Roman 11.25, white colours, portrait,
// empty texts, the three switches ticked; "&Druck" hands that over with the report's own
// fields and an emptied field list.
TEST_F(ReportPrintDialog, FirstOpeningAndItsHandOver)
{
    ScriptedPrompt prompt;
    PrintSettings.Orientation = 1;
    frmBDruck d(*report, report.get());
    EXPECT_EQ(d.txtMarginLeft->text(), "20");
    EXPECT_EQ(d.txtBreite->text(), "0");
    EXPECT_TRUE(d.KopfLinie->isHidden());
    EXPECT_EQ(PrintSettings.Orientation, 0);
    for (QLineEdit* t : {d.txtKopfL, d.txtKopfR, d.txtFussL, d.txtFussR, d.txtUeber1, d.txtUeber2})
        EXPECT_EQ(t->text(), "") << t->objectName().toStdString();
    EXPECT_TRUE(d.chkShowSum->isChecked());
    EXPECT_TRUE(d.chkShowSubSum->isChecked());
    EXPECT_TRUE(d.chkGUmbruch->isChecked());
    EXPECT_FALSE(d.chkUmbruch->isVisibleTo(&d));
    const ReportPrintLayout r = d.CurrentReportLayout();
    EXPECT_EQ(r.rowColours, (std::array<qint32, 4>{0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF}));
    EXPECT_EQ(r.headingFonts[0], BoxFont{});

    Printing::RowFieldNames = {"a", "b"};
    Printing::PrintColumnWidths = {1, 2};
    bool opened = false;
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        opened = true;
        EXPECT_EQ(p.Mode, "B");
        EXPECT_EQ(p.rs, nullptr);
        ASSERT_NE(PrintSettings.ReportGrid, nullptr);
        EXPECT_EQ(PrintSettings.ReportGrid->rowCount(), report->model()->rowCount());
    });
    d.btnDruck->click();
    EXPECT_TRUE(opened);
    EXPECT_EQ(PrintSettings.LineColor, -1);
    EXPECT_EQ(PrintSettings.LineWidth, 1);
    EXPECT_EQ(PrintSettings.MarginLeft, 1134);
    EXPECT_EQ(PrintSettings.Umbruch, -1);
    EXPECT_EQ(PrintSettings.ShowSum, 1);
    EXPECT_EQ(PrintSettings.ShowSubSum, 1);
    EXPECT_EQ(PrintSettings.Ueber1.Text, "");
    for (const Printing::PrintTextBlock* b : {&PrintSettings.KopfL, &PrintSettings.FussR, &PrintSettings.Ueber2})
        EXPECT_EQ(b->FontSize, 11);
    EXPECT_EQ(PrintSettings.Koerper.FontSize, 11);
    EXPECT_EQ(PrintSettings.Gliederung, report->lstGliederung->currentText());
    EXPECT_EQ(PrintSettings.DatumVon, report->txtVon->text());
    EXPECT_EQ(PrintSettings.Summen, 0);
    EXPECT_EQ(Printing::RowFieldNames, QStringList{QString()});
    EXPECT_EQ(Printing::PrintColumnWidths, std::vector<qint32>{0});
    EXPECT_EQ(PrintSettings.ReportGrid, nullptr) << "the view went with the preview";
}

// The documented examples come back as they were written; the switches read 1 and anything
// that is no number as ticked, other numbers as unticked.
TEST_F(ReportPrintDialog, StoredValuesRoundTrip)
{
    const QString first = "20#20#20#20#0#1#11,25#0#---#Times New Roman#16777215#0#";
    const QString sixth = "16777215#16777215#16777215#16777215#1#1#1";
    ReportPrintLayout r;
    ApplyReportPrintValues({first, "", "", "", "", sixth, "", "", ""}, r);
    EXPECT_TRUE(r.base.rulesShown);
    EXPECT_EQ(r.base.ruleColour, 0);
    EXPECT_EQ(r.base.body.colour, 0);
    const auto values = ReportPrintValues(r);
    EXPECT_EQ(values[0], first);
    EXPECT_EQ(values[5], sixth);

    struct Switch {
        const char* token;
        bool ticked;
    };
    for (const Switch& s : {Switch{"1", true}, {"0", false}, {"2", false}, {"", true}, {"x", true}}) {
        ReportPrintLayout l;
        ApplyReportPrintValues({"", "", "", "", "", QStringLiteral("1#2#3#4#%1#%1#%1").arg(s.token), "", "", ""}, l);
        EXPECT_EQ(l.showSum, s.ticked) << s.token;
        EXPECT_EQ(l.pageBreak, s.ticked) << s.token;
        EXPECT_EQ(l.rowColours, (std::array<qint32, 4>{1, 2, 3, 4}));
    }

    // through the dialog and the INI file: headings whole, even with a "#" in them; headers of
    // 39 characters each lose only the final "#"
    ScriptedPrompt prompt;
    {
        frmBDruck d(*report, report.get());
        d.txtUeber1->setText("Fahrzeug %Fahrzeug% #1");
        d.txtKopfL->setText(QString(39, 'L'));
        d.txtKopfR->setText(QString(39, 'R'));
        d.chkShowSubSum->setChecked(false);
        d.btnClose->click();
    }
    EXPECT_EQ(ini(7), "Fahrzeug %Fahrzeug% #1");
    EXPECT_EQ(ini(6), "16777215#16777215#16777215#16777215#1#0#1");
    EXPECT_EQ(ini(4).size(), 79);
    frmBDruck again(*report, report.get());
    EXPECT_EQ(again.txtUeber1->text(), "Fahrzeug %Fahrzeug% #1");
    EXPECT_EQ(again.txtKopfL->text(), QString(39, 'L'));
    EXPECT_EQ(again.txtKopfR->text(), QString(39, 'R'));
    EXPECT_FALSE(again.chkShowSubSum->isChecked());
}

// Hidden rules keep a width: a preset's width 3 applied while they are hidden shows none, the
// hand-over says -1 with width 3, the INI file "0" and a preset "3". Stepped down to 0 they
// keep the last width they had.
TEST_F(ReportPrintDialog, RuleWidthInHandOverIniAndPreset)
{
    ScriptedPrompt prompt;
    frmBDruck d(*report, report.get());
    ASSERT_TRUE(d.KopfLinie->isHidden());
    ReportPrintLayout wide = d.CurrentReportLayout();
    wide.base.ruleWidth = 3;
    ASSERT_TRUE(d.ApplyPrintPreset(ReportPrintPresetText(wide)));
    EXPECT_TRUE(d.KopfLinie->isHidden()) << "a preset's width shows no rules";
    EXPECT_EQ(d.txtBreite->text(), "0");
    {
        ModalOf<frmPDVorschau> preview({});
        d.btnDruck->click();
    }
    EXPECT_EQ(PrintSettings.LineColor, -1);
    EXPECT_EQ(PrintSettings.LineWidth, 3);
    EXPECT_EQ(ReportPrintValues(d.CurrentReportLayout())[0].section('#', 5, 5), "0");
    EXPECT_EQ(ReportPrintPresetText(d.CurrentReportLayout()).section('#', 5, 5), "3");

    d.UpDown1_Click(true);
    d.UpDown1_Click(true);
    d.UpDown1_Click(false);
    d.UpDown1_Click(false);
    EXPECT_EQ(ReportPrintPresetText(d.CurrentReportLayout()).section('#', 5, 5), "1");
}

// A preset saved with an empty first heading, "Monat" as the second and a bold first heading
// loads as saved, bold switched on and off again; the name stays for the run.
TEST_F(ReportPrintDialog, PresetsSaveAndLoad)
{
    ScriptedPrompt prompt;
    {
        frmBDruck d(*report, report.get());
        d.txtUeber1->setText("");
        d.txtUeber2->setText("Monat");
        SetFontDialogRunner([](const BoxFont& f, QWidget*) {
            BoxFont b = f;
            b.bold = true;
            return b;
        });
        d.SetFont(d.txtUeber1);
        ModalOf<frmBVorgaben> save([](frmBVorgaben& v) {
            EXPECT_EQ(v.Typ, "BDruck");
            v.txtEingabe->setText("Flotte");
            v.btnPerform_Click();
        });
        d.btnPresetS_Click();
        ASSERT_TRUE(save.seen());
        d.btnClose->click();
    }
    EXPECT_EQ(Reports::PrintPresetName, "Flotte");
    const QString stored = Reports::PresetValue(db, "BDruck", "Flotte").value_or(QString());
    EXPECT_EQ(stored.count('$'), 9);

    frmBDruck d(*report, report.get());
    d.txtUeber1->setText("anders");
    d.txtUeber2->setText("");
    SetFontDialogRunner([](const BoxFont& f, QWidget*) {
        BoxFont b = f;
        b.bold = !f.bold;
        return b;
    });
    d.SetFont(d.txtUeber2);   // bold now, the preset's is not
    ModalOf<frmBVorgaben> load([](frmBVorgaben& v) {
        EXPECT_EQ(v.lstVorgaben->currentItem() ? v.lstVorgaben->currentItem()->text() : QString(), "Flotte");
        v.btnPerform_Click();
    });
    d.btnPresetL_Click();
    ASSERT_TRUE(load.seen());
    EXPECT_EQ(d.txtUeber1->text(), "");
    EXPECT_EQ(d.txtUeber2->text(), "Monat");
    EXPECT_TRUE(d.CurrentReportLayout().headingFonts[0].bold);
    EXPECT_FALSE(d.CurrentReportLayout().headingFonts[1].bold);

    // a preset with a colour that is no number stops where it stands, with the message
    prompt.ok("Fehler beim Laden von Vorgaben. Code: ");
    QString bad = stored;
    const QStringList chunks = bad.split('$');
    QStringList changed = chunks;
    changed[3] = "Neu#Kopf#";
    changed[5] = "rot#1#1#1#1#1#1";
    EXPECT_FALSE(d.ApplyPrintPreset(changed.join('$')));
    EXPECT_EQ(d.txtKopfL->text(), "Neu") << "what came before stays";
    EXPECT_EQ(d.txtUeber2->text(), "Monat") << "nothing after it";
}

// A print preset may bring fonts whose names make a value too long to come back from the INI
// file: closing names those fonts and stays open; Esc closes without storing.
TEST_F(ReportPrintDialog, FontsFromAPresetThatMakeAValueTooLongAreNamed)
{
    frmBDruck d(*report, report.get());
    ReportPrintLayout wide = d.CurrentReportLayout();
    wide.headingFonts[0].name = "Liberation Sans Narrow";
    wide.headingFonts[1].name = "DejaVu Serif Condensed";
    d.show();
    {
        ScriptedPrompt none;
        ASSERT_TRUE(d.ApplyPrintPreset(ReportPrintPresetText(wide)));
    }
    {
        ScriptedPrompt prompt;
        prompt.ok("Mit den Schriftarten \u201ELiberation Sans Narrow\u201C und \u201EDejaVu Serif Condensed\u201C wird "
                  "die Einstellung \u201EBPrintConfig_9\u201C länger als 79 Zeichen und kann nicht vollständig "
                  "gespeichert werden. Bitte wählen Sie eine Schriftart mit kürzerem Namen.");
        d.btnClose->click();
        EXPECT_TRUE(d.isVisible());
    }
    {
        ScriptedPrompt none;
        QTest::keyClick(d.txtUeber1, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
    for (int k = 1; k <= 9; ++k)
        EXPECT_EQ(ini(k), "") << k;
}

// The stored forms split at "#" and "$": a header text refuses "#", every text "$" and the
// character 254, as they are typed.
TEST_F(ReportPrintDialog, SeparatorsAreRefusedWhenTyped)
{
    frmBDruck d(*report, report.get());
    d.show();
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* kept;
        bool refused;
    };
    const Case cases[] = {
        {d.txtKopfL, "a#b", "ab", true},
        {d.txtFussR, "Seite$%s", "Seite%s", true},
        {d.txtUeber1, "Nr #1", "Nr #1", false},
        {d.txtUeber2, "x$y", "xy", true},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        if (c.refused)
            prompt.ok("ist hier nicht erlaubt");
        c.box->clear();
        c.box->setFocus();
        QTest::keyClicks(c.box, QString::fromUtf8(c.typed));
        EXPECT_EQ(c.box->text(), c.kept) << c.typed;
    }
}

// "&Druck" of the report window opens the dialog modal over it with the report's buttons
// off, and gives them back when it closes.
TEST_F(ReportPrintDialog, OpenedFromTheReportWindow)
{
    ScriptedPrompt prompt;
    report->show();
    bool seen = false;
    ModalOf<frmBDruck> dialog([&](frmBDruck& d) {
        seen = true;
        EXPECT_EQ(d.windowTitle(), "Quorvel 3-Druck");
        EXPECT_FALSE(report->btnDruck->isEnabled());
        EXPECT_FALSE(report->chkSummen->isEnabled());
    });
    report->btnDruck->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(report->btnDruck->isEnabled());
    EXPECT_FALSE(ini(1).isEmpty()) << "closing stored the settings";
}

// "&Druck" checks the margins again, as the list dialogs do: a margin set while its box was
// never left stops it with the check's message, before anything is handed over.
TEST_F(ReportPrintDialog, PrintChecksTheMarginsAgain)
{
    ScriptedPrompt prompt;
    frmBDruck d(*report, report.get());
    d.txtMarginTop->setText("0");
    prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
    ModalOf<frmPDVorschau> preview({});
    d.btnDruck->click();
    EXPECT_FALSE(preview.seen());
    EXPECT_EQ(PrintSettings.ReportGrid, nullptr);
    EXPECT_EQ(PrintSettings.MarginTop, 0) << "nothing handed over";
}

// The rule-width arrows step between 0 and 6.
TEST_F(ReportPrintDialog, RuleWidthStepsFromNoneToSix)
{
    frmBDruck d(*report, report.get());
    for (int i = 0; i < 8; ++i)
        d.UpDown1Up->click();
    EXPECT_EQ(d.txtBreite->text(), "6");
    EXPECT_FALSE(d.KopfLinie->isHidden());
    for (int i = 0; i < 8; ++i)
        d.UpDown1Down->click();
    EXPECT_EQ(d.txtBreite->text(), "0");
    EXPECT_TRUE(d.KopfLinie->isHidden());
}

// The report print dialog at the program's font: every caption whole inside the window, the
// header, footer and rule width boxes labelled ("Kopfzeile", "Fußzeile", "Linienbreite") on
// the row of their boxes, and the heading boxes inside the window. A picture is kept.
TEST_F(ReportPrintDialog, EveryCaptionIsWhole)
{
    ScriptedPrompt prompt;
    frmBDruck d(*report, report.get());
    d.show();
    QCoreApplication::processEvents();
    KeepScreenshot(d, QStringLiteral("print-dialog-frmBDruck"));
    EXPECT_EQ(CutCaptions(d), QStringList());
    const auto labelOf = [&](const QString& caption) -> QLabel* {
        for (QLabel* l : d.findChildren<QLabel*>())
            if (l->text() == caption)
                return l;
        return nullptr;
    };
    const std::pair<const char*, QWidget*> labelled[] = {
        {"Kopfzeile", d.txtKopfL}, {"Fußzeile", d.txtFussL}, {"Linienbreite", d.txtBreite},
        {"Überschrift 1", d.txtUeber1}, {"Überschrift 2", d.txtUeber2}};
    for (const auto& [caption, box] : labelled) {
        SCOPED_TRACE(caption);
        const QLabel* label = labelOf(QString::fromUtf8(caption));
        ASSERT_NE(label, nullptr);
        const QRect l(label->mapTo(&d, QPoint(0, 0)), label->size());
        const QRect b(box->mapTo(&d, QPoint(0, 0)), box->size());
        EXPECT_LE(l.right(), b.left()) << "left of its box";
        EXPECT_TRUE(l.center().y() >= b.top() && l.center().y() <= b.bottom()) << "on its box's row";
    }
    for (QWidget* box : {static_cast<QWidget*>(d.txtUeber1), static_cast<QWidget*>(d.txtUeber2)})
        EXPECT_LE(box->mapTo(&d, QPoint(box->width(), 0)).x(), d.width());
}
