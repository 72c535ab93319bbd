#pragma once
#include "platform/JetDatabase.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TestDatabase.h"
#include "../shell/shell_test_support.h"

#include <QDateTime>
#include <gtest/gtest.h>

// A database with the tables the fuelling list reads, as the program's main database, and a
// scratch INI file.
class FuelFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        // a fixture set up again (another mode) gets a database of its own
        static int opened = 0;
        databaseName = QStringLiteral("Quorvel%1.MDB").arg(++opened);
        DatabaseTest::SetUp();
        if (atm)
            db.InsertField("Tankdaten", {"BK-Bezahlung", jet::FieldType::Integer, 0, false, {}}, kTankdatenCardPaymentPosition);
        if (userColumn)
            db.AppendField("Tankdaten", {"Kostenstelle", jet::FieldType::Text, 80, false, {}});
        Shell::ActiveOperationMode = atm ? QStringLiteral("ATM") : QString();
    }

    static double at(int day, int month, int year, int hour = 12, int minute = 0)
    {
        return jet::toSerial(QDateTime(QDate(year, month, day), QTime(hour, minute), Qt::UTC));
    }

    // Stores a fuelling and returns its number.
    int fuelling(double date, int vehicle, const QString& grade, int menge, QVariant reading,
                 const QString& status = QStringLiteral("System Nord"))
    {
        db.Execute("INSERT INTO Tankdaten (Datum, Station, Status, Sorte, Menge, [KM-Stand], FPtr, PPtr) "
                   "VALUES (?, 'Nord', ?, ?, ?, ?, ?, 0)",
                   {date, status, grade, menge, reading, vehicle});
        return int(db.lastInsertRowid());
    }

    QVariant field(int nr, const QString& name)
    {
        return db.scalar(QStringLiteral("SELECT \"%1\" FROM Tankdaten WHERE Nr = ?").arg(name), {nr});
    }

    bool atm = false;
    bool userColumn = false;
};
