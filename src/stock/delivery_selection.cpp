#include "stock/delivery_selection.h"

#include "shell/conversions.h"
#include "shell/sql_text.h"

#include <cmath>

QString DeliverySelectionSql(const DeliveryEntry& c)
{
    QString w;
    for (const auto& [field, text] : DeliveryTexts(c))
        if (!text.isEmpty())
            w += QStringLiteral(" AND %1 LIKE %2").arg(field, SqlQuoted(text));
    if (!c.preis.isEmpty())
        w += QStringLiteral(" AND Preis = ") + QString(c.preis).replace(QLatin1Char(','), QLatin1Char('.'));
    if (!c.menge.isEmpty())
        w += QStringLiteral(" AND Menge = ") + c.menge;
    // the grade is picked from the list, not typed: "#" or "[" in its name is no wildcard
    if (c.sorte)
        w += QStringLiteral(" AND Sorte = ") + SqlQuoted(*c.sorte);
    if (!c.datum.isEmpty())
        w += QStringLiteral(" AND Datum = ")
           + QString::number(static_cast<qint64>(std::floor(DateFromText(c.datum))));
    if (w.isEmpty())
        return {};
    // " AND" goes, the conditions keep their leading blank
    return QStringLiteral(" SELECT * FROM Lieferungen WHERE ") + w.mid(4);
}
