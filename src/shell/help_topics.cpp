#include "shell/help_topics.h"

#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QPointer>
#include <QProcess>
#include <QShortcut>
#include <QStandardPaths>
#include <QTimer>
#include <QWidget>

namespace {

UrlOpener& openerSlot()
{
    static UrlOpener opener;
    return opener;
}

// The help file being opened: from the start of the desktop's launcher until its answer is
// taken (and, when it could not open the file, until that has been said).
bool& helpBeingOpened()
{
    static bool opening = false;
    return opening;
}

void sayHelpFileCannotBeOpened(const QString& helpFile)
{
    Prompt::message(QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden: auf diesem Rechner ist "
                                   "kein Programm dafür eingerichtet.")
                        .arg(helpFile),
                    Prompt::Icon::Warning);
}

// The launcher's "no" arrives whenever it ends. It is said in a box only while the window the
// help was asked from is still open (a window asked from none: always), and never while a
// station exchange waits: the box would hold the exchange's wait under it until answered.
void reportHelpNotOpened(const QString& helpFile, const QPointer<QWidget>& window, bool fromWindow)
{
    if (fromWindow && (!window || !window->isVisible())) {
        helpBeingOpened() = false;
        return;
    }
    if (ExchangeGuard::Held()) {
        QTimer::singleShot(200, QCoreApplication::instance(),
                           [helpFile, window, fromWindow] { reportHelpNotOpened(helpFile, window, fromWindow); });
        return;
    }
    helpBeingOpened() = false;
    sayHelpFileCannotBeOpened(helpFile);
}

// How long the desktop's launcher has to say "no" before the help counts as opened. Where no
// desktop is named, xdg-open runs the viewer in the foreground and ends only when the viewer
// ends, so a launcher still running has found a viewer. Its own "no" (no program for the
// file) comes within a second or two; a viewer closed sooner than this, with an error,
// still counts as the file not opened.
constexpr int kLauncherAnswerMs = 3000;

// Hands the help file to the desktop's launcher and takes its answer when it ends, without
// waiting for it: where no desktop names a program for the file, xdg-open ends with an error
// of its own (3, "no method available"), while Qt's own hand-over, which starts it detached,
// would report success. A launcher still running after kLauncherAnswerMs has opened the
// file: help can be asked for again, and how the viewer ends later (a viewer ending with an
// error after use included) is no answer any more. It is never ended by this program.
void launchHelpFile(const QString& helpFile, const QString& launcherPath, QWidget* window)
{
    helpBeingOpened() = true;
    const QPointer<QWidget> asking(window);
    const bool fromWindow = window != nullptr;
    auto* launcher = new QProcess;
    launcher->setProgram(launcherPath);
    launcher->setArguments({QFileInfo(helpFile).absoluteFilePath()});
    launcher->setStandardInputFile(QProcess::nullDevice());
    // what the launcher says of its trouble goes where this program's own messages go
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    auto* patience = new QTimer(launcher);
    patience->setSingleShot(true);
    const auto answered = [launcher, patience, helpFile, asking, fromWindow](bool opened) {
        patience->stop();
        launcher->disconnect();
        launcher->deleteLater();
        if (opened)
            helpBeingOpened() = false;
        else
            reportHelpNotOpened(helpFile, asking, fromWindow);
    };
    QObject::connect(launcher, &QProcess::finished, [answered](int exitCode, QProcess::ExitStatus status) {
        answered(status == QProcess::NormalExit && exitCode == 0);
    });
    QObject::connect(launcher, &QProcess::errorOccurred, [answered](QProcess::ProcessError error) {
        // a launcher that ends badly reports its end as well
        if (error == QProcess::FailedToStart)
            answered(false);
    });
    QObject::connect(patience, &QTimer::timeout, [launcher] {
        launcher->disconnect();
        helpBeingOpened() = false;
        // the process goes when the viewer is closed; ending it earlier would close the viewer
        QObject::connect(launcher, &QProcess::finished, launcher, &QObject::deleteLater);
    });
    launcher->start();
    patience->start(kLauncherAnswerMs);
}

} // namespace

UrlOpener SetUrlOpener(UrlOpener opener)
{
    UrlOpener old = std::move(openerSlot());
    openerSlot() = std::move(opener);
    return old;
}

bool OpenUrl(const QUrl& url)
{
    if (openerSlot())
        return openerSlot()(url);
    return QDesktopServices::openUrl(url);
}

QString HelpFileFromRootDirectory(const QString& rootDirectory)
{
    QString folder = rootDirectory;
    if (!folder.endsWith(QLatin1Char('\\')))
        folder += QLatin1Char('\\');
    return folder + QStringLiteral("Quorvel.chm");
}

QString LocalHelpFile()
{
    QString helpFile = Shell::HelpFile;
    if (helpFile.isEmpty())
        helpFile = HelpFileFromRootDirectory(
            ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("RootDirectory"), Paths::kWindowsRoot));
    return Paths::resolveIn(helpFile, Paths::folderOf(Shell::IniFilePath));
}

int HelpContextId(const QString& windowName)
{
    static const QHash<QString, int> numbers = {
        {"frmInfo", 100},
        {"frmStart", 1000}, {"frmSend", 1000},
        {"frmPwd", 1100},
        {"frmFuhrpark", 2000}, {"frmPZuordnung", 2000},
        {"frmFDatei", 2100}, {"frmFDruck", 2200}, {"frmFEdit", 2300},
        {"frmPersonal", 3000}, {"frmPDatei", 3100}, {"frmPDruck", 3200}, {"frmPEdit", 3300},
        {"frmLager", 4000}, {"frmLDatei", 4100}, {"frmLDruck", 4200}, {"frmLEdit", 4300},
        {"frmInhaltsmessung", 4400},
        {"frmLieferungen", 5000}, {"frmIDatei", 5100}, {"frmIDruck", 5200}, {"frmIEdit", 5300},
        {"frmTankDaten", 6000}, {"frmTDatei", 6100}, {"frmTDruck", 6200}, {"frmTEdit", 6300},
        {"frmTBEdit", 6320}, {"frmTSelect", 6400}, {"frmStatus", 6500}, {"frmTLagerSelect", 6600},
        {"frmTStationSelector", 6700},
        {"frmWartung", 7000}, {"frmDatenabfrage", 7100}, {"frmJournal", 7200}, {"frmProtokoll", 7300},
        {"frmKonfig", 8000},
        {"frmPDVorschau", 9000},
        {"frmSorten", 10000}, {"frmSEdit", 10100},
        {"frmBericht", 11000}, {"frmBDatei", 11100}, {"frmBDruck", 11200}, {"frmBVorgaben", 11200},
        {"frmBSetup", 11300},
        {"frmRechnung", 12000}, {"frmRDruck", 12200}, {"frmRSetup", 12200}, {"frmRSelect", 12400},
    };
    return numbers.value(windowName, 0);
}

bool HelpFileBeingOpened()
{
    return helpBeingOpened();
}

void ShowHelpTopic(QWidget* window, int contextNumber)
{
    // The desktop's help viewer opens the file as a whole: it cannot be told a topic number.
    Q_UNUSED(contextNumber);
    const QString helpFile = LocalHelpFile();
    if (!QFileInfo(helpFile).isFile()) {
        Prompt::message(QStringLiteral("Die Hilfedatei \"%1\" wurde nicht gefunden.").arg(helpFile),
                        Prompt::Icon::Warning);
        return;
    }
    // F1 pressed again while the launcher still works on the first: one answer, one viewer
    if (helpBeingOpened())
        return;
    const QString launcher = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!openerSlot() && !launcher.isEmpty()) {
        launchHelpFile(helpFile, launcher, window);
        return;
    }
    // without a program of the desktop for the file the clerk would see nothing happen
    if (!OpenUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath())))
        sayHelpFileCannotBeOpened(helpFile);
}

void InstallHelpContext(QWidget* window, int contextNumber)
{
    if (contextNumber == 0)
        return;
    window->setProperty("HelpContextID", contextNumber);
    auto* f1 = new QShortcut(QKeySequence(Qt::Key_F1), window);
    f1->setContext(Qt::WindowShortcut);
    QObject::connect(f1, &QShortcut::activated, window, [window, contextNumber] {
        ShowHelpTopic(window, contextNumber);
    });
}
