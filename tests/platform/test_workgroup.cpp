/*
 * Checks password-protected user files through the static calls of Workgroup, each of which takes
 * the file's path, so the file on disk carries the state from one call to the next. The fixture's
 * tests start from a new file holding one user, Admin; the plain tests build their own files,
 * damaged and foreign ones included. Results are compared by status or used as a truth value that
 * holds on success. Where the calls can't show what was stored, the tests read the raw bytes or
 * query the Users table through SQLite.
 */
#include "platform/Workgroup.h"
#include "support/TempDir.h"

#include <QFile>
#include <SQLiteCpp/SQLiteCpp.h>
#include <gtest/gtest.h>

namespace {

class WorkgroupTest : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no case works on a file that was
    // not created.
    void SetUp() override { ASSERT_TRUE(Workgroup::create(path, "Admin", "Geheim 1")); }
    TempDir dir;
    // Must stay declared after dir: members are initialised in order of declaration, and this one
    // calls dir.file().
    QString path = dir.file("orba.mdw");
};

} // namespace

TEST_F(WorkgroupTest, LoginNeedsTheExactPasswordButIgnoresTheCaseOfTheName)
{
    struct Case { const char* user; const char* password; Workgroup::Status expected; };
    // An unknown name gives the same status as a wrong password. The last row holds quotes that
    // would make a condition true if the name were pasted into the SQL text.
    const Case cases[] = {
        {"Admin", "Geheim 1", Workgroup::Status::Ok},
        {"ADMIN", "Geheim 1", Workgroup::Status::Ok},
        {"admin", "geheim 1", Workgroup::Status::BadLogin},
        {"Admin", "", Workgroup::Status::BadLogin},
        {"Otto", "Geheim 1", Workgroup::Status::BadLogin},
        {"' OR '1'='1", "' OR '1'='1", Workgroup::Status::BadLogin},
    };
    for (const Case& c : cases) {
        const Workgroup::Result r = Workgroup::verify(path, c.user, c.password);
        EXPECT_EQ(r.status, c.expected) << c.user << " / " << c.password;
    }
    EXPECT_EQ(Workgroup::verify(path, "Admin", "x").errorNumber(), 3029);
}

TEST_F(WorkgroupTest, PasswordsAreStoredOnlyAsSaltedHashes)
{
    ASSERT_TRUE(Workgroup::addUser(path, "Otto", "Geheim 1"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Searches the raw bytes of the whole file, so a plain copy of the password in any table would
    // be found.
    EXPECT_FALSE(f.readAll().contains("Geheim 1"));

    // the same password under two names gives two different hashes
    SQLite::Database db(path.toStdString());
    // With two users stored, a salt shared by both would give a count of 1 instead of 2.
    SQLite::Statement q(db, "SELECT COUNT(DISTINCT Hash), COUNT(DISTINCT Salt) FROM Users");
    ASSERT_TRUE(q.executeStep());
    EXPECT_EQ(q.getColumn(0).getInt(), 2);
    EXPECT_EQ(q.getColumn(1).getInt(), 2);
}

TEST_F(WorkgroupTest, ChangingThePasswordNeedsTheOldOne)
{
    EXPECT_EQ(Workgroup::changePassword(path, "admin", "falsch", "Neu").status, Workgroup::Status::BadLogin);
    // The refused change must leave the old password working.
    EXPECT_TRUE(Workgroup::verify(path, "Admin", "Geheim 1"));

    ASSERT_TRUE(Workgroup::changePassword(path, "admin", "Geheim 1", "Neu"));
    EXPECT_FALSE(Workgroup::verify(path, "Admin", "Geheim 1"));
    EXPECT_TRUE(Workgroup::verify(path, "Admin", "Neu"));
}

TEST_F(WorkgroupTest, UserNamesAreUniqueRegardlessOfCase)
{
    EXPECT_EQ(Workgroup::addUser(path, "ADMIN", "x").status, Workgroup::Status::UserExists);
    EXPECT_EQ(Workgroup::addUser(path, "  ", "x").status, Workgroup::Status::InvalidName);
    // The umlaut matters: SQLite's own NOCASE folds only ASCII letters, so it would take Jürgen
    // and JÜRGEN for two names.
    ASSERT_TRUE(Workgroup::addUser(path, "Jürgen", "Pass"));
    EXPECT_EQ(Workgroup::addUser(path, "JÜRGEN", "x").status, Workgroup::Status::UserExists);
    EXPECT_TRUE(Workgroup::verify(path, "jürgen", "Pass"));
    // Names come back as first spelled, and the refused additions have left no entry.
    EXPECT_EQ(Workgroup::users(path), (QStringList{"Admin", "Jürgen"}));
}

TEST_F(WorkgroupTest, CreateRefusesAnExistingFile)
{
    const Workgroup::Result r = Workgroup::create(path, "Other", "x");
    EXPECT_EQ(r.status, Workgroup::Status::FileExists);
    EXPECT_TRUE(Workgroup::verify(path, "Admin", "Geheim 1"));
    EXPECT_FALSE(Workgroup::users(path).contains("Other"));
}

TEST(Workgroup, MissingDamagedOrForeignFilesAreUnavailable)
{
    TempDir dir;
    QFile garbage(dir.file("garbage.mdw"));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    {
        // a healthy SQLite file that is not a workgroup file, such as the database itself
        SQLite::Database db(dir.file("Quorvel.MDB").toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
        // A table called Users is not enough to pass for a workgroup file. The block closes the
        // database before the checks open it.
        db.exec("CREATE TABLE Users (NameKey TEXT)");
    }
    for (const char* name : {"missing.mdw", "garbage.mdw", "Quorvel.MDB"}) {
        const QString path = dir.file(name);
        const Workgroup::Result r = Workgroup::verify(path, "Admin", "");
        EXPECT_EQ(r.status, Workgroup::Status::Unavailable) << name;
        EXPECT_EQ(r.errorNumber(), 3028) << name;
        EXPECT_FALSE(Workgroup::isWorkgroupFile(path)) << name;
        EXPECT_FALSE(Workgroup::addUser(path, "Otto", "x")) << name;
    }
    // Opening a database with SQLite can create it, so neither the login nor the refused addUser
    // may leave a file behind.
    EXPECT_FALSE(QFile::exists(dir.file("missing.mdw")));
    EXPECT_EQ(Workgroup::create(dir.file("no/such/folder/orba.mdw"), "Admin", "").status,
              Workgroup::Status::Unavailable);
}

// New hashes take the current count and store it beside the hash; a hash made with another
// count (an older file) still verifies by its own.
TEST(Workgroup, EachHashKeepsItsIterationCount)
{
    // The count outlives a single call and would carry over into later tests. The destructor puts
    // it back even when an ASSERT leaves the test early.
    struct RestoreCount {
        int count = Workgroup::iterationsForNewHashes();
        ~RestoreCount() { Workgroup::setIterationsForNewHashes(count); }
    } restore;
    // Zero selects the default count.
    Workgroup::setIterationsForNewHashes(0);
    EXPECT_EQ(Workgroup::iterationsForNewHashes(), 600000);

    TempDir dir;
    const QString path = dir.file("orba.mdw");
    // Opens a connection of its own for each call and closes it on return. The name must be
    // spelled as stored; -1 means no such row.
    const auto storedCount = [&](const char* user) {
        SQLite::Database db(path.toStdString());
        SQLite::Statement q(db, "SELECT Iterations FROM Users WHERE Name = ?");
        q.bind(1, user);
        return q.executeStep() ? q.getColumn(0).getInt() : -1;
    };
    Workgroup::setIterationsForNewHashes(1200);
    ASSERT_TRUE(Workgroup::create(path, "Admin", "Alt"));
    EXPECT_EQ(storedCount("Admin"), 1200);

    // Admin's hash was made with 1200, so verifying it with the current 1500 would refuse the
    // right password.
    Workgroup::setIterationsForNewHashes(1500);
    EXPECT_TRUE(Workgroup::verify(path, "Admin", "Alt"));
    EXPECT_FALSE(Workgroup::verify(path, "Admin", "alt"));
    ASSERT_TRUE(Workgroup::addUser(path, "Otto", "Neu"));
    EXPECT_EQ(storedCount("Otto"), 1500);
    // Changing the password makes a new hash, which moves Admin's row from 1200 to 1500.
    ASSERT_TRUE(Workgroup::changePassword(path, "Admin", "Alt", "Neuer"));
    EXPECT_EQ(storedCount("Admin"), 1500);
    EXPECT_TRUE(Workgroup::verify(path, "Admin", "Neuer"));
    EXPECT_FALSE(Workgroup::verify(path, "Admin", "Alt"));
}
