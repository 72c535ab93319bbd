#pragma once
#include "platform/JetDatabase.h"
#include "platform/JetWorkspace.h"
#include "shell/shell_state.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QVariant>
#include <gtest/gtest.h>
#include <utility>
#include <vector>

// The program's state around a fresh database of the current schema: an INI file and the
// database in a scratch folder, the database created under a logged-in user and made the
// program's database, operation mode and link settings at their defaults. closeMainDatabase()
// closes the database and puts back everything it changed.
//
// A mix-in for fixtures that already derive from another fixture (the simulated stations);
// DatabaseTest below is the plain fixture.
class TestDatabase {
public:
    // Column name and value of a row to insert; only the columns given are written, so the
    // others keep the defaults of the schema.
    using Fields = std::vector<std::pair<QString, QVariant>>;

    // Creates `fileName` in `folder`; the INI file is folder/Quorvel.INI.
    void openMainDatabase(const QString& folder, qint64 installationId = 0,
                          const QString& fileName = QStringLiteral("Quorvel.MDB"));
    // Safe to call when nothing was opened (a failed SetUp).
    void closeMainDatabase();

    // A station system file `content` in the folder, named as "SystemFile" in the INI file.
    void writeSystemFile(const QByteArray& content);

    static void exec(const QString& sql, const QVariantList& params = {});
    static QVariant scalar(const QString& sql, const QVariantList& params = {});
    static int rowCount(const QString& table);
    // A value as another connection reads it: only what the program has committed.
    QVariant committedScalar(const QString& sql) const;
    // Inserts a row into `table`; returns its Nr (the row id).
    static qint64 insert(const QString& table, const Fields& fields);

    static void addGrade(int nr, const QString& name);
    static void addTank(int nr, const QString& name, int grade, qint64 stockHundredths, const Fields& more = {});
    static void addStation(int nr, const QString& name, const QString& shortName, const Fields& more = {});
    static void addVehicle(int nr, const QString& plate, const Fields& more = {});
    static void addDriver(int nr, const QString& name, const QString& firstName);
    static qint64 addFuelling(const Fields& fields) { return insert(QStringLiteral("Tankdaten"), fields); }

protected:
    jet::Database db;   // the same connection as Shell::MainDatabase
    QString dbPath;

private:
    bool open_ = false;
    QString folder_;
    QString savedIni_;
    QString savedDatabasePath_;
    QString savedMode_;
    jet::Database savedDatabase_;
    jet::Workspace savedWorkspace_;
};

// A fixture with a fresh program database in its own folder `dir`. Set installationId or
// databaseName before SetUp to change them; a fixture whose tests hand the folder to another
// user makes it with TempDir::For::OtherUsersToo.
class DatabaseTest : public ::testing::Test, protected TestDatabase {
protected:
    DatabaseTest() = default;
    explicit DatabaseTest(TempDir::For whom) : dir(whom) {}
    void SetUp() override { openMainDatabase(dir.path(), installationId, databaseName); }
    void TearDown() override { closeMainDatabase(); }

    TempDir dir;
    qint64 installationId = 0;
    QString databaseName = QStringLiteral("Quorvel.MDB");
};
