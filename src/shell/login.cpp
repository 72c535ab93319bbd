/*
 * Logs the user in to the workgroup and converts texts to and from a keyed hex form.
 * LoginToWorkgroup leads through the login: it finds the workgroup file, shows the dialog and then
 * has the name and password verified. These are read from the Shell state, which must hold them
 * before OpenWorkgroupWorkspace is called. Failures are reported where they occur and come back as
 * -1, so a caller need not show another message.
 */
#include "shell/login.h"

#include "platform/Cp1252.h"
#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "shell/frmPwd.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

namespace {

const QString kDefaultSystemDB = QStringLiteral("c:\\Programme\\Quorvel\\orba.mdw");
const QString kWorkgroupFileName = QStringLiteral("ORBA.MDW");

void reportMissingWorkgroupFile(const QString& path)
{
    Prompt::message(QStringLiteral("Die Arbeitsgruppendatei 'orba.mdw' kann nicht im angegebenen Verzeichnis ")
                        + path + QStringLiteral(" gefunden werden"),
                    Prompt::Icon::Critical);
}

// Places the dialog a little left of the centre and in the upper part of the screen.
void placeLoginDialog(QWidget& dialog)
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The size must be settled before it enters the calculation. On a screen 1920 wide a dialog of
    // 400 starts at 1520 * 0.45 = 684 from the left edge.
    dialog.adjustSize();
    const QRect area = screen->geometry();
    dialog.move(area.left() + int((area.width() - dialog.width()) * 0.45),
                area.top() + int((area.height() - dialog.height()) * 0.25));
}

// Expects upper-case digits, as ScrambleText writes them: "A" is 65 - 48 = 17, less 7 gives 10.
// Other characters are not refused and can give values below 0 or above 15.
int hexDigitValue(QChar c)
{
    int d = c.unicode() - 48;
    if (d > 10)
        d -= 7;
    return d;
}

} // namespace

// Returns the path with the file name as the folder lists it when only the letter case differs, or
// nullopt after a message.
std::optional<QString> FindWorkgroupFile(const QString& storedPath)
{
    const QString path = Paths::resolveIn(storedPath, Paths::folderOf(Shell::IniFilePath));
    const QFileInfo info(path);
    const QFileInfo folder(info.absolutePath());
    // a folder that is a file, or one that cannot be searched, is a bad name for the search
    if (folder.exists() && (!folder.isDir() || !folder.isExecutable())) {
        Prompt::message(QStringLiteral("Das Verzeichnis für die Arbeitsgruppendatei ") + path
                            + QStringLiteral(" kann nicht gefunden werden"),
                        Prompt::Icon::Critical);
        return std::nullopt;
    }
    // Stored names come from a system that finds files regardless of letter case.
    QString found;
    if (!info.fileName().isEmpty()) {
        // The stored spelling is tried first; the folder is searched only when that finds no file.
        if (info.isFile()) {
            found = info.fileName();
        } else if (folder.isDir()) {
            const QStringList entries = QDir(folder.absoluteFilePath()).entryList(QDir::Files | QDir::Hidden);
            for (const QString& entry : entries) {
                if (entry.compare(info.fileName(), Qt::CaseInsensitive) == 0) {
                    found = entry;
                    break;
                }
            }
        }
    }
    // Also refuses an existing file of any other name, and an empty `found` when the search had no
    // hit.
    if (found.toUpper() != kWorkgroupFileName) {
        reportMissingWorkgroupFile(path);
        return std::nullopt;
    }
    return QDir(folder.absoluteFilePath()).filePath(found);
}

int OpenWorkgroupWorkspace(const QString& workgroupFile)
{
    const Workgroup::Result login = Workgroup::verify(workgroupFile, Shell::LoggedInUser, Shell::UserPassword);
    if (!login) {
        if (login.errorNumber() == Workgroup::kErrBadLogin) {
            Prompt::message(QStringLiteral("Ungültiger Name oder ungültiges Kennwort"), Prompt::Icon::Critical);
        } else {
            Prompt::message(QStringLiteral("Fehler beim Öffnen der Systemdatenbank, Code: ")
                                + QString::number(login.errorNumber()),
                            Prompt::Icon::Warning);
        }
        return -1;
    }
    // The Shell state changes only after a successful check, so a refused login leaves the
    // previous workspace in place.
    Shell::WorkgroupFilePath = workgroupFile;
    Shell::WorkgroupWorkspace = jet::Workspace(Shell::LoggedInUser);
    return 0;
}

int LoginToWorkgroup()
{
    const QString stored = ReadIniPath(QStringLiteral("Options"), QStringLiteral("SystemDB"), kDefaultSystemDB);
    const std::optional<QString> workgroupFile = FindWorkgroupFile(stored);
    if (!workgroupFile)
        return -1;

    // The file is looked up before the dialog appears, so nobody types a password when there is
    // nothing to check it against. The inner block destroys the dialog before the login goes on.
    int outcome = frmPwd::Cancelled;
    {
        frmPwd dialog(QApplication::activeWindow());
        placeLoginDialog(dialog);
        outcome = dialog.exec();
    }
    if (outcome != frmPwd::Confirmed)
        Terminate::End(0);
    return OpenWorkgroupWorkspace(*workgroupFile);
}

// Each byte is XORed with the key byte at its place, the key repeating, and written as two hex
// digits: "A" (41) under the key "k" (6B) gives "2A".
QString ScrambleText(const QString& text, const QString& key)
{
    const QByteArray plain = Cp1252::encode(text);
    const QByteArray k = Cp1252::encode(key);
    QString out;
    out.reserve(plain.size() * 2);
    for (qsizetype i = 0; i < plain.size(); ++i) {
        // The test for an empty key also avoids a division by zero in the remainder.
        const char keyChar = k.isEmpty() ? '\0' : k[i % k.size()];
        const auto c = static_cast<unsigned char>(plain[i] ^ keyChar);
        out += QStringLiteral("%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
    }
    return out;
}

QString UnscrambleText(const QString& scrambled, const QString& key)
{
    QString s = scrambled;
    if (s.size() % 2 != 0)
        s += QLatin1Char(' ');
    const QByteArray k = Cp1252::encode(key);
    QByteArray plain;
    for (qsizetype i = 0; i + 1 < s.size(); i += 2) {
        const int value = 16 * hexDigitValue(s[i]) + hexDigitValue(s[i + 1]);
        // A pair outside the range of a byte is dropped, and as the key place follows the bytes
        // decoded so far, it uses up no key character.
        if (value < 0 || value > 255)
            continue;
        const char keyChar = k.isEmpty() ? '\0' : k[plain.size() % k.size()];
        plain += static_cast<char>(value ^ static_cast<unsigned char>(keyChar));
    }
    return Cp1252::decode(plain);
}
