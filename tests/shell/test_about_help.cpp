#include "shell/AppInfo.h"
#include "shell/frmInfo.h"
#include "shell/help_topics.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "platform/Paths.h"
#include "shell_test_support.h"
#include "support/ScriptedPrompt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace {

// Records the links handed to the desktop and answers with `succeed`.
class RecordedLinks {
public:
    explicit RecordedLinks(bool succeed = true)
    {
        previous_ = SetUrlOpener([this, succeed](const QUrl& url) {
            urls.push_back(url);
            return succeed;
        });
    }
    ~RecordedLinks() { SetUrlOpener(std::move(previous_)); }
    std::vector<QUrl> urls;

private:
    UrlOpener previous_;
};

} // namespace

TEST(AboutWindow, ControlsAndCaptions)
{
    QMainWindow main;
    main.setWindowTitle("Quorvel 3   [Quorvel.MDB]");
    frmInfo info(&main);
    EXPECT_EQ(info.objectName(), "frmInfo");
    EXPECT_EQ(info.windowTitle(), "Quorvel 3   [Quorvel.MDB]");
    EXPECT_EQ(info.findChild<QLabel*>("lblVersion")->text(),
              QString("Quorvel %1.%2.%3 10.01.2012").arg(AppInfo::kMajor).arg(AppInfo::kMinor).arg(AppInfo::kRevision));
    EXPECT_EQ(info.findChild<QLabel*>("Label3")->text(), "Unterstützung per Email anfordern:");
    auto* email = info.findChild<QPushButton*>("btnEmail");
    EXPECT_EQ(email->text(), "!");
    EXPECT_TRUE(email->font().bold());
    EXPECT_EQ(email->toolTip(), "Email Programm starten");
    auto* quit = info.findChild<QPushButton*>("btnQuit");
    EXPECT_EQ(quit->text(), "&Schließen");
    EXPECT_EQ(quit->toolTip(), "Fenster schließen");
    EXPECT_FALSE(info.findChild<QLabel*>("pctORBA")->mask().isEmpty());
    EXPECT_EQ(info.size(), QSize(410, 208));
}

TEST(AboutWindow, EscapeAndQuitClose)
{
    for (bool escape : {true, false}) {
        frmInfo info;
        info.show();
        if (escape)
            QTest::keyClick(&info, Qt::Key_Escape);
        else
            info.findChild<QPushButton*>("btnQuit")->click();
        EXPECT_FALSE(info.isVisible()) << escape;
    }
}

TEST(SupportMail, LinkAndMessages)
{
    ScratchIni ini;
    EXPECT_EQ(SupportMailLink("hilfe@example.de"), "mailto:hilfe@example.de?Subject=Quorvel Support Anfrage&Body=");
    {
        // no address: only the warning, nothing is started
        RecordedLinks links;
        ScriptedPrompt prompt;
        prompt.ok("Keine Email Adresse angegeben");
        frmInfo info;
        info.findChild<QPushButton*>("btnEmail")->click();
        EXPECT_TRUE(links.urls.empty());
        EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
    }
    WriteIniValue("Quorvel", "SupportMailAddress", "hilfe@example.de");
    {
        RecordedLinks links;
        SendSupportMail();
        ASSERT_EQ(links.urls.size(), 1u);
        EXPECT_EQ(links.urls[0].scheme(), "mailto");
        EXPECT_EQ(links.urls[0].path(), "hilfe@example.de");
        EXPECT_TRUE(links.urls[0].query().contains("Subject=Quorvel Support Anfrage"));
    }
    {
        RecordedLinks links(false);
        ScriptedPrompt prompt;
        prompt.ok();
        SendSupportMail();
        EXPECT_EQ(prompt.texts(), QStringList{"Fehler beim Senden der Nachricht: Email Programm nicht gefunden"});
    }
    EXPECT_EQ(ShellOpenErrorText(1), "");
    EXPECT_EQ(ShellOpenErrorText(4), "");
    EXPECT_EQ(ShellOpenErrorText(42), "");
    EXPECT_EQ(ShellOpenErrorText(28), "Abbruch wwegen Zeitüberlauf im Verbindungskanal (DDE)");
}

TEST(HelpTopics, FileAndContextNumbers)
{
    EXPECT_EQ(HelpFileFromRootDirectory("C:\\Programme\\Quorvel"), "C:\\Programme\\Quorvel\\Quorvel.chm");
    EXPECT_EQ(HelpFileFromRootDirectory("D:\\Q\\"), "D:\\Q\\Quorvel.chm");
    EXPECT_EQ(HelpContextId("frmInfo"), 100);
    EXPECT_EQ(HelpContextId("frmTBEdit"), 6320);
    EXPECT_EQ(HelpContextId("frmBVorgaben"), 11200);
    EXPECT_EQ(HelpContextId("frmSysKonfig"), 0);

    ScratchIni ini;
    const QString previous = Shell::HelpFile;
    Shell::HelpFile.clear();
    // the default installation folder is the folder of the INI file here
    EXPECT_EQ(LocalHelpFile(), Paths::folderOf(ini.path()) + "Quorvel.chm");
    Shell::HelpFile = previous;
}

TEST(HelpTopics, MissingFileIsReportedExistingFileOpened)
{
    ScratchIni ini;
    const QString previous = Shell::HelpFile;
    Shell::HelpFile.clear();
    RecordedLinks links;
    {
        ScriptedPrompt prompt;
        prompt.ok("Quorvel.chm");
        ShowHelpTopic(nullptr, 6000);
        EXPECT_TRUE(links.urls.empty());
        EXPECT_TRUE(prompt.texts().value(0).startsWith("Die Hilfedatei"));
    }
    QFile chm(LocalHelpFile());
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    // F1 in a window with a context number, also without a help button
    QWidget window;
    window.setObjectName("frmTLagerSelect");
    InstallHelpContext(&window, HelpContextId(window.objectName()));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_F1);
    ASSERT_EQ(links.urls.size(), 1u);
    EXPECT_EQ(links.urls[0], QUrl::fromLocalFile(QFileInfo(LocalHelpFile()).absoluteFilePath()));
    Shell::HelpFile = previous;
}

// A help file that no program of the desktop opens is reported as a missing one is, by the
// help button's call and by F1 alike, and nothing is reported when the desktop opens it.
TEST(HelpTopics, AHelpFileNoProgramOpensIsReported)
{
    ScratchIni ini;
    const QString previous = Shell::HelpFile;
    Shell::HelpFile.clear();
    QFile chm(LocalHelpFile());
    ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
    chm.close();
    QWidget window;
    InstallHelpContext(&window, HelpContextId(QStringLiteral("frmKonfig")));
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QString cannotOpen = QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden").arg(LocalHelpFile());
    {
        RecordedLinks failing(false);
        ScriptedPrompt prompt;
        prompt.ok(cannotOpen).ok(cannotOpen);
        ShowHelpTopic(&window, 8000);
        QTest::keyClick(&window, Qt::Key_F1);
        EXPECT_EQ(failing.urls.size(), 2u);
        EXPECT_EQ(prompt.shown().size(), 2u);
    }
    RecordedLinks opening;
    ScriptedPrompt silent;
    ShowHelpTopic(&window, 8000);
    EXPECT_EQ(opening.urls.size(), 1u);
    Shell::HelpFile = previous;
}

namespace {

// What the desktop's MIME tool (xdg-mime) beside a stand-in launcher is like.
enum class MimeTool {
    Answering, // names the file's type, and a program for it while one is set up
    Failing,   // ends with an error and names nothing
    Missing,   // nowhere on PATH
};

// What the desktop names as the help file's program, and what of it is where the generic
// launcher looks.
enum class Viewer {
    None,        // nothing named
    SetUp,       // "xchm.desktop" in the user's applications folder, its program on PATH
    ProgramGone, // "xchm.desktop" in the user's applications folder, its program nowhere
    EntryGone,   // "xchm.desktop", in no applications folder
    InTerminal,  // as set up, but to be run in a terminal, and there is no terminal program
    BehindEnv,   // as set up, but its program, run through "env NAME=value" as entries of
                 // Windows-program layers are, is nowhere; env is on PATH
};

// A way of the generic launcher's besides the desktop's program: a viewer it runs that way,
// which fails.
enum class OtherWay {
    None,
    Mailcap,         // run-mailcap
    Mimeopen,        // mimeopen
    Browser,         // w3m, one of the browsers it tries where $BROWSER names none
    BrowserVariable, // the browser $BROWSER names
};

// The type the stand-in MIME tool gives every file, and the desktop entry it names for that
// type while a program is set up.
const QString kHelpType = QStringLiteral("application/vnd.ms-htmlhelp");
const QString kHelpViewer = QStringLiteral("xchm.desktop");

// The desktop's launcher as a stand-in, with its MIME tool beside it, and a desktop of their
// own: PATH is their folder alone, so that no program of the machine (a mailcap viewer, a
// browser) is one of the launcher's ways, the data and settings folders are private, and no
// $BROWSER is set. The launcher notes each file it is given and ends with `exitCode`, noting
// its end; while `held`, it waits until released (or its folder is gone with the test) before
// it ends, as xdg-open without a desktop runs the viewer and ends with it. Before it ends, it
// runs the viewer of each other way set up. The MIME tool notes each question, the viewers
// each file. None of them needs PATH.
class StandInLauncher {
public:
    explicit StandInLauncher(int exitCode, bool held = false, MimeTool mime = MimeTool::Answering)
    {
        writeScript("xdg-open", QStringLiteral("printf '%s\\n' \"$1\" >> \"$here/calls\"\n"
                                               "n=0; while read -r line; do n=$((n + 1)); done < \"$here/calls\"\n"
                                               "%1"
                                               "[ ! -e \"$here/ways\" ] || while read -r way; do \"$here/$way\" \"$1\"; "
                                               "done < \"$here/ways\"\n"
                                               "echo >> \"$here/ended\"\n"
                                               "exit %2\n")
                                    .arg(held ? QStringLiteral("while [ ! -e \"$here/go\" ] && [ ! -e \"$here/go$n\" ] && [ -d \"$here\" ]; do "
                                                               "/bin/sleep 0.05; done\n")
                                              : QString())
                                    .arg(exitCode));
        if (mime != MimeTool::Missing)
            writeScript("xdg-mime", QStringLiteral("printf '%s\\n' \"$*\" >> \"$here/mime-calls\"\n"
                                                   "%1"
                                                   "case \"$1 $2\" in\n"
                                                   "'query filetype') echo %2 ;;\n"
                                                   "'query default') [ \"$3\" = %2 ] && [ -e \"$here/named\" ] "
                                                   "&& { read -r entry < \"$here/named\"; echo \"$entry\"; } ;;\n"
                                                   "esac\n"
                                                   "exit 0\n")
                                        .arg(mime == MimeTool::Failing ? QStringLiteral("exit 4\n") : QString(),
                                             kHelpType));
        setEnvironment("PATH", dir_.path());
        setEnvironment("XDG_DATA_HOME", desktopFolder("data-home"));
        setEnvironment("XDG_DATA_DIRS", desktopFolder("data-local") + ':' + desktopFolder("data-system"));
        setEnvironment("XDG_CONFIG_HOME", desktopFolder("config-home"));
        setEnvironment("XDG_CONFIG_DIRS", desktopFolder("config-system"));
        setEnvironment("BROWSER", std::nullopt);
    }
    ~StandInLauncher()
    {
        release();
        // no launcher of a test, nor its answer, outlives it
        EXPECT_TRUE(QTest::qWaitFor([] { return HelpAnswersAwaited() == 0; }, 60000));
        for (auto variable = previousEnvironment_.rbegin(); variable != previousEnvironment_.rend(); ++variable) {
            if (variable->second)
                qputenv(variable->first, *variable->second);
            else
                qunsetenv(variable->first);
        }
    }
    // Lets every held launcher end, or only the `nth` started.
    void release(int nth = 0)
    {
        QFile go(dir_.file(nth > 0 ? QStringLiteral("go%1").arg(nth) : QStringLiteral("go")));
        go.open(QIODevice::WriteOnly);
    }
    // The desktop names a program for the help file's type from now on: an entry in the user's
    // applications folder, and the program it runs on PATH; or names none.
    void setProgramSetUp(bool setUp) { setViewer(setUp ? Viewer::SetUp : Viewer::None); }
    // What the desktop names for the help file's type from now on, and what of it is there.
    void setViewer(Viewer viewer)
    {
        QFile::remove(dir_.file("named"));
        if (viewer == Viewer::None)
            return;
        writeFile("named", kHelpViewer + '\n');
        if (viewer != Viewer::ProgramGone && viewer != Viewer::BehindEnv)
            writeScript("xchm", "exit 0\n");
        QString entry = QStringLiteral("[Desktop Entry]\nType=Application\nName=xCHM\n");
        if (viewer == Viewer::InTerminal)
            entry += QStringLiteral("Terminal=true\n");
        if (viewer == Viewer::BehindEnv) {
            writeScript("env", "while [ $# -gt 0 ]; do case $1 in *=*) export \"$1\"; shift ;; *) break ;; esac; done\n"
                               "exec \"$@\"\n");
            entry += QStringLiteral("Exec=env WINEPREFIX=/opt/hilfe xchm %f\n");
        } else {
            entry += QStringLiteral("Exec=xchm %f\n");
        }
        entry += "MimeType=" + kHelpType + ";\n";
        if (viewer != Viewer::EntryGone)
            writeFile(desktopFolder("data-home/applications/") + kHelpViewer, entry);
    }
    // The launcher runs a viewer in another way, which fails.
    void setOtherWay(OtherWay way)
    {
        static const char* const programs[] = {"", "run-mailcap", "mimeopen", "w3m", "hilfe-browser"};
        if (way == OtherWay::None)
            return;
        const QString program = QString::fromLatin1(programs[int(way)]);
        writeScript(program, "printf '%s\\n' \"$1\" >> \"$here/viewer-calls\"\nexit 1\n");
        writeFile("ways", program + '\n');
        if (way == OtherWay::BrowserVariable)
            setEnvironment("BROWSER", program + " %s");
    }
    bool ended() const { return endings() > 0; }
    qint64 endings() const
    {
        QFile f(dir_.file("ended"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    QStringList calls() const { return lines("calls"); }
    QStringList mimeCalls() const { return lines("mime-calls"); }
    // The files the viewers of the launcher's other ways were given.
    QStringList viewerCalls() const { return lines("viewer-calls"); }
    // What the generic launcher asks the MIME tool before it runs a program for `file`.
    static QStringList questionsAbout(const QString& file)
    {
        return {"query filetype " + file, "query default " + kHelpType};
    }

private:
    // A folder of the stand-ins' desktop. The launcher splits its list of data folders at blanks
    // as well as at ":", and an entry's program at blanks, so under a temporary folder with a
    // blank in its path they lie in a scratch folder of their own in /tmp or /var/tmp.
    QString desktopFolder(const QString& name)
    {
        if (!dir_.path().contains(QLatin1Char(' ')))
            return dir_.file(name);
        for (const QString& base : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            if (!plainDesktop_ || !plainDesktop_->isValid())
                plainDesktop_.emplace(base + QStringLiteral("/quorvel-desktop-XXXXXX"));
        }
        EXPECT_TRUE(plainDesktop_->isValid());
        return plainDesktop_->filePath(name);
    }
    // Writes a file of the stand-ins, by a name in their folder or by its path.
    void writeFile(const QString& name, const QString& text)
    {
        const QString path = QDir(dir_.path()).filePath(name);
        EXPECT_TRUE(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
        file.write(text.toUtf8());
    }
    void writeScript(const QString& name, const QString& body)
    {
        writeFile(name, "#!/bin/sh\nhere=${0%/*}\n" + body);
        QFile(QDir(dir_.path()).filePath(name)).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    // Sets (or, without a value, removes) a variable of the environment the launcher is started
    // in, for as long as the stand-in lives.
    void setEnvironment(const char* name, const std::optional<QString>& value)
    {
        previousEnvironment_.emplace_back(name, qEnvironmentVariableIsSet(name)
                                                    ? std::optional<QByteArray>(qgetenv(name))
                                                    : std::nullopt);
        if (value)
            qputenv(name, QFile::encodeName(*value));
        else
            qunsetenv(name);
    }
    QStringList lines(const QString& name) const
    {
        QFile f(dir_.file(name));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

    TempDir dir_;
    std::optional<QTemporaryDir> plainDesktop_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> previousEnvironment_;
};

// The help file of a scratch installation, and a window that asks for it by F1.
class HelpLauncher : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousHelpFile_ = Shell::HelpFile;
        Shell::HelpFile.clear();
        QFile chm(LocalHelpFile());
        ASSERT_TRUE(chm.open(QIODevice::WriteOnly));
        chm.close();
        window = std::make_unique<QWidget>();
        InstallHelpContext(window.get(), HelpContextId(QStringLiteral("frmKonfig")));
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    }
    void TearDown() override { Shell::HelpFile = previousHelpFile_; }
    // Every launcher has ended and its answer is taken (and said).
    static bool answered() { return QTest::qWaitFor([] { return HelpAnswersAwaited() == 0; }, 60000); }
    // F1 starts a launcher again.
    static bool f1Free() { return QTest::qWaitFor([] { return !HelpFileBeingOpened(); }, 60000); }
    static QString helpFile() { return QFileInfo(LocalHelpFile()).absoluteFilePath(); }
    QString cannotOpen() const
    {
        return QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden: auf diesem Rechner ist kein Programm "
                              "dafür eingerichtet.")
            .arg(LocalHelpFile());
    }
    // Where a viewer may have run, no more is said than this.
    QString notOpened() const
    {
        return QStringLiteral("Die Hilfedatei \"%1\" konnte nicht geöffnet werden.").arg(LocalHelpFile());
    }

    ScratchIni ini;
    std::unique_ptr<QWidget> window;
    QString previousHelpFile_;
};

} // namespace

// The desktop's launcher is given the help file and its answer is taken when it ends. After
// an error (3, no method available; 4, the desktop's program failed or could not be run) the
// desktop's MIME tool is asked whether it names a program for the file, and the error is said
// once: as "no program" where the desktop names none (or the tool is missing or names nothing)
// and the launcher had no other way either; as "could not be opened" wherever the desktop names
// a program, whether it ran and failed or could not be run at all, and where a viewer of
// another way of the launcher may have run and failed. Another error stopped the launcher
// before any viewer. "Opened" says nothing and asks nothing.
TEST_F(HelpLauncher, TheLaunchersAnswerDecidesTheMessage)
{
    const QStringList asked = StandInLauncher::questionsAbout(helpFile());
    enum class Said { Nothing, NoProgram, NotOpened };
    const struct {
        int exitCode;
        MimeTool mime;
        Viewer viewer;
        OtherWay otherWay;
        QStringList mimeCalls;
        Said said;
    } cases[] = {
        {3, MimeTool::Answering, Viewer::None, OtherWay::None, asked, Said::NoProgram},
        {4, MimeTool::Answering, Viewer::None, OtherWay::None, asked, Said::NoProgram},
        {0, MimeTool::Answering, Viewer::None, OtherWay::None, {}, Said::Nothing},
        {0, MimeTool::Answering, Viewer::SetUp, OtherWay::None, {}, Said::Nothing},
        // the desktop's program ran and failed, or the launcher tried its other ways after it
        {3, MimeTool::Answering, Viewer::SetUp, OtherWay::None, asked, Said::NotOpened},
        {4, MimeTool::Answering, Viewer::SetUp, OtherWay::None, asked, Said::NotOpened},
        {3, MimeTool::Missing, Viewer::None, OtherWay::None, {}, Said::NoProgram},
        {4, MimeTool::Failing, Viewer::SetUp, OtherWay::None, {asked.at(0)}, Said::NoProgram},
        // an entry whose program is gone, or cannot be run the way its entry asks: the launcher
        // ran nothing
        {4, MimeTool::Answering, Viewer::ProgramGone, OtherWay::None, asked, Said::NotOpened},
        {4, MimeTool::Answering, Viewer::InTerminal, OtherWay::None, asked, Said::NotOpened},
        {4, MimeTool::Answering, Viewer::BehindEnv, OtherWay::None, asked, Said::NotOpened},
        // an entry that is nowhere: the launcher tried its other ways and had none, or had a
        // viewer that way, which failed
        {3, MimeTool::Answering, Viewer::EntryGone, OtherWay::None, asked, Said::NotOpened},
        {3, MimeTool::Answering, Viewer::EntryGone, OtherWay::Mailcap, asked, Said::NotOpened},
        // a viewer set up outside the desktop ran and failed
        {3, MimeTool::Answering, Viewer::None, OtherWay::Mailcap, asked, Said::NotOpened},
        {3, MimeTool::Answering, Viewer::None, OtherWay::Mimeopen, asked, Said::NotOpened},
        {3, MimeTool::Answering, Viewer::None, OtherWay::Browser, asked, Said::NotOpened},
        {3, MimeTool::Answering, Viewer::None, OtherWay::BrowserVariable, asked, Said::NotOpened},
        // the launcher could not read the file: it ran nothing
        {5, MimeTool::Answering, Viewer::SetUp, OtherWay::None, {}, Said::NotOpened},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("exit %1, tool %2, viewer %3, other way %4")
                         .arg(c.exitCode)
                         .arg(int(c.mime))
                         .arg(int(c.viewer))
                         .arg(int(c.otherWay))
                         .toStdString());
        StandInLauncher launcher(c.exitCode, false, c.mime);
        launcher.setViewer(c.viewer);
        launcher.setOtherWay(c.otherWay);
        const QString box = c.said == Said::NoProgram ? cannotOpen() : notOpened();
        ScriptedPrompt prompt;
        if (c.said != Said::Nothing)
            prompt.ok(box);
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_TRUE(answered());
        QCoreApplication::processEvents();
        EXPECT_EQ(launcher.calls(), QStringList{helpFile()});
        EXPECT_EQ(launcher.mimeCalls(), c.mimeCalls);
        EXPECT_EQ(launcher.viewerCalls(), c.otherWay == OtherWay::None ? QStringList{} : QStringList{helpFile()});
        EXPECT_EQ(prompt.texts(), c.said == Said::Nothing ? QStringList{} : QStringList{box});
        for (const auto& shown : prompt.shown())
            EXPECT_EQ(shown.icon, Prompt::Icon::Warning);
    }
}

// F1 twice while the launcher works on the first: one launcher, one message.
TEST_F(HelpLauncher, ADoubleF1GivesOneAnswer)
{
    StandInLauncher launcher(3);
    ScriptedPrompt prompt;
    prompt.ok(cannotOpen());
    // one after the other, before the launcher can have answered
    QTest::keyClick(window.get(), Qt::Key_F1);
    QTest::keyClick(window.get(), Qt::Key_F1);
    ShowHelpTopic(window.get(), 8000);
    ASSERT_TRUE(answered());
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher.calls().size(), 1);
    EXPECT_EQ(prompt.shown().size(), 1u);
    // the next F1 asks the launcher again
    prompt.ok(cannotOpen());
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(answered());
    EXPECT_EQ(launcher.calls().size(), 2);
    EXPECT_EQ(prompt.shown().size(), 2u);
}

// A window closed, or gone, before the launcher answers hears nothing of it.
TEST_F(HelpLauncher, NoMessageOnceTheWindowIsGone)
{
    for (const bool deleted : {false, true}) {
        SCOPED_TRACE(deleted);
        window->show();
        StandInLauncher launcher(3);
        ScriptedPrompt prompt;
        // gone before the launcher can have answered
        ShowHelpTopic(window.get(), 8000);
        if (deleted)
            window.reset();
        else
            window->close();
        ASSERT_TRUE(answered());
        EXPECT_EQ(launcher.calls().size(), 1);
        QCoreApplication::processEvents();
        EXPECT_TRUE(prompt.shown().empty());
    }
}

// An answer that comes while a station exchange waits is said once the exchange is over: a
// box would hold the exchange's wait under it.
TEST_F(HelpLauncher, TheMessageWaitsForARunningExchange)
{
    StandInLauncher launcher(3);
    ScriptedPrompt prompt;
    ShowHelpTopic(window.get(), 8000);
    {
        // begun before the launcher can have answered
        ExchangeGuard exchange;
        // the launcher has ended, the desktop has been asked, and the answer comes in, but
        // nothing is said yet
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.mimeCalls().size() == 2; }, 60000));
        QTest::qWait(1000);
        EXPECT_GT(HelpAnswersAwaited(), 0);
        EXPECT_TRUE(prompt.shown().empty());
        prompt.ok(cannotOpen());
    }
    ASSERT_TRUE(answered());
    EXPECT_EQ(prompt.texts(), QStringList{cannotOpen()});
}

// Without a desktop the launcher runs the viewer and ends only when the viewer ends, and on a
// busy PC the generic launcher takes many seconds to find that it has no program. F1 leaves a
// launcher a few seconds, then starts it again (a viewer may be showing the help), and each
// launcher's answer is still taken whenever it ends: "no program" is said, a viewer that ended
// with an error after use (the desktop names it) brings the box that the file could not be
// opened, one that ended well says nothing.
TEST_F(HelpLauncher, ALaunchersAnswerIsTakenHoweverLateAndF1IsFreeMeanwhile)
{
    QStringList askedTwice = StandInLauncher::questionsAbout(helpFile()) + StandInLauncher::questionsAbout(helpFile());
    askedTwice.sort();
    const struct {
        int exitCode;
        bool programSetUp;
        QString box; // none where empty
    } cases[] = {
        {3, false, cannotOpen()}, // the generic launcher at last found no program
        {3, true, notOpened()},   // the viewer failed after use, and the launcher tried its other ways
        {4, true, notOpened()},   // the viewer failed after use, and the launcher said so at once
        {0, true, {}},            // the viewer was closed
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("exit %1, program %2").arg(c.exitCode).arg(c.programSetUp).toStdString());
        StandInLauncher launcher(c.exitCode, true);
        launcher.setProgramSetUp(c.programSetUp);
        ScriptedPrompt prompt;
        QElapsedTimer sinceF1;
        sinceF1.start();
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 1; }, 60000));
        ASSERT_TRUE(f1Free());
        // the launcher had its seconds before F1 was free: a busy machine only adds to them
        EXPECT_GE(sinceF1.elapsed(), 2000);
        EXPECT_EQ(launcher.endings(), 0);
        EXPECT_GT(HelpAnswersAwaited(), 0);
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 2; }, 60000));
        EXPECT_TRUE(prompt.shown().empty());
        // both answer now, the first long after its wait
        if (!c.box.isEmpty())
            prompt.ok(c.box).ok(c.box);
        launcher.release();
        ASSERT_TRUE(answered());
        QCoreApplication::processEvents();
        EXPECT_EQ(launcher.calls(), QStringList(2, helpFile()));
        EXPECT_EQ(launcher.endings(), 2);
        QStringList asked = launcher.mimeCalls();
        asked.sort();
        EXPECT_EQ(asked, c.exitCode == 0 ? QStringList{} : askedTwice);
        EXPECT_EQ(prompt.texts(), c.box.isEmpty() ? QStringList{} : QStringList(2, c.box));
    }
}

// A launcher that ends late leaves F1 to the wait of the launcher started after it: a second
// F1 in that wait still starts nothing.
TEST_F(HelpLauncher, ALateAnswerLeavesTheNextLaunchersWaitAlone)
{
    StandInLauncher launcher(3, true);
    launcher.setProgramSetUp(true);
    ScriptedPrompt prompt;
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 1; }, 60000));
    ASSERT_TRUE(f1Free());
    QElapsedTimer sinceSecondF1;
    sinceSecondF1.start();
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 2; }, 60000));
    // the first viewer fails after use, and its answer is taken, and said, while the second
    // launcher works
    prompt.ok(notOpened());
    launcher.release(1);
    ASSERT_TRUE(QTest::qWaitFor([] { return HelpAnswersAwaited() == 1; }, 60000));
    EXPECT_EQ(launcher.endings(), 1);
    EXPECT_EQ(launcher.mimeCalls(), StandInLauncher::questionsAbout(helpFile()));
    EXPECT_EQ(prompt.texts(), QStringList{notOpened()});
    // well within the second launcher's wait (a machine too busy for that has nothing to show)
    if (sinceSecondF1.elapsed() < 2000) {
        EXPECT_TRUE(HelpFileBeingOpened());
        QTest::keyClick(window.get(), Qt::Key_F1);
        EXPECT_EQ(launcher.calls().size(), 2);
    }
    prompt.ok(notOpened());
    launcher.release();
    ASSERT_TRUE(answered());
    EXPECT_EQ(launcher.endings(), 2);
    EXPECT_EQ(prompt.texts(), QStringList(2, notOpened()));
}

// On a busy PC F1 pressed again starts a second launcher; its "no", come while the box for
// the first one is still open, adds no second box over it. A "no" after that box is closed
// brings the box again.
TEST_F(HelpLauncher, ANoWhileTheBoxIsOpenAddsNoSecondBox)
{
    StandInLauncher launcher(3, true);
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 1; }, 60000));
    ASSERT_TRUE(f1Free());
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.calls().size() == 2; }, 60000));
    QStringList shown;
    bool secondTakenWhileOpen = false;
    // the first launcher's box stays open until the second launcher's answer is taken
    const Prompt::Handler previous = Prompt::setHandler([&](const Prompt::Request& request) {
        shown << request.text;
        if (shown.size() == 1) {
            launcher.release(2);
            secondTakenWhileOpen = QTest::qWaitFor([] { return HelpAnswersAwaited() == 0; }, 60000);
        }
        return Prompt::Answer::Ok;
    });
    launcher.release(1);
    const bool taken = answered();
    Prompt::setHandler(previous);
    ASSERT_TRUE(taken);
    EXPECT_TRUE(secondTakenWhileOpen);
    EXPECT_EQ(launcher.endings(), 2);
    EXPECT_EQ(shown, QStringList{cannotOpen()});
    ScriptedPrompt prompt;
    prompt.ok(cannotOpen());
    launcher.release();
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(answered());
    EXPECT_EQ(launcher.calls().size(), 3);
    EXPECT_EQ(prompt.texts(), QStringList{cannotOpen()});
}
