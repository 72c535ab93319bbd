#include "fuel_editor_fixture.h"
#include "support/Screenshot.h"
#include "transactions/frmTSelect.h"
#include "transactions/transactions_state.h"

#include <QApplication>
#include <QCheckBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QComboBox>
#include <QPushButton>
#include <QTest>

namespace {

class FuelSelectionDialogTest : public FuelEditorFixture {
protected:
    void SetUp() override
    {
        FuelEditorFixture::SetUp();
        exec("ALTER TABLE Tankdaten ADD COLUMN \"Kosten-Nr\" TEXT");
        Transactions::TankSelectionValues = QStringList(101, QString());
        Transactions::TankSelectionUserValues = QStringList(51, QString());
        Shell::SelectPersonalNr = Shell::SelectFuhrparkNr = -1;
        Shell::ActiveOperationMode.clear();
    }
    void TearDown() override
    {
        Shell::ActiveOperationMode.clear();
        FuelEditorFixture::TearDown();
    }
    QString join;
};

TEST_F(FuelSelectionDialogTest, EntriesComeBackAtTheNextOpeningAndBuildTheCondition)
{
    {
        frmTSelect d(join);
        EXPECT_TRUE(d.lblP->isHidden());
        EXPECT_EQ(d.btnMenge->text(), "=");
        d.Weiter();   // nothing filled in: all fuellings
        EXPECT_TRUE(d.Continue);
        EXPECT_EQ(d.sql, "");
        ASSERT_EQ(d.txtFeld.size(), 2);
        d.lstStation->setEditText("Hof 'Nord'");
        d.txtMenge->setText("20,50");
        d.SetOperator(d.btnMenge);
        d.txtFeld[1]->setText("12*");
        d.Weiter();
        EXPECT_EQ(d.sql, "Tankdaten.Station LIKE 'Hof ''Nord'''  AND Tankdaten.Menge > 2050 AND "
                         "Tankdaten.[Kosten-Nr] LIKE '12*' ");
    }
    frmTSelect again(join);
    EXPECT_EQ(again.lstStation->currentText(), "Hof 'Nord'");
    EXPECT_EQ(again.btnMenge->text(), ">");
    EXPECT_EQ(again.txtFeld[1]->text(), "12*");
    again.btnKillStation->click();
    EXPECT_EQ(again.btnMenge->text(), "=");
    EXPECT_TRUE(again.txtFeld[1]->text().isEmpty());
}

TEST_F(FuelSelectionDialogTest, ABadNumberKeepsTheDialogOpenWithAnEmptyCondition)
{
    frmTSelect d(join);
    d.txtPreis->setText("viel");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen der Selektion, Code: ");
    d.Weiter();
    EXPECT_FALSE(d.Continue);
    EXPECT_TRUE(d.sql.isEmpty());
    EXPECT_EQ(Transactions::TankSelectionValues[5], "viel");   // the entries were kept all the same
}

TEST_F(FuelSelectionDialogTest, LinksToTheStaffAndVehicleLists)
{
    frmTSelect d(join);
    d.PickFromList = [](bool staff) {
        return staff ? frmTSelect::ListPick{1, "SELECT * FROM Personal "}
                     : frmTSelect::ListPick{1, "SELECT * FROM Fuhrpark WHERE (Fuhrpark.Kennzeichen LIKE 'HO*') "};
    };
    d.LinkPersonal();
    EXPECT_EQ(d.lblP->text(), "1");
    EXPECT_FALSE(d.lblP->isHidden());
    EXPECT_EQ(join, "");
    d.Weiter();
    EXPECT_EQ(d.sql, "Tankdaten.PPtr = 1  ");

    d.LinkFuhrpark();
    EXPECT_EQ(d.lblF->text(), "SQL");
    EXPECT_EQ(join, "F(Fuhrpark.Kennzeichen LIKE 'HO*')");
    EXPECT_EQ(Shell::SelectFuhrparkNr, -1);
    d.Abbrechen();   // the link stays in force
    EXPECT_EQ(join, "F(Fuhrpark.Kennzeichen LIKE 'HO*')");
    d.UnlinkFuhrpark();
    EXPECT_EQ(join, "");
    EXPECT_TRUE(d.lblF->isHidden());
}

// Leaving a box trims and checks it: numbers come back in their format, a refused entry
// stays with its warning, the user columns are taken as typed.
TEST_F(FuelSelectionDialogTest, FieldChecksWhenABoxIsLeft)
{
    frmTSelect d(join);
    struct Case {
        QLineEdit* box;
        QString typed, result, warning;
    };
    for (const Case& c : {Case{d.txtMenge, "20,5", "20,50", ""}, Case{d.txtPreis, " 1,5 ", "1,50", ""},
                          Case{d.txtPreisL, "1,2391", "1,239", ""}, Case{d.txtSchnitt, "5", "5,00", ""},
                          Case{d.txtSorte, " Diesel ", "Diesel", ""}, Case{d.txtKMStand, " 1000 ", "1000", ""},
                          Case{d.txtKM, "12a", "12a", "Nur Zahlen und Vorzeichen erlaubt"},
                          Case{d.txtRabatt, "-3", "-3", "Eingabe außerhalb des erlaubten Bereichs"},
                          Case{d.txtVerbrauch, "8,0,0", "8,0,0", "Die Zahl darf nur 1 Komma enthalten"},
                          Case{d.txtFeld[1], " 12* ", " 12* ", ""}}) {
        SCOPED_TRACE(c.typed.toStdString());
        ScriptedPrompt prompt;
        if (!c.warning.isEmpty())
            prompt.ok(c.warning);
        c.box->setText(c.typed);
        QFocusEvent out(QEvent::FocusOut);
        QApplication::sendEvent(c.box, &out);
        EXPECT_EQ(c.box->text(), c.result);
        EXPECT_EQ(prompt.pending(), 0u);
    }
}

// Esc in a box that holds a refused entry closes the dialog without a warning.
TEST_F(FuelSelectionDialogTest, EscapeInABoxCancelsWithoutAWarning)
{
    frmTSelect d(join);
    d.show();
    QApplication::setActiveWindow(&d);
    d.txtKM->setFocus();
    QCoreApplication::processEvents();
    d.txtKM->setText("12a");
    ScriptedPrompt prompt;   // fails on any message box
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(d.txtKM, &esc);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Continue);
    EXPECT_TRUE(d.sql.isEmpty());
}

// A click on "X" or "&Abbrechen" goes through while a box holds a refused entry: the focus
// moving to them leaves the box unchecked.
TEST_F(FuelSelectionDialogTest, ClearAndCancelPassARefusedEntry)
{
    frmTSelect d(join);
    d.show();
    QApplication::setActiveWindow(&d);
    const auto typeRefused = [&d] {
        d.txtKM->setFocus();
        QCoreApplication::processEvents();
        d.txtKM->setText("12a");
    };
    ScriptedPrompt prompt;   // fails on any message box
    typeRefused();
    QTest::mouseClick(d.btnKillStation, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(d.txtKM->text(), "");
    typeRefused();
    QTest::mouseClick(d.btnAbbrechen, Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_FALSE(d.isVisible());
    EXPECT_FALSE(d.Continue);
}

// Esc acts as "&Abbrechen" in every field, the combo boxes and the user columns included.
TEST_F(FuelSelectionDialogTest, EscapeInAnyFieldCancels)
{
    for (int field = 0; field < 3; ++field) {
        SCOPED_TRACE(field);
        frmTSelect d(join);
        QWidget* target = field == 0 ? static_cast<QWidget*>(d.lstStation)
                          : field == 1 ? static_cast<QWidget*>(d.lstStatus)
                                       : static_cast<QWidget*>(d.txtFeld[1]);
        d.show();
        QApplication::setActiveWindow(&d);
        target->setFocus();
        QCoreApplication::processEvents();
        d.lstStation->setEditText("Hof");
        QWidget* receiver = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(receiver, &esc);
        QCoreApplication::processEvents();
        EXPECT_FALSE(d.isVisible());
        EXPECT_FALSE(d.Continue);
        EXPECT_TRUE(d.sql.isEmpty());
        EXPECT_TRUE(Transactions::TankSelectionValues[0].isEmpty());   // nothing kept
    }
}

// The two links share one join: a mark shows "SQL" only while the join is its own.
TEST_F(FuelSelectionDialogTest, SqlMarkOnlyWhileTheJoinIsItsOwn)
{
    {
        frmTSelect d(join);
        d.PickFromList = [](bool staff) {
            return staff ? frmTSelect::ListPick{-1, "SELECT * FROM Personal WHERE (Personal.Name LIKE 'M*') "}
                         : frmTSelect::ListPick{-1, "SELECT * FROM Fuhrpark WHERE (Fuhrpark.Kennzeichen LIKE 'HO*') "};
        };
        d.LinkPersonal();
        EXPECT_FALSE(d.lblP->isHidden());
        d.LinkFuhrpark();   // the vehicle selection takes the join over
        EXPECT_EQ(join, "F(Fuhrpark.Kennzeichen LIKE 'HO*')");
        EXPECT_TRUE(d.lblP->isHidden());
        EXPECT_FALSE(d.lblF->isHidden());
        d.Weiter();   // the marks are kept for the next opening
    }
    {
        frmTSelect again(join);
        EXPECT_FALSE(again.lblF->isHidden());
    }
    join.clear();   // the fuelling list dropped its join
    frmTSelect later(join);
    EXPECT_TRUE(later.lblF->isHidden());
}

TEST_F(FuelSelectionDialogTest, ModeAtmShowsTheCardPaymentAndHidesStaffAndOdometer)
{
    exec("UPDATE Daten SET OperationMode = 'ATM'");
    UpgradeDatabaseSchema(Shell::MainDatabase);
    Shell::ActiveOperationMode = "ATM";
    frmTSelect d(join);
    EXPECT_TRUE(d.txtKMStand->isHidden());
    EXPECT_TRUE(d.chkOverflow->isHidden());
    EXPECT_TRUE(d.btnPersonal->isHidden());
    EXPECT_FALSE(d.chkBKBezahlung->isHidden());
    EXPECT_EQ(d.txtFeld.size(), 2);   // the card payment is no user column
    d.chkBKBezahlung->setChecked(true);
    d.txtRabatt->setText("3");
    d.Weiter();
    EXPECT_EQ(d.sql, "Tankdaten.Rabatt = 3 AND Tankdaten.[BK-Bezahlung] = -1 ");
}

// Tab goes through the dialog as it reads: the buttons along the top, then the rows one by one,
// each row's left column before its right one, then the user columns, and round again; in the
// mode ATM over the controls that mode shows.
TEST_F(FuelSelectionDialogTest, TabFollowsTheRowsOfTheDialog)
{
    const QStringList top{"btnQuit", "btnAbbrechen", "btnHelp", "lstStation", "btnKillStation"};
    const QStringList numbers{"txtMenge", "btnMenge",  "txtFahrzeug", "txtPreis",  "btnPreis",
                              "txtPreisL", "btnPreisL", "txtFPtr",    "btnFPtr",  "txtRabatt", "btnRabatt"};
    const QStringList odometer{"txtKMStand", "btnKMStand",   "txtKM",    "btnKM",      "txtVerbrauch", "btnVerbrauch",
                               "txtPPtr",    "btnPPtr",      "txtSchnitt", "btnSchnitt", "chkOverflow"};
    const struct {
        const char* mode;
        QStringList order;
    } cases[] = {
        {"", top + QStringList{"btnPersonal", "btnPX", "lstStatus", "btnFuhrpark", "btnFX", "txtSorte"} + numbers
                 + odometer + QStringList{"txtFeld"}},
        {"ATM", top + QStringList{"lstStatus", "btnFuhrpark", "btnFX", "txtSorte", "chkBKBezahlung"} + numbers
                    + QStringList{"txtFeld"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        if (c.mode == QLatin1String("ATM")) {
            exec("UPDATE Daten SET OperationMode = 'ATM'");
            UpgradeDatabaseSchema(Shell::MainDatabase);
        }
        Shell::ActiveOperationMode = QString::fromLatin1(c.mode);
        frmTSelect d(join);
        d.show();
        QApplication::setActiveWindow(&d);
        d.btnQuit->setFocus(Qt::TabFocusReason);
        QCoreApplication::processEvents();
        ScriptedPrompt prompt;   // leaving the empty boxes warns of nothing
        QStringList walked{QApplication::focusWidget()->objectName()};
        for (qsizetype i = 0; i < c.order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            walked << QApplication::focusWidget()->objectName();
        }
        EXPECT_EQ(walked, c.order + QStringList{"btnQuit"});
        KeepScreenshot(d, QStringLiteral("fuel-selection") + (*c.mode ? QStringLiteral("-atm") : QString()));
    }
}

// A database that cannot be read says so; the dialog opens all the same and can be left.
TEST_F(FuelSelectionDialogTest, UnreadableDatabaseIsReportedAndTheDialogStillOpens)
{
    exec("DROP TABLE Tankdaten");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden des Fensters, Code: ");
    frmTSelect d(join);
    EXPECT_EQ(d.lstStation->count(), 0);
    EXPECT_EQ(d.txtFeld.size(), 1);
    d.Abbrechen();
    EXPECT_FALSE(d.Continue);
    EXPECT_EQ(prompt.pending(), 0u);
}

} // namespace
