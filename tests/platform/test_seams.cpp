#include "platform/Paths.h"
#include "platform/Calendar.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "support/ModalCloser.h"
#include "support/ScriptedPrompt.h"
#include "support/TestCalendar.h"

#include <QMessageBox>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QThread>

#include <cstdlib>
#include <ctime>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

TEST(Prompt, ScriptedAnswersAreRecorded)
{
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Yes, "beenden");
    EXPECT_TRUE(Prompt::askYesNo("Programm beenden?"));
    ASSERT_EQ(prompt.shown().size(), 1u);
    EXPECT_EQ(prompt.shown()[0].title, "Quorvel 3");
    EXPECT_EQ(prompt.shown()[0].buttons, Prompt::Buttons::YesNo);
}

// A test that scripts a box expects it: an answer left over means the box never came.
TEST(Prompt, ScriptedAnswerNeverAskedForFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompt prompt;
            prompt.ok("Datensatz gespeichert");
            prompt.answer(Prompt::Answer::Yes, "Wirklich löschen?");
            Prompt::message("Datensatz gespeichert.");
        },
        "message box never shown: \"Wirklich l");
    EXPECT_NONFATAL_FAILURE(
        {
            ScriptedPrompt prompt;
            prompt.ok();
        },
        "message box never shown: (any text)");
}

TEST(Prompt, RealBoxBreaksLinesAtEveryLineEnd)
{
    // the test main scripts every box; this one goes to the real message box
    const Prompt::Handler scripted = Prompt::setHandler({});
    QStringList texts;
    {
        ModalCloser closer([&](QWidget& w) {
            if (auto* box = qobject_cast<QMessageBox*>(&w))
                texts << box->text();
        });
        Prompt::message(QStringLiteral("Fehler beim Lesen der Tankdaten\rCode: 5"), Prompt::Icon::Warning,
                        QStringLiteral("Quorvel 3"));
        Prompt::message(QStringLiteral("eins\r\nzwei"), Prompt::Icon::Warning, QStringLiteral("Quorvel 3"));
    }
    Prompt::setHandler(scripted);
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Fehler beim Lesen der Tankdaten\nCode: 5"),
                                  QStringLiteral("eins\nzwei")}));
}

TEST(Terminate, RunsCleanupsInReverseThenHandler)
{
    std::vector<int> order;
    Terminate::addCleanup([&] { order.push_back(1); });
    const int second = Terminate::addCleanup([&] { order.push_back(2); });
    Terminate::addCleanup([&] { order.push_back(3); });
    Terminate::removeCleanup(second);
    try {
        Terminate::End(4);
        FAIL() << "End returned";
    } catch (const Terminate::ProgramTerminated& t) {
        EXPECT_EQ(t.code, 4);
    }
    EXPECT_EQ(order, (std::vector<int>{3, 1}));
    // cleanups run once only
    EXPECT_THROW(Terminate::End(0), Terminate::ProgramTerminated);
    EXPECT_EQ(order.size(), 2u);
}

TEST(Paths, WindowsPathsMapUnderTheBase)
{
    struct Case { const char* stored; const char* expected; };
    const Case cases[] = {
        {"C:\\Programme\\Quorvel\\", "/base/"},
        {"c:\\programme\\quorvel\\orba.mdw", "/base/orba.mdw"},
        {"C:\\Programme\\Quorvel", "/base/"},
        {"D:\\Daten\\Q.mdb", "/base/Daten/Q.mdb"},
        {"Quorvel.MDB", "Quorvel.MDB"},
        {"sub\\x.log", "sub/x.log"},
        {"/abs/file", "/abs/file"},
        {"\\Quorvel_bak.mdb", "/base/Quorvel_bak.mdb"},
        {"\\Daten\\Q.mdb", "/base/Daten/Q.mdb"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Paths::toLocal(c.stored, "/base"), QString(c.expected)) << c.stored;
    EXPECT_EQ(Paths::folderOf("a\\b\\c.ini"), "a/b/");
}

// A file name of the settings belongs to the installation wherever the program was started.
TEST(Paths, FileNamesOfTheSettingsResolveInTheInstallationFolder)
{
    struct Case { const char* stored; const char* expected; };
    const Case cases[] = {
        {"Quorvel.log", "/base/Quorvel.log"},
        {"sub\\x.log", "/base/sub/x.log"},
        {"./x.tnk", "/base/./x.tnk"},
        {"C:\\Programme\\Quorvel\\Quorvel.sys", "/base/Quorvel.sys"},
        {"D:\\Daten\\Q.mdb", "/base/Daten/Q.mdb"},
        {"/abs/file", "/abs/file"},
        {"", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Paths::resolveIn(c.stored, "/base"), QString(c.expected)) << c.stored;
        EXPECT_EQ(Paths::resolveIn(c.stored, "/base/"), QString(c.expected)) << c.stored;
    }
    // without a known folder a relative name stays as it is
    EXPECT_EQ(Paths::resolveIn("Quorvel.log", ""), "Quorvel.log");
}

// The program's calendar runs on from the moment it was started at, across midnight and the
// year's end, and gives the machine's clock back when asked.
TEST(Calendar, RunsOnFromTheMomentItWasStartedAt)
{
    const auto restore = qScopeGuard([] { StartTestCalendar(); });
    const QDateTime moment(QDate(2026, 12, 31), QTime(23, 59, 59, 900));
    Calendar::StartAt(moment);
    const QDateTime first = Calendar::Now();
    EXPECT_GE(first, moment);
    EXPECT_EQ(Calendar::Today(), QDate(2026, 12, 31));
    QElapsedTimer waited;
    waited.start();
    while (Calendar::Today() == QDate(2026, 12, 31) && waited.elapsed() < 60000)
        QThread::msleep(10);
    EXPECT_EQ(Calendar::Today(), QDate(2027, 1, 1));
    EXPECT_GE(Calendar::Now(), QDateTime(QDate(2027, 1, 1), QTime(0, 0)));

    Calendar::StartAt(QDateTime(QDate(2028, 2, 29), QTime(10, 0)));
    EXPECT_EQ(Calendar::Today(), QDate(2028, 2, 29));

    Calendar::StartAt(QDateTime());
    const QDateTime machine = QDateTime::currentDateTime();
    EXPECT_LE(std::abs(Calendar::Now().secsTo(machine)), 5);
}

namespace {

// For as long as it lives, the process keeps the local time of `zone` (TZ and tzset(), as the
// C library and Qt read them); afterwards the zone it had before.
class LocalZone {
public:
    explicit LocalZone(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), previous_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        ::tzset();
    }
    ~LocalZone()
    {
        if (had_)
            qputenv("TZ", previous_);
        else
            qunsetenv("TZ");
        ::tzset();
    }
    LocalZone(const LocalZone&) = delete;
    LocalZone& operator=(const LocalZone&) = delete;

private:
    bool had_;
    QByteArray previous_;
};

} // namespace

// The calendar's day is the day on the clocks where the program runs: in Germany a new day
// begins at local midnight, an hour (two in summer) before it begins in UTC; west of
// Greenwich it begins after. Every fuelling, list and invoice of the first hours of a day
// carries that day, whatever zone the machine that runs the tests is in.
TEST(Calendar, TheDayIsTheLocalDay)
{
    const auto restore = qScopeGuard([] { StartTestCalendar(); });
    const struct {
        const char* zone;
        QDate day;
        QTime time;
        int offsetHours;   // of local time from UTC then
    } cases[] = {
        {"Europe/Berlin", QDate(2026, 12, 15), QTime(0, 0, 30), 1},   // 23:00:30 UTC of the day before
        {"Europe/Berlin", QDate(2027, 7, 1), QTime(1, 59), 2},        // 23:59 UTC of the day before
        {"America/New_York", QDate(2026, 12, 14), QTime(23, 30), -5}, // 04:30 UTC of the day after
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        const LocalZone zone(c.zone);
        const QDateTime moment(c.day, c.time);
        ASSERT_EQ(moment.offsetFromUtc(), c.offsetHours * 3600) << "the zone was not taken";
        ASSERT_NE(moment.toUTC().date(), c.day);
        Calendar::StartAt(moment);
        EXPECT_EQ(Calendar::Today(), c.day);
        EXPECT_EQ(Calendar::Now().date(), c.day);
        EXPECT_LE(std::abs(Calendar::Now().time().secsTo(c.time)), 60);
    }
}

// Every test runs on the tests' own day, whatever the machine's clock says.
TEST(Calendar, TestsRunOnTheirOwnDay)
{
    EXPECT_EQ(Calendar::Today(), kTestDay);
    {
        const MachineCalendar machine;
        EXPECT_LE(std::abs(Calendar::Now().secsTo(QDateTime::currentDateTime())), 5);
    }
    EXPECT_EQ(Calendar::Today(), kTestDay);
}
