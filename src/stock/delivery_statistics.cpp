#include "stock/delivery_statistics.h"

#include "platform/StoredLimits.h"

#include <algorithm>

namespace {

// h x twentieths / 20, halves to the even number
int scaled(int h, int twentieths)
{
    const qint64 n = qint64(h) * twentieths;
    qint64 q = n / 20;
    const qint64 r = n % 20;
    if (r > 10 || (r == 10 && q % 2 != 0))
        ++q;
    return int(q);
}

// A stored whole number as read for display; a real beyond 64 bits is held at the limits.
qint64 wholeValue(const QVariant& value)
{
    return value.typeId() == QMetaType::Double ? jet::heldRound(value.toDouble()) : value.toLongLong();
}

} // namespace

std::vector<GradeDeliveries> DeliveriesPerGrade(jet::Database& db, const QString& sql)
{
    std::vector<GradeDeliveries> out;
    std::vector<bool> noGrade;
    for (jet::Recordset rs = db.OpenRecordset(sql); !rs.IsEOF(); rs.MoveNext()) {
        const bool isNull = rs.isNull(QStringLiteral("Sorte"));
        const QString name = isNull ? QString() : rs.value(QStringLiteral("Sorte")).toString();
        size_t k = 0;
        while (k < out.size() && !(noGrade[k] == isNull && (isNull || out[k].grade == name)))
            ++k;
        if (k == out.size()) {
            out.push_back({isNull ? QStringLiteral("Keine Angabe") : name, 0, {}});
            noGrade.push_back(isNull);
        }
        // stored values beyond their fields are held at the limits, and so are the sums
        const qint64 litres = wholeValue(rs.value(QStringLiteral("Menge")));   // Null reads 0
        out[k].litres = jet::heldSum(out[k].litres, litres);
        out[k].value = Currency::fromRaw(jet::heldSum(
            out[k].value.raw(), jet::heldProduct(jet::currencyUnits(rs.value(QStringLiteral("Preis"))), litres)));
    }
    return out;
}

std::vector<int> StatisticsRowHeights(int standardTwips, int grades)
{
    std::vector<int> heights{scaled(standardTwips, 24)};
    heights.insert(heights.end(), size_t(std::max(grades, 0)), scaled(standardTwips, 21));
    heights.push_back(scaled(standardTwips, 22));
    return heights;
}

QString StatisticsClipboardText(const std::vector<std::vector<QString>>& rows)
{
    QString text;
    for (const auto& row : rows) {
        for (const QString& cell : row)
            text += cell + QLatin1Char(' ');
        text += QStringLiteral("\r\n");
    }
    return text;
}
