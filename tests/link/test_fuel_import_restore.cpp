// A failed import with a safety copy while another copy of the program has the database
// open: the copy is not put back over it.
#include "fuel_import_fixture.h"
#include "link/link_state.h"
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "platform/Terminate.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QScopeGuard>
#include <QTime>
#include <cstdio>
#include <iostream>
#include <limits>
#include <string>
#include <utility>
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
    ~OtherCopy() { end(); }
    // Ends the copy (it ends with its input); true when it ended well.
    bool end()
    {
        process_.closeWriteChannel();
        return process_.waitForFinished() && process_.exitCode() == 0;
    }
    bool ready() const { return ready_; }
    // Has the copy book another fuelling; true once it has.
    bool bookAgain()
    {
        process_.write("buchen\n");
        return awaits("gebucht");
    }
    // Has the copy save a fuelling as a clerk would, without waiting for it; saved() tells
    // how that went.
    void saveNow()
    {
        process_.write("speichern\n");
        process_.waitForBytesWritten();
    }
    // True once the copy's save waits for the database, false when the copy answered or
    // ended without waiting. It asks no clock: a save that waits either gets in or gives up
    // after its own wait and answers.
    bool waitsForTheDatabase(const QString& databasePath)
    {
        while (!ExclusiveLock::WriterWaiting(databasePath)) {
            if (process_.state() != QProcess::Running || process_.bytesAvailable() > 0 || process_.waitForReadyRead(1))
                return ExclusiveLock::WriterWaiting(databasePath);
        }
        return true;
    }
    // The Nr of the fuelling the copy saved; 0 when the database stayed locked to it.
    qint64 saved()
    {
        const QByteArray line = awaitsOneOf({"gespeichert", "gesperrt"});
        return line.startsWith("gespeichert ") ? line.mid(12).toLongLong() : 0;
    }

private:
    // The copy's next line that is or begins with one of words (the test framework's own
    // lines come before it); empty when the copy ends or falls silent first.
    QByteArray awaitsOneOf(const QList<QByteArray>& words)
    {
        for (;;) {
            while (!process_.canReadLine())
                if (!process_.waitForReadyRead(60000))
                    return {};
            const QByteArray line = process_.readLine().trimmed();
            for (const QByteArray& word : words)
                if (line == word || line.startsWith(word + ' '))
                    return line;
        }
    }
    bool awaits(const QByteArray& word) { return !awaitsOneOf({word}).isEmpty(); }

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
        } else if (command == "speichern") {
            try {
                db.Execute(QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (40002, 55, 557)"));
                std::cout << "gespeichert " << db.scalar(QStringLiteral("SELECT last_insert_rowid()")).toLongLong()
                          << std::endl;
            } catch (const jet::Error& e) {
                std::cout << "gesperrt " << e.number() << std::endl;
            }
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

// Another copy books right after the safety copy was made and ends before a line of the
// import fails: nothing holds the database any more, but putting the copy back would undo
// that booking.
TEST_F(FuelImport, TheSafetyCopyIsNotPutBackOverWhatAnotherCopyBookedSinceAndEnded)
{
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    // this copy holds the database as the running program does
    Shell::DatabaseLock = ExclusiveLock(dbPath);
    ASSERT_TRUE(Shell::DatabaseLock.lockShared());
    const auto releaseLock = qScopeGuard([] { Shell::DatabaseLock = ExclusiveLock(); });
    OtherCopy other(dbPath);
    ASSERT_TRUE(other.ready());
    bool otherBookedAndEnded = false;
    const FuelImportLog log = [&](const QString& text) {
        if (text == QLatin1String("Datenbank gesichert"))
            otherBookedAndEnded = other.bookAgain() && other.end();
    };
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Import der Tankdaten");
    prompt.ok("Seit der Sicherungskopie hat eine andere Programmkopie in die Datenbank geschrieben, die "
              "Sicherungskopie wurde daher nicht zurückgespielt.");
    const QString file = writeFile({line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")});
    EXPECT_FALSE(ImportTankungen(Shell::MainDatabase, file, QStringLiteral("System HOF"), 1, 1, log));
    ASSERT_TRUE(otherBookedAndEnded);
    EXPECT_EQ(prompt.pending(), 0u);
    ASSERT_EQ(prompt.shown().size(), 2u);
    EXPECT_TRUE(prompt.shown().back().text.endsWith("Die Sicherungskopie liegt unter: " + dir.file("safety.mdb")));
    EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Critical);

    // the database goes on: the other copy's bookings and the line before the failing one
    ASSERT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 55").toInt(), 2);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 17").toInt(), 1);
    EXPECT_EQ(stock(1).toInt(), 100000 - 100);
    // and this copy shares it again with whoever comes next
    EXPECT_EQ(Shell::DatabaseLock.mode(), ExclusiveLock::Mode::Shared);
}

// A safety copy that cannot be put back (damaged since it was made) is never told as put back:
// the clerk learns that the database is as the import left it and where the copy lies.
TEST_F(FuelImport, ASafetyCopyThatCannotGoBackIsToldSoAndTheDatabaseStays)
{
    const QString safety = dir.file("safety.mdb");
    Shell::LinkSetup.DBTDIName = safety;
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    bool damaged = false;
    const FuelImportLog log = [&](const QString& text) {
        if (text != QLatin1String("Datenbank gesichert"))
            return;
        QFile copy(safety);
        damaged = copy.open(QIODevice::WriteOnly | QIODevice::Truncate) && copy.write("keine Datenbank") > 0;
    };
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Import der Tankdaten");
    prompt.ok("Fehler beim Erstellen der Datenbankkopie");
    prompt.ok("Die Sicherungskopie konnte nicht zurückgespielt werden. Die fehlerhafte Tankung wurde nicht gebucht, die "
              "Tankungen davor sind gebucht.\rDie Sicherungskopie liegt unter: " + safety);
    const QString file = writeFile({line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")});
    EXPECT_THROW(ImportTankungen(Shell::MainDatabase, file, QStringLiteral("System HOF"), 1, 1, log),
                 Terminate::ProgramTerminated);
    ASSERT_TRUE(damaged);
    EXPECT_EQ(prompt.pending(), 0u);
    Shell::MainDatabase = jet::Database::open(dbPath);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 17").toInt(), 1);
    EXPECT_EQ(scalar("PRAGMA integrity_check").toString(), "ok");
}

// A clerk of another copy saves while a long file is booked here: the save waits for the
// batch being booked and gets in before the next, it is not refused once its wait runs out.
TEST_F(FuelImport, AnotherCopySavesWhileALongImportRuns)
{
    // every fuelling ends its batch, as a long file's turns do: how fast the build books
    // decides nothing
    const qint32 turn = std::exchange(Link::ImportTurnMs, 0);
    const auto restoreTurn = qScopeGuard([turn] { Link::ImportTurnMs = turn; });
    constexpr int kLines = 400;
    QStringList lines;
    for (int i = 0; i < kLines; ++i)
        lines << line("A", "+", 100, 0, 17, "20110703",
                      QTime(0, 0).addSecs(i).toString(QStringLiteral("HHmmss")));
    OtherCopy other(dbPath);
    ASSERT_TRUE(other.ready());
    int booked = 0;
    bool waited = false;
    const FuelImportLog log = [&](const QString& text) {
        if (!text.startsWith(QLatin1String("03.07.2011 ")))
            return;   // not the line of a booked fuelling
        if (++booked == 20) {
            // this fuelling's batch is open: the other copy's save waits for it, and the
            // import goes on only once it is known to wait; its answer is read after the
            // import, never inside a batch
            other.saveNow();
            waited = other.waitsForTheDatabase(dbPath);
        }
    };
    ASSERT_TRUE(ImportTankungen(Shell::MainDatabase, writeFile(lines), QStringLiteral("System HOF"), 1, 1, log));
    ASSERT_TRUE(waited) << "the other copy's save did not wait for the import";
    const qint64 saved = other.saved();
    ASSERT_GT(saved, 0) << "the other copy's save was refused";
    // it came in between the import's fuellings, while the import went on
    EXPECT_LT(scalar("SELECT min(Nr) FROM Tankdaten WHERE FPtr = 17").toLongLong(), saved);
    EXPECT_GT(scalar("SELECT max(Nr) FROM Tankdaten WHERE FPtr = 17").toLongLong(), saved);
    EXPECT_EQ(scalar("SELECT count(*) FROM Tankdaten WHERE FPtr = 17").toInt(), kLines);
    EXPECT_EQ(scalar("SELECT Menge FROM Tankdaten WHERE Nr = ?", {saved}).toInt(), 557);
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
