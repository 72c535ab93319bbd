#include "print_fixture.h"
#include "platform/PrintPreview.h"
#include "support/FullDisk.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// The preview of a fuelling list whose pages are shown while they are laid out.
class PreviewPages : public PrintFixture {
protected:
    frmPDVorschau& opened(int fuellings)
    {
        addFuellings(fuellings);
        preview = std::make_unique<frmPDVorschau>();
        preview->rs = &openRows();
        preview->Mode = "T";
        preview->Form_Activate();
        preview->show();
        return *preview;
    }
    // What the window showed at each turn of the event loop while the builder worked.
    struct Seen {
        int finished = 0;   // the document's pages before the one being drawn
        int shown = 0;
        QString status;
        bool printEnabled = true;
        bool nextEnabled = false;
    };
    std::vector<Seen> seen;
    std::unique_ptr<frmPDVorschau> preview;
};

} // namespace

// The first page is shown as soon as it is finished, the status line's count grows with the
// layout, the print button waits for the end, and the navigation works meanwhile.
TEST_F(PreviewPages, PagesAreShownWhileTheRestIsLaidOut)
{
    frmPDVorschau& w = opened(300);
    bool clickedNext = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        Seen s;
        s.finished = std::max(0, w.document().PageCount() - 1);
        s.shown = w.VSPrinter->page();
        s.status = w.lblSeite->text();
        s.printEnabled = w.btnDrucken->isEnabled() && w.pnlButtons->isEnabled();
        s.nextEnabled = w.btnNaechsteSeite->isEnabled();
        seen.push_back(s);
        if (!clickedNext && s.finished >= 3) {
            clickedNext = true;
            w.btnNaechsteSeite->click();
            EXPECT_EQ(w.VSPrinter->page(), 2) << "next page while the layout runs";
            const int pages = w.document().PageCount();
            w.btnOK_Click();   // "Weiter" again, as a second click that was queued
            EXPECT_EQ(w.document().PageCount(), pages) << "the layout is not begun again";
        }
    });
    watch.start();
    w.btnOK_Click();
    watch.stop();
    ASSERT_EQ(w.document().PageCount(), 6);

    ASSERT_FALSE(seen.empty());
    bool firstShownEarly = false;
    int lastCount = 0;
    for (const Seen& s : seen) {
        EXPECT_FALSE(s.printEnabled) << "printing waits for the whole layout";
        EXPECT_LE(s.shown, s.finished) << "the page being drawn is not shown";
        if (s.finished >= 1 && s.finished < 6 && s.shown >= 1)
            firstShownEarly = true;
        if (s.shown > 0) {
            EXPECT_EQ(s.status, QStringLiteral("Seite %1 von %2 (Seiten werden erstellt …)").arg(s.shown).arg(s.finished));
            lastCount = s.finished;
        }
    }
    EXPECT_TRUE(firstShownEarly);
    EXPECT_TRUE(clickedNext);
    EXPECT_GE(lastCount, 3) << "the count grew with the layout";
    EXPECT_EQ(w.VSPrinter->page(), 2) << "the page chosen meanwhile stays";
    EXPECT_EQ(w.lblSeite->text(), "Seite 2 von 6");
    EXPECT_TRUE(w.btnDrucken->isEnabled());
    EXPECT_EQ(w.txtBis->text(), "6");
}

// The four buttons and the keys go to the first, previous, next and last page; the status
// line follows, and a button that leads nowhere is off.
TEST_F(PreviewPages, ButtonsAndKeysLeadThroughThePages)
{
    frmPDVorschau& w = opened(300);
    w.btnOK_Click();
    ASSERT_EQ(w.VSPrinter->pageCount(), 6);
    struct Step {
        QPushButton* button;
        int key;   // when no button
        int page;
    };
    const Step steps[] = {
        {w.btnNaechsteSeite, 0, 2}, {w.btnLetzteSeite, 0, 6}, {w.btnVorigeSeite, 0, 5}, {w.btnErsteSeite, 0, 1},
        {nullptr, Qt::Key_PageDown, 2}, {nullptr, Qt::Key_End, 6}, {nullptr, Qt::Key_PageUp, 5}, {nullptr, Qt::Key_Home, 1},
    };
    EXPECT_EQ(w.lblSeite->text(), "Seite 1 von 6");
    for (const Step& s : steps) {
        if (s.button) {
            ASSERT_TRUE(s.button->isEnabled()) << s.button->objectName().toStdString();
            s.button->click();
        } else {
            QKeyEvent press(QEvent::KeyPress, s.key, Qt::NoModifier);
            QCoreApplication::sendEvent(w.VSPrinter, &press);
        }
        EXPECT_EQ(w.VSPrinter->page(), s.page);
        EXPECT_EQ(w.lblSeite->text(), QStringLiteral("Seite %1 von 6").arg(s.page));
        EXPECT_EQ(w.btnErsteSeite->isEnabled(), s.page > 1);
        EXPECT_EQ(w.btnVorigeSeite->isEnabled(), s.page > 1);
        EXPECT_EQ(w.btnNaechsteSeite->isEnabled(), s.page < 6);
        EXPECT_EQ(w.btnLetzteSeite->isEnabled(), s.page < 6);
    }
}

// The disk fills while the pages go to their file: the error is told as a build error naming
// the full disk, the pages laid out before it can still be looked at, and the status line says
// why the preview is not offered for printing: the print button and the page range stay off,
// and the print handler does nothing.
TEST_F(PreviewPages, AFullDiskWhileLayingOutIsReportedAndKeepsThePagesBefore)
{
    frmPDVorschau& w = opened(300);
    w.document().setPageMemory(0);
    const QString reason =
        QStringLiteral("Die Seiten des Ausdrucks können nicht zwischengespeichert werden: Der Datenträger ist voll");
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Erzeugen des Ausdrucks, Fehler: " + reason);
    {
        FullDisk disk(QStringLiteral("quorvel-seiten"), 0);
        w.btnOK_Click();
    }
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(w.VSPrinter->page(), 1);
    EXPECT_EQ(w.lblSeite->text(),
              "Seite 1 von 1. Die Vorschau ist unvollständig und kann nicht gedruckt werden: " + reason);
    EXPECT_FALSE(w.document().page(1).items.empty());
    EXPECT_TRUE(w.pnlButtons->isEnabled());
    EXPECT_TRUE(w.btnClose->isEnabled());
    EXPECT_FALSE(w.btnDrucken->isEnabled());
    for (QRadioButton* option : w.optPages)
        EXPECT_FALSE(option->isEnabled());
    EXPECT_FALSE(w.txtVon->isEnabled());
    EXPECT_FALSE(w.txtBis->isEnabled());
    w.btnDrucken_Click();   // no "Ausdruck starten?": the prompt has nothing queued for it
    EXPECT_EQ(prompt.shown().size(), 1u);
}

// A close while the pages are laid out (the window's close button, or Escape) stops the
// layout at its next row and closes the window once nothing works on the document any more;
// no message is shown.
TEST_F(PreviewPages, AClosedWindowStopsTheLayoutAndCloses)
{
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "close");
        frmPDVorschau& w = opened(byKey ? 0 : 300);
        ScriptedPrompt prompt;   // any message box fails the test
        int pagesAtClose = 0;
        QTimer watch;
        watch.setInterval(0);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (pagesAtClose == 0 && w.document().PageCount() >= 2) {
                pagesAtClose = w.document().PageCount();
                if (byKey) {
                    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
                    QApplication::sendEvent(&w, &esc);
                } else {
                    w.close();
                }
                EXPECT_TRUE(w.isVisible()) << "the window waits for the layout to stop";
            }
        });
        watch.start();
        w.btnOK_Click();
        watch.stop();
        ASSERT_GE(pagesAtClose, 2);
        EXPECT_FALSE(w.isVisible());
        EXPECT_LT(w.document().PageCount(), 6) << "the layout went on after the close";
        EXPECT_LE(w.document().PageCount(), pagesAtClose + 1);
    }
}
