#include "invoices/invoice_settings.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace Invoices {

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kInvoiceNrKey = QStringLiteral("InvoiceNr");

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

TakenInvoiceNr TakeInvoiceNr(qint32 nr, bool mine)
{
    TakenInvoiceNr taken;
    taken.nr = nr;
    if (nr < 0)
        return taken;
    const IniFile::Lock lock(Shell::IniFilePath);
    const qint32 stored = StoredInvoiceNr(ReadIniValue(kQuorvel, kInvoiceNrKey, QString())).value_or(-1);
    taken.before = taken.stored = stored;
    if (!lock.held())
        return taken;
    if (!mine && stored >= nr)
        taken.nr = stored == std::numeric_limits<qint32>::max() ? -1 : stored + 1;
    if (taken.nr <= stored) {
        taken.ok = true;
        return taken;
    }
    taken.ok = WriteIniValue(kQuorvel, kInvoiceNrKey, QString::number(taken.nr));
    if (taken.ok)
        taken.stored = taken.nr;
    return taken;
}

GiveBack GiveBackInvoiceNr(qint32 nr, qint32 before)
{
    const IniFile::Lock lock(Shell::IniFilePath);
    if (!lock.held())
        return GiveBack::Failed;
    if (StoredInvoiceNr(ReadIniValue(kQuorvel, kInvoiceNrKey, QString())).value_or(-1) != nr)
        return GiveBack::Kept;
    return WriteIniValue(kQuorvel, kInvoiceNrKey, QString::number(before)) ? GiveBack::Returned : GiveBack::Failed;
}

} // namespace Invoices
