#include "shell/help_topics.h"

#include "platform/Paths.h"
#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QHash>
#include <QShortcut>
#include <QWidget>

namespace {

UrlOpener& openerSlot()
{
    static UrlOpener opener;
    return opener;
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
            ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("RootDirectory"), Paths::kWindowsRoot));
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

void ShowHelpTopic(QWidget* window, int contextNumber)
{
    // The desktop's help viewer opens the file as a whole: it cannot be told a topic number.
    Q_UNUSED(window);
    Q_UNUSED(contextNumber);
    const QString helpFile = LocalHelpFile();
    if (!QFileInfo(helpFile).isFile()) {
        Prompt::message(QStringLiteral("Die Hilfedatei \"%1\" wurde nicht gefunden.").arg(helpFile),
                        Prompt::Icon::Warning);
        return;
    }
    // without a program of the desktop for the file the clerk would see nothing happen
    if (!OpenUrl(QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath())))
        Prompt::message(QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden: auf diesem Rechner ist "
                                       "kein Programm dafür eingerichtet.")
                            .arg(helpFile),
                        Prompt::Icon::Warning);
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
