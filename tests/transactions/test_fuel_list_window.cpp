// The fuelling list and the windows it opens as they appear on the (offscreen) screen: where
// the windows open, where the grid stays when a load finds no rows, and the column widths a
// user gets without a stored layout and after the operation mode changed.
#include "fuel_fixture.h"
#include "platform/Calendar.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/Screenshot.h"
#include "transactions/frmTankDaten.h"
#include "transactions/fuel_delete.h"
#include "transactions/transactions_state.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTableView>
#include <memory>

namespace {

// What a screenshot of a window shows of its place on the screen: the frame the system
// draws around it and the window itself.
struct Shot {
    QString title;
    QRect frame;
    QRect window;
    QSize picture;
};

// Takes a screenshot of the window; with QUORVEL_SCREENSHOTS set it is kept in that folder
// for a person to look at.
Shot shoot(QWidget& window, const QString& name)
{
    const QSize picture = KeepScreenshot(window, name);
    return {window.windowTitle(), window.frameGeometry(), window.geometry(), picture};
}

// Centred on the screen. The system adds its frame only when the window is shown, so the
// centre may be off by as much as that frame is wide, never more.
void expectCentred(const Shot& shot)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    SCOPED_TRACE(shot.title.toStdString());
    EXPECT_EQ(shot.picture, shot.window.size());
    EXPECT_TRUE(screen.contains(shot.frame));
    const int frame = std::max(shot.window.left() - shot.frame.left(), shot.window.top() - shot.frame.top());
    EXPECT_LE(std::abs(shot.frame.center().x() - screen.center().x()), frame + 1);
    EXPECT_LE(std::abs(shot.frame.center().y() - screen.center().y()), frame + 1);
}

class FuellingListWindow : public FuelFixture {
protected:
    void SetUp() override
    {
        FuelFixture::SetUp();
        Transactions::TankListSqlSelect.clear();
        today = std::floor(DaySerialFromDate(Calendar::Today()));
    }

    std::unique_ptr<frmTankDaten> open()
    {
        auto w = std::make_unique<frmTankDaten>();
        w->resize(900, 500);
        w->show();
        w->CreateWindowContent();
        QApplication::processEvents();
        return w;
    }

    // The grid fills the window below the button panel.
    static void expectGridInPlace(const frmTankDaten& w)
    {
        const int panel = w.pnlButtons->height();
        EXPECT_EQ(w.pnlButtons->geometry(), QRect(0, 0, w.width(), panel));
        EXPECT_LE(panel, w.pnlButtons->sizeHint().height());
        EXPECT_EQ(w.grdDaten->geometry(), QRect(0, panel, w.width(), w.height() - panel));
    }

    double today = 0;
};

TEST_F(FuellingListWindow, EditorSelectionAndTankChooserOpenCentred)
{
    fuelling(today - 1 + 0.5, 1, "Diesel", 4000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    std::vector<Shot> shots;
    {
        ModalCloser closer([&](QWidget& modal) { shots.push_back(shoot(modal, modal.objectName())); });
        w->btnNeu_Click();
        w->btnEdit_Click();
        w->btnSelekt_Click();
        ChooseTankForReturn({QStringLiteral("1  Diesel Hof"), QStringLiteral("2")});
    }
    ASSERT_EQ(shots.size(), 4u);
    EXPECT_EQ(shots[0].title, "Quorvel 3-Neu");
    EXPECT_EQ(shots[2].title, "Quorvel 3-Selektion");
    for (const Shot& shot : shots)
        expectCentred(shot);
    w->close();
}

TEST_F(FuellingListWindow, TheGridKeepsItsPlaceWhenALoadFindsNoRows)
{
    fuelling(today - 1 + 0.5, 1, "Diesel", 4000, 0);
    ScriptedPrompt prompt;
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "1");
    expectGridInPlace(*w);
    const QRect panel = w->pnlButtons->geometry();
    const QRect grid = w->grdDaten->geometry();

    // a range without fuellings
    w->txtVon->setText(FormatDateText(today - 400));
    w->txtBis->setText(FormatDateText(today - 300));
    w->CreateSQLFromDate();
    EXPECT_EQ(w->LadeTabelle(0), 2);
    QApplication::processEvents();
    shoot(*w, QStringLiteral("frmTankDaten-leer"));
    EXPECT_EQ(w->lblRecords->text(), "00000");
    EXPECT_EQ(w->pnlButtons->geometry(), panel);
    EXPECT_EQ(w->grdDaten->geometry(), grid);
    // and the window resized while the list is empty
    w->resize(1000, 600);
    QApplication::processEvents();
    expectGridInPlace(*w);
    w->close();
}

// Opened as the main window opens it, with no placement stored yet.
TEST_F(FuellingListWindow, AListOpenedWithoutRowsIsCentredWithItsGridInPlace)
{
    ScriptedPrompt prompt;
    auto w = std::make_unique<frmTankDaten>();
    w->CreateWindowContent();
    ShowFormAtSavedPosition(w.get(), QStringLiteral("Tankdaten"), false);
    QApplication::processEvents();
    ASSERT_EQ(w->lblRecords->text(), "00000");
    expectCentred(shoot(*w, QStringLiteral("frmTankDaten-ohne-Zeilen")));
    expectGridInPlace(*w);
    w->close();
}

// Without a stored layout each column is wide enough for its caption and for the values the
// rows hold: a date with its time, a station's name, a grade of two words.
TEST_F(FuellingListWindow, WithoutAStoredLayoutCaptionsAndValuesFit)
{
    const int nr = fuelling(today - 1 + 0.5 + 1234.0 / 86400, 1, "Super E10", 4000, 0);
    db.Execute("UPDATE Tankdaten SET Station = 'Betriebshof Nord' WHERE Nr = ?", {nr});
    ScriptedPrompt prompt;
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "1");
    QHeaderView* header = w->grdDaten->horizontalHeader();
    const QAbstractItemView* view = w->grdDaten;
    for (int i = 0; i < w->datDaten->columnCount(); ++i) {
        const QString caption = w->datDaten->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i)) << caption.toStdString();
        EXPECT_GE(header->sectionSize(i), view->sizeHintForColumn(i)) << caption.toStdString();
    }
    w->close();
}

// Both operation modes store their layout under the same keys; the other mode's widths then
// reach only the columns of the same name.
TEST_F(FuellingListWindow, TheOtherModesStoredWidthsGoByColumnName)
{
    db.InsertField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer, 0, false, {}}, kTankdatenCardPaymentPosition);
    fuelling(today - 1 + 0.5, 1, "Diesel", 4000, 0);
    ScriptedPrompt prompt;
    const auto columnOf = [](const frmTankDaten& w, const QString& caption) {
        for (int i = 0; i < w.datDaten->columnCount(); ++i)
            if (w.datDaten->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString() == caption)
                return i;
        return -1;
    };
    int fahrzeugWidth = 0;
    {
        auto w = open();
        ASSERT_EQ(columnOf(*w, "Fahrzeug"), 10);
        w->SetColumnWidth(columnOf(*w, "Fahrzeug"), 2400);
        w->SetColumnWidth(columnOf(*w, "PPtr"), 300);       // index 7 here, Fahrzeug's in the other mode
        w->SetColumnWidth(columnOf(*w, "Preis"), 400);      // index 11 here, BK-Bezahlung's there
        w->MoveColumn(columnOf(*w, "Preis"), 0);
        fahrzeugWidth = w->ColumnWidths()[10];
        w->close();
    }
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    {
        auto w = open();
        const int fahrzeug = columnOf(*w, "Fahrzeug");
        const int card = columnOf(*w, "BK-Bezahlung");
        const int preis = columnOf(*w, "Preis");
        ASSERT_EQ(fahrzeug, 7);
        ASSERT_EQ(card, 11);
        EXPECT_EQ(w->ColumnWidths()[fahrzeug], fahrzeugWidth);
        EXPECT_EQ(w->ColumnWidths()[preis], 390);   // 400 twips, whole pixels
        QHeaderView* header = w->grdDaten->horizontalHeader();
        EXPECT_GE(header->sectionSize(card), header->sectionSizeHint(card));
        // the order goes by name too: Preis was moved to the front
        EXPECT_EQ(header->visualIndex(preis), 0);
        EXPECT_EQ(header->visualIndex(0), 1);   // Nr
        w->SetColumnWidth(fahrzeug, 3000);
        w->close();
    }
    Shell::ActiveOperationMode.clear();
    {
        auto w = open();
        EXPECT_EQ(w->ColumnWidths()[columnOf(*w, "Fahrzeug")], 3000);
        // PPtr was not in the other mode's layout: it has its default width again, not 300
        QHeaderView* header = w->grdDaten->horizontalHeader();
        const int pptr = columnOf(*w, "PPtr");
        EXPECT_GE(header->sectionSize(pptr), header->sectionSizeHint(pptr));
        w->close();
    }
}

} // namespace
