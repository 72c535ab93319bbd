#include "invoices/invoice_settings.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>

namespace Invoices {

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QString kInvoiceNrKey = QStringLiteral("InvoiceNr");
// "<start> <run>": the counter a start stored in the settings set, and the counter the last
// run had left before it (starts stored one after another carry it on)
const QString kChosenKey = QStringLiteral("InvoiceNrChosen");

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

namespace {

qint32 storedCounter()
{
    return StoredInvoiceNr(ReadIniValue(kQuorvel, kInvoiceNrKey, QString())).value_or(-1);
}

bool writeCounter(qint32 nr)
{
    return WriteIniValue(kQuorvel, kInvoiceNrKey, QString::number(nr));
}

// The counter as the last run left it: the counter itself, unless the note of the last start
// stored in the settings still holds it (no run gave out a number since), then the run the
// note names. A missing or unreadable note, as files written before it was kept have, leaves
// every counter a run's.
qint32 runLeftBehind(qint32 counter)
{
    constexpr qint32 kNone = -2;
    QString note = ReadIniValue(kQuorvel, kChosenKey, QString());
    QString startText = NextToken(note, QLatin1Char(' '));
    QString runText = NextToken(note, QLatin1Char(' '));
    const qint32 start = ParseInt32OrDefault(startText, kNone);
    const qint32 run = ParseInt32OrDefault(runText, kNone);
    return start == counter && start >= -1 && run >= -1 ? run : counter;
}

} // namespace

CounterSeen ReadCounterSeen()
{
    // the counter and its note are written under this lock, one after the other
    const IniFile::Lock lock(Shell::IniFilePath);
    CounterSeen seen;
    seen.text = ReadIniValue(kQuorvel, kInvoiceNrKey, QString());
    seen.last = StoredInvoiceNr(seen.text).value_or(-1);
    seen.runLeft = runLeftBehind(seen.last);
    return seen;
}

void InvoiceCounter::read(qint32 stored)
{
    if (stored > seen_)
        others_.append({seen_, stored});
    else if (stored < seen_ && stored >= 0)
        // set back by another copy, which may give out every number up to it again
        others_.append({-1, stored});
    seen_ = stored;
}

bool InvoiceCounter::notePrinted(qint32 nr)
{
    return printed_.insert(nr).second;
}

bool InvoiceCounter::othersNumber(qint32 nr) const
{
    return !printed_.contains(nr)
        && std::any_of(others_.cbegin(), others_.cend(),
                       [nr](const auto& rise) { return nr > rise.first && nr <= rise.second; });
}

qint32 InvoiceCounter::nextOwn(qint32 after) const
{
    // over each rise at once: another copy's start number may have passed millions
    constexpr qint64 kLast = std::numeric_limits<qint32>::max();
    qint64 nr = qint64(after) + 1;
    for (bool over = true; over && nr <= kLast;) {
        over = false;
        for (const auto& rise : others_) {
            if (nr > rise.first && nr <= rise.second) {
                nr = qint64(rise.second) + 1;
                over = true;
            }
        }
        // numbers printed here lie above the counter only after another copy set it back
        for (auto it = printed_.lower_bound(qint32(std::min(nr, kLast))); it != printed_.end() && *it == nr; ++it) {
            ++nr;
            over = true;
        }
    }
    return nr > kLast ? -1 : qint32(nr);
}

TakenInvoiceNr InvoiceCounter::take(qint32 nr)
{
    return raise(nr, false);
}

TakenInvoiceNr InvoiceCounter::keep(qint32 nr)
{
    return raise(nr, true);
}

TakenInvoiceNr InvoiceCounter::raise(qint32 nr, bool printed)
{
    TakenInvoiceNr taken;
    taken.nr = nr;
    if (nr < 0)
        return taken;
    // the action learns why the write failed, for the message that the number was not stored
    const IniFile::Action action;
    const IniFile::Lock lock(Shell::IniFilePath);
    const qint32 stored = storedCounter();
    read(stored);
    taken.before = taken.stored = stored;
    if (!lock.held()) {
        taken.failure = lock.failure();
        return taken;
    }
    if (!printed && othersNumber(nr))
        taken.nr = nextOwn(stored);
    if (taken.nr <= stored) {
        taken.ok = true;
        return taken;
    }
    taken.ok = writeCounter(taken.nr);
    if (taken.ok)
        taken.stored = seen_ = taken.nr;
    else
        taken.failure = action.failure();
    return taken;
}

GiveBack InvoiceCounter::giveBack(qint32 nr, qint32 before)
{
    const IniFile::Lock lock(Shell::IniFilePath);
    if (!lock.held())
        return GiveBack::Failed;
    const qint32 stored = storedCounter();
    read(stored);
    if (stored != nr)
        return GiveBack::Kept;
    // numbers another copy took since `before` was read stay used
    qint32 back = before;
    for (const auto& rise : std::as_const(others_)) {
        if (rise.second <= nr)
            back = std::max(back, rise.second);
    }
    if (back >= nr)
        return GiveBack::Kept;
    if (!writeCounter(back))
        return GiveBack::Failed;
    seen_ = back;
    return GiveBack::Returned;
}

ChosenStart InvoiceCounter::storeChosen(qint32 last, const CounterSeen& seen)
{
    // compared and written under one lock: no other copy's number gets between the two
    const IniFile::Lock lock(Shell::IniFilePath);
    const qint32 stored = storedCounter();
    const qint32 runLeft = runLeftBehind(stored);
    read(stored);
    // the run the counter stands behind is the one of the dialog's opening: only starts moved
    if (lock.held() && stored > last && stored != seen.last)
        return {true, stored, runLeft != seen.runLeft};
    if (!writeCounter(last))
        return {false, stored};
    seen_ = last;
    // after the counter: a note that could not be written leaves an older one, which no longer
    // holds the counter and so takes it for a run's
    WriteIniValue(kQuorvel, kChosenKey, QString::number(last) + QLatin1Char(' ') + QString::number(runLeft));
    return {true, last};
}

} // namespace Invoices
