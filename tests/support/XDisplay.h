// Windows as a clerk sees them under a window manager: the offscreen platform gives a window
// no frame and no title bar, so what depends on them is looked at in a second copy of the test
// program on an X display of its own (Xvfb, with openbox where it is installed), with no
// desktop named in its environment.
#pragma once

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <vector>

// Set in the environment of the copy on the X display: its cases run only there.
inline constexpr char kOnXDisplay[] = "QUORVEL_TEST_ON_X_DISPLAY";

inline bool OnXDisplay()
{
    return qEnvironmentVariableIsSet(kOnXDisplay);
}

struct XDisplayRun {
    int exitCode = -1;
    QString output;   // what the copy wrote, both channels
};

// Runs the cases `filter` of this test program again on an X display with a screen of
// `screen` ("1280x800"), the window manager started beside it as a session's start script
// starts it. Nothing when there is no xvfb-run to make the display.
inline std::optional<XDisplayRun> RunOnXDisplay(const QString& filter, const QString& screen)
{
    const QString xvfbRun = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
    if (xvfbRun.isEmpty())
        return std::nullopt;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* desktop : {"XDG_CURRENT_DESKTOP", "XDG_SESSION_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION",
                                "GNOME_DESKTOP_SESSION_ID", "QT_QPA_PLATFORMTHEME", "DISPLAY", "WAYLAND_DISPLAY"})
        env.remove(QString::fromLatin1(desktop));
    env.insert(QStringLiteral("QUORVEL_TEST_PLATFORM"), QStringLiteral("xcb"));
    env.insert(QString::fromLatin1(kOnXDisplay), QStringLiteral("1"));
    // on a display the window system's libraries (D-Bus, fontconfig) keep memory to the end,
    // which a sanitizer's leak check would count as the copy's
    QString sanitizer = env.value(QStringLiteral("ASAN_OPTIONS"));
    if (!sanitizer.contains(QStringLiteral("detect_leaks")))
        env.insert(QStringLiteral("ASAN_OPTIONS"),
                   sanitizer + (sanitizer.isEmpty() ? QString() : QStringLiteral(":")) + QStringLiteral("detect_leaks=0"));
    // xvfb-run keeps the display's key in a folder of TMPDIR and hands its path on unquoted:
    // a TMPDIR with a blank in its path gets the copy a scratch folder of its own elsewhere
    std::optional<QTemporaryDir> plainTemp;
    if (QDir::tempPath().contains(QLatin1Char(' '))) {
        for (const QString& base : {QStringLiteral("/tmp"), QStringLiteral("/var/tmp")}) {
            plainTemp.emplace(base + QStringLiteral("/quorvel-x-XXXXXX"));
            if (plainTemp->isValid())
                break;
            plainTemp.reset();
        }
        if (plainTemp)
            env.insert(QStringLiteral("TMPDIR"), plainTemp->path());
    }
    QProcess copy;
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::MergedChannels);
    copy.start(xvfbRun, {QStringLiteral("-a"), QStringLiteral("-s"), QStringLiteral("-screen 0 %1x24").arg(screen),
                         QStringLiteral("sh"), QStringLiteral("-c"),
                         QStringLiteral("if command -v openbox >/dev/null; then openbox & fi; exec \"$0\" \"$@\""),
                         QCoreApplication::applicationFilePath(), QStringLiteral("--gtest_filter=") + filter});
    XDisplayRun run;
    if (!copy.waitForStarted() || !copy.waitForFinished(300000)) {
        copy.kill();
        copy.waitForFinished();
        run.output = QString::fromLocal8Bit(copy.readAll()) + QStringLiteral("\n(the copy did not start or end)");
        return run;
    }
    run.exitCode = copy.exitStatus() == QProcess::NormalExit ? copy.exitCode() : -1;
    run.output = QString::fromLocal8Bit(copy.readAll());
    return run;
}

// Whether the window manager has framed `window`: its title bar lies above it.
inline bool IsFramed(const QWidget& window)
{
    return window.isVisible() && window.frameGeometry().top() < window.geometry().top();
}

// Waits until `window` is on the display and the window manager has framed it. Before that
// its frame is no frame (frameGeometry() is the window's own), and a picture of the screen
// shows what lay there before the window came.
inline bool WaitUntilFramed(QWidget& window, int patienceMs = 60000)
{
    return QTest::qWaitForWindowExposed(&window, patienceMs)
           && QTest::qWaitFor([&] { return IsFramed(window); }, patienceMs);
}

// True once a window manager frames the program's windows: a window shown for the purpose
// gets its title bar. The window manager starts beside the program and may come seconds later
// on a busy machine; one that is still starting may take a window's request to be shown and
// never act on it. So a new probe window is shown every second, and the wait ends when any one
// of them is framed.
inline bool WaitForWindowManager(int patienceMs = 60000)
{
    std::vector<std::unique_ptr<QWidget>> probes;
    const auto anyFramed = [&] {
        return std::any_of(probes.begin(), probes.end(), [](const auto& p) { return IsFramed(*p); });
    };
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < patienceMs) {
        probes.push_back(std::make_unique<QWidget>());
        probes.back()->setWindowTitle(QStringLiteral("Rahmen"));
        probes.back()->resize(200, 100);
        probes.back()->show();
        if (QTest::qWaitFor(anyFramed, 1000))
            return true;
    }
    return false;
}

// The first step of a case that looks at windows under the window manager: skipped unless it
// runs in the copy on the X display, failed when no window manager frames the windows there.
inline void ComeUpUnderTheWindowManager()
{
    if (!OnXDisplay())
        GTEST_SKIP() << "runs only as the copy on an X display of its own";
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ASSERT_TRUE(WaitForWindowManager()) << "no window manager framed a window";
}

// The parent's side of such cases: runs them in the copy and expects all `cases` to pass;
// skipped where there is no X display to make, or, when the cases look at the window
// manager's frame, no window manager.
inline void ExpectCasesPassOnXDisplay(const QString& filter, const QString& screen, int cases,
                                      bool needWindowManager)
{
    if (needWindowManager && QStandardPaths::findExecutable(QStringLiteral("openbox")).isEmpty())
        GTEST_SKIP() << "openbox is not installed: no window manager frames the windows";
    const std::optional<XDisplayRun> copy = RunOnXDisplay(filter, screen);
    if (!copy)
        GTEST_SKIP() << "xvfb-run is not installed: there is no X display to open the window on";
    EXPECT_EQ(copy->exitCode, 0) << copy->output.toStdString();
    const QString passed = cases == 1 ? QStringLiteral("[  PASSED  ] 1 test.")
                                      : QStringLiteral("[  PASSED  ] %1 tests.").arg(cases);
    EXPECT_TRUE(copy->output.contains(passed)) << copy->output.toStdString();
}
