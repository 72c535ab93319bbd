#pragma once
#include <QString>
#include <optional>

// Logging in through the workgroup file at start-up, and the scrambled login that the
// login dialog can keep in the INI file.

// The key with which the saved login is scrambled.
inline const QString kLoginScrambleKey = QStringLiteral("qubelof");

// Checks the workgroup file named in the settings, asks for name and password in frmPwd
// and opens WorkgroupWorkspace under them. 0 on success; -1 after a failure that has been
// reported (the caller ends the program). "&Abbrechen" in the dialog ends the program.
int LoginToWorkgroup();

// Looks for the workgroup file that "SystemDB" names (a path as stored, Windows paths
// allowed) the way the old directory search did: the name is found regardless of letter
// case and must be "ORBA.MDW". Returns the local path of the file found; otherwise shows
// the matching message and returns nothing.
std::optional<QString> FindWorkgroupFile(const QString& storedPath);

// Checks LoggedInUser and UserPassword against the workgroup file and, when they are
// right, opens WorkgroupWorkspace under LoggedInUser. 0 on success; -1 after the message.
int OpenWorkgroupWorkspace(const QString& workgroupFile);

// Each character XOR the key character at the same position (the key repeats), written
// as two upper-case hex digits; characters count by their CP1252 code.
QString ScrambleText(const QString& text, const QString& key);
QString UnscrambleText(const QString& scrambled, const QString& key);
