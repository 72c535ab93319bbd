// The small dialogs of the word-processing control: character, paragraph, bullets and
// numbering, tab stops, find and replace, table attributes. Each works on the selection or
// the paragraph at the input position, and changes nothing when it is cancelled.
#include "platform/TextControl.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFontComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QTextTable>

namespace {

// Multiply by it to show a stored length in twips, divide by it to store what was typed. The
// rounding is done on the way to the screen, so an accepted length goes back as a whole number of
// twips.
constexpr double kUnit = Rtf::kTwipsPerUnit;

// The row that ends a dialog whose changes wait for confirmation: the buttons close it through
// accept or reject, and the caller compares exec() with Accepted before it touches the document.
// The dialog owns the box, but the caller still has to put it into the layout.
QDialogButtonBox* okCancel(QDialog& dialog)
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Abbrechen"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// A length field in twips. Fields that must not go below zero pass their own minimum; the negative
// default leaves room for a hanging first line.
QSpinBox* twipsBox(QWidget* parent, int value, int min = -20000)
{
    auto* box = new QSpinBox(parent);
    // The range has to come before the value: a new spin box ends at 99 and would cut the value
    // down to that. A value outside the range given here is clamped too, and OK then stores the
    // clamped one.
    box->setRange(min, 40000);
    box->setSuffix(QStringLiteral(" Twips"));
    box->setValue(value);
    return box;
}

} // namespace

// Shows the character format at the input position and, on OK, writes all six properties at once.
// A selection of mixed formats therefore becomes uniform in these six, even where the user changed
// just one of them.
void TextControl::CharacterDialog()
{
    QTextCursor c = editor_->textCursor();
    const QTextCharFormat current = c.charFormat();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgCharacter"));
    dialog.setWindowTitle(QStringLiteral("Zeichen"));
    auto* form = new QFormLayout(&dialog);
    auto* font = new QFontComboBox(&dialog);
    font->setObjectName(QStringLiteral("cmbFont"));
    // Text without a font family of its own yields an empty list, and the document's font is shown
    // instead.
    font->setCurrentFont(QFont(current.fontFamilies().toStringList().value(0, DocumentFontName())));
    auto* size = new QSpinBox(&dialog);
    size->setObjectName(QStringLiteral("spnSize"));
    size->setRange(1, 400);
    // A point size of 0 means that the text sets none, so the document's size stands in. Sizes are
    // whole points here: 10.5 is shown as 11, and OK writes 11.
    size->setValue(current.fontPointSize() > 0 ? qRound(current.fontPointSize()) : DocumentFontSize());
    auto* bold = new QCheckBox(QStringLiteral("&Fett"), &dialog);
    bold->setObjectName(QStringLiteral("chkBold"));
    // Weights from DemiBold up count as bold. OK knows just Bold and Normal, so a DemiBold text
    // comes back as Bold.
    bold->setChecked(current.fontWeight() >= QFont::DemiBold);
    auto* italic = new QCheckBox(QStringLiteral("&Kursiv"), &dialog);
    italic->setObjectName(QStringLiteral("chkItalic"));
    italic->setChecked(current.fontItalic());
    auto* underline = new QCheckBox(QStringLiteral("&Unterstrichen"), &dialog);
    underline->setObjectName(QStringLiteral("chkUnderline"));
    underline->setChecked(current.fontUnderline());
    auto* strike = new QCheckBox(QStringLiteral("&Durchgestrichen"), &dialog);
    strike->setObjectName(QStringLiteral("chkStrike"));
    strike->setChecked(current.fontStrikeOut());
    form->addRow(QStringLiteral("Schriftart:"), font);
    form->addRow(QStringLiteral("Größe:"), size);
    form->addRow(bold);
    form->addRow(italic);
    form->addRow(underline);
    form->addRow(strike);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextCharFormat f;
    f.setFontFamilies(QStringList{font->currentFont().family()});
    f.setFontPointSize(size->value());
    f.setFontWeight(bold->isChecked() ? QFont::Bold : QFont::Normal);
    f.setFontItalic(italic->isChecked());
    f.setFontUnderline(underline->isChecked());
    f.setFontStrikeOut(strike->isChecked());
    // Merging leaves properties that are not in f, such as the text colour, as they were. With no
    // selection the format applies to what is typed next.
    editor_->mergeCurrentCharFormat(f);
}

// The fields show the paragraph at the input position, but OK writes them to every paragraph the
// selection touches, so these all end up with the same alignment, indents and spacing.
void TextControl::ParagraphDialog()
{
    QTextCursor c = editor_->textCursor();
    const QTextBlockFormat current = c.blockFormat();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgParagraph"));
    dialog.setWindowTitle(QStringLiteral("Absatz"));
    auto* form = new QFormLayout(&dialog);
    auto* align = new QComboBox(&dialog);
    align->setObjectName(QStringLiteral("cmbAlign"));
    align->addItems({QStringLiteral("Links"), QStringLiteral("Rechts"), QStringLiteral("Zentriert"), QStringLiteral("Blocksatz")});
    // The alignment may also carry vertical flags; the mask drops them before the horizontal ones
    // are tested.
    const Qt::Alignment a = current.alignment() & Qt::AlignHorizontal_Mask;
    // The index follows the order of the entries above and of kAlign below; the three must change
    // together. An alignment with none of the tested flags counts as left.
    align->setCurrentIndex(a & Qt::AlignRight ? 1 : a & Qt::AlignHCenter ? 2 : a & Qt::AlignJustify ? 3 : 0);
    auto* left = twipsBox(&dialog, qRound(current.leftMargin() * kUnit), 0);
    left->setObjectName(QStringLiteral("spnLeft"));
    auto* right = twipsBox(&dialog, qRound(current.rightMargin() * kUnit), 0);
    right->setObjectName(QStringLiteral("spnRight"));
    // The one field here that may be negative: the first line then starts to the left of the
    // others.
    auto* first = twipsBox(&dialog, qRound(current.textIndent() * kUnit));
    first->setObjectName(QStringLiteral("spnFirst"));
    auto* before = twipsBox(&dialog, qRound(current.topMargin() * kUnit), 0);
    before->setObjectName(QStringLiteral("spnBefore"));
    auto* after = twipsBox(&dialog, qRound(current.bottomMargin() * kUnit), 0);
    after->setObjectName(QStringLiteral("spnAfter"));
    form->addRow(QStringLiteral("Ausrichtung:"), align);
    form->addRow(QStringLiteral("Einzug links:"), left);
    form->addRow(QStringLiteral("Einzug rechts:"), right);
    form->addRow(QStringLiteral("Erste Zeile:"), first);
    form->addRow(QStringLiteral("Abstand vor:"), before);
    form->addRow(QStringLiteral("Abstand nach:"), after);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    static const Qt::Alignment kAlign[4] = {Qt::AlignLeft, Qt::AlignRight, Qt::AlignHCenter, Qt::AlignJustify};
    // A fresh format holding just the six edited properties, so that the merge keeps the rest of
    // each paragraph's format, such as its tab stops and its list.
    QTextBlockFormat f;
    f.setAlignment(kAlign[align->currentIndex()]);
    f.setLeftMargin(left->value() / kUnit);
    f.setRightMargin(right->value() / kUnit);
    f.setTextIndent(first->value() / kUnit);
    f.setTopMargin(before->value() / kUnit);
    f.setBottomMargin(after->value() / kUnit);
    c.mergeBlockFormat(f);
}

// Applies the chosen kind in two steps: the paragraphs first leave the list they are in, then,
// unless "Keine" was chosen, form a new one. Accepting an unchanged kind does this as well, so a
// numbered paragraph taken out of the middle of a list starts again at 1.
void TextControl::BulletDialog()
{
    QTextCursor c = editor_->textCursor();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgBullets"));
    dialog.setWindowTitle(QStringLiteral("Aufzählungen und Nummerierung"));
    auto* form = new QFormLayout(&dialog);
    auto* kind = new QComboBox(&dialog);
    kind->setObjectName(QStringLiteral("cmbKind"));
    kind->addItems({QStringLiteral("Keine"), QStringLiteral("Aufzählung"), QStringLiteral("Nummerierung")});
    // Any list style other than decimal numbers is shown as a bullet list.
    if (QTextList* list = c.currentList())
        kind->setCurrentIndex(list->format().style() == QTextListFormat::ListDecimal ? 2 : 1);
    form->addRow(QStringLiteral("Art:"), kind);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Leaving the old list and making the new one become a single step for undo.
    c.beginEditBlock();
    if (QTextList* list = c.currentList()) {
        // the selected paragraphs leave their list
        QTextCursor each(c);
        // A second cursor walks the paragraphs, so c keeps the selection that createList needs
        // afterwards. Format changes do not move characters, so end stays valid throughout the
        // loop.
        const int end = c.selectionEnd();
        each.setPosition(c.selectionStart());
        for (;;) {
            list->remove(each.block());
            // Read after the removal, because a block format also carries the list membership: an
            // earlier copy written back would return the paragraph to its list. The indent is
            // reset because QTextList::remove adds the list's indent to the paragraph.
            QTextBlockFormat bf = each.blockFormat();
            bf.setIndent(0);
            each.setBlockFormat(bf);
            // The length includes the paragraph's end mark. A paragraph at 10 of length 6 is the
            // last one for a selection ending at 15 (16 > 15); with an end of 16 the walk goes on
            // to the paragraph that starts there.
            if (each.block().position() + each.block().length() > end || !each.movePosition(QTextCursor::NextBlock))
                break;
        }
    }
    if (kind->currentIndex() > 0) {
        QTextListFormat lf;
        lf.setStyle(kind->currentIndex() == 1 ? QTextListFormat::ListDisc : QTextListFormat::ListDecimal);
        lf.setIndent(1);
        c.createList(lf);
    }
    c.endEditBlock();
}

// The buttons edit tabs, a copy of the stops of the paragraph at the input position. The document
// sees the result on OK, when the list replaces the stops of every selected paragraph.
void TextControl::TabDialog()
{
    QTextCursor c = editor_->textCursor();
    QList<QTextOption::Tab> tabs = c.blockFormat().tabPositions();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgTabs"));
    dialog.setWindowTitle(QStringLiteral("Tabulatoren"));
    auto* layout = new QVBoxLayout(&dialog);
    auto* list = new QListWidget(&dialog);
    list->setObjectName(QStringLiteral("lstTabs"));
    static const QStringList kKinds = {QStringLiteral("links"), QStringLiteral("rechts"), QStringLiteral("zentriert"),
                                       QStringLiteral("dezimal")};
    // Gives the index into kKinds. The combo box is filled from kKinds and its index picks from
    // kTypes, so all three share one order.
    auto kindOf = [](QTextOption::TabType t) {
        return t == QTextOption::RightTab ? 1 : t == QTextOption::CenterTab ? 2 : t == QTextOption::DelimiterTab ? 3 : 0;
    };
    // Rebuilds the list from tabs in the same order, so a row number is also an index into tabs;
    // the delete button relies on this. Call it after each change to tabs.
    auto refresh = [&] {
        list->clear();
        for (const auto& t : tabs)
            list->addItem(QStringLiteral("%1 Twips %2").arg(qRound(t.position * kUnit)).arg(kKinds[kindOf(t.type)]));
    };
    refresh();
    auto* row = new QHBoxLayout;
    auto* position = twipsBox(&dialog, 1000, 0);
    position->setObjectName(QStringLiteral("spnPosition"));
    auto* kind = new QComboBox(&dialog);
    kind->setObjectName(QStringLiteral("cmbTabKind"));
    kind->addItems(kKinds);
    auto* add = new QPushButton(QStringLiteral("&Setzen"), &dialog);
    add->setObjectName(QStringLiteral("btnSet"));
    auto* remove = new QPushButton(QStringLiteral("&Löschen"), &dialog);
    remove->setObjectName(QStringLiteral("btnRemove"));
    row->addWidget(position);
    row->addWidget(kind);
    row->addWidget(add);
    row->addWidget(remove);
    layout->addWidget(list);
    layout->addLayout(row);
    layout->addWidget(okCancel(dialog));
    // The handlers capture this function's locals by reference, which holds because exec() returns
    // before those locals go out of scope.
    connect(add, &QPushButton::clicked, &dialog, [&] {
        static const QTextOption::TabType kTypes[4] = {QTextOption::LeftTab, QTextOption::RightTab,
                                                       QTextOption::CenterTab, QTextOption::DelimiterTab};
        // A decimal stop needs the character to align at, here the German decimal comma; the other
        // kinds take none.
        QTextOption::Tab tab(position->value() / kUnit, kTypes[kind->currentIndex()],
                             kind->currentIndex() == 3 ? QChar(u',') : QChar());
        // One stop per position: setting "rechts" at 1000 replaces a "links" stop at 1000.
        // Positions are compared as rounded twips, since the stored fractions need not match
        // exactly. This must precede the append, or the new stop would be removed as well.
        tabs.removeIf([&](const QTextOption::Tab& t) { return qRound(t.position * kUnit) == position->value(); });
        tabs.append(tab);
        std::sort(tabs.begin(), tabs.end(), [](const auto& a, const auto& b) { return a.position < b.position; });
        refresh();
    });
    connect(remove, &QPushButton::clicked, &dialog, [&] {
        const int row = list->currentRow();
        // The current row is -1 when no entry is chosen.
        if (row >= 0 && row < tabs.size()) {
            tabs.removeAt(row);
            refresh();
        }
    });
    if (dialog.exec() != QDialog::Accepted)
        return;
    QTextBlockFormat f;
    f.setTabPositions(tabs);
    c.mergeBlockFormat(f);
}

// Mode 2 offers replacing; any other mode gives the plain search. The dialog stays open while its
// buttons work on the editor's own selection, which carries the search position from one click to
// the next.
void TextControl::FindReplaceDialog(int mode)
{
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgFindReplace"));
    dialog.setWindowTitle(mode == 2 ? QStringLiteral("Suchen und Ersetzen") : QStringLiteral("Suchen"));
    auto* form = new QFormLayout(&dialog);
    auto* find = new QLineEdit(&dialog);
    find->setObjectName(QStringLiteral("txtFind"));
    find->setText(editor_->textCursor().selectedText());
    // Made in both modes because the handlers below refer to it; the plain search just hides it.
    auto* replace = new QLineEdit(&dialog);
    replace->setObjectName(QStringLiteral("txtReplace"));
    form->addRow(QStringLiteral("Suchen nach:"), find);
    if (mode == 2)
        form->addRow(QStringLiteral("Ersetzen durch:"), replace);
    else
        replace->hide();
    auto* buttons = new QHBoxLayout;
    auto* next = new QPushButton(QStringLiteral("&Weitersuchen"), &dialog);
    next->setObjectName(QStringLiteral("btnFindNext"));
    auto* one = new QPushButton(QStringLiteral("&Ersetzen"), &dialog);
    one->setObjectName(QStringLiteral("btnReplace"));
    auto* all = new QPushButton(QStringLiteral("&Alle ersetzen"), &dialog);
    all->setObjectName(QStringLiteral("btnReplaceAll"));
    auto* close = new QPushButton(QStringLiteral("&Schließen"), &dialog);
    close->setObjectName(QStringLiteral("btnClose"));
    one->setVisible(mode == 2);
    all->setVisible(mode == 2);
    buttons->addWidget(next);
    buttons->addWidget(one);
    buttons->addWidget(all);
    buttons->addWidget(close);
    form->addRow(buttons);
    connect(next, &QPushButton::clicked, &dialog, [&] { findNext(find->text()); });
    connect(one, &QPushButton::clicked, &dialog, [&] {
        QTextCursor c = editor_->textCursor();
        // Replaces only when the selection is exactly the searched text, compared with case. A
        // first click with something else selected thus merely finds an occurrence, and the next
        // click replaces it and moves on.
        if (c.hasSelection() && c.selectedText() == find->text())
            setSelectedText(replace->text());
        findNext(find->text());
    });
    connect(all, &QPushButton::clicked, &dialog, [&] { replaceAll(find->text(), replace->text()); });
    connect(close, &QPushButton::clicked, &dialog, &QDialog::accept);
    // The result is not needed: replacements are made as the buttons are clicked, and closing the
    // dialog does not take them back.
    dialog.exec();
}

// Edits the column width and the background at the input cell. Outside a table it throws
// kNotInTable before any dialog appears, so callers must check first or catch it.
void TextControl::TableAttributesDialog()
{
    QTextTable* t = tableAtInput();
    if (!t)
        throw TextControlError(TextControlError::kNotInTable, QStringLiteral("Keine Tabelle ausgewählt"));
    const int id = TableAtInput();
    const int row = InputRow();
    const int column = InputColumn();
    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("dlgTableAttributes"));
    dialog.setWindowTitle(QStringLiteral("Tabelle"));
    auto* form = new QFormLayout(&dialog);
    auto* width = twipsBox(&dialog, TableCellAttribute(id, row, column, 1), 100);
    width->setObjectName(QStringLiteral("spnWidth"));
    // Splits the colour value into its bytes, red lowest: 33023 is 255 + 256 * 128, so red 255,
    // green 128, blue 0, and the button reads #ff8000.
    QColor background = QColor::fromRgb(TableCellAttribute(id, row, column, 4) & 0xFF,
                                        (TableCellAttribute(id, row, column, 4) >> 8) & 0xFF,
                                        (TableCellAttribute(id, row, column, 4) >> 16) & 0xFF);
    auto* color = new QPushButton(background.name(), &dialog);
    color->setObjectName(QStringLiteral("btnColor"));
    auto* wholeRow = new QCheckBox(QStringLiteral("Ganze &Zeile"), &dialog);
    wholeRow->setObjectName(QStringLiteral("chkWholeRow"));
    connect(color, &QPushButton::clicked, &dialog, [&] {
        const QColor chosen = QColorDialog::getColor(background, &dialog, QStringLiteral("Hintergrundfarbe"));
        // Cancelling the colour picker gives an invalid colour; the earlier background then stays.
        if (chosen.isValid()) {
            background = chosen;
            color->setText(chosen.name());
        }
    });
    form->addRow(QStringLiteral("Spaltenbreite:"), width);
    form->addRow(QStringLiteral("Hintergrund:"), color);
    form->addRow(wholeRow);
    form->addRow(okCancel(dialog));
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The edit block makes the width and the background one step for undo.
    QTextCursor edit(document_);
    edit.beginEditBlock();
    setTableCellAttribute(id, row, column, 1, width->value());
    // Column 0 addresses every cell of the row. The background is written even if it was not
    // changed, so "Ganze Zeile" alone spreads this cell's colour over its row. The width above
    // concerns the input column either way.
    setTableCellAttribute(id, row, wholeRow->isChecked() ? 0 : column, 4,
                          background.red() + 256 * background.green() + 65536 * background.blue());
    edit.endEditBlock();
}
