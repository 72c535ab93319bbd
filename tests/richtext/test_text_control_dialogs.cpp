/*
 * Drives the control's modal dialogs and its picture double-click from outside, then reads the
 * outcome from the document or through the control's own getters. Each dialog call blocks until
 * the dialog closes, so a ModalCloser has to exist before the call; its callback fills the widgets
 * by object name while the dialog is open. Document margins and tab positions times 15 give the
 * units the dialogs take, which is why the checks multiply and round.
 */
#include "platform/TextControl.h"
#include "support/ModalCloser.h"
#include "support/TempDir.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTextEdit>
#include <gtest/gtest.h>

namespace {

// Fills a dialog through its named controls and presses OK (or the named button).
template <typename Fill>
ModalCloser answering(Fill fill)
{
    // The lambda holds fill by value because the returned closer outlives the parameter. OK comes
    // after the filling, and only while the dialog is still visible, so a button in fill that
    // already closed it is not followed by a second finish.
    return ModalCloser([fill](QWidget& w) {
        fill(w);
        if (auto* d = qobject_cast<QDialog*>(&w); d && d->isVisible())
            d->accept();
    });
}

} // namespace

TEST(ControlDialogs, CharacterDialogFormatsTheSelection)
{
    TextControl tx;
    tx.setDocumentText(QStringLiteral("Summe"));
    tx.setSelectionStart(0);
    tx.setSelectionLength(5);
    auto closer = answering([](QWidget& w) {
        w.findChild<QCheckBox*>(QStringLiteral("chkBold"))->setChecked(true);
        w.findChild<QSpinBox*>(QStringLiteral("spnSize"))->setValue(14);
    });
    tx.CharacterDialog();
    ASSERT_EQ(closer.titles(), QStringList{QStringLiteral("Zeichen")});
    QTextCursor c(tx.document());
    // charFormat() describes the character before the cursor, so position 3 reads the third
    // letter, inside the five selected ones.
    c.setPosition(3);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().fontPointSize(), 14);
}

TEST(ControlDialogs, CancelledParagraphDialogChangesNothing)
{
    TextControl tx;
    tx.setDocumentText(QStringLiteral("Absatz"));
    {
        // This closer is confined to the block, so it is gone before the accepting one is made.
        // The alignment is changed here too, which proves that the choice reaches the document
        // only through OK.
        ModalCloser closer([](QWidget& w) {
            w.findChild<QComboBox*>(QStringLiteral("cmbAlign"))->setCurrentIndex(1);
        }); // closed without OK
        tx.ParagraphDialog();
        EXPECT_EQ(closer.count(), 1);
    }
    EXPECT_FALSE(tx.document()->begin().blockFormat().alignment() & Qt::AlignRight);
    auto ok = answering([](QWidget& w) {
        w.findChild<QComboBox*>(QStringLiteral("cmbAlign"))->setCurrentIndex(1);
        w.findChild<QSpinBox*>(QStringLiteral("spnLeft"))->setValue(567);
    });
    tx.ParagraphDialog();
    const QTextBlockFormat f = tx.document()->begin().blockFormat();
    EXPECT_TRUE(f.alignment() & Qt::AlignRight);
    // 567 is stored as 567 / 15 = 37.8; rounding absorbs the floating-point error on the way back.
    EXPECT_EQ(qRound(f.leftMargin() * 15), 567);
}

TEST(ControlDialogs, BulletAndTabDialogs)
{
    TextControl tx;
    tx.setDocumentText(QStringLiteral("Punkt"));
    {
        auto closer = answering([](QWidget& w) { w.findChild<QComboBox*>(QStringLiteral("cmbKind"))->setCurrentIndex(2); });
        tx.BulletDialog();
    }
    // Fatal on failure, since the next line dereferences the list.
    ASSERT_NE(tx.document()->begin().textList(), nullptr);
    EXPECT_EQ(tx.document()->begin().textList()->format().style(), QTextListFormat::ListDecimal);
    {
        auto closer = answering([](QWidget& w) {
            w.findChild<QSpinBox*>(QStringLiteral("spnPosition"))->setValue(9000);
            w.findChild<QComboBox*>(QStringLiteral("cmbTabKind"))->setCurrentIndex(1);
            // Position and kind have to be in place before this click; OK follows from
            // answering(). The expected stored position is 9000 / 15 = 600.
            w.findChild<QPushButton*>(QStringLiteral("btnSet"))->click();
        });
        tx.TabDialog();
    }
    const auto tabs = tx.document()->begin().blockFormat().tabPositions();
    ASSERT_EQ(tabs.size(), 1);
    EXPECT_EQ(qRound(tabs[0].position * 15), 9000);
    EXPECT_EQ(tabs[0].type, QTextOption::RightTab);
}

TEST(ControlDialogs, FindReplaceDialogReplacesEveryOccurrence)
{
    TextControl tx;
    tx.setDocumentText(QStringLiteral("%A% und %A%"));
    auto closer = answering([](QWidget& w) {
        w.findChild<QLineEdit*>(QStringLiteral("txtFind"))->setText(QStringLiteral("%A%"));
        w.findChild<QLineEdit*>(QStringLiteral("txtReplace"))->setText(QStringLiteral("B"));
        // The button does the replacing, and both occurrences must change in one click.
        w.findChild<QPushButton*>(QStringLiteral("btnReplaceAll"))->click();
    });
    tx.FindReplaceDialog(2);
    EXPECT_EQ(tx.DocumentText(), QStringLiteral("B und B"));
}

TEST(ControlDialogs, TableAttributesDialogSetsWidthAndRowBackground)
{
    TextControl tx;
    const int id = tx.InsertTable(2, 2);
    // Runs before a closer exists: without a table the call must throw instead of opening a dialog
    // that nothing here would close.
    EXPECT_THROW(([&] { TextControl other; other.TableAttributesDialog(); })(), TextControlError);
    auto closer = answering([](QWidget& w) {
        w.findChild<QSpinBox*>(QStringLiteral("spnWidth"))->setValue(2500);
        w.findChild<QCheckBox*>(QStringLiteral("chkWholeRow"))->setChecked(true);
    });
    tx.TableAttributesDialog();
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 1, 1), 2500);
    // Column 2 is read so that the check covers another cell of the row than the width check
    // above.
    EXPECT_EQ(tx.TableCellAttribute(id, 1, 2, 4), 0xFFFFFF);
}

TEST(ControlEvents, DoubleClickOnAPictureRaisesObjectZoomEvent)
{
    TempDir dir;
    const QString png = dir.file(QStringLiteral("bild.png"));
    QImage image(60, 60, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    TextControl tx;
    tx.resize(800, 600);
    tx.show();
    tx.InsertImage(png, 200, 200);
    int zooms = 0;
    QObject::connect(&tx, &TextControl::ObjectZoomEvent, [&] { ++zooms; });
    QTest::mouseDClick(tx.editor()->viewport(), Qt::LeftButton, {}, QPoint(500, 500)); // beside it
    EXPECT_EQ(zooms, 0);
    // The picture is the document's first character, so a fresh cursor at position 0 gives its top
    // left corner. An offset of 30 is inside it even at the unscaled 60 pixels.
    const QRect picture = tx.editor()->cursorRect(QTextCursor(tx.document()));
    QTest::mouseDClick(tx.editor()->viewport(), Qt::LeftButton, {}, QPoint(picture.left() + 30, picture.top() + 30));
    EXPECT_EQ(zooms, 1);
    EXPECT_EQ(tx.ObjectScaleX(), 200);
}
