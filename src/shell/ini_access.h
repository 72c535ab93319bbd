#pragma once
#include "platform/IniFile.h"
#include "shell/BusyCursor.h"
#include <QString>
#include <optional>

class QWidget;

// The one routine through which every setting is read from the program's INI file, but for
// the names of files and folders (ReadIniPath). Returns the stored value (at most 79
// characters, leading blanks removed) or the default when the key is missing or empty.
// Nothing is cached: each call reads the file. Lists stored in a setting (column widths and
// orders, print configurations, level sensors) have always been read cut to 79 characters
// and are laid out for it.
QString ReadIniValue(const QString& section, const QString& key, const QString& defaultValue);

// As ReadIniValue, for a setting that names a file or a folder: the value comes back whole up
// to the longest path the system takes (IniFile::kPathChars). Such names grow with the folder
// an installation lies in, and a cut one names another file, or none.
QString ReadIniPath(const QString& section, const QString& key, const QString& defaultValue);
// The longest name ReadIniPath gives back: a box that edits such a setting takes as much, so
// that what it shows and stores again is the whole name.
inline constexpr int kMostPathSettingChars = IniFile::kPathChars - 1;

// Writes one setting to the program's INI file; false when the file could not be written
// (a full disk, no right to write it). The file then stays as it was. The program's windows
// write through IniWrites, which tells the user.
bool WriteIniValue(const QString& section, const QString& key, const QString& value,
                   IniFile::Access access = IniFile::Access::Keep);

// The message of settings that could not be written; the reason and its folder follow it.
inline const QString kSettingsNotSaved = QStringLiteral("Die Einstellungen konnten nicht gespeichert werden");
// The message of settings whose file another copy of the program kept for itself.
inline const QString kSettingsHeldElsewhere = QStringLiteral(
    "Die Einstellungen werden gerade von einer anderen Programmkopie verwendet und konnten nicht gespeichert werden.");

// What the user is told of a failed settings write: that another copy holds the file, or the
// reason and the folder ("...\rDer Datenträger ist voll: /opt/quorvel").
QString SettingsNotSavedText(const std::optional<IniFile::WriteFailure>& failure);

// The settings one action writes (a window that closes, a dialog's "OK"), made while the
// object lives, by itself or by any routine it calls (SaveFormParameters): every write is
// checked. Another copy holding the settings file costs the action one wait (under the
// hourglass), not one per key; when the file cannot be had, the action's writes fail without
// waiting again. A failure is told once per action, when it ends (finish(), or the end of
// the object's life), never silently.
class IniWrites {
public:
    IniWrites();
    ~IniWrites() { finish(); }
    IniWrites(const IniWrites&) = delete;
    IniWrites& operator=(const IniWrites&) = delete;

    bool write(const QString& section, const QString& key, const QString& value,
               IniFile::Access access = IniFile::Access::Keep);
    // A write made by another routine (SaveFormParameters).
    bool add(bool written);
    bool ok() const { return ok_ && !action_.failure(); }
    // Gives the settings file back to other copies, then tells the user when a write failed
    // (once); returns whether all were written. Call it before anything that keeps the user
    // (a message box, a question), so that no other copy waits meanwhile; a write after it
    // waits for the file again.
    bool finish();

private:
    std::optional<BusyCursor> busy_;   // while a write waits for another copy
    IniFile::Action action_;
    bool ok_ = true;
    bool told_ = false;
};

// Cuts the next token off a stored value. Leading separators are skipped; the token runs to
// the next separator, which stays at the front of the text (the next call skips it).
// An empty text, or one of separators only, gives "" and leaves the text empty.
QString NextToken(QString& text, QChar separator);

// As NextToken, but a token that begins with "'" runs to the next "'" (separators included)
// and is returned with both quotes; used to cut stored selection conditions into words
// without splitting quoted text. An opening quote that is never closed takes the rest.
QString NextQuotedToken(QString& text, QChar separator);

// Where a window was and how: the value kept under a window key of section
// "FormParameters" as five blank-separated numbers. Position and size are in twips.
struct WindowPlacement {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    int windowState = 0; // 0 normal, 1 minimised, 2 maximised

    bool operator==(const WindowPlacement&) const = default;
};

inline constexpr int kWindowStateNormal = 0;
inline constexpr int kWindowStateMinimised = 1;
inline constexpr int kWindowStateMaximised = 2;

// The placement a window is opened with from its stored value: missing or unreadable
// numbers are 0, a width or height of 0 becomes 1000 twips, and a window closed minimised
// opens normal. Position and size are not clamped to the screen.
WindowPlacement PlacementFromText(const QString& stored);

// The value to store for a window now at `current`. A window that is minimised or maximised
// keeps the normal-state position and size already stored under its key (`stored`, empty when
// nothing is stored yet); the state is written only with keepState, else "0".
QString PlacementText(const WindowPlacement& current, bool keepState, const QString& stored);

// The window's current placement in twips (position of the frame, size of the window itself,
// so that applying it again gives the same window).
WindowPlacement CurrentPlacement(const QWidget* window);

// Applies a placement to a window without showing it.
void ApplyPlacement(QWidget* window, const WindowPlacement& placement);

// Centres the window on its screen, or places it as stored under `windowKey`; neither shows it.
void CenterForm(QWidget* window);
void PlaceFormAtSavedPosition(QWidget* window, const QString& windowKey);

// Centres the window and shows it. Modal: a dialog runs exec(), any other window is made
// application-modal and the call returns when it is hidden or closed. Returns the dialog's
// result for a modal dialog, else 0.
int CenterAndShowForm(QWidget* window, bool modal);

// Opens the window where it was last closed (section "FormParameters", key `windowKey`),
// centred when nothing is stored. Result as CenterAndShowForm.
int ShowFormAtSavedPosition(QWidget* window, const QString& windowKey, bool modal);

// Remembers where the window is now under `windowKey`. With keepState the window reopens
// minimised or maximised as it is now (a minimised window reopens normal); without it, always
// normal. False when it could not be written.
bool SaveFormParameters(const QWidget* window, const QString& windowKey, bool keepState);
