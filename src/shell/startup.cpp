/*
 * Brings the program from its command line to a loaded database, in one fixed order run by
 * RunStartup. The settings file is located first, and the font, placement, link settings and
 * database path are read from it through small helpers that parse text strictly and throw
 * StartupFailure. Guarded wraps parts of the sequence: it turns an exception into a message and
 * ends the program, while a termination already under way passes through. Results are kept in the
 * Shell globals, so a later step relies on the earlier ones having filled them. The claim for a
 * single running copy comes before login and database loading.
 */
#include "shell/startup.h"
#include "shell/conversions.h"
#include "shell/window_utils.h"

#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "platform/Twips.h"
#include "shell/AppInfo.h"
#include "shell/frmStart.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/single_instance.h"

#include <QApplication>
#include <QFont>
#include <QScreen>
#include <limits>

namespace {

const QString kMain = QStringLiteral("Quorvel");

QString Read(const char* key, const char* defaultValue)
{
    return ReadIniValue(kMain, QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

// A setting that names a file or a folder: read whole.
QString ReadPath(const char* key, const char* defaultValue)
{
    return ReadIniPath(kMain, QString::fromLatin1(key), QString::fromUtf8(defaultValue));
}

// A whole number with an optional sign and blanks around it; nothing else.
qint64 ToWholeNumber(const QString& text, qint64 low, qint64 high)
{
    const QString t = text.trimmed();
    // Skips one sign at most, so "+-5" fails in the digit loop. A blank text or a lone sign leaves
    // no digits and is rejected as well.
    qsizetype i = (t.startsWith(QLatin1Char('-')) || t.startsWith(QLatin1Char('+'))) ? 1 : 0;
    if (i == t.size())
        throw StartupFailure(QStringLiteral("Typen unverträglich"));
    // isDigit also accepts digits of other scripts; the comparison with '9' leaves only 0 to 9.
    for (qsizetype j = i; j < t.size(); ++j)
        if (!t[j].isDigit() || t[j].unicode() > '9')
            throw StartupFailure(QStringLiteral("Typen unverträglich"));
    // Only digits are left here, so a failed conversion means the number exceeds 64 bits. That is
    // reported like a value outside low and high: "40000" passes the loop, but read through
    // ToInt16 it gives "Überlauf".
    bool ok = false;
    const qint64 v = t.toLongLong(&ok);
    if (!ok || v < low || v > high)
        throw StartupFailure(QStringLiteral("Überlauf"));
    return v;
}


// Start-up sets no busy pointer of its own around these parts (the loading of the system
// restores its own), so the message shows the normal one.
[[noreturn]] void EndAfterMessage(const QString& text)
{
    Prompt::message(text, Prompt::Icon::Critical);
    Terminate::End(1);
}

// Runs part of the start-up; an error in it is reported with the prefix and ends the program.
void Guarded(const QString& prefix, const std::function<void()>& part)
{
    if (const std::optional<QString> failure = FailureOf(part))
        EndAfterMessage(prefix + *failure);
}

} // namespace

std::optional<QString> FailureOf(const std::function<void()>& part)
{
    try {
        part();
        return std::nullopt;
    } catch (const Terminate::ProgramTerminated&) {
        // Must be caught ahead of the general handlers: a part that ends the program itself would
        // otherwise be reported as a failed start.
        throw;
    } catch (const std::exception& e) {
        // StartupFailure stores its text as UTF-8, so reading it back the same way keeps the
        // umlauts.
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("Unbekannter Fehler");
    }
}

short ToInt16(const QString& text)
{
    return static_cast<short>(ToWholeNumber(text, std::numeric_limits<short>::min(), std::numeric_limits<short>::max()));
}

int ToInt32(const QString& text)
{
    return static_cast<int>(ToWholeNumber(text, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

bool IsAdministratorName(const QString& userName)
{
    const QString upper = userName.toUpper();
    return upper == QLatin1String("KOVRA") || upper == QLatin1String("ORBA");
}

QString InstallationIdFromSysId(std::optional<qint64> sysId)
{
    // The cast keeps the low 32 bits, so a negative identity gives eight digits: -1 becomes
    // "FFFFFFFF" and ends as "FFF".
    const QString hex = sysId ? QString::number(static_cast<quint32>(*sysId), 16).toUpper() : QString();
    // The zeros in front guarantee three characters: 26 is "1A" and gives "01A", while a missing
    // identity gives "000".
    return (QStringLiteral("00000000") + hex).right(3);
}

QString IniPathFromCommandLine(const QStringList& commandLine, const QString& programDir)
{
    // Joined with blanks, so a path such as "my data/x.ini" that arrived as two arguments is whole
    // again.
    const QString line = commandLine.join(QLatin1Char(' ')).trimmed();
    if (!line.isEmpty())
        return Paths::toLocal(line, programDir);
    QString dir = programDir.trimmed();
    if (!dir.endsWith(QLatin1Char('/')))
        dir += QLatin1Char('/');
    return dir + QStringLiteral("Quorvel.INI");
}

QPoint StartWindowPosition(const QString& storedPlacement, QSize screenTwips, QSize windowTwips)
{
    // With a screen of 15360 by 11520 twips and a window of 6000 by 4000, this gives 4680 across
    // and 1880 down. A window larger than the screen gets negative coordinates.
    if (storedPlacement.isEmpty())
        return {qRound((screenTwips.width() - windowTwips.width()) / 2.0),
                qRound((screenTwips.height() - windowTwips.height()) / 4.0)};
    // only the position counts: the window's size is its own
    const QStringList parts = storedPlacement.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    // value() yields an empty string for a missing part, which ToInt32 rejects, so a placement
    // holding one number throws instead of reading past the list.
    const int left = ToInt32(parts.value(0));
    const int top = ToInt32(parts.value(1));
    return {left, top};
}

Shell::LinkSettings ReadLinkSettings()
{
    Shell::LinkSettings s;
    s.CommAttempts = 5;
    QString maintenanceTimeout = Read("MaintenanceOnlineTimeout", "900");
    // The two online time-outs pass 900 as a fallback to the parser, whereas the numbers read
    // through ToInt32 and ToInt16 throw on bad text.
    s.MaintenanceOnlineTimeout = ParseInt16OrDefault(maintenanceTimeout, 900);
    QString fetchTimeout = Read("AutoFuelOnlineTimeout", "900");
    s.AutoFuelOnlineTimeout = ParseInt16OrDefault(fetchTimeout, 900);
    s.Encryption = Read("Encryption", "0") == QLatin1String("1");
    s.WaitForResponse = ToInt32(Read("WaitForResponse", "1000"));
    s.WaitForLongResponse = ToInt32(Read("WaitForLongResponse", "20000"));
    s.DBTDIName = ReadPath("DBTDIName", "");
    // Goes straight to the global, so it stays set even if the connection mode read after it
    // throws.
    Shell::PincodeSize = ToInt16(Read("PincodeSize", "4"));
    s.MsgVerbose = Read("MsgVerbose", "0") == QLatin1String("1") ? 1 : 0;
    s.ConnectionMode = ToInt16(Read("ConnectionMode", "0"));
    return s;
}

StartupSteps DefaultStartupSteps()
{
    // Every routine starts out empty and is therefore skipped until the caller fills it in.
    return {};
}

void RunStartup(frmStart& window, const QStringList& commandLine, const QString& programDir)
{
    const QString startFailure = QStringLiteral("Fehler beim Start des Programms, Code: ");
    Guarded(startFailure, [&] {
        // this system is never the old one whose panels needed a drawn border
        Shell::OldWindowsFlag = false;
        QCoreApplication::processEvents();
        window.SetupControls();

        // Has to come before the first Read, since the reading calls are given no path.
        Shell::IniFilePath = IniPathFromCommandLine(commandLine, programDir);
        Shell::GlobalFontName = Read("GlobalFontName", "Microsoft Sans Serif");
        ApplyGlobalFont(&window);
        // the font may have changed what the buttons need
        window.SetupControls();
        Shell::HelpFile = HelpFileFromRootDirectory(ReadPath("RootDirectory", "C:\\Programme\\Quorvel\\"));

        const QString placement = ReadIniValue(QStringLiteral("Formparameters"), QStringLiteral("Start"), QString());
        // A window without a screen is placed as if on one of 1024 by 768 pixels. Sizes go into
        // the calculation as twips and the position is turned back into pixels for the move.
        const QSize screen = window.screen() ? window.screen()->geometry().size() : QSize(1024, 768);
        const QPoint at = StartWindowPosition(
            placement, screen * Twips::kPerPixel, window.frameGeometry().size() * Twips::kPerPixel);
        window.move(Twips::toPixels(at.x()), Twips::toPixels(at.y()));

        Shell::DebugMode = ToInt16(Read("DebugMode", "0"));
        window.setWindowTitle(AppInfo::kMainCaption);
    });

    // one copy per installation: the settings file names it
    const QString instanceName = window.Steps.instanceServerName.isEmpty()
                                     ? SingleInstance::ServerNameForInstallation(Shell::IniFilePath)
                                     : window.Steps.instanceServerName;
    // Needs the settings path from the block above, and stands before the login so that a second
    // copy never gets as far as the database.
    if (!window.Instance(instanceName).Claim())
        EndAfterMessage(QStringLiteral("Das Programm ist bereits gestartet!"));

    // a copy run under a debugger keeps the grids' own wheel behaviour, so that stepping
    // through a list window is not disturbed by the wheel handling
    Shell::MouseWheelEnabled = Read("UseMouseWheel", "0") == QLatin1String("1") && !IsRunningInIde();
    Shell::DatabasePath = ReadPath("DBName", "Quorvel.MDB");
    window.btnDatenbank->setVisible(
        ReadIniValue(QStringLiteral("Databases"), QStringLiteral("UseDatabases"), QStringLiteral("0"))
        == QLatin1String("1"));

    Guarded(startFailure, [&] {
        // A missing login step counts as success. End is called inside the guarded part, which
        // works because FailureOf passes the termination on.
        if (window.Steps.login && window.Steps.login() != 0)
            Terminate::End(1);
    });
    // Ends without a message of its own here, unlike the guarded parts.
    if (!window.LoadIngredients(Shell::DatabasePath))
        Terminate::End(1);
    Guarded(startFailure, [&] {
        // Replaces the plain caption set earlier, once the database has been loaded.
        window.setWindowTitle(AppInfo::kMainCaption + QStringLiteral("   [")
                              + frmStart::ExtractDBName(Shell::DatabasePath) + QStringLiteral("]"));
    });
}
