/*
 * Drives the document window frmRDruck through its buttons and its text control's signals, then
 * checks the resulting text, tables, panels and message boxes. A test writes an RTF template
 * before it opens a window, because the path reaches the window through the ini entry RFilename.
 * Table tests move the input into a cell, which opens the table panel, and then press that panel's
 * buttons; picture tests insert an image and go through the scaling panel. Expected message boxes
 * are scripted ahead of the action that raises them.
 */
#include "invoice_fixture.h"
#include "invoices/frmRDruck.h"
#include "platform/TextControl.h"
#include "richtext/DocumentDump.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFrame>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <gtest/gtest.h>
#include <memory>

namespace {

// QTextDocument stores an inline picture as this one character, U+FFFC, so text comparisons can
// show where a picture stands.
const QChar kPicture(QChar::ObjectReplacementCharacter);

// The document window over an empty run, showing a template the test writes.
class EditorToolsTest : public InvoiceTest {
protected:
    void SetUp() override
    {
        InvoiceTest::SetUp();
        WriteIniValue(Q, "RootDirectory", dir.path() + "/");
        // Three lines without the A and F lines that the merging test adds: the run has no
        // address, so the template stays as written.
        writeFile("Docdata.dat", "00000000Sorte\r\n01.03.2024\r\n31.03.2024\r\n");
    }
    // Opening with WriteOnly truncates, so a second call with the same name replaces the content.
    // A failed ASSERT here leaves just this helper; the test itself runs on.
    void writeFile(const QString& name, const QByteArray& bytes)
    {
        QFile f(dir.path() + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Must run before open(). Repeated calls overwrite the same vorlage.rtf, so a test that needs
    // another template writes it and opens another window.
    void writeTemplate(const QByteArray& body)
    {
        // the page the window sets up for a new document: 11900 wide, 850 to either side
        writeFile("vorlage.rtf", "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}"
                                 "\\paperw11900\\paperh16800\\margl850\\margr850\\margt992\\margb992"
                                 "\\pard\\plain\\f0\\fs20 " + body + "}");
        WriteIniValue(Q, "RFilename", dir.path() + "/vorlage.rtf");
    }
    // a table of one row whose cells end at the given edges, between two paragraphs
    void writeTableTemplate(const QList<int>& edges)
    {
        QByteArray row = "\\trowd\\trgaph70";
        // \cellx takes the right edge of a cell, not its width: {3000, 5000, 9000} gives columns
        // of 3000, 2000 and 4000 twips.
        for (int x : edges)
            row += "\\cellx" + QByteArray::number(x);
        row += "\\pard\\intbl ";
        // Cells hold a, b, c and so on from left to right, so a test can tell from the text which
        // column has gone.
        for (int i = 0; i < edges.size(); ++i)
            row += QByteArray(1, char('a' + i)) + "\\cell ";
        writeTemplate("Vorher\\par " + row + "\\row\\pard Nachher\\par ");
    }
    // The file is always bild.png in the test's directory, so a second call overwrites the first
    // picture. The suffix makes QImage write a PNG.
    QString picture(int width = 20, int height = 10)
    {
        QImage image(width, height, QImage::Format_RGB32);
        image.fill(Qt::red);
        const QString path = dir.path() + "/bild.png";
        EXPECT_TRUE(image.save(path));
        return path;
    }
    std::unique_ptr<frmRDruck> open()
    {
        auto w = std::make_unique<frmRDruck>();
        // A fixed size keeps panel positions and zoom independent of the desktop. The window has
        // to be shown, because isVisible() is false for a panel inside a hidden window.
        w->resize(1000, 700);
        w->show();
        return w;
    }
    // Searches from 0 and so yields the document's first table. A failed search becomes 0, which
    // the tests read as "no table"; real ids are above 0.
    static int tableId(frmRDruck& w)
    {
        int from = 0, id = 0;
        return w.edtTX->FindTable(from, id) ? id : 0;
    }
    // Reads row 1 alone, with columns counted from 1. Attribute 1 is the cell width in twips: cell
    // edges 3000 and 6000 come back as {3000, 3000}.
    static QList<int> widths(frmRDruck& w, int id)
    {
        QList<int> out;
        for (int c = 1; c <= w.edtTX->TableColumnCount(id); ++c)
            out << w.edtTX->TableCellAttribute(id, 1, c, 1);
        return out;
    }
    // the input into a cell: from outside the table this opens the table panel
    static void inputAt(frmRDruck& w, int id, int column)
    {
        // TableCellStart counts characters from 1 and the selection counts from 0, hence the - 1.
        // With the panel already open, the same call just moves the input to the given column.
        w.edtTX->setSelectionStart(w.edtTX->TableCellStart(id, 1, column) - 1);
    }
};

// The same button does two things. Without a table in the document it inserts one at the input;
// once there is one, it opens the panel on it, even with the input outside.
TEST_F(EditorToolsTest, TableButtonInsertsATableThenOpensThePanelAtItsStart)
{
    writeTemplate("Vorher\\par Nachher\\par ");
    auto w = open();
    w->edtTX->setSelectionStart(6); // the end of "Vorher"
    w->btnTabelle->click();
    const int id = tableId(*w);
    ASSERT_GT(id, 0);
    EXPECT_EQ(w->edtTX->TableRowCount(id), 1);
    EXPECT_EQ(w->edtTX->TableColumnCount(id), 3);
    EXPECT_FALSE(w->pnlTEdit->isVisible()); // inserted, not yet edited
    EXPECT_TRUE(w->DataChanged);

    // The input goes back to the first paragraph, outside the table, so the later check on
    // SelectionStart proves that the click itself moved it into cell 1.
    w->edtTX->setSelectionStart(0);
    w->btnTabelle->click();
    EXPECT_TRUE(w->pnlTEdit->isVisible());
    EXPECT_EQ(w->pnlTEdit->pos(), QPoint(0, 0));
    EXPECT_EQ(w->TableId, id);
    EXPECT_EQ(w->edtTX->SelectionStart(), w->edtTX->TableCellStart(id, 1, 1) - 1);
    EXPECT_EQ(w->edtTX->SelectionLength(), 0);
    // While the panel is open these commands are off, but the editor stays enabled because the
    // user still has to move between cells to choose a column.
    for (QWidget* off : std::initializer_list<QWidget*>{w->btnCopy, w->btnInsert, w->btnTabelle, w->cmbZoom})
        EXPECT_FALSE(off->isEnabled()) << off->objectName().toStdString();
    EXPECT_TRUE(w->edtTX->editor()->isEnabled());

    w->btnTEClose->click();
    EXPECT_FALSE(w->pnlTEdit->isVisible());
    EXPECT_TRUE(w->btnTabelle->isEnabled());
    EXPECT_TRUE(w->cmbZoom->isEnabled());

    // no table and a selection: no place for one
    writeTemplate("Vorher\\par ");
    auto plain = open();
    plain->edtTX->setSelectionStart(0);
    plain->edtTX->setSelectionLength(3);
    ScriptedPrompt prompt;
    prompt.ok("An dieser Stelle kann keine Tabelle eingefügt werden");
    plain->btnTabelle->click();
    EXPECT_EQ(tableId(*plain), 0);
}

TEST_F(EditorToolsTest, EnteringATableOpensThePanel)
{
    writeTableTemplate({3000, 6000});
    auto w = open();
    const int id = tableId(*w);
    ASSERT_GT(id, 0);
    EXPECT_FALSE(w->pnlTEdit->isVisible());
    // Column 2 is entered on purpose: the input can be found in column 1 afterwards only if
    // opening the panel moved it there.
    inputAt(*w, id, 2);
    EXPECT_TRUE(w->pnlTEdit->isVisible());
    // the panel puts the input at the start of the table
    EXPECT_EQ(w->edtTX->InputColumn(), 1);
}

// Merging replaces placeholders inside table cells. That must not count as the user entering the
// table, or the panel would open and switch off the table button during a run.
TEST_F(EditorToolsTest, MergingIntoTheTableLeavesThePanelClosed)
{
    address(1, QStringLiteral("Ahrens"));
    const qint64 f = fuelling(1, march(1), {{"Sorte", "Diesel"}, {"Menge", 1000}, {"Preis", 12.5}});
    // The first three lines are those of SetUp; A1 names the address by its Nr, and the F line
    // names its fuelling by the Nr that fuelling() returned.
    writeFile("Docdata.dat", "00000000Sorte\r\n01.03.2024\r\n31.03.2024\r\nA1\r\nF" + QByteArray::number(f) + "\r\n");
    writeTemplate("%Name%\\par \\trowd\\cellx3000\\cellx6000\\pard\\intbl %Menge%\\cell %Preis%\\cell\\row\\pard "
                  "%Summe%\\par ");
    auto w = open();
    w->btnNext->click();
    // Proves that %Name% was really replaced. Without this stop, the checks below would also pass
    // on a template that was never merged.
    ASSERT_TRUE(w->edtTX->DocumentText().startsWith("Ahrens"));
    EXPECT_FALSE(w->pnlTEdit->isVisible());
    EXPECT_TRUE(w->btnTabelle->isEnabled());
    EXPECT_EQ(w->edtTX->TableRowCount(tableId(*w)), 1);
}

// The old columns share one factor, 9200 / total width, when they are wider than 9200. For widths
// 4000, 4000 and 3000 that gives 3345, 3345 and 2509; with the new 1000 the sum is 10199, within
// the 10200 twips between the margins. The 2700 taken from the page width is both margins plus the
// new column.
TEST_F(EditorToolsTest, ColumnInsertShrinksTheColumnsToLeaveRoomForTheNewOne)
{
    // default margins 850 and 850: 11900 - 2700 = 9200 twips are left beside a new column
    struct Case {
        // Input and result use different measures: edges are right-hand cell positions, while
        // after lists column widths.
        QList<int> edges;
        int column;
        QList<int> after;
    };
    const Case cases[] = {
        // 11000 twips: factor 9200 / 11000, the new column 1000 after the input column
        {{4000, 8000, 11000}, 2, {3345, 3345, 1000, 2509}},
        {{4000, 8000, 11000}, 3, {3345, 3345, 2509, 1000}},
        // exactly the room: nothing shrinks
        {{4600, 9200}, 1, {4600, 1000, 4600}},
        {{2000, 3000}, 1, {2000, 1000, 1000}},
    };
    // A fresh window per case, since the insert changes the table that the next case would start
    // from.
    for (const Case& c : cases) {
        writeTableTemplate(c.edges);
        auto w = open();
        const int id = tableId(*w);
        inputAt(*w, id, 1); // opens the panel
        ASSERT_TRUE(w->pnlTEdit->isVisible());
        // A second move is needed because opening the panel put the input into column 1. Now it
        // starts inside the table and stays in the column asked for.
        inputAt(*w, id, c.column);
        w->btnSpalteNeu->click();
        EXPECT_EQ(widths(*w, id), c.after) << c.column;
        // The input follows into the new column, which stands directly to the right of the old
        // one.
        EXPECT_EQ(w->edtTX->InputColumn(), c.column + 1);
        EXPECT_TRUE(w->DataChanged);
    }

    // the panel open, the input moved out of the table
    writeTableTemplate({3000, 6000});
    auto w = open();
    const int id = tableId(*w);
    inputAt(*w, id, 1);
    // Moving out leaves the panel's buttons usable, so the insert has to check for itself that the
    // input is in a table.
    w->edtTX->setSelectionStart(0);
    ScriptedPrompt prompt;
    prompt.ok("An dieser Stelle kann keine Spalte eingefügt werden");
    w->btnSpalteNeu->click();
    EXPECT_EQ(w->edtTX->TableColumnCount(id), 2);
}

// The window remembers a table id when the panel opens, but the user can click into another table
// meanwhile. The insert has to go by the input, not by the remembered id.
TEST_F(EditorToolsTest, ColumnInsertWorksOnTheTableOfTheInput)
{
    // The words are chosen for indexOf(): the first "d" in the text is the last cell's, because
    // "Ende" comes after it.
    writeTemplate("\\trowd\\cellx3000\\cellx6000\\pard\\intbl a\\cell b\\cell\\row\\pard Mitte\\par "
                  "\\trowd\\cellx5000\\cellx10000\\pard\\intbl c\\cell d\\cell\\row\\pard Ende\\par ");
    auto w = open();
    const int first = tableId(*w);
    // The document begins with a table, so the input is first taken out to the last paragraph. The
    // next move then enters the first table from outside, which is what opens the panel.
    w->edtTX->setSelectionStart(w->edtTX->DocumentText().indexOf("Ende"));
    inputAt(*w, first, 1); // the panel opens on the first table
    ASSERT_TRUE(w->pnlTEdit->isVisible());
    ASSERT_EQ(w->edtTX->TableAtInput(), first);
    // a click into the second table while the panel is open
    w->edtTX->setSelectionStart(w->edtTX->DocumentText().indexOf("d"));
    const int other = w->edtTX->TableAtInput();
    ASSERT_NE(other, first);
    w->btnSpalteNeu->click();
    EXPECT_EQ(widths(*w, first), QList<int>({3000, 3000}));
    // Both 5000 wide columns shrink by 9200 / 10000 to 4600. The new column comes last because the
    // input stood in cell d, column 2.
    EXPECT_EQ(widths(*w, other), QList<int>({4600, 4600, 1000})); // 10000 shrunk to 9200
}

TEST_F(EditorToolsTest, TheLastColumnStaysAndOthersGo)
{
    writeTableTemplate({3000});
    auto w = open();
    int id = tableId(*w);
    inputAt(*w, id, 1);
    {
        ScriptedPrompt prompt;
        prompt.ok("Die letzte Spalte kann nicht entfernt werden, entfernen Sie statt dessen die Tabelle");
        w->btnTSpalteDelete->click();
    }
    EXPECT_EQ(w->edtTX->TableColumnCount(id), 1);

    writeTableTemplate({3000, 5000, 9000});
    // The second window loads a new document, so the id is read again; the one from the first
    // window must not be used here.
    w = open();
    id = tableId(*w);
    inputAt(*w, id, 1);
    // Entering the table left the input in column 1, so it is moved once more to make column 2 the
    // one that goes.
    inputAt(*w, id, 2);
    w->btnTSpalteDelete->click();
    EXPECT_EQ(w->edtTX->TableColumnCount(id), 2);
    EXPECT_EQ(w->edtTX->TableCellText(id, 1, 1), "a");
    EXPECT_EQ(w->edtTX->TableCellText(id, 1, 2), "c");
    EXPECT_TRUE(w->pnlTEdit->isVisible());
}

TEST_F(EditorToolsTest, DeletingTheTableClosesThePanel)
{
    writeTableTemplate({3000, 6000});
    auto w = open();
    const int id = tableId(*w);
    inputAt(*w, id, 2);
    ASSERT_TRUE(w->pnlTEdit->isVisible());
    w->btnTTabelleDelete->click();
    EXPECT_EQ(tableId(*w), 0);
    // Line breaks are dropped from the comparison, so it checks the words around the table and not
    // how many empty paragraphs remain.
    EXPECT_EQ(w->edtTX->DocumentText().remove('\n'), "VorherNachher");
    EXPECT_FALSE(w->pnlTEdit->isVisible());
    EXPECT_TRUE(w->btnTabelle->isEnabled());

    // with the input outside every table
    writeTableTemplate({3000, 6000});
    w = open();
    inputAt(*w, tableId(*w), 1);
    w->edtTX->setSelectionStart(0);
    ScriptedPrompt prompt;
    prompt.ok("Keine Tabelle ausgewählt");
    w->btnTTabelleDelete->click();
    EXPECT_GT(tableId(*w), 0);
    // The refused delete still closes the panel and gives the window's buttons back, although the
    // table stays.
    EXPECT_FALSE(w->pnlTEdit->isVisible());
    EXPECT_TRUE(w->btnCopy->isEnabled());
}

TEST_F(EditorToolsTest, UndoTakesBackATableInsertAndThenHasNothingLeft)
{
    writeTemplate("Vorher\\par ");
    auto w = open();
    EXPECT_FALSE(w->btnUndo->isEnabled()); // after loading
    const QString before = w->edtTX->DocumentText();
    w->edtTX->setSelectionStart(6);
    w->btnTabelle->click();
    ASSERT_GT(tableId(*w), 0);
    EXPECT_TRUE(w->btnUndo->isEnabled());
    w->btnUndo->click(); // one step takes back the whole table
    EXPECT_EQ(tableId(*w), 0);
    EXPECT_EQ(w->edtTX->DocumentText(), before);
    // The button goes off as soon as the last step is taken back, so its state shows whether undo
    // has anything left.
    EXPECT_FALSE(w->btnUndo->isEnabled());

    // click() does nothing on a disabled button, so it is enabled by hand to reach the message for
    // an empty undo history.
    w->btnUndo->setEnabled(true); // as the navigation leaves it
    ScriptedPrompt prompt;
    prompt.ok("Daten nicht verfügbar");
    w->btnUndo->click();
}

// A page entry is fitted as pixels x 15 / page twips x 96: a pixel is 15 twips at 96 dpi, and 96
// in place of 100 leaves 4 % of the view free. The lower limit of 10 holds for typed percentages
// too, so "5%" gives 10, and an empty entry gives no zoom.
TEST_F(EditorToolsTest, ZoomEntries)
{
    struct Case {
        const char* entry;
        int width, height;
        std::optional<int> zoom;
    };
    const Case cases[] = {
        {"Seitenbreite", 794, 0, 96}, // 794 x 15 / 11900 x 96 = 96.08
        {"Seite", 0, 700, 60},        // 700 x 15 / 16800 x 96 = 60
        {"Seitenbreite", 50, 0, 10},  // 6.05: never below 10
        {"400%", 0, 0, 400},
        {"25%", 0, 0, 25},
        {"5%", 0, 0, 10},
        {"", 0, 0, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(frmRDruck::ZoomForEntry(c.entry, c.width, c.height), c.zoom) << c.entry;
}

TEST_F(EditorToolsTest, ZoomListFitsThePageToTheView)
{
    writeTemplate("Text\\par ");
    auto w = open();
    EXPECT_EQ(w->edtTX->ZoomPercent(), 100);
    QTextEdit* view = w->edtTX->editor();
    // setCurrentIndex() alone does not emit activated(), which Qt sends for a choice by the user,
    // so the lambda emits it as well.
    auto choose = [&](const QString& entry) {
        const int index = w->cmbZoom->findText(entry);
        w->cmbZoom->setCurrentIndex(index);
        emit w->cmbZoom->activated(index);
    };
    // at the zoom chosen, the page's 11900 x 16800 twips take 96 % of the view's width or height
    for (const QSize size : {QSize(1300, 700), QSize(1600, 900)}) {
        w->resize(size);
        // Lets pending resize and layout events run, so the view has its new size before the zoom
        // is worked out from it.
        QApplication::processEvents();
        choose("Seitenbreite");
        // The zoom is a whole percent. One percent of the page is 793.3 / 100 = 7.9 pixels across
        // and 1120 / 100 = 11.2 down, hence tolerances of 8 and 11.
        EXPECT_NEAR(11900 / 15.0 * w->edtTX->ZoomPercent() / 100, 0.96 * view->width(), 8) << view->width();
        choose("Seite");
        EXPECT_NEAR(16800 / 15.0 * w->edtTX->ZoomPercent() / 100, 0.96 * view->height(), 11) << view->height();
    }
    choose("200%");
    EXPECT_EQ(w->edtTX->ZoomPercent(), 200);
}

TEST_F(EditorToolsTest, ScalingPanelShowsScalesFrom10To250)
{
    writeTemplate("AB\\par ");
    const QString file = picture();
    struct Case {
        int scale;
        bool opens;
    };
    // Both limits and their nearest neighbours outside. A scale of 9 or 251 brings the message and
    // leaves the editor usable; 10 and 250 open the panel and lock the editor.
    for (const Case c : {Case{10, true}, Case{250, true}, Case{9, false}, Case{251, false}}) {
        auto w = open();
        w->edtTX->setSelectionStart(1);
        w->edtTX->InsertImage(file, c.scale, c.scale);
        ScriptedPrompt prompt;
        if (!c.opens)
            prompt.ok("Der Befehl kann nicht ausgeführt werden, wahrscheinlich reicht der Platz nicht aus");
        // Emitted by the test in place of the control, so no mouse action on the picture is
        // needed.
        emit w->edtTX->ObjectZoomEvent();
        EXPECT_EQ(w->pnlZoom->isVisible(), c.opens) << c.scale;
        EXPECT_EQ(w->edtTX->editor()->isEnabled(), !c.opens) << c.scale;
        if (c.opens) {
            EXPECT_EQ(w->txtPercent->text(), QString::number(c.scale));
            // The bar runs against the scale: 10 % sits at 250 and 250 % at 10, so moving the bar
            // up enlarges the picture.
            EXPECT_EQ(w->VScroll1->value(), 260 - c.scale);
            EXPECT_EQ(w->pnlZoom->y(), 0);
            EXPECT_EQ(w->pnlZoom->x(), (w->width() - w->pnlZoom->width()) / 2);
        }
    }
}

// The bar and the box only propose a scale. The picture changes when btnZWeiter accepts the
// number; a refused number or a cancel leaves the previous scale.
TEST_F(EditorToolsTest, ScalingPanelSetsTheScaleOrKeepsIt)
{
    writeTemplate("AB\\par ");
    auto w = open();
    w->edtTX->setSelectionStart(1);
    w->edtTX->InsertImage(picture(), 100, 100);
    emit w->edtTX->ObjectZoomEvent();
    ASSERT_TRUE(w->pnlZoom->isVisible());
    w->VScroll1->setValue(140); // the bar's value is 260 - the scale
    EXPECT_EQ(w->txtPercent->text(), "120");
    {
        ScriptedPrompt prompt;
        prompt.ok("Eingabe außerhalb des erlaubten Bereichs");
        w->txtPercent->setText("251");
        w->btnZWeiter->click();
    }
    EXPECT_TRUE(w->pnlZoom->isVisible());
    // Still 100 although the bar had already proposed 120: nothing reaches the picture before a
    // valid number is confirmed.
    EXPECT_EQ(w->edtTX->ObjectScaleX(), 100);

    w->txtPercent->setText("120");
    w->btnZWeiter->click();
    EXPECT_FALSE(w->pnlZoom->isVisible());
    EXPECT_TRUE(w->edtTX->editor()->isEnabled());
    EXPECT_EQ(w->edtTX->ObjectScaleX(), 120);
    EXPECT_EQ(w->edtTX->ObjectScaleY(), 120);

    emit w->edtTX->ObjectZoomEvent();
    EXPECT_EQ(w->txtPercent->text(), "120");
    // Proposes 260 - 250 = 10 %, which the cancel below has to discard.
    w->VScroll1->setValue(250);
    w->btnZAbbrechen->click();
    EXPECT_FALSE(w->pnlZoom->isVisible());
    EXPECT_EQ(w->edtTX->ObjectScaleX(), 120);
}

TEST_F(EditorToolsTest, ClipboardAndUndoAreRefusedWhileAnObjectIsScaled)
{
    writeTemplate("AB\\par ");
    auto w = open();
    w->edtTX->setSelectionStart(1);
    w->edtTX->InsertImage(picture(), 100, 100);
    const QString before = w->edtTX->DocumentText();
    // The clipboard belongs to the whole process, so the test puts in a known text and can then
    // see whether the refused cut replaced it.
    QApplication::clipboard()->setText("eingefügt");
    emit w->edtTX->ObjectZoomEvent();
    ASSERT_TRUE(w->pnlZoom->isVisible());
    w->btnInsert->click();
    w->btnCut->click();
    w->btnUndo->click(); // no box either
    EXPECT_EQ(w->edtTX->DocumentText(), before);
    EXPECT_EQ(QApplication::clipboard()->text(), "eingefügt");
    EXPECT_FALSE(w->edtTX->editor()->isEnabled());

    w->btnZAbbrechen->click();
    // The same click now works, which shows that the open panel was what blocked it, not the
    // clipboard's content.
    w->btnInsert->click();
    EXPECT_TRUE(w->edtTX->DocumentText().contains("eingefügt"));
}

// The second signal argument is a bit mask with 1 for Shift, 2 for Ctrl and 4 for Alt, so 3 and 6
// are Ctrl with one more key. With "or" selected in "Wort", pasting "Ablage" gives "WAblaget".
TEST_F(EditorToolsTest, CtrlAloneWithCVXUsesTheClipboardCommands)
{
    struct Case {
        int key, shift;
        bool handled;
        const char* text;      // the first line afterwards
        const char* clipboard; // and the clipboard
    };
    const Case cases[] = {
        {Qt::Key_C, 2, true, "Wort", "or"},
        {Qt::Key_X, 2, true, "Wt", "or"},
        {Qt::Key_V, 2, true, "WAblaget", "Ablage"},
        {Qt::Key_C, 3, false, "Wort", "Ablage"}, // Ctrl+Shift+C is the control's
        {Qt::Key_V, 6, false, "Wort", "Ablage"}, // Ctrl+Alt+V too
        {Qt::Key_A, 2, false, "Wort", "Ablage"},
    };
    writeTemplate("Wort\\par ");
    for (const Case& c : cases) {
        auto w = open();
        QApplication::clipboard()->setText("Ablage");
        w->edtTX->setSelectionStart(1);
        w->edtTX->setSelectionLength(2);
        // Plain variables, because the slot changes the key: it comes back as 0 when the window
        // has dealt with it and unchanged when the control should go on.
        int key = c.key, shift = c.shift;
        emit w->edtTX->KeyEvent(key, shift);
        EXPECT_EQ(key, c.handled ? 0 : c.key) << c.key << "/" << c.shift;
        EXPECT_EQ(w->edtTX->DocumentText().section('\n', 0, 0), c.text) << c.key << "/" << c.shift;
        EXPECT_EQ(QApplication::clipboard()->text(), c.clipboard) << c.key << "/" << c.shift;
    }
}

TEST_F(EditorToolsTest, PictureGoesBetweenTwoLineBreaks)
{
    writeTemplate("AB\\par ");
    auto w = open();
    const QString file = picture();
    int calls = 0;
    // Takes the place of the file dialog, so the test can check its title and filter and return a
    // path without a modal window.
    w->ChoosePictureFile = [&](const QString& title, const QString& filter) {
        ++calls;
        EXPECT_EQ(title, "Grafik einfügen");
        EXPECT_EQ(filter, w->edtTX->ImageFileFilter());
        return file;
    };
    const QString before = w->edtTX->DocumentText();
    w->edtTX->setSelectionStart(1);
    w->edtTX->setSelectionLength(1); // the selection stays: the picture goes in before it
    w->btnGrafic->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(w->edtTX->DocumentText(), QStringLiteral("A\n") + kPicture + QStringLiteral("\n") + before.mid(1));
    EXPECT_TRUE(w->DataChanged);
}

TEST_F(EditorToolsTest, PictureCancelledOrUnreadable)
{
    writeTemplate("AB\\par ");
    auto w = open();
    const QString before = w->edtTX->DocumentText();
    w->edtTX->setSelectionStart(1);
    // An empty path is how the chooser reports a cancel; the document must then stay unmarked as
    // well as unchanged.
    w->ChoosePictureFile = [](const QString&, const QString&) { return QString(); };
    w->btnGrafic->click(); // cancelled: silent
    EXPECT_EQ(w->edtTX->DocumentText(), before);
    EXPECT_FALSE(w->DataChanged);

    writeFile("kaputt.png", "kein Bild");
    const QString broken = dir.path() + "/kaputt.png";
    w->ChoosePictureFile = [&](const QString&, const QString&) { return broken; };
    ScriptedPrompt prompt;
    prompt.ok("Die gewünschte Grafik kann nicht eingefügt werden, Code: ");
    w->btnGrafic->click();
    EXPECT_EQ(w->edtTX->DocumentText(), before); // no line break left behind
}

// The first two numbers have messages of their own and drop the control's text, while 30052
// appends it after "Code: ". Setting handled tells the control that the window has shown the
// error.
TEST_F(EditorToolsTest, ControlErrorsAreShownByTheWindow)
{
    writeTemplate("AB\\par ");
    auto w = open();
    struct Case {
        int number;
        const char* shown;
    };
    const Case cases[] = {
        {30104, "Das Textende ist erreicht"},
        {30106, "Der Suchtext ist nicht vorhanden"},
        {30052, "Fehler im Textbaustein, Code: Fehlerhaftes Dokument"},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        prompt.ok(c.shown);
        bool handled = false;
        emit w->edtTX->ErrorEvent(c.number, "Fehlerhaftes Dokument", handled);
        EXPECT_TRUE(handled) << c.number;
        ASSERT_EQ(prompt.shown().size(), 1u);
        EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Warning);
    }
    // a search that finds nothing: the window's box only
    ScriptedPrompt prompt;
    // One answer is scripted for a real search, so a second box from the control would find none
    // waiting.
    prompt.ok("Der Suchtext ist nicht vorhanden");
    w->edtTX->findNext("XY");
}

TEST_F(EditorToolsTest, DialogButtonsOpenTheControlsDialogs)
{
    writeTableTemplate({3000, 6000});
    auto w = open();
    // The dialogs are modal and would hold up each click, so the closer shuts them and records
    // their titles in the order of opening.
    ModalCloser closer;
    for (QPushButton* b : {w->btnFind, w->btnFormatChar, w->btnParagraph, w->btnBullets, w->btnTabulator})
        b->click();
    const int id = tableId(*w);
    inputAt(*w, id, 1);
    w->btnTTabelleEdit->click(); // closes the panel
    EXPECT_EQ(closer.titles(), QStringList({"Suchen und Ersetzen", "Zeichen", "Absatz", "Aufzählungen und Nummerierung",
                                            "Tabulatoren", "Tabelle"}));
    EXPECT_FALSE(w->pnlTEdit->isVisible());

    w->edtTX->setSelectionStart(0);
    ScriptedPrompt prompt;
    prompt.ok("Mit dieser Auswahl kann die Tabelle nicht bearbeitet weden");
    // The panel is hidden by now, yet click() still works on a hidden button as long as it is
    // enabled.
    w->btnTTabelleEdit->click();
}

// Loading a template does not count as a change. With nothing selected, setSelectedText inserts at
// the input, which is enough to set the mark and enable undo.
TEST_F(EditorToolsTest, TextChangesMarkTheDocumentAndOfferUndo)
{
    writeTemplate("AB\\par ");
    auto w = open();
    EXPECT_FALSE(w->DataChanged);
    EXPECT_FALSE(w->btnUndo->isEnabled());
    w->edtTX->setSelectionStart(1);
    w->edtTX->setSelectedText("x");
    EXPECT_TRUE(w->DataChanged);
    EXPECT_TRUE(w->btnUndo->isEnabled());
}

TEST_F(EditorToolsTest, EditedTemplateSavedAndLoadedAgainIsTheSame)
{
    writeTableTemplate({4000, 8000, 11000});
    auto w = open();
    const int id = tableId(*w);
    inputAt(*w, id, 1);
    inputAt(*w, id, 2);
    w->btnSpalteNeu->click();
    w->btnTEClose->click();
    // Places the input inside the word, after "Nac", so the picture and its line breaks have to
    // survive in the middle of a paragraph's text.
    w->edtTX->setSelectionStart(w->edtTX->DocumentText().indexOf("Nachher") + 3);
    const QString file = picture(30, 12);
    w->ChoosePictureFile = [&](const QString&, const QString&) { return file; };
    w->btnGrafic->click();
    const QString edited = DocumentDump::dump(*w->edtTX->document());
    // Makes sure both edits are in the document first; two equal dumps of an unedited template
    // would prove nothing.
    ASSERT_EQ(w->edtTX->TableColumnCount(id), 4);
    ASSERT_TRUE(edited.contains("  I 1 30x12 kind=png")) << edited.toStdString();

    const QString saved = dir.path() + "/bearbeitet.rtf";
    w->edtTX->SaveDocument(saved);
    // The second window must load the saved file and not the template, so the ini entry is changed
    // before it opens.
    WriteIniValue(Q, "RFilename", saved);
    auto again = open();
    EXPECT_EQ(DocumentDump::dump(*again->edtTX->document()), edited);
}

} // namespace
