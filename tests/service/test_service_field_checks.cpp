// The number boxes of the service windows checked by the commands that read them, for a
// command pressed while the focus is still in the box: the check's message, the focus in the
// box, nothing sent.
#include "service_fixture.h"

#include "service/frmBetriebszeit.h"
#include "service/frmDatenabfrage.h"
#include "service/frmLogos.h"

#include <QApplication>
#include <functional>

TEST_F(ServiceTest, NumberBoxesAreCheckedByTheirCommands)
{
    const QString outOfRange = QStringLiteral("Eingabe außerhalb des erlaubten Bereichs");
    const QString notANumber = QStringLiteral("Nur Zahlen und Vorzeichen erlaubt");
    const struct {
        const char* name;
        std::function<StationServiceWindow*()> make;
        const char* box;
        const char* bad;
        const char* button;
        QString message;
    } cases[] = {
        {"staff by number", [this] { return &make<frmDatenabfrage>(); }, "txtPID", "1048576",
         "btnPersonal", outOfRange},
        {"vehicle by number", [this] { return &make<frmDatenabfrage>(); }, "txtFID", "-1",
         "btnFuhrpark", outOfRange},
        {"staff by slot", [this] { return &make<frmDatenabfrage>(); }, "txtPNr", "70000", "btnPnr",
         outOfRange},
        {"vehicle by slot", [this] { return &make<frmDatenabfrage>(); }, "txtFNr", "1a", "btnFNr",
         notANumber},
        {"operating time from", [this] { return &make<frmBetriebszeit>(); }, "txtVon", "25:00",
         "btnSchreiben", QStringLiteral("Gültige Werte für Stunden sind 0 bis 24")},
        {"operating time to", [this] { return &make<frmBetriebszeit>(); }, "txtBis", "8:123",
         "btnSchreiben", QStringLiteral("Die Angabe der Minuten muß ein- oder zweistellig sein")},
        {"receipt start number", [this] { return &make<frmLogos>(); }, "txtRecvPtr", "70000",
         "btnWriteRecvPtr", outOfRange},
        {"receipt start number text", [this] { return &make<frmLogos>(); }, "txtRecvPtr", "12a",
         "btnWriteRecvPtr", notANumber},
    };
    sims[0].terminal().locked = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPointer<StationServiceWindow> w = c.make();
        w->show();
        QApplication::setActiveWindow(w);
        QCoreApplication::processEvents(); // the window's activation is over before the test types
        auto* box = w->findChild<QLineEdit*>(QString::fromLatin1(c.box));
        auto* button = w->findChild<QPushButton*>(QString::fromLatin1(c.button));
        ASSERT_TRUE(box && button);
        box->setText(QString::fromLatin1(c.bad));
        box->setFocus();
        ASSERT_EQ(QApplication::focusWidget(), box);

        ScriptedPrompt prompt;
        prompt.ok(c.message);
        // no access key presses these buttons alone ("&Schreiben" shares its letter with
        // "&Schließen"); a click that takes no focus is the way in without leaving the box
        button->click();
        QCoreApplication::processEvents(); // the focus goes back after the message
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(QApplication::focusWidget(), box);
        EXPECT_TRUE(sims[0].lines().isEmpty());
        EXPECT_TRUE(idle(*w));
        delete w;
    }
}
