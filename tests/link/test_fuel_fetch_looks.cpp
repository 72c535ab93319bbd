// The fetch's files are kept for every clerk of the installation: the log, the stations'
// fuel-data files and the copies kept of them are made as open as the program's database,
// whatever the creation mask of the clerk whose fetch makes them, and keep their look when the
// next fetch writes them again.
#include "fetch_db_fixture.h"
#include "support/AccessAcl.h"
#include "support/DepotUsers.h"
#include "support/KeptFiles.h"
#include "support/ScriptedPrompt.h"

#include <sys/stat.h>

TEST_F(FetchIntoDatabase, TheFetchsFilesAreAsOpenAsTheDatabase)
{
    using namespace AccessAcl;
    struct Look {
        const char* name;
        mode_t mode;
        QByteArray acl;
    };
    std::vector<Look> looks = {{"of the depot's group", 0660, {}}, {"of its clerk alone", 0600, {}}};
    if (aclsTakenIn(dir.path()))
        looks.push_back({"shared through its ACL", 0660, make({{kUserObj, 6}, {kUser, 6, 4242}, {kGroupObj, 0}, {kMask, 6}, {kOther, 0}})});
    openBoth();
    int fetch = 0;
    for (const Look& look : looks) {
        SCOPED_TRACE(look.name);
        setLook(dbPath, look.mode, look.acl);
        for (const QString& name : {QStringLiteral("Quorvel.log"), QStringLiteral("Quorvel_1.tnk")})
            QFile::remove(dir.file(name));
        // made anew, then written again by the next fetch
        for (int again = 0; again < 2; ++again, ++fetch) {
            stations[0].terminal().records = {record(17, fetch, 4000 + fetch)};
            const mode_t before = ::umask(022);
            ScriptedPrompt prompt;
            FetchFuelData(Shell::MainDatabase, &label);
            const QString kept = KeepDataFileCopy(dir.file(QStringLiteral("Quorvel_1.tnk")));
            ::umask(before);
            EXPECT_EQ(prompt.shown().size(), 0u);
            ASSERT_FALSE(kept.isEmpty());
            for (const QString& file : {dir.file(QStringLiteral("Quorvel.log")), dir.file(QStringLiteral("Quorvel_1.tnk")), kept})
                EXPECT_EQ(LookText(file).toStdString(), LookText(dbPath).toStdString()) << file.toStdString();
            QFile::remove(kept);
        }
    }
    EXPECT_EQ(value(QStringLiteral("SELECT COUNT(*) FROM Tankdaten")).toInt(), fetch);
}

// A log another clerk's fetch left that this clerk may not write (an earlier program made it
// for its clerk alone): the fetch stops before any station, and its box names the log and
// whose it is.
TEST_F(FetchIntoDatabase, ALogOfAnotherClerkIsNamedWithItsOwner)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes every file; the refusal of a clerk's program is tried in the kept files' tests";
    const QString log = dir.file(QStringLiteral("Quorvel.log"));
    PutFile(log, "alt");
    setLook(log, 0644 & ~0200);
    stations[0].terminal().records = {record(17, 1)};
    openBoth();
    ScriptedPrompt prompt;
    prompt.ok(QStringLiteral("Fehler beim Öffnen der Logdatei\rCode: 75, '%1': Keine Berechtigung, die Datei gehört dem "
                             "Benutzer 4242")
                  .arg(log))
        .ok(QStringLiteral("Die Logdatei kann nicht geöffnet werden"));
    {
        const ShownOwner his(log, 4242);
        FetchFuelData(Shell::MainDatabase, &label);
    }
    EXPECT_EQ(prompt.pending(), 0);
    EXPECT_EQ(stations[0].terminal().records.size(), 1u);
    EXPECT_EQ(FileBytes(log), "alt");
}
