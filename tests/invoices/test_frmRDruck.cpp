#include "invoice_fixture.h"
#include "invoices/frmRDruck.h"
#include "platform/TextControl.h"
#include "platform/Twips.h"
#include "shell/ini_access.h"
#include "support/ScriptedPrompt.h"
#include "support/FakePrinters.h"
#include "shell/printer_setup.h"
#include "support/Screenshot.h"
#include "support/XDisplay.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QScreen>
#include <QToolBar>
#include <QDir>
#include <QElapsedTimer>
#include <QTimer>
#include <QScopeGuard>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTest>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

namespace {


// The document window over a hand-over file of three addresses and a template.
class DocumentWindowTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        WriteIniValue(Q, "RootDirectory", dir.path() + "/");
        address(1, QStringLiteral("Ahrens"));
        address(2, QStringLiteral("Berger"));
        address(3, QStringLiteral("Conrad"));
        f1 = fuelling(1, march(1), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}});
        f2 = fuelling(2, march(1), {{"Sorte", "Super"}, {"Menge", 2000}, {"Preis", 30}});
        writeTemplate("Rechnung %RechnungsNr% an %Name%\\par "
                      "\\trowd\\trgaph70\\cellx3000\\cellx6000\\pard\\intbl %Menge%\\cell %Preis%\\cell\\row\\pard "
                      "%Summe%\\par ");
    }
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    void writeTemplate(const QByteArray& body)
    {
        writeFile("vorlage.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}\\pard\\plain\\f0\\fs20 " + body + "}");
        WriteIniValue(Q, "RFilename", dir.path() + "/vorlage.rtf");
    }
    void handOver(const QByteArray& lines)
    {
        writeFile("Docdata.dat", "00000000Sorte\r\n01.03.2024\r\n31.03.2024\r\n" + lines);
    }
    std::unique_ptr<frmRDruck> open()
    {
        auto w = std::make_unique<frmRDruck>();
        w->show();
        return w;
    }
    QString firstLine(frmRDruck& w) { return w.edtTX->DocumentText().section('\n', 0, 0); }

    qint64 f1 = 0, f2 = 0;
};

TEST_F(DocumentWindowTest, NumbersTheInvoicesAndNavigates)
{
    WriteIniValue(Q, "InvoiceNr", "41");
    handOver(QByteArray("A1\r\nF") + QByteArray::number(f1) + "\r\nA2\r\nF" + QByteArray::number(f2) + "\r\nA3\r\n");
    auto w = open();
    EXPECT_EQ(w->RecCount, 3);
    EXPECT_EQ(w->ActualRechnungsNr, 44);
    EXPECT_EQ(w->lblCount->text(), "-:3");
    EXPECT_EQ(w->DocumentPtr, 0);
    EXPECT_EQ(firstLine(*w), "Rechnung %RechnungsNr% an %Name%"); // the template, not merged yet
    EXPECT_TRUE(w->btnNext->isEnabled());

    w->btnNext->click();
    EXPECT_EQ(w->lblCount->text(), "1:3");
    EXPECT_EQ(firstLine(*w), "Rechnung 00000042 an Ahrens");
    EXPECT_TRUE(w->edtTX->DocumentText().contains(QString::fromUtf8("Summe\t12,50 €")));
    w->btnNext->click();
    EXPECT_EQ(firstLine(*w), "Rechnung 00000043 an Berger");
    EXPECT_TRUE(w->edtTX->DocumentText().contains(QString::fromUtf8("Summe\t30,00 €")));
    w->btnLast->click();
    EXPECT_EQ(w->lblCount->text(), "3:3");
    EXPECT_EQ(firstLine(*w), "Rechnung 00000044 an Conrad");
    EXPECT_TRUE(w->edtTX->DocumentText().contains(QString::fromUtf8("Summe\t0,00 €")));
    w->btnNext->click(); // on the last: shown again
    EXPECT_EQ(w->lblCount->text(), "3:3");
    w->btnPrev->click(); // the last has no fuellings
    EXPECT_EQ(firstLine(*w), "Rechnung 00000043 an Berger");
    w->btnFirst->click();
    EXPECT_EQ(w->lblCount->text(), "1:3");
    EXPECT_EQ(firstLine(*w), "Rechnung 00000042 an Ahrens");
    EXPECT_FALSE(w->DataChanged);

    // renumbering changes the numbers shown at the next merge, not the last number given
    qint32 anr = 99;
    w->UpdateRechnungsNrs(anr);
    EXPECT_EQ(anr, 102);
    w->btnNext->click();
    EXPECT_EQ(firstLine(*w), "Rechnung 00000101 an Berger");
    EXPECT_EQ(w->ActualRechnungsNr, 44);
}

// Each merged invoice is shown from its head, whichever way it was reached: the merge ends
// with the input after the last sum, far down an invoice taller than the view.
TEST_F(DocumentWindowTest, EachInvoiceIsShownFromItsHead)
{
    QByteArray lines;
    for (int i = 0; i < 80; ++i)
        lines += "Zeile\\par ";
    writeTemplate("Rechnung %RechnungsNr% an %Name%\\par " + lines
                  + "\\trowd\\trgaph70\\cellx3000\\cellx6000\\pard\\intbl %Menge%\\cell %Preis%\\cell\\row\\pard "
                    "%Summe%\\par ");
    handOver(QByteArray("A1\r\nF") + QByteArray::number(f1) + "\r\nA2\r\nF" + QByteArray::number(f2) + "\r\nA3\r\n");
    auto w = open();
    w->resize(800, 500);
    QApplication::processEvents();
    QScrollBar* scroll = w->edtTX->editor()->verticalScrollBar();
    for (QPushButton* step : {w->btnNext, w->btnNext, w->btnLast, w->btnPrev, w->btnFirst}) {
        SCOPED_TRACE((step->toolTip() + QLatin1Char(' ') + w->lblCount->text()).toStdString());
        step->click();
        QApplication::processEvents();
        ASSERT_TRUE(firstLine(*w).startsWith(QStringLiteral("Rechnung 000")));
        EXPECT_GT(scroll->maximum(), 0);   // taller than the view
        EXPECT_EQ(scroll->value(), 0);
        EXPECT_EQ(w->edtTX->SelectionStart(), 0);
        EXPECT_EQ(w->edtTX->SelectionLength(), 0);
    }
}

TEST_F(DocumentWindowTest, NoInvoicesAndNoValidNumber)
{
    for (const char* stored : {"-5", "abc"}) {
        WriteIniValue(Q, "InvoiceNr", stored);
        handOver("A1\r\n");
        auto w = open();
        EXPECT_EQ(w->ActualRechnungsNr, -1);
        w->btnNext->click();
        EXPECT_EQ(firstLine(*w), "Rechnung --- an Ahrens");
    }
    WriteIniValue(Q, "InvoiceNr", "7");
    handOver("");
    auto w = open();
    EXPECT_EQ(w->RecCount, 0);
    EXPECT_EQ(w->ActualRechnungsNr, -1);
    EXPECT_EQ(w->lblCount->text(), "-:0");
    EXPECT_FALSE(w->btnNext->isEnabled());
    EXPECT_FALSE(w->btnFirst->isEnabled());
}

TEST_F(DocumentWindowTest, CorruptLinesAndMergeErrorsLeaveTheWindowUsable)
{
    handOver("X9\r\nA1\r\n");
    auto w = open();
    {
        ScriptedPrompt prompt;
        prompt.ok("Adressdaten korrupt");
        w->btnFirst->click();
    }
    EXPECT_EQ(w->lblCount->text(), "-:1"); // the counter stays
    EXPECT_TRUE(w->btnFirst->isEnabled());

    // a template the control cannot read (cut off): reported, and the controls come back
    writeFile("vorlage.rtf", "{\\rtf1\\ansi {\\b Rechnung");
    handOver("A1\r\n");
    std::unique_ptr<frmRDruck> broken;
    {
        ScriptedPrompt prompt;
        prompt.ok("Fehler beim Laden des Dokuments, Code: ");
        broken = open();
    }
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Laden des Dokuments, Code: ");
    broken->btnNext->click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_TRUE(broken->btnNext->isEnabled());
    EXPECT_TRUE(broken->edtTX->editor()->isEnabled());
    EXPECT_TRUE(broken->edtTX->editor()->viewport()->updatesEnabled()) << "the view is drawn again";
}

TEST_F(DocumentWindowTest, InitTxMarginsAndTabStops)
{
    struct Case {
        const char* stored;
        int left, right, top, bottom, step;
    };
    const Case cases[] = {
        {"500 600", 500, 600, 850, 850, 1070},
        {"", 850, 850, 992, 992, 1010},
        {"400 400 300 200 999", 400, 400, 300, 200, 1100},
    };
    handOver("A1\r\n");
    WriteIniValue(Q, "RFilename", ""); // an empty document: the margins are InitTx's
    for (const Case& c : cases) {
        WriteIniValue("Position", "PageBorders", c.stored);
        auto w = open();
        EXPECT_EQ(w->edtTX->MarginLeft(), c.left) << c.stored;
        EXPECT_EQ(w->edtTX->MarginRight(), c.right) << c.stored;
        EXPECT_EQ(w->edtTX->MarginTop(), c.top) << c.stored;
        EXPECT_EQ(w->edtTX->MarginBottom(), c.bottom) << c.stored;
        for (int i : {1, 9}) {
            w->edtTX->setTabStopIndex(i);
            EXPECT_EQ(w->edtTX->TabStopPosition(), i * c.step) << c.stored;
        }
        w->edtTX->setTabStopIndex(10);
        EXPECT_EQ(w->edtTX->TabStopPosition(), 0);
        EXPECT_EQ(w->cmbZoom->count(), 9);
        EXPECT_EQ(w->cmbZoom->currentText(), "100%");
        EXPECT_EQ(w->edtTX->PageWidth(), 11900);
        EXPECT_EQ(w->edtTX->PageHeight(), 16800);
    }
}

TEST_F(DocumentWindowTest, ClosingStoresTheLastNumberOnlyAfterPrinting)
{
    WriteIniValue(Q, "InvoiceNr", "41");
    handOver("A1\r\nA2\r\n");
    auto w = open();
    w->close();
    EXPECT_EQ(ReadIniValue(Q, "InvoiceNr", ""), "41");
    EXPECT_FALSE(ReadIniValue("FormParameters", "RDruck", "").isEmpty());

    w = open();
    w->InvoicesPrinted = true;
    w->SaveInProgress = true;
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::No, "Das Sichern der Daten");
        EXPECT_FALSE(w->close());
    }
    EXPECT_EQ(ReadIniValue(Q, "InvoiceNr", ""), "41");
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Fortfahren?");
        EXPECT_TRUE(w->close());
    }
    // the flag alone uses no number: only numbers printed are stored (see test_invoice_numbers)
    EXPECT_EQ(ReadIniValue(Q, "InvoiceNr", ""), "41");
}

// A grouped invoice as the user sees it; QUORVEL_SCREENSHOT names a file to keep the picture in.
TEST_F(DocumentWindowTest, GroupedInvoiceShownInTheWindow)
{
    const qint64 f3 = fuelling(1, march(2), {{"Sorte", "Super"}, {"Menge", 4000}, {"Preis", 60}});
    writeTemplate("{\\fs32\\b Rechnung %RechnungsNr%}\\par {\\i %Name%}\\par Zeitraum %DatumVon% bis %DatumBis%\\par "
                  "\\trowd\\trgaph70\\cellx2500\\cellx4000\\cellx4500\\cellx6000\\cellx6600\\cellx8000"
                  "\\pard\\intbl %Datum%\\cell %Menge%\\cell l\\cell %Preis%\\cell EUR\\cell %Sorte%\\cell\\row\\pard "
                  "\\tx6000 %Summe1%\\par \\tx6000 %Summe2%\\par \\tx6000 %Summe%\\par \\tx6000 %MwSt%\\par "
                  "\\tx6000 %GSumme%\\par ");
    writeFile("Docdata.dat", QByteArray("10000000Sorte\r\n01.03.2024\r\n31.03.2024\r\nA1\r\nF") +
                                 QByteArray::number(f1) + "\r\nF" + QByteArray::number(f3) + "\r\n");
    auto w = open();
    w->resize(900, 700);
    w->btnNext->click();
    int from = 0, t = 0;
    ASSERT_TRUE(w->edtTX->FindTable(from, t));
    ASSERT_EQ(w->edtTX->TableRowCount(t), 4);
    // the merge does not draw the view at every placeholder, but it is drawn at its end
    EXPECT_TRUE(w->edtTX->editor()->viewport()->updatesEnabled());
    EXPECT_EQ(w->edtTX->TableCellText(t, 2, 1), "Sorte: Diesel");
    EXPECT_EQ(w->edtTX->TableCellAttribute(t, 4, 1, 4), 240 + 240 * 256 + 240 * 65536);
    EXPECT_TRUE(w->edtTX->DocumentText().contains(QString::fromUtf8("Summe\t72,50 €\nMwSt\t14,50 €\nZahlbetrag\t87,00 €")))
        << w->edtTX->DocumentText().toStdString();
    if (qEnvironmentVariableIsSet("QUORVEL_SCREENSHOT")) {
        EXPECT_TRUE(w->grab().save(qEnvironmentVariable("QUORVEL_SCREENSHOT")));
    }
}

} // namespace
// Every tool of the document window shows a picture, not an abbreviation, and keeps its
// tool tip; the window opens wide enough for a page at 100 % where the screen has room, and
// the ruler's text column stands over the view's.
TEST_F(DocumentWindowTest, PicturesForTheToolsAndAPageWideWindow)
{
    handOver("00000001Ahrens\r\n");
    auto w = open();
    QApplication::processEvents();
    const QStringList tips{"Auswahl kopieren", "Auswahl ausschneiden", "Daten aus Ablage einfügen",
                           "Text suchen und ersetzen", "Änderungen zurücknehmen", "Zeichenformatierung",
                           "Absatzformaterung", "Aufzählungen und Nummerierung", "Tabulatoreinstellungen",
                           "Grafik importieren", "Tabelle einfügen und bearbeiten"};
    ASSERT_EQ(w->editorButtons.size(), tips.size());
    for (qsizetype i = 0; i < tips.size(); ++i) {
        QPushButton* b = w->editorButtons[i];
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_EQ(b->text(), "");
        EXPECT_EQ(b->toolTip(), tips[i]);
        EXPECT_EQ(b->width(), b->height());
    }
    const QStringList formatTips{"Fett", "Kursiv", "Unterstrichen", "Linksbündig", "Zentriert", "Rechtsbündig", "Blocksatz"};
    QStringList shownTips;
    for (QAction* a : w->edtTX->TXButtonBar()->actions()) {
        if (a->isSeparator())
            continue;
        EXPECT_FALSE(a->icon().isNull()) << a->toolTip().toStdString();
        // from the icon theme the program's packages install, also without a desktop: the
        // style's own pictures have nothing for bold or centred
        EXPECT_FALSE(a->icon().name().isEmpty()) << a->toolTip().toStdString();
        shownTips << a->toolTip();
    }
    EXPECT_EQ(shownTips, formatTips);
    // the navigation as well: the theme's arrows (or their symbolic variants)
    const struct {
        QPushButton* button;
        const char* icon;
        const char* tip;
    } navigation[] = {{w->btnFirst, "go-first", "Erster Datensatz"},
                      {w->btnPrev, "go-previous", "Datensatz zurück"},
                      {w->btnNext, "go-next", "Datensatz vor"},
                      {w->btnLast, "go-last", "Letzter Datensatz"}};
    for (const auto& n : navigation) {
        SCOPED_TRACE(n.icon);
        EXPECT_TRUE(n.button->icon().name().startsWith(QString::fromLatin1(n.icon))) << n.button->icon().name().toStdString();
        EXPECT_EQ(n.button->text(), "");
        EXPECT_EQ(n.button->toolTip(), QString::fromUtf8(n.tip));
        EXPECT_EQ(n.button->accessibleName(), QString::fromUtf8(n.tip));
        EXPECT_EQ(n.button->width(), n.button->height());
    }
    KeepScreenshot(*w, QStringLiteral("invoice-document-window"));

    const QSize room = w->screen()->availableGeometry().size();
    const int page = Twips::toPixels(w->edtTX->PageWidth());
    EXPECT_LE(w->width(), room.width());
    EXPECT_LE(w->height(), room.height());
    EXPECT_GE(w->edtTX->editor()->viewport()->width(), std::min(page, room.width() - 100));
    EXPECT_GT(w->height(), Twips::toPixels(6810));

    // the ruler's white text column begins where the view's text does, one margin into the page
    const QImage ruler = w->edtTX->TXRuler()->grab().toImage();
    const QTextEdit* view = w->edtTX->editor();
    ASSERT_EQ(view->horizontalScrollBar()->value(), 0);
    const int textLeft = view->geometry().x() + view->frameWidth() + qRound(w->edtTX->MarginLeft() / 15.0);
    const int y = ruler.height() / 2;
    EXPECT_EQ(QColor(ruler.pixel(textLeft + 2, y)), QColor(Qt::white));
    EXPECT_NE(QColor(ruler.pixel(textLeft - 3, y)), QColor(Qt::white));
}

namespace {

// A picture as the tool strip draws it.
QImage ToolPicture(const QIcon& icon)
{
    return icon.pixmap(QSize(16, 16)).toImage().convertToFormat(QImage::Format_ARGB32);
}

} // namespace

// What a clerk sees under a window manager without a desktop session: the window opened by a
// second copy of this program on an X display of its own (Xvfb, with openbox where it is
// installed), with no desktop named in its environment. Qt then names the icon theme
// "hicolor", which holds none of the tools' pictures.
TEST_F(DocumentWindowTest, PicturesUnderAWindowManagerWithoutADesktop)
{
    ExpectCasesPassOnXDisplay(QStringLiteral("DocumentWindowOnAnXDisplay.*"), QStringLiteral("1280x1024"), 2, false);
}

class DocumentWindowOnAnXDisplay : public DocumentWindowTest {
protected:
    void SetUp() override
    {
        DocumentWindowTest::SetUp();
        if (!OnXDisplay())
            GTEST_SKIP() << "runs only as the copy on an X display of its own";
    }
};

// The formatting and tab tools show the pictures of their names, not Qt's stand-ins: those
// would give "Rechtsbündig" and "Tabulatoreinstellungen" the arrow of "Datensatz vor",
// "Linksbündig" the one of "Datensatz zurück", and "Fett" and "Kursiv" two triangles.
TEST_F(DocumentWindowOnAnXDisplay, PicturesOfTheTools)
{
    ASSERT_EQ(QApplication::platformName(), "xcb");
    // the theme Qt names without a desktop, before the window asked for any picture
    EXPECT_EQ(QIcon::themeName(), "hicolor");
    handOver("00000001Ahrens\r\n");
    auto w = open();
    QApplication::processEvents();
    std::map<QString, QIcon> tools;
    for (QAction* a : w->edtTX->TXButtonBar()->actions())
        tools[a->toolTip()] = a->icon();
    for (QPushButton* b : w->editorButtons)
        tools[b->toolTip()] = b->icon();
    const QStringList named{"Fett", "Kursiv", "Linksbündig", "Rechtsbündig", "Tabulatoreinstellungen"};
    for (const QString& tip : named) {
        SCOPED_TRACE(tip.toStdString());
        ASSERT_TRUE(tools.count(tip));
        const QIcon& icon = tools[tip];
        EXPECT_FALSE(icon.name().isEmpty());   // a theme's picture of that name
        for (QPushButton* arrow : {w->btnFirst, w->btnPrev, w->btnNext, w->btnLast}) {
            EXPECT_FALSE(arrow->icon().name().isEmpty()) << arrow->toolTip().toStdString();
            EXPECT_NE(ToolPicture(icon), ToolPicture(arrow->icon())) << arrow->toolTip().toStdString();
        }
    }
    EXPECT_NE(ToolPicture(tools["Fett"]), ToolPicture(tools["Kursiv"]));
    EXPECT_NE(ToolPicture(tools["Linksbündig"]), ToolPicture(tools["Rechtsbündig"]));
    KeepScreenshot(*w, QStringLiteral("invoice-document-window-x11"));
}

namespace {

// A property of the X display's root window as xprop tells it; empty when it cannot be read.
QString RootProperty(const char* name)
{
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), QString::fromLatin1(name)});
    if (!xprop.waitForFinished() || xprop.exitCode() != 0)
        return {};
    return QString::fromLatin1(xprop.readAllStandardOutput());
}

// The window manager's stacking of the windows it manages, bottom to top, as X window ids;
// empty when it cannot be read.
QList<WId> WindowStacking()
{
    QList<WId> ids;
    const QString out = RootProperty("_NET_CLIENT_LIST_STACKING");
    for (const QString& id : out.section(QLatin1Char('#'), 1).split(QLatin1Char(','), Qt::SkipEmptyParts))
        ids << WId(id.trimmed().toULongLong(nullptr, 16));
    return ids;
}

// The window manager starts beside the program and takes each window over some time after
// it was shown: on a busy machine, seconds later. Long enough for that, short of a hang.
constexpr int kWindowManagerPatience = 30000;

// Waits until the window manager manages every one of windows.
bool WaitUntilManaged(const QList<WId>& windows)
{
    return QTest::qWaitFor(
        [&] {
            const QList<WId> managed = WindowStacking();
            return std::all_of(windows.begin(), windows.end(), [&](WId id) { return managed.contains(id); });
        },
        kWindowManagerPatience);
}

} // namespace

// The document window over its run window, under a window manager: its print dialog comes up
// in front of it, and the run window stays behind both.
TEST_F(DocumentWindowOnAnXDisplay, ThePrintDialogStaysInFrontOfItsDocumentWindow)
{
    if (QStandardPaths::findExecutable(QStringLiteral("xprop")).isEmpty())
        GTEST_SKIP() << "xprop is not installed: the window manager's stacking cannot be read";
    // windows shown before the window manager runs would be stacked by no one
    ASSERT_TRUE(WaitForWindowManager(kWindowManagerPatience)) << "no window manager came up";
    handOver(QByteArray("A1\r\nF") + QByteArray::number(f1) + "\r\n");
    const auto printers = FakePrinters::install({{"PDF", true, dir.path() + "/druck.pdf"}}, "PDF");
    ASSERT_TRUE(UseInstalledPrinter(QStringLiteral("PDF")));
    const auto restore = qScopeGuard([] {
        SetPrintDialogRunner({});
        SetCurrentPrinter(nullptr);
    });
    QWidget run;
    run.setWindowTitle(QStringLiteral("Quorvel 3-Rechnungen"));
    run.setGeometry(40, 40, 900, 700);
    run.show();
    ASSERT_TRUE(WaitUntilManaged({run.winId()})) << "the run window was never managed";
    // opened as the run window's "&Druck" opens it
    frmRDruck document(&run);
    document.setWindowFlag(Qt::Window);
    document.setGeometry(200, 120, 900, 700);
    document.show();
    ASSERT_TRUE(WaitUntilManaged({run.winId(), document.winId()})) << "the document window was never managed";
    ASSERT_TRUE(QTest::qWaitForWindowActive(&document, kWindowManagerPatience));
    document.btnNext->click();
    ASSERT_EQ(firstLine(document), QStringLiteral("Rechnung 00000001 an Ahrens"));
    document.repaint();   // the picture shows the invoice, not the template drawn before it

    // the dialog as the real one stands: a modal dialog owned by the window it was asked from
    QList<WId> stacking;
    WId dialogId = 0;
    bool managed = false;
    bool active = false;
    QWidget* owner = nullptr;
    SetPrintDialogRunner([&](QPrinter&, QWidget* dialogOwner, PrintDialogPages&) {
        owner = dialogOwner;
        QDialog dialog(dialogOwner);
        dialog.setWindowTitle(QStringLiteral("Drucken"));
        dialog.resize(420, 300);
        QTimer::singleShot(0, &dialog, [&] {
            dialogId = dialog.winId();
            managed = WaitUntilManaged({run.winId(), document.winId(), dialogId});
            // the window manager stacks the dialog in front as it hands it the input
            active = QTest::qWaitForWindowActive(&dialog, kWindowManagerPatience);
            stacking = WindowStacking();
            stacking.removeIf([&](WId id) { return id != run.winId() && id != document.winId() && id != dialogId; });
            if (const QString folder = qEnvironmentVariable("QUORVEL_SCREENSHOTS"); !folder.isEmpty())
                QApplication::primaryScreen()->grabWindow(0).save(
                    QDir(folder).filePath(QStringLiteral("invoice-print-dialog-stacking.png")));
            dialog.reject();
        });
        dialog.exec();
        return false;
    });
    ScriptedPrompt prompt;
    document.mnuDruck1->trigger();
    EXPECT_EQ(owner, &document);
    ASSERT_TRUE(managed) << "the print dialog was never managed";
    EXPECT_TRUE(active) << "the print dialog never had the input";
    EXPECT_EQ(stacking, (QList<WId>{run.winId(), document.winId(), dialogId}));
}

// Without captions the navigation buttons stay in the tab order and a space bar presses them.
TEST_F(DocumentWindowTest, NavigationButtonsByKeyboard)
{
    handOver(QByteArray("A1\r\nF") + QByteArray::number(f1) + "\r\nA2\r\nA3\r\n");
    auto w = open();
    w->activateWindow();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::activeWindow(), w.get());
    w->btnFirst->setFocus(Qt::TabFocusReason);
    for (QPushButton* next : {w->btnPrev, w->btnNext, w->btnLast}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), next);
    }
    const struct {
        QPushButton* button;
        int shown;
    } presses[] = {{w->btnNext, 1}, {w->btnLast, 3}, {w->btnPrev, 2}, {w->btnFirst, 1}};
    for (const auto& p : presses) {
        SCOPED_TRACE(p.button->objectName().toStdString());
        p.button->setFocus(Qt::TabFocusReason);
        QTest::keyClick(p.button, Qt::Key_Space);
        EXPECT_EQ(w->DocumentPtr, p.shown);
        EXPECT_EQ(w->lblCount->text(), QStringLiteral("%1:3").arg(p.shown));
    }
}

namespace {

// The cm ticks of a ruler as the window shows them: their positions along the ruler in window
// coordinates, and whether each is a long one (every fifth centimetre).
struct Tick {
    int at;
    bool long_;
};

QList<Tick> RulerTicks(const QImage& window, const QWidget* ruler, Qt::Orientation orientation)
{
    const QRect r(ruler->mapTo(ruler->window(), QPoint(0, 0)), ruler->size());
    const QColor ink(Qt::darkGray);
    QList<Tick> ticks;
    const bool h = orientation == Qt::Horizontal;
    const int length = h ? r.width() : r.height();
    for (int i = 0; i < length; ++i) {
        // the ticks stand on the ruler's edge towards the page: the bottom or the right
        auto pixel = [&](int in) {
            return h ? QColor(window.pixel(r.left() + i, r.bottom() - in)) : QColor(window.pixel(r.right() - in, r.top() + i));
        };
        if (pixel(0) == ink)
            ticks.append({(h ? r.left() : r.top()) + i, pixel(5) == ink});
    }
    return ticks;
}

// The top left corner of the pure blue in the given part of the picture.
QPoint BlueCorner(const QImage& window, const QRect& part)
{
    QPoint corner(INT_MAX, INT_MAX);
    for (int y = part.top(); y <= part.bottom(); ++y)
        for (int x = part.left(); x <= part.right(); ++x)
            if (QColor(window.pixel(x, y)) == QColor(Qt::blue)) {
                corner.setX(std::min(corner.x(), x));
                corner.setY(std::min(corner.y(), y));
            }
    return corner;
}

} // namespace

// The rulers measure the page the view shows: their zero lies at the page's left and top
// edges, every centimetre of the page has its tick, at each zoom of the list and when the
// view is scrolled. The page's edges come from the picture: a blue first paragraph fills the
// text column, which begins one margin into the page.
TEST_F(DocumentWindowTest, RulersStartAtThePageEdgesAtEveryZoomAndScroll)
{
    handOver("00000001Ahrens\r\n");
    auto w = open();
    w->resize(640, 480);
    TextControl& tx = *w->edtTX;
    QTextCursor c(tx.document());
    QTextBlockFormat blue;
    blue.setBackground(Qt::blue);
    c.mergeBlockFormat(blue);
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < 60; ++i)
        c.insertText(QStringLiteral("\nZeile %1").arg(i));
    // the text cursor stands in the last line, away from the blue
    tx.editor()->setTextCursor(c);
    QApplication::processEvents();
    QTextEdit* view = tx.editor();
    const QRect viewport(view->viewport()->mapTo(w.get(), QPoint(0, 0)), view->viewport()->size());

    for (const char* entry : {"100%", "200%", "50%", "Seitenbreite"}) {
        const int index = w->cmbZoom->findText(QString::fromLatin1(entry));
        ASSERT_GE(index, 0);
        w->cmbZoom->setCurrentIndex(index);
        emit w->cmbZoom->activated(index);
        QApplication::processEvents();
        const double scale = tx.ZoomPercent() / 100.0 / 15.0; // pixels per twip
        const double cm = 567 * scale;
        // unscrolled, and scrolled a little, so that the blue paragraph stays in view
        for (const int scroll : {0, 30}) {
            SCOPED_TRACE(std::string(entry) + " scrolled by " + std::to_string(scroll));
            view->horizontalScrollBar()->setValue(scroll);
            view->verticalScrollBar()->setValue(scroll);
            QApplication::processEvents();
            const QImage picture = w->grab().toImage();
            const QPoint text = BlueCorner(picture, viewport);
            ASSERT_LT(text.x(), INT_MAX);
            const QPointF page(text.x() - tx.MarginLeft() * scale, text.y() - tx.MarginTop() * scale);
            const struct {
                const QWidget* ruler;
                Qt::Orientation orientation;
                double edge;
                int length;
            } rulers[] = {{tx.TXRuler(), Qt::Horizontal, page.x(), tx.PageWidth()},
                          {tx.TXRulerV(), Qt::Vertical, page.y(), tx.PageHeight()}};
            for (const auto& r : rulers) {
                SCOPED_TRACE(r.orientation == Qt::Horizontal ? "horizontal" : "vertical");
                const QList<Tick> ticks = RulerTicks(picture, r.ruler, r.orientation);
                ASSERT_GE(ticks.size(), 2);
                // every tick lies on a whole centimetre from the page's edge, the long ones on
                // every fifth, and none before the page or beyond it
                for (const Tick& t : ticks) {
                    const double k = (t.at - r.edge) / cm;
                    EXPECT_NEAR(t.at, r.edge + std::round(k) * cm, 1.0) << "tick at " << t.at;
                    EXPECT_GE(std::round(k), 0) << "tick at " << t.at;
                    EXPECT_LE(std::round(k) * 567, r.length) << "tick at " << t.at;
                    if (t.long_) {
                        EXPECT_EQ(int(std::round(k)) % 5, 0) << "tick at " << t.at;
                    }
                }
                // the zero mark itself, where the page's edge is in the ruler
                const QRect extent(r.ruler->mapTo(w.get(), QPoint(0, 0)), r.ruler->size());
                const int first = r.orientation == Qt::Horizontal ? extent.left() : extent.top();
                if (r.edge >= first) {
                    EXPECT_NEAR(ticks.first().at, r.edge, 1.0);
                    EXPECT_TRUE(ticks.first().long_);
                }
            }
        }
        if (tx.ZoomPercent() >= 100) {
            // there was something to scroll, and the scrolling moved the page
            EXPECT_GT(view->horizontalScrollBar()->maximum(), 30) << entry;
            EXPECT_GT(view->verticalScrollBar()->maximum(), 30) << entry;
        }
    }
    KeepScreenshot(*w, QStringLiteral("invoice-document-rulers"));
}
