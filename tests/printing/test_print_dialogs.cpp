#include "app/wiring.h"
#include "build_paths.h"
#include "platform/Calendar.h"
#include "platform/PrintPreview.h"
#include "platform/Twips.h"
#include "printing/PrintLayoutDialog.h"
#include "printing/font_dialogs.h"
#include "printing/frmFDruck.h"
#include "printing/frmIDruck.h"
#include "printing/frmLDruck.h"
#include "printing/frmPDVorschau.h"
#include "printing/frmPDruck.h"
#include "printing/frmTDruck.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "staff/frmPersonal.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "support/FakePrinters.h"
#include "support/ModalOf.h"
#include "support/PdfPages.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/WholeCaptions.h"
#include "support/XDisplay.h"
#include "support/TestDatabase.h"
#include "transactions/frmTankDaten.h"
#include "vehicles/frmFuhrpark.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <cmath>
#include <functional>
#include <memory>

using Printing::PrintSettings;

namespace {

const QString kLongFieldName = QStringLiteral("Spalte mit einem recht langen Namen für eine Kostenstelle XYZ");

class PrintDialogs : public DatabaseTest {
protected:
    void SetUp() override
    {
        DatabaseTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("druck.pdf")}}, "PDF");
        frmPDVorschau::ForgetPrinterOrientations();
        PrintSettings = {};
        today = std::floor(DaySerialFromDate(Calendar::Today()));
    }
    void TearDown() override
    {
        SetFontDialogRunner({});
        SetColourDialogRunner({});
        Transactions::OpenPrintDialog = {};
        lists.clear();
        PrintSettings = {};
        Printing::RowFieldNames.clear();
        Printing::PrintColumnWidths.clear();
        printers.reset();
        DatabaseTest::TearDown();
    }

    template <class L>
    L& open()
    {
        auto list = std::make_unique<L>();
        L& l = *list;
        l.show();
        if constexpr (std::is_same_v<L, frmLager>)
            l.CreateWindowContent(false);
        else
            l.CreateWindowContent();
        lists.push_back(std::move(list));
        return l;
    }
    void staff()
    {
        insert("Personal", {{"Name", "Albers"}, {"Vorname", "Anna"}, {"Code", 11}, {"Ort", "Kiel"}});
        insert("Personal", {{"Name", "Brandt"}, {"Vorname", "Bernd"}, {"Code", 12}, {"Ort", "Eutin"}});
    }
    void vehicles(int n)
    {
        for (int i = 1; i <= n; ++i)
            insert("Fuhrpark", {{"Kennzeichen", QStringLiteral("KI-Q %1").arg(i)}, {"Code", 100 + i}, {"KM-Stand", 1000 * i}});
    }
    void fuellings(int n)
    {
        for (int i = 1; i <= n; ++i)
            addFuelling({{"Datum", today - 1 + i / 100.0},
                         {"Station", "Nord"},
                         {"Sorte", "Diesel"},
                         {"Menge", 4000 + i},
                         {"KM-Stand", 10000 + 100 * i},
                         {"FPtr", 1},
                         {"Fahrzeug", "KI-Q 1"},
                         {"Preis", 60.0 + i},
                         {"Schnitt", i == 2 ? 0.0 : 7.5 + i},
                         {"#Overflow", i == 2 ? QVariant() : QVariant(">")}});
    }

    // The five lists, each opened when its turn comes: staff, vehicles, fuellings, tanks, and
    // the deliveries over the tank list.
    std::vector<std::function<ListWindow*()>> fiveLists()
    {
        return {[this]() -> ListWindow* { return &open<frmPersonal>(); },
                [this]() -> ListWindow* { return &open<frmFuhrpark>(); },
                [this]() -> ListWindow* { return &open<frmTankDaten>(); },
                [this]() -> ListWindow* { return tanksList = &open<frmLager>(); },
                [this]() -> ListWindow* { return OpenDeliveryList(*tanksList); }};
    }

    // The fuelling list over a fuelling, with a user column of a long name.
    frmTankDaten& fuellingsWithALongFieldName()
    {
        exec(QStringLiteral("ALTER TABLE Tankdaten ADD COLUMN \"%1\" TEXT").arg(kLongFieldName));
        fuellings(1);
        return open<frmTankDaten>();
    }

    static bool printedOn(frmPDVorschau& preview, int page, const QString& text)
    {
        for (const print::PageItem& i : preview.document().page(page).items)
            if (i.kind == print::PageItem::Kind::Text && i.text == text)
                return true;
        return false;
    }

    std::unique_ptr<FakePrinters::Installed> printers;
    std::vector<std::unique_ptr<ListWindow>> lists;
    frmLager* tanksList = nullptr;
    double today = 0;
};

} // namespace

// The first opening with nothing stored: the boxes of the visible columns ticked and of the
// hidden ones not, margins 20 mm, no rules, no wrap, Times New Roman 11.25, white shading,
// portrait, empty header and footer texts; the dialog sized for its rows of boxes.
TEST_F(PrintDialogs, FirstOpeningOfTheStaffDialog)
{
    staff();
    ScriptedPrompt prompt;
    frmPersonal& list = open<frmPersonal>();
    list.grdDaten->horizontalHeader()->hideSection(3);   // Name
    PrintSettings.Orientation = 1;
    frmPDruck d(list, &list);
    d.FelderErzeugen();
    ASSERT_EQ(d.FieldCount, 20);
    ASSERT_EQ(d.chkFeld.size(), 21);
    EXPECT_TRUE(d.chkFeld[0]->isHidden());
    EXPECT_EQ(d.chkFeld[1]->text(), "Nr");
    EXPECT_EQ(d.chkFeld[4]->text(), "Name");
    for (int k = 1; k <= 20; ++k)
        EXPECT_EQ(d.chkFeld[k]->isChecked(), k != 4) << k;
    EXPECT_EQ(d.chkFeld[13]->geometry().topLeft(), QPoint(300 / 15, 4320 / 15));
    EXPECT_EQ(d.chkFeld[8]->geometry().topLeft(), QPoint(2000 / 15, 3960 / 15));
    EXPECT_EQ(d.height(), (3600 + 3 * 360 + 900) / 15);
    for (QLineEdit* m : {d.txtMarginLeft, d.txtMarginRight, d.txtMarginTop, d.txtMarginBottom})
        EXPECT_EQ(m->text(), "20");
    EXPECT_EQ(d.txtBreite->text(), "0");
    EXPECT_TRUE(d.KopfLinie->isHidden());
    EXPECT_TRUE(d.FussLinie->isHidden());
    EXPECT_FALSE(d.chkUmbruch->isChecked());
    EXPECT_EQ(PrintSettings.Orientation, 0);
    for (QLineEdit* t : {d.txtKopfL, d.txtKopfR, d.txtFussL, d.txtFussR})
        EXPECT_EQ(t->text(), "");
    EXPECT_EQ(d.txtKoerper->text(), "TextKörper");
    EXPECT_EQ(d.CurrentLayout().body, BoxFont{});
    EXPECT_EQ(d.CurrentLayout().shading, 0xFFFFFF);
}

// The settings as the controls hold them are stored at closing (Esc too) and come back at
// the next opening; stored ticks apply by position, a hidden column's box stays unticked.
TEST_F(PrintDialogs, SettingsComeBackAfterClosing)
{
    staff();
    ScriptedPrompt prompt;
    frmPersonal& list = open<frmPersonal>();
    {
        frmPDruck d(list, &list);
        d.FelderErzeugen();
        d.txtMarginLeft->setText("15");
        d.txtKopfL->setText("");
        d.txtKopfR->setText("Personal");
        d.txtFussL->setText("%d");
        d.txtFussR->setText("Seite %s");
        d.chkUmbruch->setChecked(true);
        d.UpDown1_Click(true);
        d.UpDown1_Click(true);
        d.chkFeld[2]->setChecked(false);
        SetFontDialogRunner([](const BoxFont&, QWidget*) { return BoxFont{"Arial", 10, true, false, false, 0}; });
        d.SetFont(d.txtKoerper);
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(255); });
        d.btnKopfschattierung_Click();
        SetColourDialogRunner([](qint32, QWidget*) { return qint32(0); });
        d.btnLinien_Click();
        PrintSettings.Orientation = 1;   // as the preview leaves it
        d.show();
        QTest::keyClick(d.txtKopfR, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_1", ""), "15#20#20#20#0#2#1#10#0#B--#Arial#255#1#");
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_4", ""), "#Personal#");
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_5", ""), "%d#Seite %s#");
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintContent", ""), "10111111111111111111");

    PrintSettings.Orientation = 0;
    list.grdDaten->horizontalHeader()->hideSection(4);
    frmPDruck again(list, &list);
    again.FelderErzeugen();
    EXPECT_EQ(again.txtMarginLeft->text(), "15");
    EXPECT_EQ(again.txtKopfL->text(), "") << "an empty left header stays empty";
    EXPECT_EQ(again.txtKopfR->text(), "Personal");
    EXPECT_EQ(again.txtBreite->text(), "2");
    EXPECT_FALSE(again.KopfLinie->isHidden());
    EXPECT_TRUE(again.chkUmbruch->isChecked());
    EXPECT_EQ(again.CurrentLayout().body, (BoxFont{"Arial", 10, true, false, false, 0}));
    EXPECT_EQ(PrintSettings.Orientation, 1);
    EXPECT_FALSE(again.chkFeld[2]->isChecked());
    EXPECT_FALSE(again.chkFeld[5]->isChecked()) << "hidden now, whatever was stored";
    EXPECT_TRUE(again.chkFeld[6]->isChecked());
}

// The vehicle dialog keeps the same stored form (a blank after its header fonts) and reads it
// by position too: an empty left header no longer takes the right one's text.
TEST_F(PrintDialogs, VehicleDialogReadsItsTokensByPosition)
{
    vehicles(2);
    ScriptedPrompt prompt;
    frmFuhrpark& list = open<frmFuhrpark>();
    {
        frmFDruck d(list, &list);
        d.FelderErzeugen();
        d.txtKopfL->setText("");
        d.txtKopfR->setText("Fuhrpark");
        d.btnClose->click();
    }
    EXPECT_EQ(ReadIniValue("Quorvel", "FPrintConfig_4", ""), "#Fuhrpark#");
    QFile ini(Shell::IniFilePath);
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("#Times New Roman# \r\n")) << "a blank after the header fonts";
    frmFDruck again(list, &list);
    EXPECT_EQ(again.txtKopfL->text(), "");
    EXPECT_EQ(again.txtKopfR->text(), "Fuhrpark");
}

// Margins: only the left box forgives blanks; the range is 1 to 75; "&Druck" checks again and
// refuses a bad margin with the check's message, the focus back in its box.
TEST_F(PrintDialogs, MarginChecks)
{
    ScriptedPrompt unexpected;
    staff();
    frmPersonal& list = open<frmPersonal>();
    frmPDruck d(list, &list);
    d.FelderErzeugen();
    struct Case {
        QLineEdit* box;
        const char* typed;
        const char* message;   // empty: accepted
        const char* after;
    };
    const Case cases[] = {
        {d.txtMarginLeft, " 15 ", "", "15"},
        {d.txtMarginRight, " 15 ", "Nur Zahlen und Vorzeichen erlaubt", " 15 "},
        {d.txtMarginTop, "+5", "", "+5"},
        {d.txtMarginTop, "0", "Eingabe außerhalb des erlaubten Bereichs", "0"},
        {d.txtMarginBottom, "76", "Eingabe außerhalb des erlaubten Bereichs", "76"},
        {d.txtMarginBottom, "75", "", "75"},
        {d.txtMarginRight, "", "", "20"},
        {d.txtMarginRight, "-", "Falsches Zahlenformat", "-"},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        if (*c.message)
            prompt.ok(c.message);
        c.box->setText(c.typed);
        EXPECT_EQ(d.MarginBox_LostFocus(c.box), !*c.message) << c.typed;
        EXPECT_EQ(c.box->text(), c.after) << c.typed;
        c.box->setText("20");
    }

    d.txtMarginTop->setText("+5");
    d.txtMarginRight->setText("x");
    {
        ScriptedPrompt prompt;
        prompt.ok("Nur Zahlen und Vorzeichen erlaubt");
        ModalOf<frmPDVorschau> preview({});
        d.show();
        d.btnDruck_Click();
        QApplication::processEvents();
        EXPECT_FALSE(preview.seen()) << "no preview with a bad margin";
        EXPECT_EQ(d.focusWidget(), d.txtMarginRight);
    }
    d.txtMarginRight->setText("20");
    ModalOf<frmPDVorschau> preview([](frmPDVorschau&) {});
    d.btnDruck_Click();
    EXPECT_TRUE(preview.seen());
    EXPECT_EQ(PrintSettings.MarginTop, 284);
    EXPECT_EQ(PrintSettings.MarginLeft, 1134);
}

// What "&Druck" hands over: texts, fonts (sizes to whole points, a half to the even one), the
// rules (-1 and 0 while hidden, the colour still stored), margins in twips, wrap, shading; and
// the field list in display order. No box ticked: the message, and no preview.
TEST_F(PrintDialogs, HandOverOfTheSettings)
{
    ScriptedPrompt unexpected;
    staff();
    frmPersonal& list = open<frmPersonal>();
    list.MoveColumn(3, 1);   // Name before Anrede
    frmPDruck d(list, &list);
    d.FelderErzeugen();
    for (int k = 1; k <= d.FieldCount; ++k)
        d.chkFeld[k]->setChecked(k == 2 || k == 4 || k == 10);   // Anrede, Name, Ort
    d.txtKopfL->setText(" Personal %d ");
    SetColourDialogRunner([](qint32, QWidget*) { return qint32(0x00FF00); });
    d.btnLinien_Click();
    for (int i = 0; i < 3; ++i)
        d.UpDown1_Click(true);
    SetFontDialogRunner([](const BoxFont& f, QWidget*) {
        BoxFont chosen = f;
        chosen.size = 10.5;
        return chosen;
    });
    d.SetFont(d.txtFussL);
    {
        ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
            EXPECT_EQ(p.Mode, "P");
            EXPECT_EQ(p.rs, &list.datDaten->recordset());
            EXPECT_EQ(p.windowTitle(), "Quorvel 3-Druckvorschau");
        });
        d.btnDruck_Click();
        EXPECT_TRUE(preview.seen());
    }
    EXPECT_EQ(PrintSettings.KopfL.Text, " Personal %d ") << "handed over as typed";
    EXPECT_EQ(PrintSettings.KopfL.FontName, "Times New Roman");
    EXPECT_EQ(PrintSettings.KopfL.FontSize, 11);
    EXPECT_EQ(PrintSettings.FussL.FontSize, 10);
    EXPECT_EQ(PrintSettings.LineColor, 0x00FF00);
    EXPECT_EQ(PrintSettings.LineWidth, 3);
    EXPECT_EQ(PrintSettings.Kopfschattierung, 0xFFFFFF);
    EXPECT_EQ(PrintSettings.Umbruch, 0);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 4), QStringList({"Name", "Anrede", "Ort", ""}));
    EXPECT_EQ(Printing::RowFieldNames.size(), 21);
    EXPECT_EQ(Printing::PrintColumnWidths[0], list.ColumnWidths()[3]);

    for (int i = 0; i < 3; ++i)
        d.UpDown1_Click(false);
    d.chkUmbruch->setChecked(true);
    {
        ModalOf<frmPDVorschau> preview({});
        d.btnDruck_Click();
    }
    EXPECT_EQ(PrintSettings.LineColor, -1);
    EXPECT_EQ(PrintSettings.LineWidth, 0);
    EXPECT_EQ(PrintSettings.Umbruch, -1);
    EXPECT_EQ(ListLayoutValues(d.CurrentLayout())[0].section('#', 4, 5), "65280#0");

    for (int k = 1; k <= d.FieldCount; ++k)
        d.chkFeld[k]->setChecked(false);
    Printing::RowFieldNames = {"unverändert"};
    unexpected.ok("Keine Felder zum Audruck gewählt");
    ModalOf<frmPDVorschau> preview({});
    d.btnDruck_Click();
    QApplication::processEvents();
    EXPECT_FALSE(preview.seen());
    EXPECT_EQ(Printing::RowFieldNames, QStringList{"unverändert"});
}

// Double click or Enter in one of the five text boxes opens the font dialog for it; Enter
// types nothing; a cancelled dialog changes nothing. The colour dialogs likewise.
TEST_F(PrintDialogs, FontAndColourDialogs)
{
    ScriptedPrompt unexpected;
    staff();
    frmPersonal& list = open<frmPersonal>();
    frmPDruck d(list, &list);
    d.show();
    int asked = 0;
    BoxFont offered;
    SetFontDialogRunner([&](const BoxFont& current, QWidget* owner) -> std::optional<BoxFont> {
        ++asked;
        offered = current;
        EXPECT_EQ(owner, &d);
        return std::nullopt;
    });
    d.txtKopfR->setText("Personal");
    d.txtKopfR->setFocus();
    QTest::keyClick(d.txtKopfR, Qt::Key_Return);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(d.txtKopfR->text(), "Personal");
    EXPECT_EQ(d.CurrentLayout().fonts[PrintLayout::KopfR], BoxFont{}) << "cancelled";
    SetFontDialogRunner([&](const BoxFont&, QWidget*) -> std::optional<BoxFont> {
        ++asked;
        return BoxFont{"Courier New", 14, false, true, false, 255};
    });
    QTest::mouseDClick(d.txtFussR, Qt::LeftButton);
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(d.CurrentLayout().fonts[PrintLayout::FussR].name, "Courier New");
    EXPECT_EQ(d.CurrentLayout().fonts[PrintLayout::KopfR], BoxFont{});
    EXPECT_TRUE(d.txtFussR->font().italic());

    SetColourDialogRunner([&](qint32 current, QWidget*) -> std::optional<qint32> {
        EXPECT_EQ(current, 0xFFFFFF);
        return std::nullopt;
    });
    d.btnKopfschattierung_Click();
    EXPECT_EQ(d.CurrentLayout().shading, 0xFFFFFF);
}

// The tank dialog's boxes name four joined columns by their short names, while the fields
// handed over stay the columns' own; the preview prints the grade's number under "SortenNr".
TEST_F(PrintDialogs, TankDialogCaptionsAndFields)
{
    ScriptedPrompt unexpected;
    addGrade(7, "Diesel");
    addTank(1, "Tank Nord", 7, 500000);
    frmLager& list = open<frmLager>();
    frmLDruck d(list, &list);
    d.FelderErzeugen();
    QStringList boxes;
    for (int k = 1; k <= d.FieldCount; ++k)
        boxes << d.chkFeld[k]->text();
    EXPECT_EQ(boxes, QStringList({"Nr", "Bezeichnung", "SortenNr", "Sorte", "Kapazität", "Meldestand", "Menge",
                                  "VK-Preis", "EK-Preis", "Wert", "Sperre"}));
    for (int k = 1; k <= d.FieldCount; ++k)
        d.chkFeld[k]->setChecked(k <= 4);
    bool built = false;
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        p.btnOK_Click();
        built = true;
        EXPECT_TRUE(printedOn(p, 1, "SortenNr"));
        EXPECT_TRUE(printedOn(p, 1, "Tank Nord"));
        EXPECT_TRUE(printedOn(p, 1, "7"));
        EXPECT_TRUE(printedOn(p, 1, "Diesel"));
    });
    d.btnDruck_Click();
    EXPECT_TRUE(built);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 5),
              QStringList({"Lager.Nr", "Lager.Bezeichnung", "Sorte", "Sorten.Bezeichnung", ""}));
}

// The fuelling dialog hands over the columns' captions, so that the deviation column, bound
// to no field, reaches its value with the overflow mark.
TEST_F(PrintDialogs, FuellingDialogHandsOverCaptions)
{
    fuellings(3);
    ScriptedPrompt prompt;
    frmTankDaten& list = open<frmTankDaten>();
    frmTDruck d(list, &list);
    d.FelderErzeugen();
    ASSERT_EQ(d.FieldCount, 17);
    QStringList wanted{"Nr", "Menge", "Schnitt"};
    for (int k = 1; k <= d.FieldCount; ++k)
        d.chkFeld[k]->setChecked(wanted.contains(d.chkFeld[k]->text()));
    bool built = false;
    ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
        EXPECT_EQ(p.Mode, "T");
        p.btnOK_Click();
        built = true;
        EXPECT_TRUE(printedOn(p, 1, "Schnitt"));
        EXPECT_TRUE(printedOn(p, 1, "> 8,50"));
        EXPECT_TRUE(printedOn(p, 1, "40,01"));
    });
    d.btnDruck_Click();
    EXPECT_TRUE(built);
    EXPECT_EQ(Printing::RowFieldNames.mid(0, 4), QStringList({"Nr", "Menge", "Schnitt", ""}));
}

// "&Druck" in each real list opens its real dialog (the list's buttons disabled meanwhile, its
// current row kept), and "&Druck" there the preview over the list's rows; the stand-in of the
// dialogs is gone from every list.
TEST_F(PrintDialogs, EveryListOpensItsDialogAndThePreview)
{
    staff();
    vehicles(3);
    fuellings(2);
    addGrade(7, "Diesel");
    addTank(1, "Tank Nord", 7, 500000);
    insert("Lieferungen", {{"Firma", "Ölhandel"}, {"Sorte", "Diesel"}, {"Menge", 5000}, {"Datum", today}});
    frmStart start;
    WireProgram(start);
    ScriptedPrompt prompt;

    struct Expect {
        std::function<ListWindow*()> open;
        const char* dialogClass;
        const char* mode;
    };
    frmLieferungen* deliveries = nullptr;
    frmLager* tanks = nullptr;
    const Expect cases[] = {
        {[&] { return &open<frmPersonal>(); }, "frmPDruck", "P"},
        {[&] { return &open<frmFuhrpark>(); }, "frmFDruck", "F"},
        {[&] { return &open<frmTankDaten>(); }, "frmTDruck", "T"},
        {[&] { return tanks = &open<frmLager>(); }, "frmLDruck", "L"},
        // the delivery list opens over the tank list
        {[&] { return deliveries = OpenDeliveryList(*tanks); }, "frmIDruck", "I"},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.dialogClass);
        ListWindow* opened = c.open();
        ASSERT_NE(opened, nullptr);
        ListWindow& list = *opened;
        const int current = list.datDaten->recordset().AbsolutePosition();
        bool disabled = false;
        int rows = 0;
        ModalOf<PrintLayoutDialog> dialog([&](PrintLayoutDialog& d) {
            EXPECT_STREQ(d.metaObject()->className(), c.dialogClass);
            EXPECT_EQ(d.objectName(), c.dialogClass);
            EXPECT_EQ(d.windowTitle(), "Quorvel 3-Druck");
            EXPECT_EQ(d.chkFeld.value(1) ? d.chkFeld[1]->text() : QString(), "Nr");
            disabled = !list.btnDruck->isEnabled() && !list.btnSpaltenbreiten->isEnabled();
            ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
                EXPECT_EQ(p.Mode, c.mode);
                EXPECT_EQ(p.rs, &list.datDaten->recordset());
                p.btnOK_Click();
                rows = p.rs->RecordCount();
                EXPECT_GE(p.document().PageCount(), 1);
                EXPECT_EQ(p.txtBis->text(), QString::number(p.document().PageCount()));
            });
            d.btnDruck->click();
            EXPECT_TRUE(preview.seen());
        });
        list.btnDruck->click();
        EXPECT_TRUE(dialog.seen());
        EXPECT_TRUE(disabled);
        EXPECT_TRUE(list.btnDruck->isEnabled());
        EXPECT_EQ(rows, list.datDaten->recordCount());
        EXPECT_GT(rows, 0);
        EXPECT_EQ(list.datDaten->recordset().AbsolutePosition(), current) << "the list's row stays";
    }
    if (deliveries)
        deliveries->close();
}

// The vehicle and the fuelling list printed to PDF through their dialogs and the preview,
// with moved columns (printed in the grid's display order) and a long text wrapped. The PDFs
// stay in the build folder to be looked at.
TEST_F(PrintDialogs, VehicleAndFuellingListsPrintToPdf)
{
    vehicles(80);
    exec("UPDATE Fuhrpark SET Notiz = ? WHERE Nr = 2",
         {QStringLiteral("Winterreifen und Inspektion fällig, Werkstatt Hansen in Kiel, Termin telefonisch vereinbaren")});
    fuellings(60);
    frmStart start;
    WireProgram(start);
    const QString out = QStringLiteral(QUORVEL_BUILD_DIR) + "/print_dialogs";
    QDir().mkpath(out);

    struct Job {
        ListWindow* list;
        QString pdf;
        QStringList fields;
        QStringList order;   // the fields handed over, in the grid's display order
    };
    frmFuhrpark& fleet = open<frmFuhrpark>();
    fleet.MoveColumn(15, 1);   // Notiz after Nr
    frmTankDaten& fuel = open<frmTankDaten>();
    fuel.MoveColumn(13, 2);    // Schnitt after Datum
    const Job jobs[] = {
        {&fleet, out + "/fahrzeuge.pdf", {"Nr", "Kennzeichen", "Code", "KM-Stand", "Notiz"},
         {"Nr", "Notiz", "Kennzeichen", "Code", "KM-Stand"}},
        {&fuel, out + "/tankdaten.pdf", {"Nr", "Datum", "Menge", "Preis", "Schnitt", "Fahrzeug"},
         {"Nr", "Datum", "Schnitt", "Menge", "Fahrzeug", "Preis"}},
    };
    for (const Job& job : jobs) {
        SCOPED_TRACE(job.pdf.toStdString());
        QFile::remove(job.pdf);
        auto guard = FakePrinters::install({{"PDF", true, job.pdf}}, "PDF");
        PrintSettings.PrinterName.clear();
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Ausdruck starten?");
        int pages = 0;
        ModalOf<PrintLayoutDialog> dialog([&](PrintLayoutDialog& d) {
            for (int k = 1; k <= d.FieldCount; ++k)
                d.chkFeld[k]->setChecked(job.fields.contains(d.chkFeld[k]->text()));
            d.chkUmbruch->setChecked(true);
            d.txtKopfL->setText("Quorvel");
            d.txtKopfR->setText("Liste vom %d");
            d.txtFussR->setText("Seite %s");
            SetColourDialogRunner([](qint32, QWidget*) { return qint32(0xE0E0E0); });
            d.btnKopfschattierung_Click();
            d.UpDown1_Click(true);
            ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
                p.btnOK_Click();
                pages = p.document().PageCount();
                EXPECT_TRUE(printedOn(p, 1, job.order[1])) << "its heading";
                p.btnDrucken_Click();
            });
            d.btnDruck->click();
        });
        job.list->btnDruck->click();
        ASSERT_TRUE(dialog.seen());
        EXPECT_EQ(Printing::RowFieldNames.mid(0, job.order.size()), job.order);
        EXPECT_GE(pages, 2);
        EXPECT_EQ(PdfPageCount(job.pdf), pages);
    }
}

// Every field the five dialogs offer, ticked, reaches the paper, portrait and landscape, through
// the real builder: each column's heading and the first row's value under it lie between the
// margins, and no text of the page lies off the paper. A table wider than the room between the
// margins is reduced to it, which the preview's status line says; one that fits keeps the
// widths it was handed (the list builder's tests show that). A page of the fuelling list is kept as a picture to be looked at.
TEST_F(PrintDialogs, EveryTickedFieldReachesThePaper)
{
    staff();
    vehicles(3);
    exec("UPDATE Fuhrpark SET Notiz = 'Winterreifen', Termin1 = ?, Verbrauch = 7.5, Intervall2 = 30000", {today});
    fuellings(2);
    exec("UPDATE Tankdaten SET Station = 'Betriebshof Nord', Verbrauch = 8.25, KM = 420, Rabatt = 2");
    addGrade(7, "Diesel");
    addTank(1, "Tank Nord", 7, 500000);
    insert("Lieferungen", {{"Firma", "Ölhandel Kiel"}, {"Sorte", "Diesel"}, {"Menge", 5000}, {"Datum", today},
                           {"Preis", 1.459}, {"Notiz", "Lieferschein 4711"}});
    frmStart start;
    WireProgram(start);
    ScriptedPrompt prompt;

    int reduced = 0;
    int kept = 0;
    for (const auto& openList : fiveLists()) {
        ListWindow* list = openList();
        ASSERT_NE(list, nullptr);
        for (int orientation : {0, 1}) {
            ModalOf<PrintLayoutDialog> dialog([&](PrintLayoutDialog& d) {
                SCOPED_TRACE(d.objectName().toStdString() + (orientation ? " Querformat" : " Hochformat"));
                for (int k = 1; k <= d.FieldCount; ++k)
                    d.chkFeld[k]->setChecked(true);
                ModalOf<frmPDVorschau> preview([&](frmPDVorschau& p) {
                    p.optOrientation[size_t(orientation)]->click();
                    p.btnOK_Click();
                    const print::PrintDocument& doc = p.document();
                    ASSERT_GE(doc.PageCount(), 1);
                    const int left = doc.MarginLeft;
                    const int right = doc.PageWidth() - doc.MarginRight;
                    const ListTableLayout table = LayoutListTable(p.Mode, Printing::RowFieldNames,
                                                                  Printing::PrintColumnWidths, false, 0);
                    const QStringList cells = ListRowCells(p.Mode, *p.rs, 0, Printing::RowFieldNames, table.printed);
                    qint64 wide = 0;
                    for (int slot : table.printed)
                        wide += Printing::PrintColumnWidths[size_t(slot)];
                    std::vector<const print::PageItem*> texts;
                    for (const print::PageItem& i : doc.page(1).items)
                        if (i.kind == print::PageItem::Kind::Text) {
                            texts.push_back(&i);
                            EXPECT_GE(i.box.left(), 0) << i.text.toStdString();
                            EXPECT_LE(i.box.right(), doc.PageWidth()) << i.text.toStdString();
                            EXPECT_GE(i.box.top(), 0) << i.text.toStdString();
                        }
                    const auto inside = [&](const QRect& r) { return r.left() >= left && r.right() <= right; };
                    for (size_t c = 0; c < table.printed.size(); ++c) {
                        const QString& caption = table.captions[qsizetype(c)];
                        const auto head = std::find_if(texts.begin(), texts.end(),
                                                       [&](const print::PageItem* i) { return i->text == caption; });
                        ASSERT_NE(head, texts.end()) << "heading " << caption.toStdString();
                        EXPECT_TRUE(inside((*head)->box) && inside((*head)->clip)) << caption.toStdString();
                        if (wide <= right - left) {   // a table that fits keeps its widths
                            EXPECT_EQ((*head)->box.width(),
                                      Printing::PrintColumnWidths[size_t(table.printed[c])] - 120)
                                << caption.toStdString();
                        }
                        const QString& value = cells[qsizetype(c)];
                        if (value.isEmpty())
                            continue;
                        const auto under = std::find_if(texts.begin(), texts.end(), [&](const print::PageItem* i) {
                            return i->text == value && i->clip.left() == (*head)->clip.left()
                                   && i->clip.right() == (*head)->clip.right() && i->box.top() > (*head)->box.top();
                        });
                        EXPECT_NE(under, texts.end()) << value.toStdString() << " under " << caption.toStdString();
                        if (under != texts.end()) {
                            EXPECT_TRUE(inside((*under)->box)) << value.toStdString();
                        }
                    }
                    if (wide > right - left) {
                        ++reduced;
                        EXPECT_TRUE(QRegularExpression("^Tabelle auf \\d\\d? % verkleinert$")
                                        .match(p.lblStatus->text())
                                        .hasMatch())
                            << p.lblStatus->text().toStdString();
                        EXPECT_FALSE(p.lblStatus->isHidden()) << "the status line shows it";
                    } else {
                        ++kept;
                        EXPECT_EQ(p.lblStatus->text(), QString());
                        EXPECT_TRUE(p.lblStatus->isHidden());
                    }
                    if (p.Mode == "T" && orientation == 0) {
                        EXPECT_FALSE(KeepPagePicture(doc, 1, QStringLiteral("fuelling-list-all-fields")).isNull());
                    }
                });
                d.btnDruck->click();
                EXPECT_TRUE(preview.seen());
            });
            list->btnDruck->click();
            EXPECT_TRUE(dialog.seen());
        }
    }
    EXPECT_EQ(reduced + kept, 10);
    EXPECT_GT(reduced, 0) << "the lists with every field are wider than the paper";
}

// The font of a box is only ever an installed one, and never one whose name would cut the
// settings stored behind it: "Arial#Evil" and an uninstalled name are refused with a message,
// as is an installed font whose long name makes the body settings longer than the 79
// characters read back; the box keeps its font. Header texts that together would not read
// back whole keep the dialog open with a message until they are shortened; what is then
// stored comes back whole at the next opening.
TEST_F(PrintDialogs, FontAndSettingsThatWouldNotReadBackAreRefused)
{
    staff();
    frmPersonal& list = open<frmPersonal>();
    BoxFont offered;
    SetFontDialogRunner([&](const BoxFont&, QWidget*) { return std::optional<BoxFont>(offered); });
    {
        frmPDruck d(list, &list);
        d.FelderErzeugen();
        const QFont before = d.txtKoerper->font();
        struct Case {
            const char* name;
            const char* message;   // empty: taken
        };
        const Case cases[] = {
            {"Arial#Evil", "Die Schriftart \u201EArial#Evil\u201C ist nicht installiert"},
            {"Gibtsnicht Sans", "Die Schriftart \u201EGibtsnicht Sans\u201C ist nicht installiert"},
            // 22 characters: the body settings would take 84 of the 79 read back
            {"Liberation Sans Narrow", "wird die Einstellung \u201EPPrintConfig_1\u201C länger als 79 Zeichen"},
            {"Arial", ""},
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            offered = BoxFont{};
            offered.name = c.name;
            offered.bold = true;
            ScriptedPrompt prompt;
            if (*c.message)
                prompt.ok(QString::fromUtf8(c.message));
            d.SetFont(d.txtKoerper);
            if (*c.message)
                EXPECT_EQ(d.txtKoerper->font(), before) << "the box keeps its font";
            else
                EXPECT_TRUE(d.txtKoerper->font().bold());
        }
        // two long header texts: closing is refused until they fit
        d.txtKopfL->setText(QString(40, 'L'));
        d.txtKopfR->setText(QString(40, 'R'));
        {
            ScriptedPrompt prompt;
            prompt.ok("\u201EPPrintConfig_4\u201C wird länger als 79 Zeichen");
            d.btnClose->click();
        }
        EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_4", "-"), "-") << "nothing stored";
        // a "#" in a text would cut it and shift the texts behind it when read back
        d.txtKopfR->setText(QStringLiteral("Seite #1"));
        {
            ScriptedPrompt prompt;
            prompt.ok("Die Kopf- und Fußzeilentexte dürfen kein „#“ enthalten");
            d.btnClose->click();
        }
        EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_4", "-"), "-") << "nothing stored";
        d.txtKopfR->setText(QString(37, 'R'));   // 40 + 37 + two "#": 79
        ScriptedPrompt prompt;
        d.btnClose->click();
    }
    frmPDruck again(list, &list);
    EXPECT_EQ(again.txtKopfL->text(), QString(40, 'L'));
    EXPECT_EQ(again.txtKopfR->text(), QString(37, 'R'));
    EXPECT_EQ(again.CurrentLayout().body.name, "Arial");
    EXPECT_TRUE(again.CurrentLayout().body.bold);
    EXPECT_EQ(again.CurrentLayout().shading, kWhiteColour) << "the settings behind the font come back";
}

// A long font name and wider margins: the margin box that makes the body settings longer than
// the 79 characters read back is refused when it is left, with a message that names the font
// and the margins; closing says the same, also with the texts emptied, and stays open; Esc
// closes the dialog without storing.
TEST_F(PrintDialogs, MarginsThatMakeTheSettingsTooLongAreNamed)
{
    staff();
    frmPersonal& list = open<frmPersonal>();
    // 22 characters, a font of every machine the tests run on (fonts-liberation): with four
    // margins of one digit the body settings take 80 characters, which lose only their last
    // "#" when read back; one more with each margin of two digits
    const QString font = "Liberation Sans Narrow";
    SetFontDialogRunner([&](const BoxFont&, QWidget*) {
        BoxFont f;
        f.name = font;
        return std::optional<BoxFont>(f);
    });
    frmPDruck d(list, &list);
    d.FelderErzeugen();
    d.show();
    {
        ScriptedPrompt none;
        for (QLineEdit* m : {d.txtMarginLeft, d.txtMarginRight, d.txtMarginTop, d.txtMarginBottom}) {
            m->setText("5");
            EXPECT_TRUE(d.MarginBox_LostFocus(m));
        }
        d.SetFont(d.txtKoerper);
        ASSERT_EQ(d.CurrentLayout().body.name, font);
        EXPECT_TRUE(d.MarginBox_LostFocus(d.txtMarginLeft)) << "80 characters come back whole";
    }
    const QString named = "Mit der Schriftart \u201ELiberation Sans Narrow\u201C und den Seitenrändern wird die "
                          "Einstellung \u201EPPrintConfig_1\u201C länger als 79 Zeichen";
    QApplication::setActiveWindow(&d);
    {
        ScriptedPrompt prompt;
        prompt.ok(named);
        d.txtMarginTop->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), d.txtMarginTop);
        d.txtMarginTop->setText("20");
        d.txtMarginBottom->setFocus();   // leaving the box checks it; the box left as it was passes
        QApplication::processEvents();   // the focus goes back
        EXPECT_EQ(d.focusWidget(), d.txtMarginTop);
        EXPECT_EQ(d.txtMarginTop->text(), "20");
        EXPECT_TRUE(prompt.shown().at(0).text.endsWith("Bitte wählen Sie eine Schriftart mit kürzerem Namen oder "
                                                       "Seitenränder mit weniger Stellen."));
    }
    for (QLineEdit* text : {d.txtKopfL, d.txtKopfR, d.txtFussL, d.txtFussR})
        text->clear();
    {
        ScriptedPrompt prompt;
        prompt.ok(named);
        d.btnClose->click();
        EXPECT_TRUE(d.isVisible());
    }
    {
        ScriptedPrompt none;
        QTest::keyClick(d.txtKopfR, Qt::Key_Escape);
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintConfig_1", "-"), "-") << "nothing stored";
    EXPECT_EQ(ReadIniValue("Quorvel", "PPrintContent", "-"), "-");
}

// The five list print dialogs at the program's font: every caption whole inside the window,
// and the field boxes right under the settings, with no empty band between them. A picture
// of each dialog is kept to be looked at.
TEST_F(PrintDialogs, EveryCaptionOfTheDialogsIsWhole)
{
    staff();
    fuellings(1);
    addGrade(7, "Diesel");
    addTank(1, "Tank Nord", 7, 500000);
    frmStart start;
    WireProgram(start);
    ScriptedPrompt prompt;
    for (const auto& openList : fiveLists()) {
        ListWindow* list = openList();
        ASSERT_NE(list, nullptr);
        ModalOf<PrintLayoutDialog> dialog([&](PrintLayoutDialog& d) {
            SCOPED_TRACE(d.objectName().toStdString());
            QCoreApplication::processEvents();
            KeepScreenshot(d, QStringLiteral("print-dialog-") + d.objectName());
            EXPECT_EQ(CutCaptions(d), QStringList());
            int settingsBottom = 0;
            for (QWidget* w : {static_cast<QWidget*>(d.txtMarginBottom), static_cast<QWidget*>(d.btnKopfschattierung),
                               static_cast<QWidget*>(d.chkUmbruch), static_cast<QWidget*>(d.txtBreite)})
                settingsBottom = std::max(settingsBottom, w->mapTo(&d, QPoint(0, w->height())).y());
            EXPECT_GE(d.Label4->y(), settingsBottom) << "\"Felder\" below the settings";
            EXPECT_LE(d.Label4->y() - settingsBottom, 16) << "no empty band above \"Felder\"";
            const QCheckBox* last = d.chkFeld.back();
            EXPECT_GT(last->y(), d.Label4->y());
            d.close();
        });
        list->btnDruck->click();
        EXPECT_TRUE(dialog.seen());
    }
}

namespace {

// The fuelling list's print dialog with a user column of a long name, as the list's "&Druck"
// opens it: the dialog whole on its screen, every field box whole in it (none off the screen
// to be ticked), the long name cut with the whole of it as the box's tip, a short one whole.
// Returns whether the dialog was seen.
bool CheckTheFuellingDialogFitsItsScreen(ListWindow& list, const QString& picture)
{
    ModalOf<PrintLayoutDialog> dialog([&](PrintLayoutDialog& d) {
        // under a window manager the dialog is measured and pictured with its frame
        const bool onXDisplay = QApplication::platformName() == QLatin1String("xcb");
        if (onXDisplay) {
            ASSERT_TRUE(WaitUntilFramed(d)) << "the window manager never framed the dialog";
        }
        QCoreApplication::processEvents();
        const QRect screen = d.screen()->availableGeometry();
        EXPECT_LE(d.frameGeometry().width(), screen.width());
        EXPECT_LE(d.width(), screen.width());
        const QCheckBox* longOne = nullptr;
        for (int k = 1; k <= d.FieldCount; ++k) {
            const QCheckBox* box = d.chkFeld[k];
            SCOPED_TRACE(box->text().toStdString());
            EXPECT_TRUE(d.rect().contains(box->geometry()));
            if (box->toolTip() == kLongFieldName)
                longOne = box;
            else
                EXPECT_TRUE(box->toolTip().isEmpty());
        }
        EXPECT_EQ(d.chkFeld[1]->text(), "Nr");
        EXPECT_EQ(CutCaptions(d), QStringList());
        if (longOne) {
            EXPECT_TRUE(longOne->text().endsWith(QChar(0x2026))) << longOne->text().toStdString();
            EXPECT_TRUE(kLongFieldName.startsWith(longOne->text().chopped(1)));
            EXPECT_GE(longOne->text().size(), 10) << "the name's beginning reads";
        } else {
            ADD_FAILURE() << "no box with the long name as its tip";
        }
        if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty() && onXDisplay)
            d.screen()->grabWindow(0).save(QDir(folder).filePath(picture + QStringLiteral(".png")));
        else
            KeepScreenshot(d, picture);
        d.close();
    });
    list.btnDruck->click();
    return dialog.seen();
}

} // namespace

// On the tests' own screen.
TEST_F(PrintDialogs, ALongFieldNameKeepsTheDialogOnTheScreen)
{
    frmStart start;
    WireProgram(start);
    ScriptedPrompt prompt;
    EXPECT_TRUE(CheckTheFuellingDialogFitsItsScreen(fuellingsWithALongFieldName(),
                                                    QStringLiteral("print-dialog-long-field-name")));
    // with short names the columns keep their width of design
    exec(QStringLiteral("ALTER TABLE Tankdaten DROP COLUMN \"%1\"").arg(kLongFieldName));
    frmTankDaten& shortNames = open<frmTankDaten>();
    frmTDruck d(shortNames, &shortNames);
    d.FelderErzeugen();
    EXPECT_EQ(d.chkFeld[2]->x() - d.chkFeld[1]->x(), Twips::toPixels(1700));
}

class PrintDialogsOnAnXDisplay : public PrintDialogs {
protected:
    void SetUp() override
    {
        PrintDialogs::SetUp();
        ComeUpUnderTheWindowManager();
    }
};

// On a screen of 1280 x 800 under a window manager, where the dialog grew to 1990 pixels.
TEST_F(PrintDialogsOnAnXDisplay, ALongFieldNameKeepsTheDialogOnTheScreen)
{
    frmStart start;
    WireProgram(start);
    ScriptedPrompt prompt;
    frmTankDaten& list = fuellingsWithALongFieldName();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list, 60000));
    EXPECT_EQ(list.screen()->geometry().size(), QSize(1280, 800));
    EXPECT_TRUE(CheckTheFuellingDialogFitsItsScreen(list, QStringLiteral("print-dialog-long-field-name-x11")));
}

TEST_F(PrintDialogs, UnderAWindowManager)
{
    ExpectCasesPassOnXDisplay(QStringLiteral("PrintDialogsOnAnXDisplay.*"), QStringLiteral("1280x800"), 1, true);
}
