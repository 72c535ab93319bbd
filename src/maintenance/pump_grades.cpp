/*
 * Turns the four tank numbers of a station into prices and pump labels in two passes. The first
 * reads each tank's price and grade number from Lager, the second reads the label of each grade
 * from Sorten, with the local grades array carrying the numbers between them. A row that is not
 * found only adds a warning, while a database error ends the work with ok still false.
 */
#include "maintenance/pump_grades.h"

#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "platform/JetRecordset.h"
#include "shell/caches.h"

PumpGrades LoadPumpGrades(jet::Database& db, const StationTableEntry& station)
{
    PumpGrades result;
    const int tanks[4] = {station.LagerA, station.LagerB, station.LagerC, station.LagerD};
    int grades[4] = {0, 0, 0, 0};
    try {
        for (int slot = 0; slot < 4; ++slot) {
            if (tanks[slot] <= 0)
                continue;
            jet::Recordset tank =
                db.OpenRecordset(QStringLiteral("SELECT Sorte, [VK-Preis] FROM Lager WHERE Nr = ?"), {tanks[slot]});
            if (tank.IsEOF()) {
                result.warnings << QStringLiteral("Lager %1 kann nicht zugeordnet werden").arg(QChar(u'A' + slot));
                continue;
            }
            // A Null is treated like a database error: the catch below takes it, and the remaining
            // pumps are not looked up.
            if (tank.isNull(QStringLiteral("Sorte")) || tank.isNull(QStringLiteral("VK-Preis")))
                throw jet::Error(94, QStringLiteral("Unzulässige Verwendung von Null"));
            grades[slot] = tank.value(QStringLiteral("Sorte")).toInt();
            result.prices[slot] = tank.value(QStringLiteral("VK-Preis")).toDouble();
        }
        // A slot still at 0 has no tank, a tank not found or no grade; it is skipped, so a missing
        // tank is warned about once.
        for (int slot = 0; slot < 4; ++slot) {
            if (grades[slot] <= 0)
                continue;
            jet::Recordset grade = db.OpenRecordset(
                QStringLiteral("SELECT ZapfstellenBezeichnung FROM Sorten WHERE Nr = ?"), {grades[slot]});
            if (grade.IsEOF()) {
                result.warnings << QStringLiteral("Sorte %1 kann nicht zugeordnet werden").arg(QChar(u'A' + slot));
                continue;
            }
            result.names[slot] = grade.value(0).toString();
        }
    } catch (const jet::Error& e) {
        // Prices read before the error stay in result, so ok has to be looked at first.
        result.error = QStringLiteral("Fehler beim Laden der Preise und Sorten, Code: ") + e.description();
        return result;
    }
    result.ok = true;
    return result;
}
