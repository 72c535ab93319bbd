/*
 * Gives administration tests a working installation and helpers to read back what they left on
 * disk. SetUp saves the program-wide Shell paths, points them at the scratch folder, creates the
 * database and opens it through openMain; TearDown closes it, drops the lock and puts the paths
 * back. Two of the free helpers open a database by path over a connection of their own, so a test
 * can look into a copy as well as the main file.
 */
#pragma once
#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "shell/conversions.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/QtPrinters.h"
#include "support/TempDir.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <ostream>

// An installation in a scratch folder: the INI file, a database with the program's tables
// open as MainDatabase and held shared by this copy, and the session of user Admin.
class AdminFixture : public ::testing::Test {
protected:
    AdminFixture() = default;
    explicit AdminFixture(TempDir::For whom) : dir(whom) {}
    void SetUp() override
    {
        savedIni = Shell::IniFilePath;
        savedDatabase = Shell::DatabasePath;
        Shell::IniFilePath = dir.file("Quorvel.INI");
        Shell::DatabasePath = db;
        Shell::WorkgroupWorkspace = jet::Workspace("Admin");
        CreateNewDatabase(db).Close();
        openMain();
    }
    void TearDown() override
    {
        Shell::MainDatabase.Close();
        Shell::DatabaseLock = ExclusiveLock();
        Shell::IniFilePath = savedIni;
        Shell::DatabasePath = savedDatabase;
    }
    void openMain()
    {
        Shell::MainDatabase = jet::Database::open(db);
        Shell::DatabaseLock = ExclusiveLock(db);
        // A failed ASSERT leaves only openMain; the caller goes on.
        ASSERT_TRUE(Shell::DatabaseLock.lockShared());
    }
    void setIni(const QString& key, const QString& value, const QString& section = "Quorvel")
    {
        IniFile::writeString(section, key, value, Shell::IniFilePath);
    }
    QString ini(const QString& key, const QString& section = "Quorvel")
    {
        // The default marks a key that is missing, so a test can tell it from a key stored with an
        // empty value.
        return IniFile::getString(section, key, "<fehlt>", Shell::IniFilePath, 1000);
    }
    // A fuelling at a day and time; its number.
    qint64 addFuelling(const QString& day, int h, int m, int s, int vehicle = 1)
    {
        Shell::MainDatabase.Execute("INSERT INTO Tankdaten (Datum, FPtr, Menge) VALUES (?, ?, 1000)",
                                    {DateFromText(day) + TimeSerial(h, m, s), vehicle});
        return Shell::MainDatabase.lastInsertRowid();
    }

    TempDir dir;
    QString savedIni;
    QString savedDatabase;
    // Built from dir, which therefore has to be declared before it.
    QString db = dir.file("Quorvel.MDB");
};

inline QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    // A file that cannot be opened gives the same empty array as an empty file.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "ok" for a sound database file.
inline QString integrityOf(const QString& path)
{
    jet::Database d = jet::Database::open(path);
    const QString result = d.scalar("PRAGMA integrity_check").toString();
    d.Close();
    return result;
}

inline QList<qint64> fuellingNumbers(const QString& path)
{
    jet::Database d = jet::Database::open(path);
    QList<qint64> numbers;
    jet::Recordset rs = d.OpenRecordset("SELECT Nr FROM Tankdaten ORDER BY Nr");
    while (!rs.IsEOF()) {
        numbers << rs.value("Nr").toLongLong();
        rs.MoveNext();
    }
    rs.Close();
    d.Close();
    return numbers;
}
