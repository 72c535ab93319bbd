// The program ends while a numbered file is open: after a failed import has put the safety
// copy back, it leaves through the real end (the process exits, its static objects go), and
// leaves cleanly.
#include "fuel_import_fixture.h"
#include "link/fuel_fetch.h"
#include "platform/Terminate.h"

#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <iostream>

namespace {

const char* const kEndingCopyFolder = "QUORVEL_ENDING_COPY_FOLDER";
const QString kRestored = QStringLiteral("Der ursprüngliche Datenbestand wurde wieder hergestellt");

} // namespace

// The copy that ends; it runs only when a test starts it as a process of its own. Each box it
// shows goes to its output with whether the fuel-data file is open then; the failing line has
// the safety copy put back, and the program ends as it does for a user.
TEST_F(FuelImport, EndingCopy)
{
    if (qEnvironmentVariableIsEmpty(kEndingCopyFolder))
        GTEST_SKIP() << "runs only as the copy that ends";
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    Prompt::setHandler([](const Prompt::Request& request) {
        std::cout << "box " << (FileIsOpen(Link::kDataFileNumber) ? "offen " : "zu ")
                  << request.text.section(QLatin1Char(','), 0, 0).toStdString() << std::endl;
        return Prompt::Answer::Ok;
    });
    Terminate::setHandler(nullptr);
    import({line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")});
    ADD_FAILURE() << "the program did not end";
}

TEST(ProgramEnd, WithTheFuelDataFileOpenLeavesCleanly)
{
    const TempDir folder;
    QProcess copy;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kEndingCopyFolder), folder.path());
    // whatever the ending copy leaves behind lies in this test's folder
    env.insert(QStringLiteral("TMPDIR"), folder.path());
    copy.setProcessEnvironment(env);
    copy.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    copy.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=FuelImport.EndingCopy")});
    ASSERT_TRUE(copy.waitForFinished(-1));
    const QString output = QString::fromUtf8(copy.readAllStandardOutput());
    // it got to the end through the restore, with the fuel-data file open ...
    EXPECT_TRUE(output.contains(QStringLiteral("box offen ") + kRestored)) << output.toStdString();
    // ... and left with the restore's code, nothing destroyed twice or used after it went
    EXPECT_EQ(copy.exitStatus(), QProcess::NormalExit) << output.toStdString();
    EXPECT_EQ(copy.exitCode(), 0) << output.toStdString();
}
