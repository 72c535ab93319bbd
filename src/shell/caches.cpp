/*
 * Fills Shell's global station, grade and tank tables from the database in order of Nr, and
 * answers one question about the stations. Both loaders empty their tables before they query, so a
 * failed load leaves them empty or partly filled, not as they were. Grades have to be read before
 * tanks, because each tank copies its grade's names out of GradeTable. Errors leave LoadStations
 * as exceptions, while the other loader turns a jet::Error into a warning prompt.
 */
#include "shell/caches.h"

#include "platform/JetDatabase.h"
#include "platform/Prompt.h"
#include "shell/shell_state.h"

#include <algorithm>

namespace {

QString textOf(const jet::Recordset& rs, const char* field)
{
    const QVariant v = rs.value(QString::fromLatin1(field));
    return v.isValid() && !v.isNull() ? v.toString() : QString();
}

// The fallback covers only a missing or Null value; text that is no number gives 0 through
// toInt().
int numberOr(const jet::Recordset& rs, const char* field, int fallback)
{
    const QVariant v = rs.value(QString::fromLatin1(field));
    return v.isValid() && !v.isNull() ? v.toInt() : fallback;
}

} // namespace

void LoadStations(jet::Database& db)
{
    using Shell::StationTable;
    StationTable.clear();
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT * FROM Stationen ORDER BY Nr;"));
    for (; !rs.IsEOF(); rs.MoveNext()) {
        // Without this check toInt() would turn the Null into station number 0.
        if (rs.isNull(QStringLiteral("Nr")))
            throw jet::Error(94, QStringLiteral("Unzulässige Verwendung von Null"));
        StationTableEntry e;
        e.Nr = rs.value(QStringLiteral("Nr")).toInt();
        e.SystemID = textOf(rs, "SystemID");
        e.Bezeichnung = textOf(rs, "Bezeichnung");
        e.KurzBezeichnung = textOf(rs, "KurzBezeichnung");
        // Null becomes -1 here, which keeps it apart from a stored 0.
        e.LagerA = numberOr(rs, "LagerA", -1);
        e.LagerB = numberOr(rs, "LagerB", -1);
        e.LagerC = numberOr(rs, "LagerC", -1);
        e.LagerD = numberOr(rs, "LagerD", -1);
        e.Schnittstelle = textOf(rs, "Schnittstelle");
        e.Modem = textOf(rs, "Modem");
        // Any value but 0 counts as active, so Jet's -1 for True works as well as 1.
        e.Aktiv = numberOr(rs, "Aktiv", 0) != 0;
        e.Schalter = textOf(rs, "Schalter");
        StationTable.push_back(e);
    }
}

void LoadGradeAndTankNames(jet::Database& db)
{
    using Shell::GradeTable;
    using Shell::TankTable;
    GradeTable.clear();
    TankTable.clear();
    try {
        jet::Recordset grades = db.OpenRecordset(QStringLiteral("Select * FROM Sorten ORDER BY Nr;"));
        for (; !grades.IsEOF(); grades.MoveNext()) {
            // Unlike in LoadStations, a row without a number is skipped and loading goes on.
            if (grades.isNull(QStringLiteral("Nr")))
                continue;
            GradeTable.push_back({grades.value(QStringLiteral("Nr")).toInt(), textOf(grades, "Bezeichnung"),
                                  textOf(grades, "ZapfstellenBezeichnung")});
        }
        jet::Recordset tanks = db.OpenRecordset(QStringLiteral("Select * FROM Lager ORDER BY Nr;"));
        for (; !tanks.IsEOF(); tanks.MoveNext()) {
            if (tanks.isNull(QStringLiteral("Nr")))
                continue;
            TankTableEntry t;
            t.Nr = tanks.value(QStringLiteral("Nr")).toInt();
            t.Bezeichnung = textOf(tanks, "Bezeichnung");
            const QVariant price = tanks.value(QStringLiteral("VK-Preis"));
            t.VkPreis = price.isValid() && !price.isNull() ? price.toDouble() : 0.0;
            t.Sperre = static_cast<short>(numberOr(tanks, "Sperre", 0));
            t.Sorte = numberOr(tanks, "Sorte", -1);
            // Null is tested again because a grade numbered -1 would otherwise match a tank that
            // has none.
            if (!tanks.isNull(QStringLiteral("Sorte"))) {
                for (const GradeTableEntry& g : GradeTable) {
                    if (g.Nr == t.Sorte) {
                        t.SortenBezeichnung = g.Bezeichnung;
                        t.ZapfstellenBezeichnung = g.ZapfstellenBezeichnung;
                        break;
                    }
                }
            }
            TankTable.push_back(t);
        }
    } catch (const jet::Error& e) {
        // If the grade query fails, TankTable stays empty; if the tank query fails, the grades are
        // already complete.
        Prompt::message(QStringLiteral("Fehler beim Laden der Sorten- und Lagernamen, Code: ") + e.description(),
                        Prompt::Icon::Warning);
    }
}

bool HasActiveStation()
{
    return std::any_of(Shell::StationTable.begin(), Shell::StationTable.end(),
                       [](const StationTableEntry& s) { return s.Aktiv; });
}
