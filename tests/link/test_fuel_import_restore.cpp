// A failed import with a safety copy while another copy of the program has the database
// open: the copy is not put back over it.
#include "fuel_import_fixture.h"
#include "platform/ExclusiveLock.h"
#include "platform/Terminate.h"

#include <QFileInfo>
#include <QProcess>
#include <limits>
#include <sys/stat.h>

namespace {

// Another copy of the program in a process of its own: it holds the database's shared lock,
// as every running copy does, and books a fuelling of its own while the import runs.
class OtherCopy {
public:
    OtherCopy(const QString& databasePath, const QString& sql)
    {
        const QString script = QStringLiteral("sqlite3 \"$1\" \"$2\" && echo bereit && cat");
        process_.start(QStringLiteral("flock"),
                       {QStringLiteral("-s"), ExclusiveLock::lockFileFor(databasePath), QStringLiteral("sh"),
                        QStringLiteral("-c"), script, QStringLiteral("sh"), databasePath, sql});
        // the copy holds its lock and has booked once it says so
        ready_ = process_.waitForStarted() && process_.waitForReadyRead() && process_.readAll().startsWith("bereit");
    }
    ~OtherCopy()
    {
        process_.closeWriteChannel();   // the copy ends with its input
        process_.waitForFinished();
    }
    bool ready() const { return ready_; }

private:
    QProcess process_;
    bool ready_ = false;
};

} // namespace

TEST_F(FuelImport, TheSafetyCopyIsNotPutBackUnderAnotherRunningCopy)
{
    Shell::LinkSetup.DBTDIName = dir.file("safety.mdb");
    exec("CREATE TRIGGER fail BEFORE INSERT ON Tankdaten WHEN NEW.Menge = 999 BEGIN SELECT RAISE(ABORT, 'kaputt'); END");
    const QString lines[] = {line("A", "+", 100, 12100, 17, "20110702"), line("A", "+", 999, 12200, 17, "20110703")};
    const auto inode = [this] {
        struct stat st {};
        return ::stat(QFile::encodeName(dbPath).constData(), &st) == 0 ? st.st_ino : ino_t(0);
    };
    const auto before = inode();
    {
        OtherCopy other(dbPath, QStringLiteral("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (40000, 55, 555)"));
        ASSERT_TRUE(other.ready());
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Ok, "Fehler beim Import der Tankdaten");
        prompt.answer(Prompt::Answer::Ok, "Die Datenbank wird von einer anderen Programmkopie benutzt, die "
                                          "Sicherungskopie wurde daher nicht zurückgespielt.");
        EXPECT_FALSE(import({lines[0], lines[1]}));
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_TRUE(prompt.shown().back().text.endsWith("Die Sicherungskopie liegt unter: " + dir.file("safety.mdb")));
        EXPECT_EQ(prompt.shown().back().icon, Prompt::Icon::Critical);
    }
    // the database is the one both copies have open, with the other copy's booking and the
    // line before the failing one; the failing line left nothing
    ASSERT_TRUE(Shell::MainDatabase.isOpen());
    EXPECT_EQ(inode(), before);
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
