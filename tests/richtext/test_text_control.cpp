/*
 * Drives TextControl the way a program filling invoice templates would: load a file, search
 * placeholders, replace them, edit table rows and cells, print, save and load again. Text
 * positions count from 0, while table rows, columns, pages and TableCellStart count from 1, and
 * much of the arithmetic below bridges the two. Table calls need the id that FindTable or
 * InsertTable gives. Other tests cover failed loads and saves, events, undo and the zoomed view,
 * where pixels, scroll bars and clicks are compared with the document layout.
 */
#include "DocumentDump.h"
#include "RtfFixtures.h"
#include "platform/TextControl.h"
#include "support/QtPrinters.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <QtMath>
#include <QPainter>
#include <QPdfWriter>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>
#include <QTextTable>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// An invoice template: address placeholders (one split over runs), the fuelling table with
// its placeholder row, and sum lines behind a right tab.
QByteArray invoiceTemplate()
{
    // The placeholder %Name% stands here three times: at position 0, in the third cell and in the
    // last paragraph. Cell edges at 3000, 6000 and 9000 make three columns of 3000 twips each.
    return "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\r\n"
           "\\paperw11900\\paperh16800\\margl850\\margr850\\margt992\\margb992\r\n"
           "\\pard\\plain\\f0\\fs20 %Name%, Rechnung %Rechnungs{\\b Nr}%\\par\r\n"
           "\\trowd\\trgaph70\\clbrdrb\\brdrs\\brdrw10\\cellx3000\\cellx6000\\cellx9000\r\n"
           "\\pard\\intbl\\qr{\\i %Datum%}\\cell %Menge%\\cell %Name%\\cell\\row\r\n"
           "\\pard\\tqr\\tx9000 %Summe%\\par\r\n"
           "%Name%}";
}

void write(const QString& path, const QByteArray& data)
{
    // ASSERT_TRUE returns from this helper only, not from the test that called it. The file is
    // closed, and with that flushed, when f goes out of scope.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened reads as empty, so comparisons with earlier contents fail
    // instead of passing by accident.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test gets a new folder and a new control. The folder is declared first because the file
// path is built from it, and because members are destroyed in reverse order, so it outlives the
// control.
struct Control : ::testing::Test {
    TempDir dir;
    TextControl tx;
    QString file = dir.file(QStringLiteral("vorlage.rtf"));

    void load(const QByteArray& rtf)
    {
        write(file, rtf);
        tx.LoadDocument(file);
    }

    // a replacement run as the merge does it: every occurrence outside tables, in order,
    // going on behind what was put in
    void replaceOutsideTables(const QString& placeholder, const QString& text)
    {
        // The search goes on from p, which each pass moves behind what it handled. Replacing the
        // hit at 0 by the six letters of Müller continues at 6, so a replacement text that
        // contains the placeholder itself cannot loop for ever.
        for (int p = 0; (p = tx.FindText(placeholder, p, 24)) >= 0;) {
            tx.setSelectionStart(p);
            // TableAtInput answers for the current input position, so the selection start has to
            // be set to the hit first. It gives 0 outside tables.
            if (tx.TableAtInput() == 0) {
                tx.setSelectionLength(int(placeholder.size()));
                tx.setSelectedText(text);
                p += int(text.size());
            } else {
                // A hit inside a table is stepped over. Without this the next search would start
                // at the same hit and find it again.
                p += int(placeholder.size());
            }
        }
    }
};

} // namespace

TEST_F(Control, FindTextCountsFromZeroAndSearchesAcrossRuns)
{
    load(invoiceTemplate());
    EXPECT_EQ(tx.FindText(QStringLiteral("%Name%"), 0), 0); // at the very first character
    // A negative start counts as the start of the text.
    EXPECT_EQ(tx.FindText(QStringLiteral("%Name%"), -5), 0);
    // Starting at 1 passes over the first occurrence, so the next one is that in the table's third
    // cell.
    const int second = tx.FindText(QStringLiteral("%Name%"), 1);
    EXPECT_GT(second, 0);
    EXPECT_EQ(tx.FindText(QStringLiteral("%Name%"), second), second); // a hit at the start itself
    EXPECT_EQ(tx.FindText(QStringLiteral("%Name%"), 0), 0); // no memory of the call before
    // Seven characters for the placeholder and its comma, a space, eight letters and another space
    // put the second placeholder at 17.
    EXPECT_EQ(tx.FindText(QStringLiteral("%RechnungsNr%"), 0), 17); // split over a bold run
    EXPECT_LT(tx.FindText(QStringLiteral("%name%"), 0), 0);          // case counts
    EXPECT_LT(tx.FindText(QStringLiteral("%Fehlt%"), 0), 0);
    // A start beyond the end of the text finds nothing and is not pulled back to the last hit.
    EXPECT_LT(tx.FindText(QStringLiteral("%Name%"), 100000), 0);
}

TEST_F(Control, ReplacementRunLeavesTablesAloneAndKeepsTheFormat)
{
    load(invoiceTemplate());
    replaceOutsideTables(QStringLiteral("%Name%"), QStringLiteral("Müller"));
    // The placeholder begins in a plain run and ends in a bold one, so the number put in must come
    // out plain.
    replaceOutsideTables(QStringLiteral("%RechnungsNr%"), QStringLiteral("00000042"));
    replaceOutsideTables(QStringLiteral("%Summe%"), QStringLiteral("Summe\t100,00 €"));
    const QString text = tx.DocumentText();
    EXPECT_TRUE(text.startsWith(QStringLiteral("Müller, Rechnung 00000042\n")));
    EXPECT_TRUE(text.endsWith(QStringLiteral("Summe\t100,00 €\nMüller")));
    int id = 0, from = 0;
    // FindTable hands the table's id back through its second argument, and the cell calls below
    // need that id.
    ASSERT_TRUE(tx.FindTable(from, id));
    EXPECT_EQ(tx.TableCellText(id, 1, 3), QStringLiteral("%Name%")); // the hit inside the table stayed
    // the replacement takes the format of the placeholder's first character
    EXPECT_TRUE(DocumentDump::dump(*tx.document()).contains(QStringLiteral("Rechnung 00000042\" Arial 10 b=0")));
}

TEST_F(Control, HitInsideTableIsRecognised)
{
    load(invoiceTemplate());
    const int hit = tx.FindText(QStringLiteral("%Menge%"), 0);
    ASSERT_GE(hit, 0);
    tx.setSelectionStart(hit);
    int id = 0, from = 0;
    ASSERT_TRUE(tx.FindTable(from, id));
    EXPECT_EQ(tx.TableAtInput(), id);
    EXPECT_TRUE(tx.InputInTable());
    // The row and column of the input count from 1, so the second cell of the only row is 1 and 2.
    EXPECT_EQ(tx.InputRow(), 1);
    EXPECT_EQ(tx.InputColumn(), 2);
    tx.setSelectionStart(0);
    EXPECT_EQ(tx.TableAtInput(), 0);
}

TEST_F(Control, TableCellOperations)
{
    load(invoiceTemplate());
    int id = 0, from = 0;
    ASSERT_TRUE(tx.FindTable(from, id));
    EXPECT_EQ(tx.TableRowCount(id), 1);
    EXPECT_EQ(tx.TableColumnCount(id), 3);
    EXPECT_EQ(tx.TableCellText(id, 1, 1), QStringLiteral("%Datum%"));
    // the cell start counts from 1: one less is the input position at the cell's start
    tx.setSelectionStart(tx.TableCellStart(id, 1, 2) - 1);
    tx.setSelectionLength(tx.TableCellLength(id, 1, 2));
    EXPECT_EQ(tx.SelectedText(), QStringLiteral("%Menge%"));
    // Attribute 1 is the cell width in twips. The file gives edges rather than widths, so the
    // second cell's 3000 is 6000 less 3000.
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 1, 1), 3000);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 2, 1), 3000);
    tx.setTableCellAttribute(id, 1, 1, 1, 2000);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 1, 1), 2000);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 2, 1), 3000); // the others keep their widths
    tx.setTableCellText(id, 1, 1, QStringLiteral("01.02.2024"));
    EXPECT_EQ(tx.TableCellText(id, 1, 1), QStringLiteral("01.02.2024"));
    // Writing to a column outside 1 to 3 is ignored without an error. Reading a row that does not
    // exist, or using an unknown table id, throws, as checked below.
    tx.setTableCellText(id, 1, 0, QStringLiteral("neben der Tabelle")); // takes nothing
    tx.setTableCellText(id, 1, 4, QStringLiteral("neben der Tabelle"));
    EXPECT_FALSE(tx.DocumentText().contains(QStringLiteral("neben")));
    EXPECT_THROW(tx.TableCellText(id, 2, 1), TextControlError);
    EXPECT_THROW(tx.TableRowCount(id + 1), TextControlError);
    // the width and the cell text survive saving
    tx.SaveDocument(file);
    // A second control has nothing in memory from the first, so what it reports can only come from
    // the saved file.
    TextControl again;
    again.LoadDocument(file);
    int id2 = 0;
    from = 0;
    ASSERT_TRUE(again.FindTable(from, id2));
    EXPECT_EQ(again.TableCellAttribute(id2, 1, 1, 1), 2000);
    EXPECT_EQ(again.TableCellText(id2, 1, 1), QStringLiteral("01.02.2024"));
}

TEST_F(Control, InsertedRowsCopyRowOneAndRowBackgroundColoursEveryCell)
{
    load(invoiceTemplate());
    int id = 0, from = 0;
    ASSERT_TRUE(tx.FindTable(from, id));
    // The start counts from 1 and is used here without taking one off, which puts the input one
    // character into the cell. That is enough, because inserting rows only needs the input to be
    // in row 1.
    tx.setSelectionStart(tx.TableCellStart(id, 1, 1));
    tx.setSelectionLength(0);
    // The second argument is the number of rows, so one row becomes four.
    tx.InsertTableRows(2, 3);
    EXPECT_EQ(tx.TableRowCount(id), 4);
    EXPECT_EQ(tx.TableCellText(id, 1, 1), QStringLiteral("%Datum%")); // rows went after row 1
    tx.setTableCellText(id, 3, 1, QStringLiteral("02.02.2024"));
    // From here on the Qt table is read directly, and it counts from 0: row 2, column 0 is the
    // cell that the control calls 3, 1.
    QTextTable* t = qobject_cast<QTextTable*>(tx.document()->rootFrame()->childFrames().first());
    // cell border, paragraph alignment and the italic of row 1's first character
    EXPECT_EQ(t->cellAt(2, 0).format().intProperty(Rtf::CellBorderBottomProperty), 10);
    QTextCursor c = t->cellAt(2, 0).firstCursorPosition();
    EXPECT_EQ(c.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignRight);
    // A cursor's character format is that of the character before it. One step into the cell makes
    // it the format of the cell's first character.
    c.movePosition(QTextCursor::NextCharacter);
    EXPECT_TRUE(c.charFormat().fontItalic());
    // Column 0 addresses the whole row and attribute 4 is the background. 15790320 is 0xF0F0F0,
    // that is 240 for red, green and blue alike.
    tx.setTableCellAttribute(id, 2, 0, 4, 15790320);
    for (int col = 1; col <= 3; ++col) {
        EXPECT_EQ(tx.TableCellAttribute(id, 2, col, 4), 15790320) << col;
        // A cell without a background of its own reads as white.
        EXPECT_EQ(tx.TableCellAttribute(id, 3, col, 4), 0xFFFFFF) << col;
    }
    // The red part sits in the lowest byte of the number, the reverse of the usual RRGGBB
    // notation.
    tx.setTableCellAttribute(id, 3, 2, 4, 0x0000FF); // red, one cell
    EXPECT_EQ(t->cellAt(2, 1).format().background().color(), QColor(255, 0, 0));
    // White as reported by the control is not stored as a colour: the neighbouring cell still has
    // no brush at all.
    EXPECT_EQ(t->cellAt(2, 0).format().background().style(), Qt::NoBrush);
}

TEST_F(Control, DeletingRowsAndTheOnlyRowRemovesTheTable)
{
    load(invoiceTemplate());
    int id = 0, from = 0;
    ASSERT_TRUE(tx.FindTable(from, id));
    tx.setSelectionStart(tx.TableCellStart(id, 1, 1));
    tx.InsertTableRows(2, 2);
    tx.setTableCellText(id, 2, 1, QStringLiteral("zwei"));
    tx.setTableCellText(id, 3, 1, QStringLiteral("drei"));
    tx.setSelectionStart(tx.TableCellStart(id, 1, 1));
    tx.DeleteTableRows();
    // One row and two inserted ones make three, and the delete takes only the row holding the
    // input. The former row 2 then answers as row 1.
    ASSERT_EQ(tx.TableRowCount(id), 2);
    EXPECT_EQ(tx.TableCellText(id, 1, 1), QStringLiteral("zwei"));
    // a selection over both rows takes the table
    tx.setSelectionStart(tx.TableCellStart(id, 1, 1) - 1);
    // The length is the distance from the selection start, so the start has to be set first. The
    // end lies at the last cell of row 2, which makes the selection touch both rows.
    tx.setSelectionLength(tx.TableCellStart(id, 2, 3) - tx.SelectionStart());
    tx.DeleteTableRows();
    from = 0;
    EXPECT_FALSE(tx.FindTable(from, id));
    // Only the table is gone. The paragraphs before and after it stay separate.
    EXPECT_EQ(tx.DocumentText(), QStringLiteral("%Name%, Rechnung %RechnungsNr%\n%Summe%\n%Name%"));
}

TEST_F(Control, InsertTableAndColumns)
{
    // Page width and margins are set first because a new table fills the column between them:
    // 11900 less twice 850 is 10200, or 3400 for each of three columns.
    tx.setPageWidth(11900);
    tx.setMarginLeft(850);
    tx.setMarginRight(850);
    tx.setSelectionStart(0);
    ASSERT_TRUE(tx.CanInsertTable());
    const int id = tx.InsertTable(1, 3, -1, 10);
    EXPECT_FALSE(tx.CanInsertTable()); // the input is in the table now
    EXPECT_EQ(tx.TableColumnCount(id), 3);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 1, 1) * 3, 10200);
    // The new column goes to the right of the input's column, so the input is first put into
    // column 2. It ends up in the new column 3.
    tx.setSelectionStart(tx.TableCellStart(id, 1, 2) - 1);
    tx.InsertTableColumn(2);
    EXPECT_EQ(tx.TableColumnCount(id), 4);
    EXPECT_EQ(tx.InputColumn(), 3);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 3, 1), 1000);
    // The old third column has moved to place 4 and kept its 3400, while the new one has 1000 of
    // its own.
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 4, 1), 3400);
    ASSERT_TRUE(tx.CanDeleteTableColumn());
    // Takes the column the input is in, which is the one just inserted, so the widths are back to
    // what they were.
    tx.DeleteTableColumn();
    EXPECT_EQ(tx.TableColumnCount(id), 3);
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 3, 1), 3400);
}

TEST_F(Control, LongDocumentHasSeveralPagesAndPrintsIntoPdf)
{
    load(invoiceTemplate());
    EXPECT_EQ(tx.PageCount(), 1);
    // With the input at the end of the text and nothing selected, each setSelectedText in the loop
    // appends one more line.
    tx.setSelectionStart(tx.DocumentText().size());
    for (int i = 0; i < 150; ++i)
        tx.setSelectedText(QStringLiteral("\nZeile %1 der Rechnung").arg(i));
    const int pages = tx.PageCount();
    // A range rather than a number, since line heights depend on the fonts installed.
    EXPECT_GE(pages, 3);
    EXPECT_LE(pages, 5);
    // The text area shrinks from 14816 twips, which is 16800 less twice 992, to 9808.
    tx.setMarginTop(6000); // less room per page: more pages
    EXPECT_GT(tx.PageCount(), pages);
    tx.setMarginTop(992);

    const QString pdf = dir.file(QStringLiteral("rechnung.pdf"));
    {
        // The writer and painter live in a block of their own because the PDF is complete only
        // after both are destroyed. The painter is declared second, so it ends before the writer
        // it draws on.
        QPdfWriter writer(pdf);
        writer.setResolution(300);
        writer.setPageSize(QPageSize(QPageSize::A4));
        // The document's own margins already place the text on the page, so the writer must not
        // add more.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        QPainter painter(&writer);
        tx.setPrintDevice(&painter);
        for (int page = 1; page <= tx.PageCount(); ++page) {
            // The writer starts out with an open first page. A call before page 1 would leave an
            // empty page in front.
            if (page > 1)
                writer.newPage();
            tx.PrintPage(page);
        }
        tx.PrintPage(tx.PageCount() + 1); // beyond the last page: nothing
    }
    const QByteArray bytes = readAll(pdf);
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page "), qsizetype(0) + bytes.count("/Type /Page") - bytes.count("/Type /Pages"));
    // The search text for a page also matches the page tree node, which is of type Pages, so those
    // matches are taken off before comparing with the page count.
    EXPECT_EQ(bytes.count("/Type /Page") - bytes.count("/Type /Pages"), tx.PageCount());
    // Setting this variable to a path keeps a copy of the PDF for a look by eye. QFile::copy does
    // not overwrite, so an existing file at that path stays as it is.
    if (qEnvironmentVariableIsSet("QUORVEL_KEEP_PDF"))
        QFile::copy(pdf, qEnvironmentVariable("QUORVEL_KEEP_PDF"));
}

TEST_F(Control, BadFileLeavesTheDocumentAsItWas)
{
    load(invoiceTemplate());
    const QString before = DocumentDump::dump(*tx.document());
    const QByteArray good = invoiceTemplate();
    // Two kinds of damage: a file cut off in the middle, and one whose \bin announces more bytes
    // than follow.
    for (const QByteArray& bad : {good.left(good.size() / 2), QByteArray("{\\rtf1 {\\pict\\bin999 x}}")}) {
        write(file, bad);
        // Written out instead of EXPECT_THROW because the number and the text of the error are
        // checked too.
        try {
            tx.LoadDocument(file);
            ADD_FAILURE() << "a broken file loaded";
        } catch (const TextControlError& e) {
            EXPECT_EQ(e.number(), TextControlError::kBadDocument);
            EXPECT_FALSE(e.text().isEmpty());
        }
        // Compared after each bad file and over the full dump, so a load that had already replaced
        // part of the text, formats or tables would be noticed.
        EXPECT_EQ(DocumentDump::dump(*tx.document()), before);
    }
    EXPECT_THROW(tx.LoadDocument(dir.file(QStringLiteral("fehlt.rtf"))), TextControlError);
    EXPECT_EQ(DocumentDump::dump(*tx.document()), before);
}

TEST_F(Control, FileWithoutRtfHeaderIsPlainText)
{
    // Without the header the braces and \b are ordinary characters. Byte 0x80 is read by code page
    // 1252 as the euro sign, and the CR LF pair becomes one line break.
    write(file, "Erste Zeile \x80\r\n{\\b keine Formatierung}");
    tx.LoadDocument(file);
    EXPECT_EQ(tx.DocumentText(), QStringLiteral("Erste Zeile €\n{\\b keine Formatierung}"));
}

TEST_F(Control, FailedSaveLeavesThePreviousFileByteForByte)
{
    load(invoiceTemplate());
    const QByteArray previous = readAll(file);
    tx.setSelectionStart(0);
    tx.setSelectedText(QStringLiteral("geändert "));
    // the disk fills up halfway through the write
    TextControl::setFileWriter([](QIODevice& f, const QByteArray& data) {
        // Half the data reaches the device before the failure is reported, so a save that wrote
        // straight into the old file would already have damaged it.
        f.write(data.left(data.size() / 2));
        return false;
    });
    EXPECT_THROW(tx.SaveDocument(file), TextControlError);
    // The writer is set on the class and not on one control, so it would stay in force for later
    // saves. An empty function brings the normal writing back. EXPECT_THROW does not leave the
    // test, so this line is reached even if the check before it fails.
    TextControl::setFileWriter({});
    EXPECT_EQ(readAll(file), previous);
    // The folder must hold just the one file, with no half-written helper file left beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("vorlage.rtf")});
    // a folder that does not exist
    EXPECT_THROW(tx.SaveDocument(dir.file(QStringLiteral("fehlt/vorlage.rtf"))), TextControlError);
    // and the save that works replaces it whole
    tx.SaveDocument(file);
    // Either spelling of the umlaut will do, raw UTF-8 or the code page escape. What counts is
    // that the edit has arrived.
    EXPECT_TRUE(readAll(file).contains("geändert") || readAll(file).contains("ge\\'e4ndert"));
}

TEST_F(Control, SaveIntoReadOnlyFolderLeavesThePreviousFile)
{
    // File permissions do not stop root, so the save would succeed and the test would fail for no
    // fault of the control.
    if (geteuid() == 0)
        GTEST_SKIP() << "the superuser writes into read-only folders";
    load(invoiceTemplate());
    const QByteArray previous = readAll(file);
    // Without the write bit no new file can be created in the folder. The execute bit stays,
    // because without it the file inside could not be reached at all.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    EXPECT_THROW(tx.SaveDocument(file), TextControlError);
    // Write permission is given back before the temporary folder is removed, which needs it. The
    // check above is not fatal, so this is reached either way.
    QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_EQ(readAll(file), previous);
}

TEST_F(Control, InputEventWhenTheInputEntersATable)
{
    load(invoiceTemplate());
    // The spy is attached after loading, so only input moves made by the test are counted. The
    // first move puts the input outside the table, so that the later one is an entry.
    QSignalSpy spy(&tx, &TextControl::InputEvent);
    tx.setSelectionStart(0);
    int id = 0, from = 0;
    ASSERT_TRUE(tx.FindTable(from, id));
    tx.setSelectionStart(tx.TableCellStart(id, 1, 1));
    EXPECT_EQ(spy.count(), 1);
    tx.setSelectionStart(tx.TableCellStart(id, 1, 2)); // moving inside the table: no new event
    EXPECT_EQ(spy.count(), 1);
}

TEST_F(Control, KeyEventCarriesKeyAndShiftAndACleardKeyIsNotHandled)
{
    tx.show();
    QList<QPair<int, int>> seen;
    QObject::connect(&tx, &TextControl::KeyEvent, [&](int& key, int& shift) {
        if (key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt)
            return; // the modifier keys themselves come as keys too
        seen.append({key, shift});
        // The handler gets both values by reference. Setting the key to 0 tells the control that
        // the key is dealt with, and the editor must not act on it. In the mask Shift is 1 and
        // Ctrl is 2, so the two together give 3.
        if (shift == 2 && key == 'X')
            key = 0;
    });
    QTest::keyClicks(tx.editor(), QStringLiteral("ab"));
    QTest::keyClick(tx.editor(), Qt::Key_A, Qt::ControlModifier); // select all, handled by the editor
    QTest::keyClick(tx.editor(), Qt::Key_X, Qt::ControlModifier); // cleared: no cut
    QTest::keyClick(tx.editor(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(seen.size(), 5);
    EXPECT_EQ(seen[0], (QPair<int, int>{'A', 0}));
    EXPECT_EQ(seen[3], (QPair<int, int>{'X', 2}));
    EXPECT_EQ(seen[4], (QPair<int, int>{'C', 3}));
    // Ctrl+A had selected the whole text, so a cut that got through would have left the document
    // empty.
    EXPECT_EQ(tx.DocumentText(), QStringLiteral("ab"));
}

TEST_F(Control, FindErrorsGoThroughErrorEvent)
{
    load(invoiceTemplate());
    QList<int> numbers;
    QObject::connect(&tx, &TextControl::ErrorEvent, [&](int number, const QString&, bool& handled) {
        numbers.append(number);
        // Marking the error as handled keeps the control from showing its own message, which would
        // wait for an answer in the middle of the test.
        handled = true;
    });
    tx.setSelectionStart(0);
    EXPECT_TRUE(tx.findNext(QStringLiteral("%Summe%")));
    EXPECT_EQ(tx.SelectedText(), QStringLiteral("%Summe%"));
    EXPECT_FALSE(tx.findNext(QStringLiteral("%Summe%")));
    EXPECT_FALSE(tx.findNext(QStringLiteral("%Fehlt%")));
    // The first number is for a text that occurs but not again behind the last hit, the second for
    // a text that does not occur at all.
    EXPECT_EQ(numbers, (QList<int>{30104, 30106}));
    // Unlike the merge helper in the fixture, replaceAll also replaces the hit inside the table,
    // hence 3.
    EXPECT_EQ(tx.replaceAll(QStringLiteral("%Name%"), QStringLiteral("X")), 3);
}

TEST_F(Control, UnhandledErrorEventShowsTheControlsMessage)
{
    ScriptedPrompt prompt;
    // The answer has to be lined up before the search, because findNext brings up the message
    // itself when no handler takes the error.
    prompt.ok(QStringLiteral("Der Suchtext ist nicht vorhanden"));
    tx.findNext(QStringLiteral("nichts"));
    // Nothing pending means that the expected message really came and used up the answer.
    EXPECT_EQ(prompt.pending(), 0u);
}

TEST_F(Control, UndoAfterAnEditButNotAfterLoading)
{
    load(invoiceTemplate());
    EXPECT_EQ(tx.CanUndo(), 0);
    tx.setSelectionStart(0);
    tx.setSelectedText(QStringLiteral("neu "));
    EXPECT_EQ(tx.CanUndo(), 1);
    tx.Undo();
    EXPECT_TRUE(tx.DocumentText().startsWith(QStringLiteral("%Name%")));
}

TEST_F(Control, PictureInsertedScaledAndSaved)
{
    const QString png = dir.file(QStringLiteral("logo.png"));
    QImage image(40, 20, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    ASSERT_TRUE(image.save(png));
    tx.setSelectionStart(0);
    // The length 3 takes in the zero byte that ends the literal, so the data given is CR, LF and
    // NUL.
    tx.InsertData(QByteArray("\r\n", 3));
    tx.InsertImage(png, 100, 100);
    tx.InsertData(QByteArray("\r\n", 3));
    // The scale calls still refer to the picture although a line break has been inserted behind it
    // since.
    EXPECT_EQ(tx.ObjectScaleX(), 100);
    tx.setObjectScaleX(50);
    tx.setObjectScaleY(50);
    EXPECT_EQ(tx.ObjectScaleY(), 50);
    EXPECT_THROW(tx.InsertImage(dir.file(QStringLiteral("fehlt.png"))), TextControlError);
    tx.SaveDocument(file);
    TextControl again;
    again.LoadDocument(file);
    // At 15 twips per pixel the 40 by 20 picture has a goal size of 600 by 300. The scale of 50
    // percent is stored beside it and not worked into it, so the size shown is 20 by 10.
    EXPECT_TRUE(DocumentDump::dump(*again.document()).contains(QStringLiteral("I 1 20x10 kind=png w=40 h=20 gw=600 gh=300 sx=50 sy=50")));
}

TEST_F(Control, PageSetupAndDefaultTabsRoundTrip)
{
    tx.setPageWidth(11900);
    tx.setPageHeight(16800);
    tx.setMarginLeft(500);
    tx.setMarginRight(600);
    tx.setMarginTop(850);
    tx.setMarginBottom(850);
    for (int i = 1; i <= 9; ++i) {
        // The index chooses which tab stop the next position call reads or writes, so it has to be
        // set first. Stop 3 gets 3 times 1010.
        tx.setTabStopIndex(i);
        tx.setTabStopPosition(i * 1010);
    }
    tx.setTabStopIndex(3);
    EXPECT_EQ(tx.TabStopPosition(), 3030);
    tx.setZoomPercent(5);
    // A zoom of 5 is raised to the smallest value allowed, 10.
    EXPECT_EQ(tx.ZoomPercent(), 10);
    // The text is set after the page values, and the sizes checked in the second control show that
    // replacing it does not reset them.
    tx.setDocumentText(QStringLiteral("Text"));
    tx.SaveDocument(file);
    TextControl again;
    again.LoadDocument(file);
    EXPECT_EQ(again.MarginLeft(), 500);
    EXPECT_EQ(again.MarginRight(), 600);
    EXPECT_EQ(again.PageHeight(), 16800);
    EXPECT_EQ(again.DocumentText(), QStringLiteral("Text"));
}

TEST_F(Control, SearchGoingOnAfterEachHitFindsEveryOccurrenceOnce)
{
    tx.setDocumentText(QStringLiteral("%A%%A% x %A%"));
    QList<int> hits;
    // Going on one character behind each hit is enough to get past it. The limit of ten hits ends
    // the loop if a search ever stood still.
    for (int p = 0; (p = tx.FindText(QStringLiteral("%A%"), p)) >= 0 && hits.size() < 10; ++p)
        hits.append(p);
    EXPECT_EQ(hits, (QList<int>{0, 3, 9}));
    // the same call gives the same answer, whatever was asked before
    EXPECT_EQ(tx.FindText(QStringLiteral("%A%"), 1), 3);
    EXPECT_EQ(tx.FindText(QStringLiteral("%A%"), 1), 3);
}

namespace {
// the rightmost column of the view that holds ink
int inkRight(TextControl& tx)
{
    // Grabs the viewport and not the whole editor, so the frame and the scroll bars do not count
    // as ink. Faint edges of smoothed letters are lighter than the threshold of 128 and are left
    // out. A view without ink gives -1.
    const QImage image = tx.editor()->viewport()->grab().toImage();
    int right = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                right = std::max(right, x);
    return right;
}

QString numberedLines(int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("Zeile %1 mit etwas Text").arg(i);
    return lines.join(QLatin1Char('\n'));
}
} // namespace

TEST_F(Control, ViewDrawsTheDocumentAtTheZoom)
{
    tx.resize(900, 600);
    tx.show();
    tx.setDocumentText(QStringLiteral("MMMMMMMMMM"));
    const int atHundred = inkRight(tx);
    // Makes sure there is enough ink for the ratios below to mean something. With nothing drawn
    // they would compare -1 with -2, within the tolerance.
    ASSERT_GT(atHundred, 20);
    tx.setZoomPercent(200);
    // The left margin is zoomed along with the letters, so the whole distance doubles. The
    // tolerance allows for rounding of glyph positions.
    EXPECT_NEAR(inkRight(tx), 2 * atHundred, 4);
    tx.setZoomPercent(50);
    EXPECT_NEAR(inkRight(tx), atHundred / 2, 3);
    tx.setZoomPercent(100);
    EXPECT_EQ(inkRight(tx), atHundred);
}

TEST_F(Control, ViewScrollsAndClicksOverTheZoomedPage)
{
    tx.resize(900, 400);
    tx.show();
    tx.setDocumentText(numberedLines(60));
    QTextEdit* view = tx.editor();
    QTextDocument* doc = tx.document();
    tx.setZoomPercent(200);
    const int height = qCeil(doc->documentLayout()->documentSize().height() * 2);
    // The scroll range is the height of the zoomed page less what the view shows at once, in view
    // pixels.
    EXPECT_EQ(view->verticalScrollBar()->maximum(), height - view->viewport()->height());

    // a click on the sixth character of the second line, where the zoomed view shows it
    view->verticalScrollBar()->setValue(0);
    const QTextBlock second = doc->findBlockByNumber(1);
    const QRectF box = doc->documentLayout()->blockBoundingRect(second);
    const QTextLine line = second.layout()->lineAt(0);
    // The point is in page units, with the vertical middle of the line so that rounding cannot
    // land on a neighbouring line. Multiplying it by the zoom of 2 gives the pixel to click.
    const QPointF onPage(box.left() + line.cursorToX(5), box.top() + line.y() + line.height() / 2);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, (onPage * 2).toPoint());
    EXPECT_EQ(tx.SelectionStart(), second.position() + 5);

    // and scrolled down by 100 pixels
    view->verticalScrollBar()->setValue(100);
    const QPoint click = (onPage * 2).toPoint();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, click);
    // The way back from a view pixel to the page: add the scroll offset first, then divide by the
    // zoom. The 100 pixels scrolled are 50 page units.
    const int hit = doc->documentLayout()->hitTest((QPointF(click) + QPointF(0, 100)) / 2, Qt::FuzzyHit);
    EXPECT_EQ(tx.SelectionStart(), hit);
    // The same pixel must now hit other text. Otherwise a view that ignored scrolling would pass
    // as well.
    EXPECT_NE(hit, second.position() + 5);
}

// The editor would size its scroll bars for the page at 100 % and the zoomed view for the
// zoomed page, each taking the other's scroll bar away again: a page that fits the view at
// 100 % but not at 200 % kept the program busy for ever. The zoomed page decides, and back
// at 100 % the editor's own sizing holds again.
TEST_F(Control, ZoomedViewSettlesItsScrollBars)
{
    tx.resize(900, 600);
    tx.show();
    tx.setDocumentText(QStringLiteral("Erste Zeile\nZweite Zeile"));
    QTextEdit* view = tx.editor();
    QScrollBar* across = view->horizontalScrollBar();
    QScrollBar* down = view->verticalScrollBar();
    const QSizeF page = tx.document()->documentLayout()->documentSize();
    // These two lines check that the page is of the kind in question: it fits at 100 percent and
    // is too wide at 200. With another page width the test would show nothing.
    ASSERT_LT(page.width(), view->viewport()->width());
    ASSERT_GT(2 * page.width(), view->viewport()->width());

    tx.setZoomPercent(200);
    // Lets the pending layout and resize events run. Scroll bars that kept switching each other
    // would never let this call return.
    QApplication::processEvents();
    EXPECT_TRUE(across->isVisible());
    EXPECT_EQ(across->maximum(), qCeil(2 * page.width()) - view->viewport()->width());
    EXPECT_FALSE(down->isVisible());

    tx.setZoomPercent(100);
    QApplication::processEvents();
    EXPECT_FALSE(across->isVisible());
    EXPECT_EQ(across->maximum(), 0);
    EXPECT_EQ(down->maximum(), 0);
}

// The view shows the page: the text stands one margin right of and below the page's corner,
// in a column as wide as the page between its margins, whatever replaced the text. Setting a
// margin is no edit of the text: nothing to undo, no change reported, and an undo of an edit
// made afterwards leaves the text on the margins.
TEST_F(Control, ViewShowsThePageMarginsAndAMarginIsNoEdit)
{
    tx.setDocumentText(QStringLiteral("Text"));
    // Attached after the text is set, so only changes reported from here on are counted.
    QSignalSpy changed(&tx, &TextControl::TextChanged);
    tx.setPageWidth(11900);
    tx.setMarginLeft(1500);
    tx.setMarginRight(900);
    tx.setMarginTop(750);
    const auto corner = [this] {
        return tx.document()->documentLayout()->blockBoundingRect(tx.document()->firstBlock()).topLeft();
    };
    const auto column = [this] { return tx.document()->firstBlock().layout()->lineAt(0).width(); };
    // 1500 and 750 twips at 15 per pixel are 100 and 50.
    EXPECT_EQ(corner(), QPointF(100, 50));
    // 9500 twips are left between the margins, which is 633.33 pixels, rounded to 633.
    EXPECT_EQ(column(), qRound((11900 - 1500 - 900) / 15.0));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(tx.CanUndo(), 0);

    tx.setSelectionStart(0);
    tx.setSelectedText(QStringLiteral("Neuer "));
    EXPECT_EQ(tx.CanUndo(), 1);
    tx.Undo();
    EXPECT_EQ(tx.DocumentText(), QStringLiteral("Text"));
    EXPECT_EQ(tx.CanUndo(), 0);
    EXPECT_EQ(corner(), QPointF(100, 50));

    tx.setDocumentText(QStringLiteral("Anderer Text"));
    EXPECT_EQ(corner(), QPointF(100, 50));
    // Clearing the contents keeps the margins, whereas a loaded file brings its own, as the next
    // steps show.
    tx.ResetContents();
    tx.setSelectedText(QStringLiteral("Leer"));
    EXPECT_EQ(corner(), QPointF(100, 50));
    load("{\\rtf1\\ansi\\paperw11900\\margl300\\margr600\\margt150 Vorlage}");
    // The margins now come from the file: 300 and 150 twips are 20 and 10 pixels.
    EXPECT_EQ(corner(), QPointF(20, 10));
    EXPECT_EQ(column(), qRound((11900 - 300 - 600) / 15.0));
}

// A bulk edit moves the input with its edits, but the view's input only once, at its end:
// the view does not lay the text out to show every step of a merge.
TEST_F(Control, BulkEditHandsTheInputToTheViewAtItsEnd)
{
    load("{\\rtf1\\ansi abc %Name% ghi}");
    // Gives the view a known place, 1, to be found at as long as the bulk edit runs.
    tx.setSelectionStart(1);
    int viewMoves = 0;
    QObject::connect(tx.editor(), &QTextEdit::cursorPositionChanged, [&] { ++viewMoves; });
    tx.beginBulkEdit();
    tx.beginBulkEdit();   // nested: the outermost end counts
    replaceOutsideTables(QStringLiteral("%Name%"), QStringLiteral("Meier"));
    tx.setSelectionStart(4);
    tx.setSelectionLength(5);
    // The control already answers with its new selection while the view still stands at the old
    // place.
    EXPECT_EQ(tx.SelectedText(), "Meier");
    tx.endBulkEdit();
    // Only the inner bulk edit has ended here, so the view must not have moved yet.
    EXPECT_EQ(viewMoves, 0);
    EXPECT_EQ(tx.editor()->textCursor().position(), 1);
    tx.endBulkEdit();
    // The outer end hands over the last selection as a whole, start and length, and not just a
    // position.
    EXPECT_EQ(tx.editor()->textCursor().selectionStart(), 4);
    EXPECT_EQ(tx.editor()->textCursor().selectedText(), "Meier");
    EXPECT_EQ(tx.SelectedText(), "Meier");
    EXPECT_EQ(tx.DocumentText(), "abc Meier ghi");
}
