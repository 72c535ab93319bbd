#include "shell/help_topics.h"

#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "shell/desktop_launcher.h"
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
#include <optional>

namespace {

UrlOpener& openerSlot()
{
    static UrlOpener opener;
    return opener;
}

// F1 waits for the launcher it started: from the start of the desktop's launcher until it has
// run long enough to count as showing the help, or, when it ended sooner, until its answer is
// taken (and, when it could not open the file, until that has been said).
bool& helpBeingOpened()
{
    static bool opening = false;
    return opening;
}

// Launchers whose answer is not taken yet: still running, being asked about, or with their
// "no" waiting to be said.
int& helpAnswersAwaited()
{
    static int awaited = 0;
    return awaited;
}

// A launcher's answer is taken; F1 is free again when it was this launcher's to hold.
void helpAnswerTaken(bool heldF1)
{
    if (heldF1)
        helpBeingOpened() = false;
    --helpAnswersAwaited();
}

QString noProgramForHelpFile(const QString& helpFile)
{
    return QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden: auf diesem Rechner ist "
                          "kein Programm dafür eingerichtet.")
        .arg(helpFile);
}

// What is said where it is not known that no program is set up: a viewer may have run and
// failed, or the launcher stopped before it looked for one.
QString helpFileNotOpened(const QString& helpFile)
{
    return QStringLiteral("Die Hilfedatei \"%1\" konnte nicht geöffnet werden.").arg(helpFile);
}

// The launcher's "no" arrives whenever it ends. It is said in a box (`text`) only while the
// window the help was asked from is still open (a window asked from none: always), and never
// while a station exchange waits: the box would hold the exchange's wait under it until answered.
void reportHelpNotOpened(const QString& helpFile, const QString& text, const QPointer<QWidget>& window,
                         bool fromWindow, bool heldF1)
{
    if (fromWindow && (!window || !window->isVisible())) {
        helpAnswerTaken(heldF1);
        return;
    }
    if (ExchangeGuard::Held()) {
        QTimer::singleShot(200, QCoreApplication::instance(), [helpFile, text, window, fromWindow, heldF1] {
            reportHelpNotOpened(helpFile, text, window, fromWindow, heldF1);
        });
        return;
    }
    helpAnswerTaken(heldF1);
    // F1 pressed again on a busy PC starts another launcher, whose "no" may come while the
    // box for the first one is still open: the box on the screen says it already
    static QString boxShownFor;
    if (boxShownFor == helpFile)
        return;
    boxShownFor = helpFile;
    Prompt::message(text, Prompt::Icon::Warning);
    boxShownFor.clear();
}

// The desktop's MIME tool (xdg-mime) comes with its launcher in xdg-utils; the launcher asks
// the one on PATH, and so does this program, so that both read the associations alike.
QString mimeTool()
{
    return QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
}

// Runs the MIME tool without waiting for it and hands the first line it writes to `then`
// (whatever its exit code, as the launcher takes it); nothing when it could not be run or
// did not end by itself. It is never ended by this program.
void askMimeTool(const QString& tool, const QStringList& arguments,
                 const std::function<void(std::optional<QString>)>& then)
{
    auto* query = new QProcess;
    query->setProgram(tool);
    query->setArguments(arguments);
    query->setStandardInputFile(QProcess::nullDevice());
    query->setProcessChannelMode(QProcess::ForwardedErrorChannel);
    const auto answered = [query, then](std::optional<QString> line) {
        query->disconnect();
        query->deleteLater();
        then(std::move(line));
    };
    QObject::connect(query, &QProcess::finished, [query, answered](int, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit) {
            answered(std::nullopt);
            return;
        }
        answered(QString::fromLocal8Bit(query->readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed());
    });
    QObject::connect(query, &QProcess::errorOccurred, [answered](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart)
            answered(std::nullopt);
    });
    query->start();
}

// Whether the desktop names a program for the help file, asked as the generic launcher asks
// before it runs one: the file's type, then the default program (a desktop entry) for that
// type. No tool, no answer from it, or an empty one names none.
void askWhetherDesktopNamesProgram(const QString& helpFile, const std::function<void(bool)>& then)
{
    const QString tool = mimeTool();
    if (tool.isEmpty()) {
        then(false);
        return;
    }
    askMimeTool(tool, {QStringLiteral("query"), QStringLiteral("filetype"), helpFile},
                [tool, then](const std::optional<QString>& type) {
                    // the launcher, too, drops what follows a ";" (a character set)
                    const QString mimeType = type ? type->section(QLatin1Char(';'), 0, 0).trimmed() : QString();
                    if (mimeType.isEmpty()) {
                        then(false);
                        return;
                    }
                    askMimeTool(tool, {QStringLiteral("query"), QStringLiteral("default"), mimeType},
                                [then](const std::optional<QString>& entry) { then(entry && !entry->isEmpty()); });
                });
}

// How long F1 leaves the desktop's launcher to itself before a further F1 starts another.
// Where no desktop is named, xdg-open runs the viewer in the foreground and ends only when
// the viewer ends, so a launcher still running may be showing the help: F1 must open it
// again then. Within this while, a second F1 (or a "?" after F1) is taken as the same
// request: one launcher, one viewer, one answer.
constexpr int kLauncherAnswerMs = 3000;

// Hands the help file to the desktop's launcher and takes its answer when it ends, however
// long that takes, without waiting for it: where no desktop names a program for the file,
// xdg-open ends with an error of its own (3, "no method available"), while Qt's own
// hand-over, which starts it detached, would report success. Every end but success brings one
// box. An error does not tell what went wrong: xdg-open ends with 4 when the desktop's program
// failed, at once or after use, and just as well when the entry it found could not be run in
// any of the many ways entries are written (a terminal to run in, a program behind "env"), and
// with 3 when a viewer found through mailcap or among the browsers failed, or there was none.
// So after 3 or 4 the desktop is asked only whether it names a program: where it names none
// and the launcher had no other way either, no program is set up; otherwise all that is known
// is that the file could not be opened, which is true of a viewer that ran and failed as well.
// Any other error stops the launcher before it runs anything (a file it cannot read, a call it
// does not take). The launcher is never ended by this program: ending it would close the viewer.
void launchHelpFile(const QString& helpFile, const QString& launcherPath, QWidget* window)
{
    helpBeingOpened() = true;
    ++helpAnswersAwaited();
    const QPointer<QWidget> asking(window);
    const bool fromWindow = window != nullptr;
    const QString file = QFileInfo(helpFile).absoluteFilePath();
    auto* launcher = new QProcess;
    launcher->setProgram(launcherPath);
    launcher->setArguments({file});
    launcher->setStandardInputFile(QProcess::nullDevice());
    // what the launcher says of its trouble goes where this program's own messages go
    launcher->setProcessChannelMode(QProcess::ForwardedChannels);
    auto* patience = new QTimer(launcher);
    patience->setSingleShot(true);
    QObject::connect(patience, &QTimer::timeout, patience, [] { helpBeingOpened() = false; });
    enum class End { Opened, ViewerMayHaveFailed, Stopped, NotStarted };
    const auto ended = [launcher, patience, helpFile, file, asking, fromWindow](End end) {
        // an answer within the wait keeps F1 until it is taken
        const bool heldF1 = patience->isActive();
        patience->stop();
        launcher->disconnect();
        launcher->deleteLater();
        if (end == End::Opened) {
            helpAnswerTaken(heldF1);
            return;
        }
        if (end == End::NotStarted) {
            reportHelpNotOpened(helpFile, noProgramForHelpFile(helpFile), asking, fromWindow, heldF1);
            return;
        }
        if (end == End::Stopped) {
            reportHelpNotOpened(helpFile, helpFileNotOpened(helpFile), asking, fromWindow, heldF1);
            return;
        }
        askWhetherDesktopNamesProgram(file, [helpFile, asking, fromWindow, heldF1](bool named) {
            const bool noProgram = !named && !LauncherHasOtherViewers();
            reportHelpNotOpened(helpFile, noProgram ? noProgramForHelpFile(helpFile) : helpFileNotOpened(helpFile),
                                asking, fromWindow, heldF1);
        });
    };
    QObject::connect(launcher, &QProcess::finished, [ended](int exitCode, QProcess::ExitStatus status) {
        if (status != QProcess::NormalExit)
            ended(End::ViewerMayHaveFailed);
        else if (exitCode == 0)
            ended(End::Opened);
        else
            ended(exitCode == 3 || exitCode == 4 ? End::ViewerMayHaveFailed : End::Stopped);
    });
    QObject::connect(launcher, &QProcess::errorOccurred, [ended](QProcess::ProcessError error) {
        // a launcher that ends badly reports its end as well
        if (error == QProcess::FailedToStart)
            ended(End::NotStarted);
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

int HelpAnswersAwaited()
{
    return helpAnswersAwaited();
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
        Prompt::message(noProgramForHelpFile(helpFile), Prompt::Icon::Warning);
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
