#include "report_fixture.h"
#include "platform/Calendar.h"
#include "reports/frmBericht.h"
#include "reports/frmBVorgaben.h"
#include "reports/preset_store.h"
#include "reports/report_fields.h"
#include "reports/report_layout.h"
#include "reports/reports_state.h"
#include "platform/ExclusiveLock.h"
#include "shell/ini_access.h"
#include "support/PanelCaptions.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"
#include "support/ScriptedLockPause.h"
#include "support/ScriptedPrompt.h"

#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTest>
#include <functional>
#include <memory>

using namespace Reports;

namespace {

const QString FP = QStringLiteral("FormParameters");

class ReportWindowTest : public ReportTest {
protected:
    void SetUp() override
    {
        ReportTest::SetUp();
        ReportSelectionValues = QStringList(kSelectionValueSlots);
        // fuellings of today, so that the default range of the last 30 days holds them
        const double today = DaySerialFromDate(Calendar::Today());
        const auto add = [&](const char* vehicle, const char* grade, int menge, double hours) {
            return addFuelling({{"Datum", today + hours / 24.0}, {"Fahrzeug", vehicle}, {"Sorte", grade},
                                {"Menge", menge}, {"Preis", menge * 0.015}});
        };
        a1 = add("A", "Diesel", 1000, 1);
        a2 = add("A", "Super", 2000, 2);
        b1 = add("B", "Super", 4000, 3);
    }

    std::unique_ptr<frmBericht> open()
    {
        auto w = std::make_unique<frmBericht>();
        w->CreateWindowContent();
        return w;
    }

    QStringList headersInDisplayOrder(const frmBericht& w) const
    {
        QStringList h;
        for (int i = 0; i < w.model()->columnCount(); ++i)
            h << w.model()->headerText(w.ColumnKeyAt(i));
        return h;
    }

    qint64 a1 = 0, a2 = 0, b1 = 0;
};

TEST_F(ReportWindowTest, FirstOpeningWithoutSettings)
{
    auto w = open();
    EXPECT_EQ(w->windowTitle(), "Quorvel 3-Berichte");
    EXPECT_EQ(w->LayoutOrder, "Fahrzeug");
    EXPECT_EQ(w->SubLayoutOrder, "");
    EXPECT_EQ(w->lstGliederung->currentText(), "Fahrzeug");
    EXPECT_EQ(w->lstSubGliederung->currentText(), "<Keine>");
    EXPECT_EQ(w->lstGliederung->itemText(0), "<Keine>");
    EXPECT_EQ(w->lstGliederung->findText("Nr"), -1);
    const double today = DaySerialFromDate(Calendar::Today());
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 30));
    EXPECT_EQ(w->btnDateInc->text(), "E");
    EXPECT_EQ(w->SqlSelect, "");
    EXPECT_FALSE(w->GroupMarker);
    // every offered field, in table order, between the marker and the hidden Nr column
    const QStringList offered = OfferedFields(db.tableDef("Tankdaten").fieldNames(), false);
    EXPECT_EQ(w->ShownFields, offered);
    EXPECT_EQ(w->model()->columnCount(), int(offered.size()) + 2);
    EXPECT_TRUE(w->grdDaten->horizontalHeader()->isSectionHidden(w->model()->nrColumn()));
    EXPECT_EQ(w->ColumnWidthAt(0), 300);
    // A, A, G, B, G
    EXPECT_EQ(w->lblRecords->text(), "3");
    EXPECT_EQ(w->model()->rowCount(), 5);
    EXPECT_EQ(w->model()->rowNr(3), b1);
    EXPECT_TRUE(w->btnDruck->isEnabled());
    EXPECT_TRUE(w->chkSummen->isEnabled());
    EXPECT_FALSE(w->LayoutLoading);
}

TEST_F(ReportWindowTest, GroupingChoicesReloadAndNoneDropsTheSubGrouping)
{
    auto w = open();
    w->lstSubGliederung->setCurrentIndex(w->lstSubGliederung->findText("Sorte"));
    w->lstSubGliederung_Click();
    EXPECT_EQ(w->SqlSortOrder, " ORDER BY Tankdaten.[Fahrzeug], Tankdaten.[Sorte], Tankdaten.[Datum]");
    EXPECT_EQ(w->model()->rowCount(), 8);

    w->lstGliederung->setCurrentIndex(0);
    w->lstGliederung_Click();
    EXPECT_EQ(w->LayoutOrder, "");
    EXPECT_EQ(w->SubLayoutOrder, "");
    EXPECT_EQ(w->lstSubGliederung->currentText(), "<Keine>");
    EXPECT_EQ(w->SqlSortOrder, " ORDER BY Tankdaten.[Datum]");
    // three fuellings and their one total
    EXPECT_EQ(w->model()->rowCount(), 4);
    EXPECT_EQ(w->model()->marker(3), "G");
}

// "Nur Summen" follows the box's state, whether it was clicked, ticked with the space bar or
// through the accessibility interface.
TEST_F(ReportWindowTest, SumsOnlyFollowsTheBoxHoweverItIsTicked)
{
    struct Case { const char* how; std::function<void(QCheckBox*)> tick; };
    const Case cases[] = {
        {"mouse", [](QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2)); }},
        {"space bar", [](QCheckBox* box) { QTest::keyClick(box, Qt::Key_Space); }},
        {"accessibility", [](QCheckBox* box) {
             QAccessibleInterface* a = QAccessible::queryAccessibleInterface(box);
             ASSERT_TRUE(a && a->actionInterface());
             a->actionInterface()->doAction(QAccessibleActionInterface::toggleAction());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto w = open();
        c.tick(w->chkSummen);
        EXPECT_TRUE(w->chkSummen->isChecked());
        EXPECT_EQ(w->rows()->rowCount(), 2);
        EXPECT_TRUE(w->btnDruck->isEnabled());
        c.tick(w->chkSummen);
        EXPECT_FALSE(w->chkSummen->isChecked());
        EXPECT_EQ(w->rows()->rowCount(), 5);
    }
}

// With the sums alone on show, the grouping column that names each sum row's group comes
// into view, wherever the user has moved it and however far the grid was scrolled.
TEST_F(ReportWindowTest, SumsOnlyBringsTheGroupNamesIntoView)
{
    auto w = open();
    w->resize(640, 480);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    QHeaderView* header = w->grdDaten->horizontalHeader();
    const int group = int(w->model()->shownFields().indexOf("Fahrzeug")) + 1;
    ASSERT_GT(group, 0);
    // the grouping column last but the hidden Nr, the view at the far left
    header->moveSection(header->visualIndex(group), w->model()->columnCount() - 2);
    w->grdDaten->horizontalScrollBar()->setValue(0);
    const auto inView = [&] {
        const int x = w->grdDaten->columnViewportPosition(group);
        return x >= 0 && x + header->sectionSize(group) <= w->grdDaten->viewport()->width();
    };
    ASSERT_FALSE(inView()) << "the fixture must start with the grouping column out of view";
    QTest::keyClick(w->chkSummen, Qt::Key_Space);
    ASSERT_EQ(w->rows()->rowCount(), 2);
    EXPECT_TRUE(inView());
    EXPECT_EQ(w->grdDaten->model()->index(0, group).data().toString(), "A");
    EXPECT_EQ(KeepScreenshot(*w, QStringLiteral("report-sums-only")), w->size());
}

TEST_F(ReportWindowTest, SumsOnlyIsClearedByTheNextLoad)
{
    auto w = open();
    w->chkSummen->setChecked(true);
    EXPECT_EQ(w->rows()->rowCount(), 2);
    EXPECT_EQ(w->model()->rowCount(), 5);
    w->btnVonExec_Click();
    EXPECT_FALSE(w->chkSummen->isChecked());
    EXPECT_EQ(w->rows()->rowCount(), 5);
}

TEST_F(ReportWindowTest, DateButtonsAndTheEndDay)
{
    auto w = open();
    w->btnDateInc_Click();
    w->btnDateInc_Click();
    EXPECT_EQ(w->btnDateInc->text(), "E");
    w->btnDateInc_Click();
    EXPECT_EQ(w->btnDateInc->text(), "A");
    // "A": today is left out
    w->btnVonExec_Click();
    EXPECT_EQ(w->lblRecords->text(), "0");
    EXPECT_FALSE(w->grdDaten->isVisibleTo(w.get()));
    w->btnBisX_Click();
    EXPECT_EQ(w->lblRecords->text(), "3");
    EXPECT_EQ(w->SqlDateRange, DateRangeCondition(w->txtVon->text(), "", "A"));

    w->txtBis->clear();
    w->btnVonNow_Click();
    const double today = DaySerialFromDate(Calendar::Today());
    EXPECT_EQ(w->txtBis->text(), FormatDateText(today));
    EXPECT_EQ(w->txtVon->text(), FormatDateText(today - 30));

    ScriptedPrompt prompt;
    prompt.ok();
    w->txtVon->setText("31.13.2024");
    w->DateBox_LostFocus(w->txtVon);
    EXPECT_EQ(w->txtVon->text(), "");
    w->txtVon->setText("1-3-24");
    w->DateBox_LostFocus(w->txtVon);
    EXPECT_EQ(w->txtVon->text(), "01.03.2024");
    // a day the month does not have would roll the period into the next month
    prompt.ok("Das Datum 31.11.2026 gibt es nicht: der Monat hat nur 30 Tage");
    w->txtBis->setText("31.11.2026");
    w->DateBox_LostFocus(w->txtBis);
    EXPECT_EQ(w->txtBis->text(), "");
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(ReportWindowTest, ClosingWritesTheLayoutAndTheNextOpeningPutsItBack)
{
    {
        auto w = open();
        // what the set-up dialog left
        ReportSelectionValues[2] = "M-Q*";
        // Datum to position 1, Fahrzeug to position 2
        QHeaderView* h = w->grdDaten->horizontalHeader();
        const int datum = w->ShownFields.indexOf("Datum") + 1;
        const int fahrzeug = w->ShownFields.indexOf("Fahrzeug") + 1;
        h->moveSection(h->visualIndex(datum), 1);
        h->moveSection(h->visualIndex(fahrzeug), 2);
        w->SetColumnWidthAt(1, 2000);
        w->SetColumnWidthAt(2, 1300);
        w->close();
    }
    EXPECT_EQ(ReadIniValue(Q, "BLayoutOrder", "x"), "Fahrzeug");
    EXPECT_EQ(ReadIniValue(Q, "BSubLayoutOrder", "leer"), "leer");
    const QString sequence = ReadIniValue(FP, "ReportColSequence", "");
    EXPECT_TRUE(sequence.startsWith("0 2 11 1 3 ")) << sequence.toStdString();
    EXPECT_TRUE(ReadIniValue(FP, "ReportColWidths_1", "").startsWith("2000 1300 "));
    EXPECT_TRUE(ReadIniValue(FP, "ReportColWidths_1", "").endsWith("#"));
    EXPECT_TRUE(ReadIniValue(Q, "BFieldSettings_1", "").startsWith("-"));

    ReportSelectionValues = QStringList(kSelectionValueSlots);
    auto w = open();
    const QStringList order = headersInDisplayOrder(*w);
    EXPECT_EQ(order.mid(0, 4), QStringList({"", "Datum", "Fahrzeug", "Nr"}));
    EXPECT_EQ(order.last(), "Nr");
    EXPECT_EQ(w->ColumnWidthAt(1), 2000);
    EXPECT_EQ(w->ColumnWidthAt(2), 1300);
    EXPECT_EQ(ReportSelectionValues[2], "M-Q*");
}

// Closing stores eleven keys. While another copy holds the settings file, the close waits
// once, under the hourglass, stores none of them and tells once; with the file free again
// the next close stores all of them.
TEST_F(ReportWindowTest, ClosingWhileAnotherCopyHoldsTheSettingsWaitsOnceAndStoresNothing)
{
    const auto iniText = [] {
        QFile f(Shell::IniFilePath);
        return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
    };
    const QStringList keys = {"Bericht=", "BLayoutOrder=", "BSubLayoutOrder=", "ReportColWidths_1=",
                              "ReportColWidths_2=", "ReportColSequence=", "BFieldSettings_1=", "BFieldSettings_2=",
                              "BFieldSettings_3=", "BFieldSettings_4=", "BFieldSettings_5="};
    {
        auto w = open();
        const QString before = iniText();
        ExclusiveLock other(Shell::IniFilePath);
        ASSERT_TRUE(other.tryExclusive());
        ScriptedPrompt prompt;
        prompt.ok(kSettingsHeldElsewhere);
        ScriptedLockPause pause(1);
        w->close();
        EXPECT_EQ(prompt.texts(), QStringList{kSettingsHeldElsewhere});
        EXPECT_TRUE(pause.hourglassEachTime());
        EXPECT_EQ(iniText(), before);
    }
    {
        auto w = open();
        ScriptedPrompt prompt;   // no box
        ScriptedLockPause pause(0);
        w->close();
    }
    const QString stored = iniText();
    for (const QString& key : keys)
        EXPECT_TRUE(stored.contains("\r\n" + key)) << key.toStdString();
}

// Without a stored layout each column starts wide enough for its caption and for what it
// shows (a date and time on one line, the fuelling numbers whole); the "Tabelleneinstellungen
// rücksetzen?" reset gives the same widths again.
TEST_F(ReportWindowTest, DefaultColumnsFitTheirCaptionsAndValues)
{
    auto w = open();
    QHeaderView* header = w->grdDaten->horizontalHeader();
    const QFontMetrics metrics(w->grdDaten->font());
    // the frame and padding a cell draws around its text
    const int cellMargins = 2 * (w->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, w->grdDaten) + 1);
    std::vector<int> opened;
    for (int key = 1; key < w->model()->nrColumn(); ++key) {
        const QString caption = w->model()->headerText(key);
        SCOPED_TRACE(caption.toStdString());
        EXPECT_GE(header->sectionSize(key), header->sectionSizeHint(key));
        for (int row = 0; row < w->model()->rowCount(); ++row) {
            const QString text = w->model()->data(w->model()->index(row, key), Qt::DisplayRole).toString();
            EXPECT_GE(header->sectionSize(key), metrics.horizontalAdvance(text) + cellMargins) << text.toStdString();
        }
        opened.push_back(header->sectionSize(key));
    }
    for (int key = 1; key < w->model()->nrColumn(); ++key)
        header->resizeSection(key, 10);
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "Tabelleneinstellungen rücksetzen?");
    w->btnSpaltenbreiten_Click();
    for (int key = 1; key < w->model()->nrColumn(); ++key)
        EXPECT_EQ(header->sectionSize(key), opened[size_t(key - 1)]) << w->model()->headerText(key).toStdString();
}

// The tool panel at the window's opening size: the grouping labels stand clear of the date
// rows' buttons and right before their lists, whatever the font makes of their width.
TEST_F(ReportWindowTest, GroupingLabelsKeepClearOfTheDateButtons)
{
    auto w = open();
    w->show();
    ExpectCaptionClear(w->pnlButtons, "Gliederung", w->btnVonX, w->lstGliederung, w->btnSelekt);
    ExpectCaptionClear(w->pnlButtons, "Subgliederung", w->btnBisX, w->lstSubGliederung, w->btnSelekt);
}

TEST_F(ReportWindowTest, WidthsAreHeldAndAStaleSequenceSkipped)
{
    // the key of the Nr column first and a key no column has: the marker stays first and
    // the Nr column last all the same
    WriteIniValue(FP, "ReportColSequence", "0 18 99 3 ");
    WriteIniValue(FP, "ReportColWidths_1", "30000 2 abc 700 #");
    WriteIniValue(FP, "ReportColWidths_2", "");
    auto w = open();
    const int count = w->model()->columnCount();
    ASSERT_EQ(count, 19);
    EXPECT_EQ(w->ColumnKeyAt(0), 0);
    EXPECT_EQ(w->ColumnKeyAt(count - 1), w->model()->nrColumn());
    EXPECT_EQ(w->ColumnKeyAt(3), 3);
    EXPECT_EQ(w->ColumnWidthAt(1), 20000);
    EXPECT_EQ(w->ColumnWidthAt(2), 5);
    EXPECT_EQ(w->ColumnWidthAt(4), 700);
}

TEST_F(ReportWindowTest, ALoadErrorDropsGroupingAndSelection)
{
    WriteIniValue(Q, "BLayoutOrder", "Gibtsnicht");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden der Tabelle, Code: ");
    auto w = open();
    EXPECT_EQ(w->LayoutOrder, "");
    EXPECT_EQ(w->SqlSortOrder, " ORDER BY Tankdaten.[Datum]");
    EXPECT_EQ(w->lblRecords->text(), "0");
    EXPECT_EQ(w->lstGliederung->currentIndex(), -1);
    EXPECT_FALSE(w->btnDruck->isEnabled());
    // a grouping choice loads again and gives the buttons back
    w->lstGliederung->setCurrentIndex(w->lstGliederung->findText("Sorte"));
    w->lstGliederung_Click();
    EXPECT_EQ(w->lblRecords->text(), "3");
    EXPECT_TRUE(w->btnDruck->isEnabled());
}

TEST_F(ReportWindowTest, PresetRoundTrip)
{
    WriteIniValue(Q, "BFieldSettings", "1" + QString("0").repeated(10) + "1");
    QString preset;
    {
        auto w = open();
        ReportSelectionValues[4] = "Diesel";
        w->lstSubGliederung->setCurrentIndex(w->lstSubGliederung->findText("Sorte"));
        w->lstSubGliederung_Click();
        w->SetColumnWidthAt(1, 1500);
        preset = w->ReportPresetNow();
        w->close();
    }
    EXPECT_TRUE(preset.startsWith("Fahrzeug$Sorte$")) << preset.toStdString();

    WriteIniValue(Q, "BFieldSettings", "");
    ReportSelectionValues = QStringList(kSelectionValueSlots);
    auto w = open();
    ASSERT_TRUE(w->ApplyReportPreset(preset));
    EXPECT_EQ(w->LayoutOrder, "Fahrzeug");
    EXPECT_EQ(w->SubLayoutOrder, "Sorte");
    EXPECT_EQ(w->SqlSortOrder, SortOrderFor("Fahrzeug", "Sorte"));
    EXPECT_EQ(ReadIniValue(Q, "BFieldSettings", ""), "1" + QString("0").repeated(10) + "1");
    EXPECT_TRUE(w->GroupMarker);
    EXPECT_EQ(w->ShownFields.first(), "Fahrzeug");
    EXPECT_EQ(ReportSelectionValues[4], "Diesel");
    EXPECT_EQ(w->ColumnWidthAt(1), 1500);
    EXPECT_FALSE(w->LayoutLoading);
}

TEST_F(ReportWindowTest, ABrokenPresetChangesNothing)
{
    WriteIniValue(Q, "BFieldSettings", "011");
    auto w = open();
    const QString sortBefore = w->SqlSortOrder;
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden von Vorgaben. Code: ");
    EXPECT_FALSE(w->ApplyReportPreset("Sorte$<Keine>$800 x $0 1 2 $0 0 0 $ $" + QString(QChar(0xFE)) + "$"));
    EXPECT_EQ(ReadIniValue(Q, "BFieldSettings", ""), "011");
    EXPECT_EQ(w->LayoutOrder, "Fahrzeug");
    EXPECT_EQ(w->SqlSortOrder, sortBefore);
    EXPECT_FALSE(w->LayoutLoading);
    EXPECT_EQ(w->lblRecords->text(), "3");
}

// A preset shows the sub-grouping it names, "<Keine>" as well as a field, whatever the list
// showed before; and the grid follows what the list shows.
TEST_F(ReportWindowTest, APresetShowsItsOwnSubGrouping)
{
    auto w = open();
    const auto presetWith = [&](const QString& sub) {
        const int at = w->lstSubGliederung->findText(sub);
        EXPECT_GE(at, 0) << sub.toStdString();
        w->lstSubGliederung->setCurrentIndex(at);
        w->lstSubGliederung_Click();
        return w->ReportPresetNow();
    };
    const QString byStatus = presetWith("Status");
    const QString bySorte = presetWith("Sorte");
    const QString none = presetWith("<Keine>");
    ASSERT_TRUE(none.startsWith("Fahrzeug$<Keine>$")) << none.toStdString();
    const struct {
        const char* name;
        QString before, preset, shown;
        int rows;   // A, A, sums of A, B, sums of B
    } cases[] = {
        {"none after Status", byStatus, none, "<Keine>", 5},
        {"Sorte after Status", byStatus, bySorte, "Sorte", 8},
        {"Status after none", none, byStatus, "Status", 7},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(w->ApplyReportPreset(c.before));
        ASSERT_TRUE(w->ApplyReportPreset(c.preset));
        EXPECT_EQ(w->lstSubGliederung->currentText(), c.shown);
        EXPECT_EQ(w->SubLayoutOrder, c.shown == "<Keine>" ? QString() : c.shown);
        EXPECT_EQ(w->SqlSortOrder, SortOrderFor("Fahrzeug", w->SubLayoutOrder));
        EXPECT_EQ(w->model()->rowCount(), c.rows);
        EXPECT_EQ(w->lstGliederung->currentText(), "Fahrzeug");
    }
}

// A preset whose condition could leave its brackets (a back-quoted bracket, a placeholder's
// quote), run a query of its own or hold a placeholder is not loaded: the load failure's message, and the report stays as it was. The same
// preset with a plain condition loads.
TEST_F(ReportWindowTest, APresetWhoseConditionWouldRunAsAQueryOfItsOwnIsRefused)
{
    auto w = open();
    const QString before = w->ReportPresetNow();
    const auto withCondition = [&](const QString& condition) {
        QStringList fields = before.split('$');   // the sixth field is the condition
        EXPECT_EQ(fields.size(), 8) << before.toStdString();
        fields[5] = condition;
        return fields.join('$');
    };
    const struct {
        QString condition;
        const char* message;
    } refused[] = {
        {"1=CAST(1 AS `(`)) UNION SELECT * FROM Personal WHERE (1=CAST(1 AS `)`)",
         "Die gespeicherte Selektion ist keine einzelne Bedingung"},
        {"EXISTS (WITH c(i) AS (SELECT 1) SELECT 1 FROM c)", "Die gespeicherte Selektion enthält eine Abfrage"},
        // a placeholder named up to the next ")": its quote opens no text
        {"@a(') IS NULL) OR (1=1 OR @a(')", "Die gespeicherte Selektion ist keine einzelne Bedingung"},
        {":a IS NULL", "Die gespeicherte Selektion enthält einen Platzhalter"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.condition.toStdString());
        ScriptedPrompt prompt;
        prompt.ok(QString("Fehler beim Laden von Vorgaben. Code: ") + c.message);
        EXPECT_FALSE(w->ApplyReportPreset(withCondition(c.condition)));
        EXPECT_EQ(w->SqlSelect, "");
        EXPECT_EQ(w->lblRecords->text(), "3");
    }
    ASSERT_TRUE(w->ApplyReportPreset(withCondition("Tankdaten.[Sorte] = 'Super'")));
    EXPECT_EQ(w->SqlSelect, "Tankdaten.[Sorte] = 'Super'");
    EXPECT_EQ(w->lblRecords->text(), "2");
    EXPECT_EQ(w->model()->rowNr(0), a2);
}

// A preset whose condition would cost more per fuelling than any the set-up writes (texts
// joined to a field and matched against a long pattern), or that SQLite could only refuse while
// the report loads (an ESCAPE of two characters), is refused as it is loaded, in German, and
// the report stays as it was.
TEST_F(ReportWindowTest, APresetWhoseConditionWouldFreezeTheReportIsRefused)
{
    auto w = open();
    const QString before = w->ReportPresetNow();
    const struct {
        QString condition;
        const char* message;
    } refused[] = {
        {"Tankdaten.[Fahrzeug] || '" + QString(2000, 'a') + "' LIKE '*" + QString(1000, 'a') + "b'",
         "Die gespeicherte Selektion ist länger als jede Selektion der Einstellungen"},
        {"Tankdaten.[Fahrzeug] || '" + QString(20, 'a') + "' LIKE '*" + QString(10, 'a') + "b'",
         "Die gespeicherte Selektion verkettet Texte (||)"},
        {"Tankdaten.[" + QString(100000, 'g') + "] = 1",
         "Die gespeicherte Selektion ist länger als jede Selektion der Einstellungen"},
        {"Tankdaten.[Sorte] LIKE 'D%' ESCAPE 'ab'", "Die gespeicherte Selektion enthält LIKE mit ESCAPE"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.condition.left(40).toStdString());
        QStringList fields = before.split('$');   // the sixth field is the condition
        ASSERT_EQ(fields.size(), 8) << before.toStdString();
        fields[5] = c.condition;
        ScriptedPrompt prompt;
        prompt.ok(QString("Fehler beim Laden von Vorgaben. Code: ") + c.message);
        EXPECT_FALSE(w->ApplyReportPreset(fields.join('$')));
        EXPECT_EQ(w->SqlSelect, "");
        EXPECT_EQ(w->lblRecords->text(), "3");
    }
}

TEST_F(ReportWindowTest, CardPaymentModeFillsNullAndShortensTheFields)
{
    db.AppendField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer});
    const QString savedMode = Shell::ActiveOperationMode;
    Shell::ActiveOperationMode = "ATM";
    auto w = open();
    Shell::ActiveOperationMode = savedMode;
    EXPECT_EQ(scalar("SELECT COUNT(*) FROM Tankdaten WHERE [BK-Bezahlung] = 0").toInt(), 3);
    EXPECT_FALSE(w->ShownFields.contains("KM-Stand"));
    EXPECT_FALSE(w->ShownFields.contains("Personal"));
    EXPECT_TRUE(w->ShownFields.contains("BK-Bezahlung"));
    EXPECT_EQ(w->lstGliederung->findText("Verbrauch"), -1);
}

TEST_F(ReportWindowTest, PresetButtonsSaveAndLoadThroughTheDialog)
{
    auto w = open();
    w->lstGliederung->setCurrentIndex(w->lstGliederung->findText("Sorte"));
    w->lstGliederung_Click();
    ASSERT_EQ(w->LayoutOrder, "Sorte");

    // saving: the dialog is handed the report's present settings and stores them by name
    int saves = 0;
    {
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmBVorgaben*>(&modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->btnPerform->text(), "Speichern");
            d->txtEingabe->setText("Nach Sorte");
            d->btnPerform_Click();
            ++saves;
        });
        w->btnPresetS_Click();
        EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Vorgaben"}));
    }
    ASSERT_EQ(saves, 1);
    EXPECT_EQ(PresetValue(db, "Bericht", "Nach Sorte"), w->ReportPresetNow());
    EXPECT_EQ(w->ActualPresetName, "Nach Sorte");

    w->lstGliederung->setCurrentIndex(w->lstGliederung->findText("Fahrzeug"));
    w->lstGliederung_Click();
    ASSERT_EQ(w->LayoutOrder, "Fahrzeug");

    // loading: the name chosen in the dialog puts the stored grouping back
    int loads = 0;
    {
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmBVorgaben*>(&modal);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->btnPerform->text(), "Laden");
            EXPECT_EQ(d->lstVorgaben->currentRow(), 0);   // the last name is preselected
            d->btnPerform_Click();
            ++loads;
        });
        w->btnPresetL_Click();
    }
    ASSERT_EQ(loads, 1);
    EXPECT_EQ(w->LayoutOrder, "Sorte");
    EXPECT_EQ(w->lstGliederung->currentText(), "Sorte");

    // closing the dialog without choosing changes nothing
    w->lstGliederung->setCurrentIndex(w->lstGliederung->findText("Fahrzeug"));
    w->lstGliederung_Click();
    {
        ModalCloser closer;
        w->btnPresetL_Click();
        EXPECT_EQ(closer.count(), 1);
    }
    EXPECT_EQ(w->LayoutOrder, "Fahrzeug");
}

// ---- The presets dialog ----------------------------------------------------------------

class PresetDialogTest : public ReportTest {
protected:
    std::unique_ptr<frmBVorgaben> dialog(const QString& typ, bool loading)
    {
        auto d = std::make_unique<frmBVorgaben>();
        d->Typ = typ;
        if (loading)
            d->txtEingabe->hide();
        d->CreateWindowContent();
        return d;
    }
    QStringList listed(const frmBVorgaben& d) const
    {
        QStringList names;
        for (int i = 0; i < d.lstVorgaben->count(); ++i)
            names << d.lstVorgaben->item(i)->text();
        return names;
    }
};

TEST_F(PresetDialogTest, CreatesTheTableWhenMissing)
{
    exec("DROP TABLE Vorgaben");
    auto d = dialog("Bericht", false);
    EXPECT_TRUE(db.hasTable("Vorgaben"));
    EXPECT_EQ(d->lstVorgaben->count(), 0);
}

TEST_F(PresetDialogTest, SaveOverwriteInOtherCaseLoadAndDelete)
{
    auto d = dialog("Bericht", false);
    ScriptedPrompt prompt;
    prompt.ok("Bezeichnung für Vorgabe fehlt");
    d->txtEingabe->setText("   ");
    d->btnPerform_Click();

    // a value with quotes and one equal to a column name are stored as they are
    d->Daten = "Fahrzeug$\"x\" 'y'$";
    d->txtEingabe->setText("  Übersicht ");
    d->btnPerform_Click();
    EXPECT_EQ(d->txtEingabe->text(), "Übersicht");
    EXPECT_EQ(listed(*d), QStringList({"Übersicht"}));
    EXPECT_EQ(d->ActualName, "Übersicht");
    EXPECT_EQ(d->lstVorgaben->currentRow(), 0);
    EXPECT_EQ(PresetValue(db, "Bericht", "Übersicht"), "Fahrzeug$\"x\" 'y'$");

    // another case, umlaut included: asks, and No writes nothing
    prompt.answer(Prompt::Answer::No, "Eintrag überschreiben?");
    d->Daten = "Wert";
    d->txtEingabe->setText("ÜBERSICHT");
    d->btnPerform_Click();
    EXPECT_EQ(PresetValue(db, "Bericht", "Übersicht"), "Fahrzeug$\"x\" 'y'$");
    prompt.answer(Prompt::Answer::Yes, "Eintrag überschreiben?");
    d->btnPerform_Click();
    EXPECT_EQ(PresetValue(db, "Bericht", "Übersicht"), "Wert");
    EXPECT_EQ(rowCount("Vorgaben"), 1);
    EXPECT_EQ(listed(*d), QStringList({"Übersicht"}));
    EXPECT_EQ(d->ActualName, "ÜBERSICHT");

    d->Daten = "Wert";
    d->txtEingabe->setText("Wert");
    d->btnPerform_Click();
    EXPECT_EQ(PresetValue(db, "Bericht", "Wert"), "Wert");

    // delete: asks with the name, keeps ActualName
    d->lstVorgaben->setCurrentRow(0);
    prompt.answer(Prompt::Answer::Yes, "Vorgabe Übersicht löschen?");
    d->btnDelete_Click();
    EXPECT_EQ(listed(*d), QStringList({"Wert"}));
    EXPECT_EQ(d->txtEingabe->text(), "");
    EXPECT_EQ(d->ActualName, "Wert");
}

TEST_F(PresetDialogTest, LoadingAndKindsKeptApart)
{
    AddPreset(db, "Bericht", "Monat", "M$");
    AddPreset(db, "BDruck", "Monat", "D$");
    insert("Vorgaben", {{"Typ", "Bericht"}, {"Name", "Leer"}});

    auto d = dialog("BDruck", true);
    EXPECT_EQ(listed(*d), QStringList({"Monat"}));
    ScriptedPrompt prompt;
    prompt.ok("Ungültige Auswahl");
    d->btnPerform_Click();
    d->SetList("Monat");
    d->btnPerform_Click();
    EXPECT_EQ(d->Daten, "D$");
    EXPECT_EQ(d->ActualName, "Monat");

    auto b = dialog("Bericht", true);
    EXPECT_EQ(listed(*b), QStringList({"Monat", "Leer"}));
    b->SetList("monat");   // case counts for the preselection
    EXPECT_EQ(b->lstVorgaben->currentRow(), -1);
    b->Daten = "vorher";
    b->SetList("Leer");
    b->btnPerform_Click();
    EXPECT_EQ(b->Daten, "");
    EXPECT_EQ(b->ActualName, "Leer");
    EXPECT_EQ(PresetValue(db, "BDruck", "Monat"), "D$");
}

} // namespace
