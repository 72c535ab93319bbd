// The checks of the maintenance window's boxes when a command is pressed with the focus still
// in the box (an access key, a click that takes no focus): the box's check runs in the
// command, and a bad value is refused there with the check's message, the focus in the box
// and nothing sent.
#include "maintenance_fixture.h"

#include "support/AccessKey.h"

#include <QApplication>
#include <QTabBar>

namespace {
class AccessKeyTest : public MaintenanceTest {
protected:
    frmWartung& shownWindow()
    {
        frmWartung& w = open();
        w.FirstActivation = false; // no lock offer
        w.show();
        QApplication::setActiveWindow(&w);
        return w;
    }
    // The tab that shows the box.
    static void showTabOf(frmWartung& w, QWidget* box)
    {
        for (int i = 0; i < w.TabStrip1->count() && !box->isVisible(); ++i)
            w.TabStrip1->setCurrentIndex(i);
        ASSERT_TRUE(box->isVisible());
    }
    // Presses the button as a user can without leaving the box: its access key when it has
    // one, else a click that takes no focus.
    static void press(QLineEdit* box, QPushButton* button)
    {
        if (button->text().contains(QLatin1Char('&')))
            ASSERT_TRUE(PressAccessKey(box, button)) << button->objectName().toStdString();
        else
            button->click();
    }
};
} // namespace

TEST_F(AccessKeyTest, EveryCheckedBoxIsCheckedByTheCommandsThatReadIt)
{
    const QString invalid = QStringLiteral("Ungültige Eingabe");
    const QString outOfRange = QStringLiteral("Eingabe außerhalb des erlaubten Bereichs");
    const struct {
        const char* box;
        const char* bad;
        const char* button;
        QString message;
    } cases[] = {
        {"txtDatum", "45.13.20", "btnZeit", QStringLiteral("Gültige Werte für Tage sind 1 bis 31")},
        {"txtDatum", "1.2.345", "btnZeit", QStringLiteral("Die Angabe des Jahres muß zweistellig sein")},
        {"txtDatum", "31.11.26", "btnZeit", QStringLiteral("Das Datum 31.11.2026 gibt es nicht")},
        {"txtZeit", "7:30", "btnZeit", invalid},
        {"txtZeit", "24:00", "btnZeit", outOfRange},
        {"txtPara", "12G", "btnInhalt", invalid},
        {"txtPara", "X", "btnIncPara", invalid},
        {"txtCFPara", "1G", "btnCFLesen", invalid},
        {"txtCFPara", "-1", "btnCFIncPara", invalid},
        {"txtCFPara", "Z", "CFWrite", invalid},
        {"txtSektor", "8 3A", "btnSecLesen", invalid},
        {"txtSektor", "G", "btnSecWrite", invalid},
        {"txtZeigerBK", "1234X", "btnCalcSectorBK", invalid},
        {"txtZeigerBK", "0x10", "btnJPtrWriteBK", invalid},
        {"txtZeigerTDS", "?", "btnCalcSectorTDS", invalid},
        {"txtZeigerTDS", "12.5", "btnJPtrWriteTDS", invalid},
        {"txtJrnlFID", "100000", "btnGetJournal", outOfRange},
        {"txtJrnlPID", "4a", "btnGetJournal", QStringLiteral("Nur Zahlen und Vorzeichen erlaubt")},
    };
    frmWartung& w = shownWindow();
    w.txtDatum->setText("01.02.2024");
    w.txtZeit->setText("07:30");
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " '" + c.bad + "' " + c.button);
        QLineEdit* box = w.box(QString::fromLatin1(c.box));
        QPushButton* button = w.button(QString::fromLatin1(c.button));
        showTabOf(w, box);
        // the card pointer row is open in mode "ATM" only
        box->setEnabled(true);
        button->setEnabled(true);
        const QString before = box->text();
        box->setText(QString::fromLatin1(c.bad));
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);
        const QString sector = w.box(QStringLiteral("txtSektor"))->text();

        ScriptedPrompt prompt;
        prompt.ok(c.message);
        press(box, button);
        QCoreApplication::processEvents(); // the focus goes back after the message
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), box)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "none");
        EXPECT_TRUE(sims[0].commands().isEmpty());
        EXPECT_FALSE(Link::CommBusy);
        if (QByteArray(c.box) != "txtSektor") {
            EXPECT_EQ(w.box(QStringLiteral("txtSektor"))->text(), sector) << "no address worked out";
        }
        box->setText(before);
    }
}

// The check also gives the command the box's value in its checked form.
TEST_F(AccessKeyTest, AnUncheckedDateGoesOutInItsCheckedForm)
{
    frmWartung& w = shownWindow();
    sims[0].terminal().locked = true;
    w.txtDatum->setText(" 1.2.24 ");
    w.txtZeit->setText("09:30");
    w.txtDatum->setFocus();
    ScriptedPrompt prompt; // no box
    ASSERT_TRUE(PressAccessKey(w.txtDatum, w.button(QStringLiteral("btnZeit"))));
    EXPECT_EQ(received(0), QStringList{"D1202402010930" "00"});
    EXPECT_EQ(w.txtDatum->text(), "01.02.2024");
    EXPECT_EQ(QApplication::focusWidget(), w.txtDatum);
}
