// Test entry point: a widget application on the offscreen platform under a German locale,
// with the message-box and termination seams set so that nothing blocks or exits.
#include "platform/Prompt.h"
#include "platform/RegionalSettings.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "support/DesktopScaling.h"
#include "support/TestCalendar.h"

#include <QApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    // offscreen, unless a test starts this program again on a display of its own
    const QByteArray platform = qgetenv("QUORVEL_TEST_PLATFORM");
    qputenv("QT_QPA_PLATFORM", platform.isEmpty() ? QByteArray("offscreen") : platform);
    // No test may see the machine's own printers (a depot's PC has some, a desktop a PDF
    // queue): CUPS is pointed at a server that is not there and the variables naming a default
    // printer are dropped, so the system has none; tests print on the registry they install.
    qputenv("CUPS_SERVER", "/nonexistent/quorvel-tests/cups.sock");
    qunsetenv("PRINTER");
    qunsetenv("LPDEST");
    // The tests measure and picture windows in pixels of factor 1: a desktop's scaling (a
    // high-resolution screen's factor 2, a larger font resolution) must reach neither them nor
    // the copies of this program and the tools they start.
    DropDesktopScaling();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Quorvel"));
    UseProgramRegionalSettings();
    StartTestCalendar();
    Terminate::setHandler(&Terminate::throwingHandler);
    // new password hashes of the tests' workgroup files need not withstand an attacker
    Workgroup::setIterationsForNewHashes(1000);
    // a box nobody scripted is a test failure, never a hanging dialog
    Prompt::setHandler([](const Prompt::Request& r) {
        ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
        return Prompt::Answer::Cancel;
    });
    // Cases named on the command line (a test starting itself as a second copy) run whole,
    // never as a share of a sharded run whose settings the child inherited.
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]).startsWith("--gtest_filter")) {
            qunsetenv("GTEST_TOTAL_SHARDS");
            qunsetenv("GTEST_SHARD_INDEX");
        }
    }
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
