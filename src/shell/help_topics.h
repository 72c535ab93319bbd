#pragma once
#include <QString>
#include <QUrl>
#include <functional>

class QWidget;

// Hands a link (a file, a "mailto:" address) to the desktop's program for it. A seam, so that
// tests record the links instead of opening anything.
using UrlOpener = std::function<bool(const QUrl& url)>;
// Replaces the opener (tests); an empty one restores the desktop's. Returns the previous.
UrlOpener SetUrlOpener(UrlOpener opener);
bool OpenUrl(const QUrl& url);

// The help file in a folder as "RootDirectory" gives it: the folder, "\" when missing, "Quorvel.chm".
QString HelpFileFromRootDirectory(const QString& rootDirectory);
// The help file on this machine: Shell::HelpFile as start-up set it (else from "RootDirectory"),
// with a Windows installation folder mapped to the folder of the INI file.
QString LocalHelpFile();

// The context number of a window's help topic, by the window's name; 0 when it has none.
int HelpContextId(const QString& windowName);

// Opens the help file at a window's topic; a missing help file, and one that no program of
// the desktop opens, is reported in a German message. The desktop's launcher (xdg-open) is
// not waited for: its answer is taken when it ends, however long that takes, and its "no" is
// said once, only while the window is still open, and not over the same box still open. Every
// "no" is said: that no program is set up only where the desktop's MIME tool (xdg-mime) names
// none for the file and the launcher has no other way either, else that the file could not be
// opened (a viewer that ran and failed included).
// A second call while the launcher is at work starts nothing, for a few seconds: without a
// desktop, xdg-open ends only with the viewer, so a launcher running longer may be showing
// the help, and the next call starts it again. Tests that set an opener (SetUrlOpener) get
// its answer at once instead.
void ShowHelpTopic(QWidget* window, int contextNumber);

// A call of ShowHelpTopic now starts nothing: the launcher it started has neither answered
// nor run long enough to count as showing the help, or its answer, come within that while,
// is still being taken or waits to be said.
bool HelpFileBeingOpened();

// How many launchers started by ShowHelpTopic have not ended yet, or have their answer still
// being taken or waiting to be said.
int HelpAnswersAwaited();

// F1 in the window opens its topic (also in windows without a help button).
void InstallHelpContext(QWidget* window, int contextNumber);
