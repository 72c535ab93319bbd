#pragma once
#include <QRegion>
#include <QString>
#include <initializer_list>

class QFontMetrics;
class QImage;
class QLabel;
class QWidget;

// The font name a control keeps or gets: the global font in place of exactly "MS Sans Serif"
// (case counts), any other name stays.
QString GlobalFontFor(const QString& family);

// Gives the window the global font (Shell::GlobalFontName) and every control of it that was
// set to "MS Sans Serif" the same; other fonts, sizes, bold and italic stay. A grid's header
// is a control of its own, so body and heading fonts change independently.
void ApplyGlobalFont(QWidget* window);

// The Windows fonts that the forms and the settings name are not found on this system; they
// are drawn with their metric twin, so that captions take the room the forms were laid out for.
void InstallFontSubstitutes();

// The pixels of a picture whose colour differs from its top-left pixel, as one rectangle per
// run of such pixels in each row: the outline of a logo without its background.
QRegion CreateRegionFromPicture(const QImage& picture);
QRegion CreateRegionFromPicture(const QLabel* pictureBox);

// Shows the picture box without border, cut to the outline of its picture.
void ShapePictureBox(QLabel* pictureBox);

// Where a file dialog starts: at the preset (a file or a folder the caller names) when its
// folder exists, else in the installation's data folder ("RootDirectory"); never in the folder
// the program happened to be started from.
QString FileDialogStart(const QString& preset = {});

class QFileDialog;
// Qt's own file dialog as the program shows it (a desktop's native dialog keeps its own ways):
// the detail view's sizes and dates in the program's German texts, its columns of size, type
// and date wide enough for them, and the dialog as wide as its columns need. Called once the
// dialog's folder and default suffix are set, right before it is shown.
void PrepareFileDialog(QFileDialog& dialog);

// The folder dialog: starts at startFolder (see FileDialogStart), shows the folder under the cursor in its status
// line, returns the chosen folder's path, or "" when the user cancels.
QString BrowseForFolder(QWidget* owner, const QString& title, const QString& startFolder);
// The folder dialog's status line: "Auswahl: " and the path, shortened in its middle to fit
// lineWidth pixels; "" for anything that is not a folder of the file system.
QString FolderStatusText(const QString& path, const QFontMetrics& metrics, int lineWidth);

// True when the program runs under a debugger; start-up then leaves wheel scrolling off.
bool IsRunningInIde();

class QPushButton;
// A push button of a window: named (objectName) for the tests and the help, with its tool
// tip, and never the default button by itself (Enter belongs to the window's own keys).
QPushButton* MakeDialogButton(QWidget* parent, const char* name, const QString& caption,
                              const QString& toolTip = QString());

class QLineEdit;
class QColor;
// A caption of a window, named for the tests and the help.
QLabel* MakeNamedLabel(QWidget* parent, const char* name, const QString& caption = QString());
// A caption that stands right-aligned before its box.
QLabel* MakeRightLabel(QWidget* parent, const QString& caption);
// A text box of a window, named, taking at most maxLength characters; numbers sit right.
QLineEdit* MakeNamedBox(QWidget* parent, const char* name, int maxLength, bool alignRight = false);
// The characters of a field that its box shows whole, however long the field may be: a name,
// a street, a town, a firm or a reason as a clerk writes them.
constexpr int kUsualFieldCharacters = 24;
// Widens the box of a record's field so that what the field usually holds reads whole in it:
// as many characters as the field takes (its maximum length), up to kUsualFieldCharacters;
// a longer text scrolls. The width follows the box's font, also one the window gets later.
void FitBoxToItsField(QLineEdit* box);

// The background of a text box (the yellow of the focused field, or back to normal).
void SetBaseColour(QWidget* box, const QColor& colour);
// The colour of a caption's or a button's text while it is enabled; disabled, it is drawn in
// the style's grey like any other disabled control, so that it does not look usable.
void SetTextColour(QWidget* control, const QColor& colour);

class QLabel;
// A caption on a list window's tool panel, its right edge at `right` and its top at `top`
// (twips).
QLabel* MakePanelLabel(QWidget* panel, const QString& text, int right, int top);
// The captions of a panel's lists and the controls before them. A font wider than the one the
// panel was drawn for makes a caption reach into the control before it: then all captions move
// right to keep a gap from those controls, and the lists give way on their left, keeping their
// right edges.
struct PanelCaption {
    QLabel* label;
    QWidget* before;
    QWidget* list;
};
void KeepCaptionsClear(std::initializer_list<PanelCaption> captions);

// A warning box with the text: the program's plain warning, OK only.
void Warn(const QString& text);

// Puts the focus into a control that can take it; a hidden or disabled one is left alone.
void FocusIfPossible(QWidget* control);
