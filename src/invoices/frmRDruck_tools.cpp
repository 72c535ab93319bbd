// The editor tools of the invoice document window: the tool strip's buttons (clipboard, find,
// undo, the control's dialogs, picture import, tables), the table panel, the zoom list, the
// object-scaling panel and what the window does on the text control's events.
#include "invoices/frmRDruck.h"

#include "platform/Prompt.h"
#include "platform/TextControl.h"
#include "platform/ThemeIcon.h"
#include "platform/Twips.h"
#include "shell/input_checks.h"
#include "shell/window_utils.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFileDialog>
#include <QFocusEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextEdit>
#include <QVBoxLayout>
#include <cmath>

namespace {

// The page the document window sets up: the zoom list's "Seitenbreite" and "Seite" fit it.
constexpr double kPageWidthTwips = 11900;
constexpr double kPageHeightTwips = 16800;
constexpr int kMinZoom = 10;
// The same two limits serve the percentage and the bar: with bar = 260 - percentage, 10 % sits at
// bar value 250 and 250 % at bar value 10. Changing one limit alone breaks that symmetry, and the
// 260 has to stay their sum.
constexpr int kMinObjectScale = 10;
constexpr int kMaxObjectScale = 250;

// The catch blocks of the table handlers append the error's own text, so the string ends in an
// open "Code: ".
const QString kTableError = QStringLiteral("Fehler beim Bearbeiten der Tabelle. Code: ");

// The line break put before and after an imported picture.
const QByteArray kLineBreak("\r\n\0", 3);

// Runs a handler on one kind of event of a widget, leaving the event to the widget.
class EventHook : public QObject {
public:
    // The hook becomes a child of the widget it watches, so Qt deletes the two together. That is
    // why callers can write a bare "new EventHook" and keep no pointer.
    EventHook(QWidget* watched, QEvent::Type type, std::function<void(QEvent*)> handler)
        : QObject(watched), type_(type), handler_(std::move(handler))
    {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // The handler runs before the widget deals with the event itself, so it sees the widget's
        // state from before the change.
        if (event->type() == type_)
            handler_(event);
        return false;
    }

private:
    QEvent::Type type_;
    std::function<void(QEvent*)> handler_;
};

// The control's filter "Name (*.a *.b)|*.a;*.b|..." as the file dialog's "Name (*.a *.b);;...":
// the names carry their patterns.
QString DialogFilter(const QString& controlFilter)
{
    // "Bilder (*.bmp)|*.bmp|Alle (*.*)|*.*" splits into four parts. Parts 0 and 2 are kept and
    // give "Bilder (*.bmp);;Alle (*.*)".
    const QStringList parts = controlFilter.split(QLatin1Char('|'));
    QStringList names;
    for (int i = 0; i < parts.size(); i += 2)
        names << parts[i];
    return names.join(QStringLiteral(";;"));
}

} // namespace

// Turns an entry of the zoom list into a percentage, or into nothing when the entry is neither a
// fit nor a whole number. A fit compares the view in twips with the page: a view exactly as wide
// as the page gives 96, one half as wide gives 48.
std::optional<int> frmRDruck::ZoomForEntry(const QString& entry, int viewWidthPixels, int viewHeightPixels)
{
    double value = 0;
    if (entry == QStringLiteral("Seitenbreite")) {
        value = viewWidthPixels * double(Twips::kPerPixel) / kPageWidthTwips * 96;
    } else if (entry == QStringLiteral("Seite")) {
        value = viewHeightPixels * double(Twips::kPerPixel) / kPageHeightTwips * 96;
    } else {
        QString number = entry.trimmed();
        // "75%" and "75" both give 75. "75,5%" is no whole number and returns nullopt, on which
        // cmbZoom_Click leaves the zoom as it is.
        if (number.endsWith(QLatin1Char('%')))
            number.chop(1);
        bool ok = false;
        value = number.toInt(&ok);
        if (!ok)
            return std::nullopt;
    }
    // Only the lower end is limited here: "5%", "0" and negative numbers all become 10, while a
    // large number passes through unchanged.
    return std::max(kMinZoom, int(std::lround(value)));
}

QPushButton* frmRDruck::PictureButton(const char* name, const char* icon, QStyle::StandardPixmap fallback,
                                      const char* tip)
{
    // square picture buttons, as the tool strip of a word processor has them; without a
    // caption the tool tip is also the name a screen reader says
    const QString text = QString::fromUtf8(tip);
    QPushButton* button = MakeDialogButton(pnlButtons, name, QString(), text);
    button->setIcon(ThemeIcon(QString::fromLatin1(icon), fallback));
    button->setAccessibleName(text);
    // 360 twips are a quarter of an inch; going through Twips keeps the square in step with the
    // other sizes of the window.
    const int square = Twips::toPixels(360);
    button->setFixedSize(square, square);
    return button;
}

void frmRDruck::BuildEditorTools(QHBoxLayout* strip)
{
    // The helper writes the new button into the member passed by reference, so a member is valid
    // only after its own line below has run. The order of the calls is the order of the buttons in
    // the strip and in editorButtons.
    auto tool = [&](QPushButton*& button, const char* name, const char* icon, QStyle::StandardPixmap fallback,
                    const char* tip, auto handler) {
        button = PictureButton(name, icon, fallback, tip);
        connect(button, &QPushButton::clicked, this, handler);
        strip->addWidget(button);
        editorButtons << button;
    };
    tool(btnCopy, "btnCopy", "edit-copy", QStyle::SP_FileIcon, "Auswahl kopieren", [this] { CopyToClipBoard(); });
    tool(btnCut, "btnCut", "edit-cut", QStyle::SP_DialogDiscardButton, "Auswahl ausschneiden",
         [this] { CutToClipboard(); });
    tool(btnInsert, "btnInsert", "edit-paste", QStyle::SP_ArrowDown, "Daten aus Ablage einfügen",
         [this] { InsertFromClipboard(); });
    tool(btnFind, "btnFind", "edit-find-replace", QStyle::SP_FileDialogContentsView, "Text suchen und ersetzen",
         [this] { btnFind_Click(); });
    tool(btnUndo, "btnUndo", "edit-undo", QStyle::SP_ArrowBack, "Änderungen zurücknehmen", [this] { btnUndo_Click(); });
    // This button and the three after it hand DialogCommand a pointer to the control's method, so
    // the four dialogs share one error message and one closing step.
    tool(btnFormatChar, "btnFormatChar", "preferences-desktop-font", QStyle::SP_FileDialogInfoView,
         "Zeichenformatierung", [this] { DialogCommand(&TextControl::CharacterDialog); });
    tool(btnParagraph, "btnParagraph", "format-justify-left", QStyle::SP_FileDialogListView, "Absatzformaterung",
         [this] { DialogCommand(&TextControl::ParagraphDialog); });
    tool(btnBullets, "btnBullets", "format-list-unordered", QStyle::SP_FileDialogDetailedView,
         "Aufzählungen und Nummerierung", [this] { DialogCommand(&TextControl::BulletDialog); });
    tool(btnTabulator, "btnTabulator", "format-indent-more", QStyle::SP_ArrowRight, "Tabulatoreinstellungen",
         [this] { DialogCommand(&TextControl::TabDialog); });
    tool(btnGrafic, "btnGrafic", "insert-image", QStyle::SP_DesktopIcon, "Grafik importieren",
         [this] { btnGrafic_Click(); });
    tool(btnTabelle, "btnTabelle", "x-office-spreadsheet", QStyle::SP_FileDialogNewFolder,
         "Tabelle einfügen und bearbeiten", [this] { btnTabelle_Click(); });
}

// Fills the two floating panels and ties the control's events to the handlers. The control, the
// zoom list and both panels must exist before this runs, as it uses them without a check.
void frmRDruck::ConnectEditorEvents()
{
    cmbZoom->setToolTip(QStringLiteral("Zoomfaktor"));
    // activated comes only from the user's choice, not from setting the list in code. It also
    // comes when the same entry is chosen again, so "Seite" can be fitted anew after the window
    // has changed its size.
    connect(cmbZoom, &QComboBox::activated, this, [this] { cmbZoom_Click(); });

    // the table panel
    pnlTEdit->setFixedSize(Twips::toPixels(2314), Twips::toPixels(1950));
    auto* tableButtons = new QVBoxLayout(pnlTEdit);
    tableButtons->setContentsMargins(1, 1, 1, 1);
    // Works like the tool helper of BuildEditorTools, but stacks captioned buttons in the panel;
    // the order of the calls is the order from top to bottom.
    auto panelButton = [&](QPushButton*& button, const char* name, const char* caption, const char* tip, auto handler) {
        button = MakeDialogButton(pnlTEdit, name, QString::fromUtf8(caption), QString::fromUtf8(tip));
        button->setFixedSize(Twips::toPixels(2280), Twips::toPixels(360));
        connect(button, &QPushButton::clicked, this, handler);
        tableButtons->addWidget(button);
    };
    panelButton(btnTEClose, "btnTEClose", "&Schließen", "Fenster schließen", [this] { btnTEClose_Click(); });
    panelButton(btnSpalteNeu, "btnSpalteNeu", "Spalte Einfügen", "Spalte in Tabelle einfügen",
                [this] { btnSpalteNeu_Click(); });
    panelButton(btnTSpalteDelete, "btnTSpalteDelete", "Spalte Löschen", "Gewählte Spalte aus Tabelle löschen",
                [this] { btnTSpalteDelete_Click(); });
    panelButton(btnTTabelleDelete, "btnTTabelleDelete", "Tabelle Löschen", "Ausgewählte Tabelle löschen",
                [this] { btnTTabelleDelete_Click(); });
    panelButton(btnTTabelleEdit, "btnTTabelleEdit", "Tabelle Bearbeiten", "Ausgewählte Tabelle bearbeiten",
                [this] { btnTTabelleEdit_Click(); });

    // the object-scaling panel: the box and the bar (bar = 260 - percentage) and two buttons
    pnlZoom->setFixedSize(Twips::toPixels(2522), Twips::toPixels(1183));
    // The panel lies over other widgets of the window; without a filled background they would show
    // through between its box and buttons.
    pnlZoom->setAutoFillBackground(true);
    auto* zoomRow = new QHBoxLayout(pnlZoom);
    auto* zoomLeft = new QVBoxLayout;
    txtPercent = MakeNamedBox(pnlZoom, "txtPercent", 3, true);
    txtPercent->setText(QStringLiteral("100"));
    btnZWeiter =
        MakeDialogButton(pnlZoom, "btnZWeiter", QStringLiteral("&Weiter"), QStringLiteral("Zoomfaktor verwenden"));
    btnZAbbrechen = MakeDialogButton(pnlZoom, "btnZAbbrechen", QStringLiteral("&Abbrechen"),
                                     QStringLiteral("Alten Zoomfaktor behalten"));
    // the buttons take no focus: leaving the box for them would check it twice
    btnZWeiter->setFocusPolicy(Qt::NoFocus);
    btnZAbbrechen->setFocusPolicy(Qt::NoFocus);
    zoomLeft->addWidget(txtPercent);
    zoomLeft->addWidget(btnZWeiter);
    zoomLeft->addWidget(btnZAbbrechen);
    VScroll1 = new QScrollBar(Qt::Vertical, pnlZoom);
    VScroll1->setObjectName(QStringLiteral("VScroll1"));
    // A vertical bar has its minimum at the top, so with the mirrored value the top stands for 250
    // % and the bottom for 10 %: moving the slider up enlarges the object.
    VScroll1->setRange(kMinObjectScale, kMaxObjectScale);
    VScroll1->setPageStep(10);
    VScroll1->setValue(100);
    zoomRow->addLayout(zoomLeft, 1);
    zoomRow->addWidget(VScroll1);
    // The connection runs one way, from the bar to the box: bar value 110 writes 150. It is made
    // after the bar's first setValue, so that call does not overwrite the 100 in the box.
    connect(VScroll1, &QScrollBar::valueChanged, this,
            [this](int value) { txtPercent->setText(QString::number(260 - value)); });
    connect(btnZWeiter, &QPushButton::clicked, this, [this] { btnZWeiter_Click(); });
    connect(btnZAbbrechen, &QPushButton::clicked, this, [this] { CloseScalingPanel(); });
    // Yellow marks the box while it has the focus; LeavePercentBox paints it white again.
    new EventHook(txtPercent, QEvent::FocusIn, [this](QEvent*) { SetBaseColour(txtPercent, QColor(255, 255, 0)); });
    // only the user leaves the box: hiding the panel or closing the window checks nothing
    new EventHook(txtPercent, QEvent::FocusOut, [this](QEvent* e) {
        // The cast holds because the hook passes on nothing but FocusOut events, which Qt delivers
        // as QFocusEvent.
        const auto* focus = static_cast<QFocusEvent*>(e);
        const Qt::FocusReason why = focus->reason();
        // Hiding a widget or switching to another window reports other focus reasons than these
        // four, so neither leads to a check.
        const bool byUser = why == Qt::MouseFocusReason || why == Qt::TabFocusReason ||
                            why == Qt::BacktabFocusReason || why == Qt::ShortcutFocusReason;
        if (byUser && FieldLeftWithinWindow(focus, this))
            LeavePercentBox();
    });

    // the control's events
    connect(edtTX, &TextControl::TextChanged, this, [this] { edtTX_TextChanged(); });
    connect(edtTX, &TextControl::ContentModified, this, [this] { DataChanged = true; });
    // the merge moves the input through the tables: not the user's doing
    connect(edtTX, &TextControl::InputEvent, this, [this] {
        // Placing the input in a table opens the table panel, as TableAtInput is above 0 there.
        // The guards keep out the inputs the code causes itself: btnTabelle_Click moves the
        // selection and would start itself again, and a disabled view means an object is being
        // scaled.
        if (!inTableCommand_ && !merging_ && edtTX->editor()->isEnabled() && edtTX->TableAtInput() > 0)
            btnTabelle_Click();
    });
    // key and shift are references, so the handler can take a key away from the control by
    // changing key.
    connect(edtTX, &TextControl::KeyEvent, this, [this](int& key, int& shift) { edtTX_KeyEvent(key, shift); });
    connect(edtTX, &TextControl::ObjectZoomEvent, this, [this] { OpenScalingPanel(); });
    connect(edtTX, &TextControl::ErrorEvent, this,
            [this](int number, const QString& text, bool& handled) { edtTX_ErrorEvent(number, text, handled); });
    new EventHook(edtTX->editor(), QEvent::FocusIn, [this](QEvent*) { ResizeTX(); });

    // btnGrafic_Click asks for its file through this callable member. Whatever is put here must
    // return an empty string for a cancelled choice.
    ChoosePictureFile = [this](const QString& title, const QString& filter) {
        return QFileDialog::getOpenFileName(this, title, FileDialogStart(), DialogFilter(filter));
    };
}

// The common end of most tool commands: the input goes back to the document and the layout is
// brought up to date. During scaling the view is disabled, so the focus stays where it is. Giving
// the view the focus also sets off its FocusIn hook, so ResizeTX may run twice for one command and
// has to bear that.
void frmRDruck::EditorClosingStep()
{
    QTextEdit* view = edtTX->editor();
    if (view->isEnabled() && view->isVisible())
        view->setFocus();
    ResizeTX();
}

// Returns true when the caller must stop. The cursor is then back in the percentage box, so
// callers ask this before they touch the focus or the text.
bool frmRDruck::EditorFocusRefused()
{
    // While an object is being scaled the view is disabled and keeps its selection for the
    // panel: the clipboard and undo would work on it behind the panel's back.
    if (!pnlZoom->isVisible())
        return false;
    txtPercent->setFocus();
    return true;
}

// ---- clipboard, find, undo, the control's dialogs -----------------------------------------

void frmRDruck::ClipboardCommand(int action)
{
    if (EditorFocusRefused())
        return;
    // A click on a tool button can take the focus from the view, so the view gets it back before
    // the action works on its selection.
    edtTX->editor()->setFocus();
    edtTX->ClipboardAction(action);
    ResizeTX();
}

// The action numbers of the control: 1 cuts, 2 copies, 3 inserts. The tool buttons and the Ctrl
// keys in edtTX_KeyEvent share these three methods, so a change here reaches both.
void frmRDruck::CopyToClipBoard() { ClipboardCommand(2); }
void frmRDruck::CutToClipboard() { ClipboardCommand(1); }
void frmRDruck::InsertFromClipboard() { ClipboardCommand(3); }

void frmRDruck::btnFind_Click()
{
    // The end of the text and a search text that is not found are reported by edtTX_ErrorEvent,
    // not here. Unlike the other dialog commands, this one does not hand the focus back to the
    // view.
    edtTX->FindReplaceDialog(2);
    ResizeTX();
}

void frmRDruck::DialogCommand(void (TextControl::*dialog)())
{
    // A failing dialog ends in a warning and still reaches the closing step, so the window is left
    // in the same state either way.
    try {
        (edtTX->*dialog)();
    } catch (const TextControlError& e) {
        Prompt::message(QStringLiteral("Fehler im Textbaustein, Code: ") + e.text(), Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

void frmRDruck::btnUndo_Click()
{
    if (EditorFocusRefused())
        return;
    try {
        if (edtTX->CanUndo() != 0) {
            edtTX->Undo();
            // Comes after Undo on purpose: a text change raised by Undo lets edtTX_TextChanged set
            // the button from CanUndo, and this line overrides it. The button stays off until the
            // next text change.
            btnUndo->setEnabled(false);
        } else {
            Prompt::message(QStringLiteral("Daten nicht verfügbar"), Prompt::Icon::Warning);
        }
    } catch (const TextControlError&) {
        // An undo that fails gives no message; the button is merely switched off and the input
        // returns to the text.
        btnUndo->setEnabled(false);
    }
    edtTX->editor()->setFocus();
    ResizeTX();
}

// ---- pictures -------------------------------------------------------------------------------

void frmRDruck::btnGrafic_Click()
{
    const QString file = ChoosePictureFile(QStringLiteral("Grafik einfügen"), edtTX->ImageFileFilter());
    if (file.isEmpty()) { // cancelled: nothing to say
        EditorClosingStep();
        return;
    }
    // Dropping the selection first makes the picture go in at the input position instead of
    // replacing marked text, and gives the catch block a fixed point to clean up from.
    edtTX->setSelectionLength(0);
    const int from = edtTX->SelectionStart();
    try {
        edtTX->InsertData(kLineBreak);
        edtTX->InsertImage(file, 100, 100);
        // Queued events run between the picture and the second line break, so handlers of this
        // window can be called in the middle of the import.
        QApplication::processEvents();
        edtTX->InsertData(kLineBreak);
        DataChanged = true;
    } catch (const TextControlError& e) {
        // a picture that cannot be read leaves no stray line break behind
        const int to = edtTX->SelectionStart();
        // Everything put in since "from" is taken out again. With from 40 and the input now at 42,
        // positions 40 and 41 are selected and replaced by nothing; if nothing was inserted, to
        // equals from and the text is left alone.
        if (to > from) {
            edtTX->setSelectionStart(from);
            edtTX->setSelectionLength(to - from);
            edtTX->setSelectedText(QString());
        }
        Prompt::message(QStringLiteral("Die gewünschte Grafik kann nicht eingefügt werden, Code: ") + e.text(),
                        Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

// ---- tables ---------------------------------------------------------------------------------

void frmRDruck::btnTabelle_Click()
{
    // moving the input into the table raises the control's input event, which lands here
    const bool nested = inTableCommand_;
    // At the end the flag gets its earlier value back rather than false, so a call made inside a
    // longer table command does not open the way for input events too early.
    inTableCommand_ = true;
    try {
        int from = 0;
        // When a table is found the panel opens for it and its column buttons go on working with
        // TableId; a new table is inserted only when none is found.
        if (edtTX->FindTable(from, TableId)) {
            // The -1 turns the start of the first cell into a selection start; SelectTable counts
            // in the same way.
            edtTX->setSelectionStart(edtTX->TableCellStart(TableId, 1, 1) - 1);
            edtTX->setSelectionLength(0);
            DisableControls();
            // Stands after DisableControls so that the view takes input while the panel is open:
            // the user must be able to move between the columns.
            edtTX->editor()->setEnabled(true);
            pnlTEdit->move(0, 0);
            pnlTEdit->show();
            pnlTEdit->raise();
        } else if (!edtTX->CanInsertTable()) {
            Prompt::message(QStringLiteral("An dieser Stelle kann keine Tabelle eingefügt werden"),
                            Prompt::Icon::Warning);
        } else {
            edtTX->InsertTable(1, 3, -1, 10);
        }
        EditorClosingStep();
    } catch (const TextControlError& e) {
        Prompt::message(kTableError + e.text(), Prompt::Icon::Warning);
        ResizeTX();
    }
    inTableCommand_ = nested;
}

// The counterpart of opening the panel in btnTabelle_Click. The controls are enabled before the
// closing step, because that gives the focus only to an enabled view.
void frmRDruck::btnTEClose_Click()
{
    pnlTEdit->hide();
    EnableControls();
    EditorClosingStep();
}

void frmRDruck::btnSpalteNeu_Click()
{
    if (!edtTX->InputInTable()) {
        Prompt::message(QStringLiteral("An dieser Stelle kann keine Spalte eingefügt werden"), Prompt::Icon::Warning);
        EditorClosingStep();
        return;
    }
    try {
        // the widths are those of the table the new column goes into
        TableId = edtTX->TableAtInput();
        // Room for the old columns once 1000 twips are set aside. With a page of 11900 and margins
        // of 1000 each, 8900 remain. Three columns of 3300 make 9900, so the factor is about 0.899
        // and each shrinks to 2967, which together with the new column comes to 9901, one twip
        // over through rounding.
        const int available = edtTX->PageWidth() - (edtTX->MarginLeft() + edtTX->MarginRight() + 1000);
        const int columns = edtTX->TableColumnCount(TableId);
        qint64 total = 0;
        for (int c = 1; c <= columns; ++c)
            total += edtTX->TableCellAttribute(TableId, 1, c, 1);
        if (available < total) {
            // the columns shrink in proportion, leaving 1000 twips for the new one
            const double factor = double(available) / double(total);
            for (int c = 1; c <= columns; ++c)
                edtTX->setTableCellAttribute(TableId, 1, c, 1,
                                             int(std::lround(factor * edtTX->TableCellAttribute(TableId, 1, c, 1))));
        }
        // The current column is set to 1000 twips for the insertion and gets its saved width back
        // at the end. InputColumn is asked again after the insertion, because the input may by
        // then stand in another column than "current".
        const int current = edtTX->InputColumn();
        const int width = edtTX->TableCellAttribute(TableId, 1, current, 1);
        edtTX->setTableCellAttribute(TableId, 1, current, 1, 1000);
        edtTX->InsertTableColumn(2);
        edtTX->setTableCellAttribute(TableId, 1, edtTX->InputColumn(), 1, 1000);
        edtTX->setTableCellAttribute(TableId, 1, current, 1, width);
    } catch (const TextControlError& e) {
        Prompt::message(kTableError + e.text(), Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

void frmRDruck::btnTSpalteDelete_Click()
{
    try {
        // The last column is tested first, so that the user is told to delete the table instead of
        // getting the general refusal.
        if (edtTX->TableColumnCount(TableId) <= 1)
            Prompt::message(QStringLiteral("Die letzte Spalte kann nicht entfernt werden, entfernen Sie statt dessen die Tabelle"),
                            Prompt::Icon::Warning);
        else if (!edtTX->CanDeleteTableColumn())
            Prompt::message(QStringLiteral("An dieser Stelle kann keine Spalte entfernt werden"),
                            Prompt::Icon::Warning);
        else
            edtTX->DeleteTableColumn();
    } catch (const TextControlError& e) {
        Prompt::message(kTableError + e.text(), Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

// Selects the whole table the input is in; the caller makes sure there is one. The table's number
// is read before the selection moves, since moving it moves the input. With the first cell at 11
// and the last at 31 with length 4, the selection starts at 10, ends at 35 and is 25 long.
void frmRDruck::SelectTable()
{
    const int t = edtTX->TableAtInput();
    const int start = edtTX->TableCellStart(t, 1, 1) - 1;
    const int rows = edtTX->TableRowCount(t);
    const int columns = edtTX->TableColumnCount(t);
    edtTX->setSelectionStart(start);
    const int end = edtTX->TableCellStart(t, rows, columns) + edtTX->TableCellLength(t, rows, columns);
    edtTX->setSelectionLength(end - start);
}

void frmRDruck::btnTTabelleDelete_Click()
{
    try {
        if (edtTX->InputInTable()) {
            SelectTable();
            // Works on the selection: with the whole table selected, all of its rows go and the
            // table with them.
            edtTX->DeleteTableRows();
            btnTEClose_Click();
        } else {
            Prompt::message(QStringLiteral("Keine Tabelle ausgewählt"), Prompt::Icon::Warning);
        }
    } catch (const TextControlError& e) {
        Prompt::message(kTableError + e.text(), Prompt::Icon::Warning);
    }
    // Runs on every way out. After a deletion it repeats what btnTEClose_Click did; after a
    // warning it is what closes the panel.
    EnableControls();
    pnlTEdit->hide();
    EditorClosingStep();
}

void frmRDruck::btnTTabelleEdit_Click()
{
    try {
        if (edtTX->CanEditTableAttributes()) {
            edtTX->TableAttributesDialog();
            // The panel closes only after the dialog has run. When the selection does not allow
            // editing it stays open, so the user can select something else and try again.
            btnTEClose_Click();
        } else {
            Prompt::message(QStringLiteral("Mit dieser Auswahl kann die Tabelle nicht bearbeitet weden"),
                            Prompt::Icon::Warning);
        }
    } catch (const TextControlError& e) {
        Prompt::message(kTableError + e.text(), Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

// ---- zoom -----------------------------------------------------------------------------------

void frmRDruck::cmbZoom_Click()
{
    const QTextEdit* view = edtTX->editor();
    // The fit uses the view's size at this moment, so resizing the window later does not change
    // the zoom.
    if (const std::optional<int> zoom = ZoomForEntry(cmbZoom->currentText(), view->width(), view->height()))
        edtTX->setZoomPercent(*zoom);
    EditorClosingStep();
}

void frmRDruck::OpenScalingPanel()
{
    // The horizontal scale stands for both directions here, as btnZWeiter_Click later sets both to
    // one number.
    const int scale = edtTX->ObjectScaleX();
    if (scale < kMinObjectScale || scale > kMaxObjectScale) {
        // the bar cannot show it
        Prompt::message(QStringLiteral("Der Befehl kann nicht ausgeführt werden, wahrscheinlich reicht der Platz nicht aus"),
                        Prompt::Icon::Warning);
        ResizeTX();
        return;
    }
    VScroll1->setValue(260 - scale);
    // Needed besides the line above, because the bar signals only a change. An object at 160 %
    // needs bar value 100, which the bar has from the start; without this line the box would go on
    // showing 100.
    txtPercent->setText(QString::number(scale));
    pnlZoom->move((width() - pnlZoom->width()) / 2, 0);
    pnlZoom->show();
    pnlZoom->raise();
    // The disabled view keeps its selection, which btnZWeiter_Click scales. Each way of closing
    // the panel has to enable the view again.
    edtTX->editor()->setEnabled(false);
    pnlZoom->setFocus();
    txtPercent->setFocus();
}

// An empty box counts as 100. The trimmed text is written back before the check, so the user sees
// exactly what is judged, and a refused number brings the cursor back.
void frmRDruck::LeavePercentBox()
{
    SetBaseColour(txtPercent, QColor(255, 255, 255));
    QString text = txtPercent->text().trimmed();
    if (text.isEmpty())
        text = QStringLiteral("100");
    txtPercent->setText(text);
    if (!CheckIntegerRange(text, kMinObjectScale, kMaxObjectScale))
        ReturnFocusToField(txtPercent);
}

void frmRDruck::btnZWeiter_Click()
{
    const QString text = txtPercent->text().trimmed();
    // Checked here as well, because the button takes no focus and a click on it therefore does not
    // run LeavePercentBox.
    if (!CheckIntegerRange(text, kMinObjectScale, kMaxObjectScale)) {
        ReturnFocusToField(txtPercent);
        return;
    }
    try {
        edtTX->setObjectScaleX(text.toInt());
        edtTX->setObjectScaleY(text.toInt());
        // Reached only when both directions were set. After an error the panel stays open and the
        // view disabled, so another number can be tried.
        pnlZoom->hide();
        edtTX->editor()->setEnabled(true);
    } catch (const TextControlError& e) {
        Prompt::message(QStringLiteral("Fehler beim Setzen des Zoomfaktors, Code: ") + e.text(), Prompt::Icon::Warning);
    }
    EditorClosingStep();
}

// There is nothing to take back: the bar and the box change only their own display, and the object
// is scaled in btnZWeiter_Click alone.
void frmRDruck::CloseScalingPanel()
{
    pnlZoom->hide();
    edtTX->editor()->setEnabled(true);
    EditorClosingStep();
}

// ---- the control's events -------------------------------------------------------------------

void frmRDruck::edtTX_TextChanged()
{
    btnUndo->setEnabled(edtTX->CanUndo() != 0);
    DataChanged = true;
    ResizeTX();
}

void frmRDruck::edtTX_KeyEvent(int& key, int& shift)
{
    // Ctrl alone with C, V or X; any other combination stays the control's
    if (shift != 2)
        return;
    switch (key) {
    case Qt::Key_C: CopyToClipBoard(); break;
    case Qt::Key_V: InsertFromClipboard(); break;
    case Qt::Key_X: CutToClipboard(); break;
    default: return;
    }
    // Tells the control that the key is used up; otherwise it could act on the same key a second
    // time.
    key = 0;
}

void frmRDruck::edtTX_ErrorEvent(int number, const QString& text, bool& handled)
{
    if (number == TextControlError::kEndOfText) {
        Prompt::message(QStringLiteral("Das Textende ist erreicht"), Prompt::Icon::Warning);
    } else if (number == TextControlError::kTextNotFound) {
        Prompt::message(QStringLiteral("Der Suchtext ist nicht vorhanden"), Prompt::Icon::Warning);
    } else {
        Prompt::message(QStringLiteral("Fehler im Textbaustein, Code: ") + text, Prompt::Icon::Warning);
    }
    // Set for each kind of error, so the message shown above is the only report the user gets from
    // this handler and the control need not add its own.
    handled = true;
}
