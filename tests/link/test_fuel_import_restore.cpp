// A failed import with a safety copy while another copy of the program has the database
// open: the copy is not put back over it.
#include "fuel_import_fixture.h"
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "platform/Terminate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <sys/stat.h>

namespace {

const char* const kOtherCopyVariable = "QUORVEL_OTHER_COPY_DATABASE";

// Another copy of the program in a process of its own (this test binary, running the test
// OtherCopy.HoldsTheDatabase): it holds the database's shared lock, as every running copy
// does, books a fuelling of its own before the import, and one more when told to.
class OtherCopy {
public:
    explicit OtherCopy(const QString& databasePath)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kOtherCopyVariable), databasePath);
        process_.setProcessEnvironment(env);
        process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process_.start(QCoreApplication::applicationFilePath(),
                       {QStringLiteral("--gtest_filter=OtherCopy.HoldsTheDatabase")});
        ready_ = process_.waitForStarted() && awaits("bereit");
    }
    ~OtherCopy()
    {
        process_.closeWriteChannel(); // the copy ends with its input
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }
    // Has the copy book another fuelling; true once it has.
    bool bookAgain()
    {
        process_.write("buchen\n");
        return awaits("gebucht");
    }

private:
    // Reads the copy's output up to the line that says word (the test framework's own lines
    // come before it); false when the copy ends or falls silent first.
    bool awaits(const QByteArray& word)
    {
        for (;;) {
            while (!process_.canReadLine())
                if (!process_.waitForReadyRead(60000))
                    return false;
            if (process_.readLine().trimmed() == word)
                return true;
        }
    }

    QProcess process_;
    bool ready_ = false;
};

ino_t inodeOf(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : ino_t(0);
}

} // namespace

// The other copy's side; it runs only when a test starts it as a process of its own.
TEST(OtherCopy, HoldsTheDatabase)
{
    const QString path = qEnvironmentVariable(kOtherCopyVariable);
    if (path.isEmpty())
        GTEST_SKIP() << "runs only as the other copy of a two-copy test";
    ExclusiveLock lock(path);
    ASSERT_TRUE(lock.lockShared());
    jet::Database db = jet::Database::open(path);
    db.Execute(QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (40000, 55, 555)"));
    std::cout << "bereit" << std::endl;
    for (std::string command; std::getline(std::cin, command);) {
        if (command == "buchen") {
            db.Execute(QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (40001, 55, 556)"));
            std::cout << "gebucht" << std::endl;
        }
    }
}

TEST_F(FuelImport, TheSafetyCopyIsNotPutBackUnderAnotherRunningCopy)
{
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    const auto before = inodeOf(dbPath);
    {
        OtherCopy other(dbPath);
        ASSERT_TRUE(other.ready());
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten");
        prompt.answer(Prompt::Answer::Ok, "Die Datenbank wird von einer anderen Programmkopie benutzt, die "
                                          "Sicherungskopie wurde daher nicht zurückgespielt.");
        EXPECT_FALSE(import({line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")}));
        EXPECT_EQ(prompt.pending(), 0u);
        ASSERT_FALSE(prompt.shown().empty());
        EXPECT_TRUE(prompt.shown().back().text.endsWith("Die Sicherungskopie liegt unter: " + dir.file("safety.mdb")));
        EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Critical);

        // both copies still share one database: what the other books now is seen here
        ASSERT_TRUE(other.bookAgain());
        EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 55 AND Menge = 556").toInt(), 1);
    }
    // the database is the one both copies had open, with the other copy's booking made during
    // the import and the line before the failing one; the failing line left nothing
    ASSERT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(inodeOf(dbPath), before);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 55 AND Menge = 555").toInt(), 1);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 17").toInt(), 1);
    EXPECT_EQ(stock(1).toInt(), 100000 - 100);
    EXPECT_TRUE(QFileInfo::exists(dir.file("safety.mdb")));
    EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), "ok");

    // alone again, a failure puts the copy back as it always did
    ScriptedPrompt prompt;
    prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten");
    prompt.answer(Prompt::Answer::Ok, "Der ursprüngliche Datenbestand wurde wieder hergestellt");
    EXPECT_THROW(import({line("A", "+", 999, 12300, 17, "20110704")}), Terminate::ProgramTerminated);
    EXPECT_FALSE(Shell::MainDatabase.isOpen());
    Shell::MainDatabase = jet::Database::open(dbPath);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 17").toInt(), 1);
}

// The smallest takeover reading (80000000) has no positive twin in 32 bits: the vehicle's new
// odometer, and the one sent to the stations, is the largest reading instead of an overflow.
TEST_F(FuelImport, TheSmallestTakeoverReadingDoesNotOverflow)
{
    Link::FleetSyncEnabled = true;
    ASSERT_TRUE(import({line("A", "+", 4000, std::numeric_limits<qint32>::min(), 17, "20110702")}));
    EXPECT_EQ(fuelling("KM-Stand").toLongLong(), std::numeric_limits<qint32>::min());
    EXPECT_EQ(odometerOf(17).toLongLong(), std::numeric_limits<qint32>::max());
    ASSERT_EQ(FleetSyncCount(), 1);
    EXPECT_EQ(Link::FleetSyncList[0].KMStand, std::numeric_limits<qint32>::max());
}
