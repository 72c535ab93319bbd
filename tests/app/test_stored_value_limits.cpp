// Stored values beyond what their fields can mean (a damaged row, a value another program
// wrote), read by every road that reads them: the recordset, the report, the delivery
// statistics and the import. One rule: what is shown is held at the field's limits, what a
// booking would store is refused with the overflow message. Nothing overflows on the way
// (the sanitizers of the test build abort on any that does).
#include "link/fuel_import_fixture.h"
#include "platform/StoredLimits.h"
#include "reports/report_model.h"
#include "reports/report_query.h"
#include "shell/conversions.h"
#include "shell/list_model.h"
#include "stock/delivery_statistics.h"
#include "support/ScriptedPrompt.h"

#include <functional>

namespace {

enum class Road { Recordset, Report, Statistics, Import };

// The largest amount, as every road shows it.
const QString kHeldAmount = FormatNumber(double(jet::kMaxCurrencyUnits) / 10000.0, QStringLiteral("0.00"));
const QString kOverflow = QStringLiteral("Fehler beim Import der Tankdaten\rCode: Numerischer Feldüberlauf.");

class StoredValueLimits : public FuelImport {
protected:
    // What the road makes of the stored value: the text shown, or the message of a refusal.
    QString read(Road road, const QString& table, const QString& field)
    {
        switch (road) {
        case Road::Recordset: {
            jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
                QStringLiteral("SELECT \"%1\" FROM %2 ORDER BY Nr DESC").arg(field, table));
            return StandardText(rs.value(field));
        }
        case Road::Report: {
            Reports::ReportGridModel grid;
            Reports::ReportLoadRequest request;
            request.sql = Reports::BuildReportSql({}, {}, Reports::SortOrderFor(QStringLiteral("Fahrzeug"), {}));
            request.layoutOrder = QStringLiteral("Fahrzeug");
            request.shownFields = {QStringLiteral("Fahrzeug"), field};
            EXPECT_TRUE(grid.Load(Shell::MainDatabase, request).ok);
            // the sum row of the one group, or the data row for a field without a sum
            const int row = grid.rowCount() - (field == QLatin1String("Datum") ? 2 : 1);
            return grid.cellText(row, 2);
        }
        case Road::Statistics: {
            const auto grades = DeliveriesPerGrade(Shell::MainDatabase, QStringLiteral("SELECT * FROM Lieferungen"));
            EXPECT_EQ(grades.size(), 1u);
            return grades.empty() ? QString() : FormatNumber(grades[0].value.toDouble(), QStringLiteral("0.00"));
        }
        case Road::Import: {
            ScriptedPrompt prompt;
            prompt.ok(kOverflow);
            const int before = fuellings();
            const QVariant stockBefore = stock(1);
            const bool booked = import({line("A", "+", 100, 12100, 17, "20110701")});
            const bool unchanged = fuellings() == before && stock(1) == stockBefore;
            return booked ? QStringLiteral("gebucht")
                   : unchanged && prompt.shown().size() == 1 ? prompt.shown()[0].text
                                                             : QStringLiteral("halb gebucht");
        }
        }
        return {};
    }
};

TEST_F(StoredValueLimits, AreHeldWhereShownAndRefusedWhereBooked)
{
    struct Case {
        const char* table;
        const char* field;
        QVariant stored;
        Road road;
        QString expected;
    };
    const Case cases[] = {
        {"Tankdaten", "Datum", 1e300, Road::Recordset, "31.12.9999 23:59:59"},
        {"Tankdaten", "Datum", -1e300, Road::Recordset, "01.01.0100"},
        {"Tankdaten", "Datum", std::numeric_limits<double>::quiet_NaN(), Road::Recordset, ""},
        {"Tankdaten", "Datum", 1e300, Road::Report, "31.12.9999 23:59:59"},
        {"Tankdaten", "Preis", 1e300, Road::Report, kHeldAmount},
        {"Tankdaten", "Preis", qlonglong(1e15), Road::Report, kHeldAmount},
        {"Tankdaten", "Menge", 1e300, Road::Report, FormatNumber(9223372036854775807.0 * 0.01, QStringLiteral("0.00"))},
        {"Lieferungen", "Preis", 1e300, Road::Statistics, kHeldAmount},
        {"Lieferungen", "Preis", qlonglong(1e15), Road::Statistics, kHeldAmount},
        {"Lager", "Wert", qlonglong(1e15), Road::Import, kOverflow},
        {"Lager", "Wert", 1e300, Road::Import, kOverflow},
        {"Fuhrpark", "Rabatt", 1e300, Road::Import, kOverflow},
        {"Fuhrpark", "Rabatt", qlonglong(1e15), Road::Import, kOverflow},
        // a value in range goes through
        {"Lager", "Wert", 1000, Road::Import, "gebucht"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1.%2 = %3, road %4")
                         .arg(c.table, c.field, c.stored.toString())
                         .arg(int(c.road))
                         .toStdString());
        exec(QStringLiteral("DELETE FROM Tankdaten"));
        exec(QStringLiteral("DELETE FROM Lieferungen"));
        exec(QStringLiteral("DROP TABLE IF EXISTS GebuchteTankungen"));
        exec(QStringLiteral("UPDATE Lager SET Wert = 1000, Menge = 100000"));
        exec(QStringLiteral("UPDATE Fuhrpark SET Rabatt = 0, \"KM-Stand\" = 12000"));
        if (QLatin1String(c.table) == QLatin1String("Tankdaten"))
            addFuelling(at(1, 8), 17, QStringLiteral("Diesel"), 12000, 5000);
        if (QLatin1String(c.table) == QLatin1String("Lieferungen"))
            insert(QStringLiteral("Lieferungen"), {{"Sorte", "Diesel"}, {"Menge", 2147483647}, {"Preis", 1.5}});
        // written past the program's own checks, as another program would
        exec(QStringLiteral("UPDATE %1 SET \"%2\" = ?").arg(QLatin1String(c.table), QLatin1String(c.field)), {c.stored});
        if (QLatin1String(c.table) == QLatin1String("Tankdaten"))
            exec(QStringLiteral("UPDATE Tankdaten SET Fahrzeug = 'A'"));
        EXPECT_EQ(read(c.road, QString::fromLatin1(c.table), QString::fromLatin1(c.field)), c.expected);
    }
}

} // namespace
