#include "stock/delivery_selection.h"

#include "shell/conversions.h"
#include "shell/sql_text.h"

#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace {

// The price and the quantity stand in the SQL as numbers: only a text that reads as one
// (the box's check wrote it so) may get there, whatever else hands it over.
QString NumberTerm(const QString& text, bool whole)
{
    const QString plain = QString(text).replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    if (whole) {
        plain.toLongLong(&ok);
    } else {
        const double value = QLocale::c().toDouble(plain, &ok);
        ok = ok && std::isfinite(value);
    }
    if (ok)
        return plain.trimmed();
    throw std::invalid_argument("Typen unverträglich");
}

} // namespace

QString DeliverySelectionSql(const DeliveryEntry& c)
{
    QString w;
    for (const auto& [field, text] : DeliveryTexts(c))
        if (!text.isEmpty())
            w += QStringLiteral(" AND %1 LIKE %2").arg(field, SqlQuoted(text));
    if (!c.preis.isEmpty())
        w += QStringLiteral(" AND Preis = ") + NumberTerm(c.preis, false);
    if (!c.menge.isEmpty())
        w += QStringLiteral(" AND Menge = ") + NumberTerm(c.menge, true);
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
