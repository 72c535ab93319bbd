#include "invoices/invoice_settings.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace Invoices {

namespace {

// A stored number of twips rounded to a whole one, halves to the even neighbour as the old
// runtime's conversion did; nothing for a text that is not a number of the 32-bit range.
std::optional<int> wholeTwips(QString token)
{
    token.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = QLocale::c().toDouble(token, &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    const double rounded = std::nearbyint(value);
    if (rounded < double(std::numeric_limits<qint32>::min()) || rounded > double(std::numeric_limits<qint32>::max()))
        return std::nullopt;
    return int(rounded);
}

} // namespace

Margins MarginsFromPageBorders(const QString& stored)
{
    // the defaults behind the stored values fill what is missing, position by position
    QString text = stored.isEmpty() ? kDefaultPageBorders : stored + QLatin1Char(' ') + kDefaultPageBorders;
    Margins margins = kDefaultMarginTwips;
    for (int& margin : margins) {
        if (const auto twips = wholeTwips(NextToken(text, QLatin1Char(' '))))
            margin = *twips;
    }
    return margins;
}

QString MillimetreText(int twips)
{
    return FormatNumber(double(twips) / kTwipsPerMillimetre, QStringLiteral("###"));
}

QString TwipsText(int millimetres)
{
    return FormatNumber(double(millimetres) * kTwipsPerMillimetre, QStringLiteral("0.#####"));
}

int TwipsFromMillimetres(int millimetres)
{
    return int(std::nearbyint(double(millimetres) * kTwipsPerMillimetre));
}

QString PageBordersText(const Margins& millimetres)
{
    QStringList parts;
    for (int mm : millimetres)
        parts << TwipsText(mm);
    return parts.join(QLatin1Char(' '));
}

std::optional<qint32> StoredInvoiceNr(QString text)
{
    const qint32 nr = ParseInt32OrDefault(text, -1);
    if (nr < 0)
        return std::nullopt;
    return nr;
}

} // namespace Invoices
