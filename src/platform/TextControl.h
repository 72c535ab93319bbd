#pragma once
#include "platform/Rtf.h"

#include <QList>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <stdexcept>

class QIODevice;
class QPainter;
class QTextCursor;
class QTextDocument;
class QTextEdit;
class QTextTable;
class QToolBar;

// A failure of the word-processing control: its number and the German text that the
// program's messages show after ", Code: ".
class TextControlError : public std::runtime_error {
public:
    enum Number : int {
        kFileNotFound = 30050,
        kReadFailed = 30051,
        kBadDocument = 30052,
        kWriteFailed = 30053,
        kNoSuchTable = 30060,
        kNoSuchCell = 30061,
        kNotInTable = 30062,
        kBadPicture = 30070,
        kNoObject = 30071,
        kEndOfText = 30104,
        kTextNotFound = 30106,
    };
    TextControlError(int number, const QString& text);
    int number() const noexcept { return number_; }
    const QString& text() const noexcept { return text_; }

private:
    int number_;
    QString text_;
};

// The word-processing control of the invoice document window: a rich text editor with its
// rulers and button bar, driven through the operations the invoice window was written
// against. Positions count characters of the document from 0 (SelectionStart); cells are
// (table id, row, column) counted from 1, and TableCellStart gives a cell's first character
// counted from 1. Sizes are twips.
class TextControl : public QWidget {
    Q_OBJECT
public:
    explicit TextControl(QWidget* parent = nullptr);
    ~TextControl() override;

    QTextDocument* document() const { return document_; }
    QTextEdit* editor() const { return editor_; }
    QWidget* TXRuler() const { return ruler_; }
    QWidget* TXRulerV() const { return rulerV_; }
    QToolBar* TXButtonBar() const { return buttonBar_; }

    // --- document
    QString DocumentText() const;
    void setDocumentText(const QString& text); // an empty text empties the document
    void ResetContents();
    // Rich text when the file begins "{\rtf", else plain text. The document is read whole
    // before it replaces the one shown; a file that cannot be read changes nothing.
    void LoadDocument(const QString& path);
    // Rich text, written to a temporary beside the file and renamed over it: a failure
    // leaves the old file as it was. A file that it replaces keeps its look; forAllClerks: a
    // document every clerk works with (the invoice template), made anew with the database's.
    void SaveDocument(const QString& path, bool forAllClerks = false);
    int PageWidth() const { return page().width; }
    int PageHeight() const { return page().height; }
    int MarginLeft() const { return page().marginLeft; }
    int MarginRight() const { return page().marginRight; }
    int MarginTop() const { return page().marginTop; }
    int MarginBottom() const { return page().marginBottom; }
    void setPageWidth(int twips);
    void setPageHeight(int twips);
    void setMarginLeft(int twips);
    void setMarginRight(int twips);
    void setMarginTop(int twips);
    void setMarginBottom(int twips);
    QString DocumentFontName() const;
    void setDocumentFontName(const QString& name);
    int DocumentFontSize() const;
    void setDocumentFontSize(int points);
    int ZoomPercent() const { return zoom_; }
    void setZoomPercent(int percent); // at least 10
    int ResetOption() const { return resetOption_; }
    void setResetOption(int value) { resetOption_ = value; }
    int TabStopIndex() const { return tabIndex_; }
    void setTabStopIndex(int index); // 1 to 14
    int TabStopPosition() const;
    void setTabStopPosition(int twips); // 0 removes the stop

    // --- text
    // The input at the document's start, the view at the first page's top left corner: a
    // document filled in by code is shown from its head, not where the filling ended.
    void ShowFromStart();
    int SelectionStart() const;
    void setSelectionStart(int position);
    int SelectionLength() const;
    void setSelectionLength(int length);
    QString SelectedText() const;
    void setSelectedText(const QString& text);
    // The next occurrence of text (case-sensitive, across formatting runs) at or after the
    // 0-based position start (a negative start counts as 0), as a SelectionStart; negative
    // when there is none. The answer depends only on the document and the arguments.
    int FindText(const QString& text, int start = 0, int options = 0) const;
    // Every occurrence FindText would find from start on, overlapping ones included, in
    // document order, from one look at the document: a template of thousands of
    // placeholders is searched once per placeholder, not once per occurrence.
    QList<int> FindTextAll(const QString& text, int start = 0) const;
    bool BatchFormatting() const { return batch_ != nullptr; }
    void setBatchFormatting(bool on);
    // Many edits as one: the view lays the document out once, when the outermost bulk edit
    // ends, instead of after each edit (a table filled cell by cell). The input moves with the
    // edits but reaches the view only then: the view does not lay the text out to show it at
    // each step.
    void beginBulkEdit();
    void endBulkEdit();
    void setSelectionAttributeA(int on); // bold
    void setSelectionAttributeB(int on); // underlined
    QList<int> SearchOptionArray() const { return searchOptions_; }
    void setSearchOptionArray(const QList<int>& options) { searchOptions_ = options; }

    // --- tables
    bool FindTable(int& from, int& tableId); // the first table of the document
    int TableAtInput() const;                // 0 outside tables
    bool InputInTable() const { return TableAtInput() > 0; }
    int InputRow() const;
    int InputColumn() const;
    int TableRowCount(int tableId);
    int TableColumnCount(int tableId);
    QString TableCellText(int tableId, int row, int column);
    void setTableCellText(int tableId, int row, int column, const QString& text);
    int TableCellStart(int tableId, int row, int column);
    int TableCellLength(int tableId, int row, int column);
    // attribute 1: the column's width in twips; 4: the background as a colour value
    // (red + 256 green + 65536 blue); column 0 means every cell of the row.
    int TableCellAttribute(int tableId, int row, int column, int attribute);
    void setTableCellAttribute(int tableId, int row, int column, int attribute, int value);
    // where 1: before the input row, 2: after it. New cells take the formats of row 1.
    void InsertTableRows(int where, int count);
    // The rows under the selection; deleting every row removes the table.
    void DeleteTableRows();
    bool CanInsertTable() const;
    int InsertTable(int rows, int columns, int tableId = -1, int gap = 10);
    void InsertTableColumn(int where); // 1: before the input column, 2: after it
    bool CanDeleteTableColumn() const;
    void DeleteTableColumn();
    bool CanEditTableAttributes() const { return InputInTable(); }
    void TableAttributesDialog();

    // --- editing
    void ClipboardAction(int action); // 1 cut, 2 copy, 3 paste
    int CanUndo() const;
    void Undo();
    void ParagraphDialog();
    void CharacterDialog();
    void FindReplaceDialog(int mode); // 1 find, 2 find and replace
    void BulletDialog();
    void TabDialog();
    QString ImageFileFilter() const;
    void InsertImage(const QString& file, int scaleXPercent = 100, int scaleYPercent = 100);
    void InsertData(const QByteArray& data); // text in CP1252; CR LF ends a paragraph
    int ObjectScaleX() const;
    int ObjectScaleY() const;
    void setObjectScaleX(int percent);
    void setObjectScaleY(int percent);

    // --- printing: the document laid out on its pages within the margins
    int PageCount();
    void setPrintDevice(QPainter* painter) { printer_ = painter; }
    QPainter* PrintDevice() const { return printer_; }
    void PrintPage(int page);

    // --- wiring
    void Refresh();
    // Where the view shows the page's top left corner, in this control's coordinates: one
    // margin above and left of the text, moved by the view's scrolling. The rulers' zero.
    QPointF pageOrigin() const;

    // The write of SaveDocument, replaceable by tests to make it fail.
    using FileWriter = std::function<bool(QIODevice& file, const QByteArray& data)>;
    static FileWriter setFileWriter(FileWriter writer);

    // The find-and-replace dialog's work, without the dialog: each call finds the next
    // occurrence after the selection (raising ErrorEvent 30104 at the end of the text, 30106
    // when the text is nowhere), or replaces every one and returns how many.
    bool findNext(const QString& text);
    int replaceAll(const QString& text, const QString& replacement);

signals:
    void TextChanged();
    void ContentModified();
    void InputEvent();
    // key code (letters as their capitals) and shift state (1 Shift, 2 Ctrl, 4 Alt), both
    // changeable: a key set to 0 is not handled by the control
    void KeyEvent(int& key, int& shift);
    void ObjectZoomEvent();
    // handled set to true: the control shows no message of its own
    void ErrorEvent(int number, const QString& text, bool& handled);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    Rtf::PageSetup page() const { return Rtf::pageSetup(*document_); }
    void setPage(const Rtf::PageSetup& page);
    void adoptDocument(QTextDocument* doc);
    void applyLayoutWidth();
    void fitPageFrame();
    // scrolls the view to the page's top left corner: a new document is shown from there
    void showPageCorner();
    QTextCursor cursor() const;
    void applyCursor(const QTextCursor& c);
    QTextTable* table(int tableId);
    QTextTable* tableAtInput() const;
    QList<QTextTable*> tables() const;
    int tableId(QTextTable* t);
    void raise(int number, const QString& text);
    QTextDocument* paged();
    void onCursorMoved();

    QTextDocument* document_ = nullptr;
    QTextEdit* editor_ = nullptr;
    QWidget* ruler_ = nullptr;
    QWidget* rulerV_ = nullptr;
    QToolBar* buttonBar_ = nullptr;
    int zoom_ = 100;
    int resetOption_ = 0;
    int tabIndex_ = 1;
    QList<int> tabStops_ = QList<int>(14, 0);
    QList<int> searchOptions_;
    std::unique_ptr<QTextCursor> batch_;
    QPainter* printer_ = nullptr;
    std::unique_ptr<QTextDocument> paged_;
    int objectPosition_ = -1;
    bool wasInTable_ = false;
    std::unique_ptr<QTextCursor> bulk_;
    std::unique_ptr<QTextCursor> bulkInput_;   // the input while a bulk edit runs
    int bulkDepth_ = 0;
    bool settingPage_ = false;
};
