#pragma once
#include "stock/pump_config.h"

#include <QString>
#include <QStringList>
#include <vector>

// Program-wide state of the tank and grade windows.
namespace Stock {
// The tank list's query without its sort clause, and the sort clause; the list's query is
// the one followed directly by the other. Set whenever the list window fills itself.
extern QString LagerListSql;
extern QString LagerListSortOrder;
// The grade list's query and its sort clause, set when the list fills itself; the order by
// number never changes.
extern QString GradeListSql;
extern QString GradeListSortOrder;
// What the last builder worked out for each station (one record per StationTable entry,
// in its order); its sender reads it right afterwards. Between two updates it means nothing.
extern std::vector<StationConfigRecord> StationConfigRecords;
}

inline const QString kLagerListSql =
    QStringLiteral("SELECT Lager.*, Sorten.* FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr ");
inline const QString kLagerReorderSql = QStringLiteral(
    "SELECT Lager.*, Sorten.* FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr WHERE Menge < Meldestand");
inline const QString kLagerListOrder = QStringLiteral(" ORDER BY Lager.Nr ");
inline const QString kGradeListSql = QStringLiteral("SELECT * FROM Sorten");
inline const QString kGradeListOrder = QStringLiteral(" ORDER BY Nr ");
