#pragma once
#include <QString>

// Name and version of the program, as the main window and the about window show them.
namespace AppInfo {
inline const QString kProductName = QStringLiteral("Quorvel");
inline const QString kMainCaption = QStringLiteral("Quorvel 3");
constexpr int kMajor = 3;
constexpr int kMinor = 0;
constexpr int kRevision = 0;
QString versionText();
}
