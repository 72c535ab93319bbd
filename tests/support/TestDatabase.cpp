/*
 * Gives a test its own main database by pointing the program's global settings at a fresh file,
 * and puts the earlier globals back on closing. Opening has to come first: the helpers for rows
 * and queries work through Shell::MainDatabase, and the system file is written to the folder given
 * there. Rows are added through one general insert, on which the helpers for grades, tanks,
 * stations, vehicles and drivers build.
 */
#include "support/TestDatabase.h"

#include "platform/IniFile.h"
#include "shell/schema.h"

#include <SQLiteCpp/SQLiteCpp.h>

#include <QDir>
#include <QFile>
#include <QStringList>

void TestDatabase::openMainDatabase(const QString& folder, qint64 installationId, const QString& fileName)
{
    // Saved on the first opening only. A second one without closing would otherwise save the
    // test's own values, and closing could not bring back the original ones.
    if (!open_) {
        savedIni_ = Shell::IniFilePath;
        savedDatabasePath_ = Shell::DatabasePath;
        savedMode_ = Shell::ActiveOperationMode;
        savedDatabase_ = Shell::MainDatabase;
        savedWorkspace_ = Shell::WorkgroupWorkspace;
    }
    open_ = true;
    folder_ = folder;
    Shell::IniFilePath = QDir(folder).filePath(QStringLiteral("Quorvel.INI"));
    // the program opens every database through the session of the login
    Shell::WorkgroupWorkspace = jet::Workspace(QStringLiteral("Admin"));
    dbPath = QDir(folder).filePath(fileName);
    db = Shell::WorkgroupWorkspace.CreateDatabase(dbPath);
    CreateDatabaseTables(db, installationId);
    Shell::MainDatabase = db;
    Shell::DatabasePath = dbPath;
    Shell::ActiveOperationMode.clear();
    // Not saved like the others: opening and closing both reset it to its defaults.
    Shell::LinkSetup = {};
}

void TestDatabase::closeMainDatabase()
{
    if (!open_)
        return;
    open_ = false;
    // A test may have closed the database itself already.
    if (db.isOpen())
        db.Close();
    db = jet::Database();
    Shell::MainDatabase = savedDatabase_;
    Shell::WorkgroupWorkspace = savedWorkspace_;
    Shell::DatabasePath = savedDatabasePath_;
    Shell::ActiveOperationMode = savedMode_;
    Shell::IniFilePath = savedIni_;
    Shell::LinkSetup = {};
    // Lets go of the restored database, so that the fixture keeps no handle to it.
    savedDatabase_ = jet::Database();
}

void TestDatabase::writeSystemFile(const QByteArray& content)
{
    QFile sys(QDir(folder_).filePath(QStringLiteral("Quorvel.sys")));
    // On failure this leaves only this function; the calling test runs on unless it checks for it.
    ASSERT_TRUE(sys.open(QIODevice::WriteOnly));
    sys.write(content);
    sys.close();
    IniFile::writeString(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"), sys.fileName(), Shell::IniFilePath);
}

void TestDatabase::exec(const QString& sql, const QVariantList& params)
{
    Shell::MainDatabase.Execute(sql, params);
}

QVariant TestDatabase::scalar(const QString& sql, const QVariantList& params)
{
    return Shell::MainDatabase.scalar(sql, params);
}

QVariant TestDatabase::committedScalar(const QString& sql) const
{
    // A separate read-only connection sees only what has been committed, whereas scalar asks
    // through the program's own database.
    SQLite::Database other(dbPath.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement query(other, sql.toStdString());
    // No row and a NULL both give an invalid QVariant, so a test cannot tell them apart here.
    if (!query.executeStep() || query.getColumn(0).isNull())
        return {};
    const SQLite::Column c = query.getColumn(0);
    // The type follows the stored value, not the column's declaration.
    if (c.isInteger())
        return QVariant(qint64(c.getInt64()));
    if (c.isFloat())
        return QVariant(c.getDouble());
    return QVariant(QString::fromStdString(c.getString()));
}

int TestDatabase::rowCount(const QString& table)
{
    return scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(table)).toInt();
}

qint64 TestDatabase::insert(const QString& table, const Fields& fields)
{
    // Values are bound, never written into the text: Nr and Name give ("Nr", "Name") VALUES (?,
    // ?). The quotes let a column carry a name that is an SQL keyword.
    QStringList names, marks;
    QVariantList values;
    for (const auto& [name, value] : fields) {
        names << QLatin1Char('"') + name + QLatin1Char('"');
        marks << QStringLiteral("?");
        values << value;
    }
    exec(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)").arg(table, names.join(", "), marks.join(", ")), values);
    // Must be read right after the insert, as the next one changes it.
    return Shell::MainDatabase.lastInsertRowid();
}

void TestDatabase::addGrade(int nr, const QString& name)
{
    insert(QStringLiteral("Sorten"), {{"Nr", nr}, {"Bezeichnung", name}});
}

void TestDatabase::addTank(int nr, const QString& name, int grade, qint64 stockHundredths, const Fields& more)
{
    Fields f{{"Nr", nr}, {"Bezeichnung", name}, {"Sorte", grade}, {"Menge", stockHundredths}};
    // Appended, not merged by name: a column given here as well as above would stand in the
    // statement twice.
    f.insert(f.end(), more.begin(), more.end());
    insert(QStringLiteral("Lager"), f);
}

void TestDatabase::addStation(int nr, const QString& name, const QString& shortName, const Fields& more)
{
    Fields f{{"Nr", nr}, {"Bezeichnung", name}, {"KurzBezeichnung", shortName}};
    f.insert(f.end(), more.begin(), more.end());
    insert(QStringLiteral("Stationen"), f);
}

void TestDatabase::addVehicle(int nr, const QString& plate, const Fields& more)
{
    Fields f{{"Nr", nr}, {"Kennzeichen", plate}};
    f.insert(f.end(), more.begin(), more.end());
    insert(QStringLiteral("Fuhrpark"), f);
}

void TestDatabase::addDriver(int nr, const QString& name, const QString& firstName)
{
    insert(QStringLiteral("Personal"), {{"Nr", nr}, {"Name", name}, {"Vorname", firstName}});
}
