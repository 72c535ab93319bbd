#include "shell/AppInfo.h"
#include "shell/frmInfo.h"
#include "shell/help_topics.h"
#include "shell/exchange_guard.h"
#include "shell/ini_access.h"
#include "platform/Paths.h"
#include "shell_test_support.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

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

// The desktop's launcher as a stand-in found first on PATH: it notes each file it is given
// and ends with `exitCode`, noting its end; while `held`, it waits until released (or its
// folder is gone with the test) before it ends, as xdg-open without a desktop runs the
// viewer and ends with it.
class StandInLauncher {
public:
    explicit StandInLauncher(int exitCode, bool held = false) : previousPath_(qgetenv("PATH"))
    {
        QFile script(dir_.file("xdg-open"));
        EXPECT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n"
                                    "here=$(dirname \"$0\")\n"
                                    "printf '%s\\n' \"$1\" >> \"$here/calls\"\n"
                                    "%1"
                                    "echo >> \"$here/ended\"\n"
                                    "exit %2\n")
                         .arg(held ? QStringLiteral("while [ ! -e \"$here/go\" ] && [ -d \"$here\" ]; do sleep 0.05; done\n") : QString())
                         .arg(exitCode)
                         .toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(dir_.path()) + ':' + previousPath_);
    }
    ~StandInLauncher()
    {
        release();
        // no launcher of a test outlives it
        EXPECT_TRUE(QTest::qWaitFor([] { return !HelpFileBeingOpened(); }, 60000));
        qputenv("PATH", previousPath_);
    }
    void release()
    {
        QFile go(dir_.file("go"));
        go.open(QIODevice::WriteOnly);
    }
    bool ended() const { return endings() > 0; }
    qint64 endings() const
    {
        QFile f(dir_.file("ended"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().count('\n') : 0;
    }
    QStringList calls() const
    {
        QFile f(dir_.file("calls"));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private:
    TempDir dir_;
    QByteArray previousPath_;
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
    static bool answered() { return QTest::qWaitFor([] { return !HelpFileBeingOpened(); }, 60000); }
    QString cannotOpen() const
    {
        return QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden: auf diesem Rechner ist kein Programm "
                              "dafür eingerichtet.")
            .arg(LocalHelpFile());
    }

    ScratchIni ini;
    std::unique_ptr<QWidget> window;
    QString previousHelpFile_;
};

} // namespace

// The desktop's launcher is given the help file and its answer is taken when it ends: "no"
// (3, no program for the file; 4, the program failed) is said once, "opened" says nothing.
TEST_F(HelpLauncher, TheLaunchersAnswerDecidesTheMessage)
{
    const struct {
        int exitCode;
        bool said;
    } cases[] = {{3, true}, {4, true}, {0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitCode);
        StandInLauncher launcher(c.exitCode);
        ScriptedPrompt prompt;
        if (c.said)
            prompt.ok(cannotOpen());
        QTest::keyClick(window.get(), Qt::Key_F1);
        ASSERT_TRUE(answered());
        QCoreApplication::processEvents();
        EXPECT_EQ(launcher.calls(), QStringList{QFileInfo(LocalHelpFile()).absoluteFilePath()});
        EXPECT_EQ(prompt.texts(), c.said ? QStringList{cannotOpen()} : QStringList{});
        if (c.said) {
            EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
        }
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
        // the launcher has ended and its answer comes in, but nothing is said yet
        ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.ended(); }, 60000));
        QTest::qWait(1000);
        EXPECT_TRUE(HelpFileBeingOpened());
        EXPECT_TRUE(prompt.shown().empty());
        prompt.ok(cannotOpen());
    }
    ASSERT_TRUE(answered());
    EXPECT_EQ(prompt.texts(), QStringList{cannotOpen()});
}

// Without a desktop the launcher runs the viewer and ends only when the viewer ends: a
// launcher still running after a while has opened the help. F1 then starts it again, and
// how it ends later (a viewer that ends with an error after use) brings no message; a
// launcher that says "no" at once still does.
TEST_F(HelpLauncher, ALauncherStillRunningAfterAWhileHasOpenedTheHelp)
{
    StandInLauncher launcher(4, true);
    ScriptedPrompt prompt;
    for (qsizetype started = 1; started <= 2; ++started) {
        SCOPED_TRACE(started);
        QTest::keyClick(window.get(), Qt::Key_F1);
        // held, the launcher has not answered: the while alone counts it as opened
        ASSERT_TRUE(answered());
        EXPECT_EQ(launcher.calls().size(), started);
        EXPECT_EQ(launcher.endings(), 0);
    }
    launcher.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return launcher.endings() == 2; }, 60000));
    // the next launcher, started after both ended, answers after them: no message is theirs
    prompt.ok(cannotOpen());
    QTest::keyClick(window.get(), Qt::Key_F1);
    ASSERT_TRUE(answered());
    QCoreApplication::processEvents();
    EXPECT_EQ(launcher.calls().size(), 3);
    EXPECT_EQ(prompt.texts(), QStringList{cannotOpen()});
}
