#pragma once
#include "printing/print_handover.h"
#include "printing/print_layout.h"
#include "printing/printing_state.h"

#include <QDialog>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

class ListWindow;
class QCheckBox;
class QFrame;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;
struct ListColumn;

// One grid column as a print dialog offers it.
struct PrintDialogColumn {
    QString caption;      // the caption of its field box; empty: the column gets no box
    QString field;        // the name handed to the preview
    qint32 width = 0;     // on the screen, twips
    int position = 0;     // display position
    bool hidden = false;
};

// The columns handed over, walked in the grid's display order (a tie keeps the index order):
// one choice per grid column, ticked where the column's box is. ticks holds one entry per
// box, box k for the k-th column that has one.
std::vector<PrintColumnChoice> PrintChoices(const std::vector<PrintDialogColumn>& columns, const std::vector<bool>& ticks);

// A text box's text and font as the hand-over's block (the size to whole points, a half to
// the even one).
Printing::PrintTextBlock TextBlockOf(const QString& text, const BoxFont& font);

// A colour swatch of a print dialog: a sunken panel that shows its colour as background;
// -1 (no colour) shows black.
QFrame* MakeColourPanel(QWidget* parent, const char* name);
void PaintColourPanel(QWidget* panel, qint32 colour);

// Where field box k (1-based) of a print dialog lies, and the dialog's inner height for n
// boxes: six boxes a row from left 300, 1700 twips apart; rows 360 twips apart from the top
// of the template box, 3600; the inner height ends 900 twips below the last box.
int FieldBoxLeft(int k);
int FieldBoxTop(int k);
int PrintDialogInnerHeight(int boxes);

// What tells one print dialog of the family from another.
struct PrintDialogKind {
    QString windowName;    // "frmPDruck"
    QString iniPrefix;     // "P": "PPrintContent", "PPrintConfig_1" ...
    QString mode;          // the preview's mode
    int helpTopic = 0;
    QString rightHeader;   // the right header box's design text
    bool blankAfterHeaderFonts = false;
};

// The print dialog of the lists: the texts of the page header and footer with their fonts,
// the font of the table body, the rules under the header and over the footer (width and
// colour), the page margins, the shading of the table's heading row, word wrap, and one box
// per grid column. "&Druck" hands it all to the print preview with the list's rows; the
// dialog stays open for another preview. Closing it (also with Esc) stores its settings;
// settings that would not come back whole keep it open with a message that says what to
// change, except for Esc, which then closes it without storing them.
//
// A text box's font and the colours are chosen in the font and colour dialogs (double click
// or Enter in a box); the dialog keeps them with its other settings in a PrintLayout.
class PrintLayoutDialog : public QDialog {
    Q_OBJECT
public:
    ~PrintLayoutDialog() override;

    // Builds the field boxes from the list's grid as it stands and applies the stored ticks;
    // boxes of hidden columns are unticked.
    void FelderErzeugen();
    // The font dialog for one of the text boxes.
    void SetFont(QLineEdit* txtObj);

    // Handlers.
    void btnDruck_Click();
    void btnLinien_Click();
    void btnKopfschattierung_Click();
    void UpDown1_Click(bool up);
    // The check when a margin box is left; false after its warning (the focus goes back).
    bool MarginBox_LostFocus(QLineEdit* box);

    // The settings as the controls hold them, and the ticks of the field boxes (box 1 first).
    PrintLayout CurrentLayout() const;
    std::vector<bool> Ticks() const;
    // The columns of the list's grid in index order.
    std::vector<PrintDialogColumn> GridColumns() const;
    int FieldCount = 0;

    QPushButton* btnClose = nullptr;
    QPushButton* btnDruck = nullptr;
    QPushButton* btnHelp = nullptr;
    QLineEdit* txtKopfL = nullptr;
    QLineEdit* txtKopfR = nullptr;
    QFrame* KopfLinie = nullptr;
    QLineEdit* txtKoerper = nullptr;
    QFrame* FussLinie = nullptr;
    QLineEdit* txtFussL = nullptr;
    QLineEdit* txtFussR = nullptr;
    QLabel* Label3 = nullptr;
    QCheckBox* chkUmbruch = nullptr;
    QLineEdit* txtBreite = nullptr;
    QWidget* UpDown1 = nullptr;
    QToolButton* UpDown1Up = nullptr;
    QToolButton* UpDown1Down = nullptr;
    QPushButton* btnLinien = nullptr;
    QLineEdit* txtMarginLeft = nullptr;
    QLineEdit* txtMarginRight = nullptr;
    QLineEdit* txtMarginTop = nullptr;
    QLineEdit* txtMarginBottom = nullptr;
    QFrame* pnlKopfschattierung = nullptr;
    QPushButton* btnKopfschattierung = nullptr;
    QLabel* Label4 = nullptr;
    QList<QCheckBox*> chkFeld;   // element 0 is the hidden template

protected:
    // list: the list whose columns and rows are printed; none for a dialog without field
    // boxes.
    PrintLayoutDialog(PrintDialogKind kind, ListWindow* list, QWidget* parent);

    // How a member names a column's box and the field it hands over (the model: the
    // column's data field for both).
    virtual QString BoxCaption(const ListColumn& column) const;
    virtual QString HandedName(const ListColumn& column) const;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void done(int result) override;

    // What a member stores and reads, and its hand-over; the list dialogs' by default.
    virtual void LoadSettings();
    virtual void StoreSettings();
    // A settings value as StoreSettings would write it now, and what of the dialog makes it
    // long: the text boxes whose font names it holds and whether it holds the margins. A
    // value with neither holds texts.
    struct SettingValue {
        QString key;
        QString value;
        std::vector<const QLineEdit*> fonts;
        bool margins = false;
    };
    virtual std::vector<SettingValue> SettingValues() const;
    // Value k (1 to 5) of the list dialogs, which the report's dialog keeps the same way.
    SettingValue ListSettingValue(int k, const QString& key, const QString& value) const;
    // The first settings value that would not come back whole from the INI file among those
    // `concerned` picks (all without it); nothing when all would.
    std::optional<SettingValue> SettingTooLong(const std::function<bool(const SettingValue&)>& concerned = {}) const;
    // The warning for such a value: what makes it long and what to change.
    QString TooLongMessage(const SettingValue& setting) const;
    // Fills the hand-over and opens the preview; false when it was refused.
    virtual bool HandOver();
    // Fills the dialog's fields of the hand-over that every member has from the controls.
    void FillPrintSettings() const;
    // The margin boxes checked again; false after the warning of the first bad one.
    bool CheckMargins();
    // A margin box's number checked (a blank box takes "20"); false after the warning, the
    // focus back in the box.
    bool MarginInRange(QLineEdit* box);
    void ShowLayout(const PrintLayout& layout);

    // A text box whose font (and text colour) the font dialog sets: yellow while focused,
    // the font dialog on a double click or Enter.
    void AddTextBox(QLineEdit* box, BoxFont* font);
    void ShowFont(QLineEdit* box);
    void ShowRules();
    void ShowShading();

    PrintDialogKind kind_;
    ListWindow* list_ = nullptr;
    PrintLayout layout_;   // fonts, rules and shading; texts, margins and wrap live in the boxes
    QWidget* top_ = nullptr;        // the settings above the field boxes
    QVBoxLayout* rows_ = nullptr;   // its rows, top to bottom
    QHBoxLayout* headRow_ = nullptr;    // the header boxes
    QHBoxLayout* footRow_ = nullptr;    // the footer boxes
    QHBoxLayout* rulesRow_ = nullptr;   // rule width and colour, heading-row shading
    // Sizes the window to its design size, grown where a caption of the settings or of a
    // field box needs more room at the program's font (as the grids' columns do), and
    // places the field boxes below the settings.
    void FitWindow();
    int designWidth_ = 0;
    int designHeight_ = 0;   // 0: the height follows the field boxes

private:
    void buildWindow();
    BoxFont* FontOf(const QLineEdit* box) const;
    std::vector<std::pair<QLineEdit*, BoxFont*>> textBoxes_;
    QStringList boxCaptions_;   // the field boxes' whole captions, box 1 first
    std::array<QLineEdit*, 4> margins_{};
    std::array<QString, 4> acceptedMargins_ = PrintLayout{}.margins;   // as last accepted
    bool stored_ = false;
    bool escaped_ = false;   // Esc closes also what cannot be stored whole, without storing it
};

// Opens a list's print dialog as every list does: the list's buttons disabled, the caption
// "Quorvel 3-Druck", the field boxes built from the grid, the dialog centred and modal; then
// the buttons enabled again and the focus back in the grid.
void RunListPrintDialog(ListWindow& list, PrintLayoutDialog& dialog);
template <class Dialog>
void ShowListPrintDialog(ListWindow& list)
{
    Dialog dialog(list, &list);
    RunListPrintDialog(list, dialog);
}
