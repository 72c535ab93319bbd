#pragma once
#include "platform/Currency.h"
#include "platform/JetDatabase.h"

#include <QString>
#include <vector>

// The deliveries of the delivery list summed per grade.
struct GradeDeliveries {
    QString grade;       // "Keine Angabe" for the deliveries without a grade
    qint64 litres = 0;
    Currency value;      // price x quantity
};

// One entry per grade in the order in which the grades first appear in the rows of `sql`;
// names are told apart by exact, case-sensitive comparison. A missing quantity adds nothing,
// a missing price no value. Throws when the query cannot be opened.
std::vector<GradeDeliveries> DeliveriesPerGrade(jet::Database& db, const QString& sql);

// The row heights (twips) of the statistics grid from its standard row height: the header
// 1.2 times, every grade 1.05 times, the total 1.1 times, rounded halves to the even twip.
std::vector<int> StatisticsRowHeights(int standardTwips, int grades);

// The table as clipboard text: per row every cell followed by a blank, the row ended by CR LF.
QString StatisticsClipboardText(const std::vector<std::vector<QString>>& rows);
