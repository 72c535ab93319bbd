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
// "<takes> <last>": changed by every take that gives out a number, under the counter's lock: a
// count of those takes and the number given out last. A run that prints the same numbers again
// after the counter was set back leaves the counter as it was, but never this note.
const QString kGivenKey = QStringLiteral("InvoiceNrGiven");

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

QString givenNote()
{
    return ReadIniValue(kQuorvel, kGivenKey, QString());
}

// The last number given out as the note names it; -1 when it names none.
qint32 lastGivenOut(QString note)
{
    NextToken(note, QLatin1Char(' '));
    return StoredInvoiceNr(NextToken(note, QLatin1Char(' '))).value_or(-1);
}

// The note after one more take that gave out nr. Only its change counts: a count that is no
// number, or at the 32-bit limit, starts again at 0.
QString nextGivenNote(QString note, qint32 nr)
{
    QString countText = NextToken(note, QLatin1Char(' '));
    const qint32 takes = ParseInt32OrDefault(countText, -1);
    const qint32 next = takes >= 0 && takes < std::numeric_limits<qint32>::max() ? takes + 1 : 0;
    return QString::number(next) + QLatin1Char(' ') + QString::number(nr);
}

} // namespace

CounterSeen ReadCounterSeen()
{
    // the counter and its notes are written under this lock, one after the other
    const IniFile::Lock lock(Shell::IniFilePath);
    CounterSeen seen;
    seen.text = ReadIniValue(kQuorvel, kInvoiceNrKey, QString());
    seen.last = StoredInvoiceNr(seen.text).value_or(-1);
    seen.runLeft = runLeftBehind(seen.last);
    seen.given = givenNote();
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
    const qint32 stored = readCounter(lock);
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
    // The note goes before the counter, and goes back as this take found it when the counter
    // cannot follow: the number was not given out. A note that could not be written does not
    // stop the number, which is printed all the same; a settings dialog then reads the counter
    // as it reads one moved by a copy that keeps no note.
    const std::optional<QString> noteFound = printed ? std::nullopt : noteGivenOut(stored, taken.nr);
    taken.ok = writeCounter(taken.nr);
    if (taken.ok) {
        taken.stored = seen_ = taken.nr;
    } else {
        taken.failure = action.failure();
        if (noteFound)
            putNoteBack(stored, *noteFound);
    }
    return taken;
}

qint32 InvoiceCounter::readCounter(const IniFile::Lock& lock)
{
    const qint32 stored = storedCounter();
    // a note read without the lock may be one write ahead of the counter
    if (lock.held()) {
        const QString note = givenNote();
        if (noteSeen_ && note != *noteSeen_) {
            // Another copy gave out numbers since this window last had the file. Where the
            // counter still stands where this window left it, that copy found it set back
            // first, and may have given out every number up to it again.
            if (stored == seen_ && stored >= 0)
                others_.append({-1, stored});
            // what this window's takes found before theirs is older than that copy's take
            givenBefore_.clear();
        }
        noteSeen_ = note;
    }
    read(stored);
    return stored;
}

std::optional<QString> InvoiceCounter::noteGivenOut(qint32 from, qint32 nr)
{
    const QString before = givenNote();
    const QString note = nextGivenNote(before, nr);
    if (!WriteIniValue(kQuorvel, kGivenKey, note))
        return std::nullopt;
    givenBefore_[from] = before;
    noteSeen_ = note;
    return before;
}

void InvoiceCounter::putNoteBack(qint32 from, QString note)
{
    givenBefore_.erase(from);
    if (WriteIniValue(kQuorvel, kGivenKey, note))
        noteSeen_ = note;
}

GiveBack InvoiceCounter::giveBack(qint32 nr, qint32 before)
{
    const IniFile::Lock lock(Shell::IniFilePath);
    if (!lock.held())
        return GiveBack::Failed;
    const qint32 stored = readCounter(lock);
    if (stored != nr)
        return GiveBack::Kept;
    // numbers another copy took since `before` was read stay used, and so does every number
    // up to a counter behind which another copy gave out numbers since this window's take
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
    // the note goes back with the counter, to what this window's take from there found; where
    // another copy's take came between, none is known and the note stays (it then errs towards
    // numbers given out)
    if (const auto found = givenBefore_.find(back); found != givenBefore_.end())
        putNoteBack(back, found->second);
    // this window's takes from there on are undone
    givenBefore_.erase(givenBefore_.lower_bound(back), givenBefore_.end());
    return GiveBack::Returned;
}

ChosenStart InvoiceCounter::storeChosen(qint32 last, const CounterSeen& seen)
{
    // compared and written under one lock: no other copy's number gets between the two
    const IniFile::Lock lock(Shell::IniFilePath);
    const qint32 stored = readCounter(lock);
    const qint32 runLeft = runLeftBehind(stored);
    if (lock.held() && stored > last && stored != seen.last) {
        ChosenStart kept{true, stored};
        const QString given = givenNote();
        const qint32 lastGiven = lastGivenOut(given);
        if (given != seen.given && lastGiven >= 0 && lastGiven <= stored) {
            // a run gave out numbers since the dialog opened; a start stored after them may
            // have moved the counter further
            kept.lastGivenOut = lastGiven;
        } else {
            // The note tells nothing: unchanged, the counter may have been moved by a copy
            // that keeps no note (an earlier version, or a take whose note could not be
            // written), and a note that names no number given out, or one the counter never
            // reached, is none a run left. As in a file without the note, the run the counter
            // stands behind is the one of the dialog's opening when only starts moved.
            kept.givenOut = runLeft != seen.runLeft;
            kept.lastGivenOut = runLeft;
        }
        return kept;
    }
    // The note goes before the counter, and goes back as it was when the counter cannot follow:
    // a start is stored with its note or not at all. A counter stored without it would read as
    // moved by numbers given out, and the user who chose it is told it was not stored.
    const QString chosenBefore = ReadIniValue(kQuorvel, kChosenKey, QString());
    if (!WriteIniValue(kQuorvel, kChosenKey, QString::number(last) + QLatin1Char(' ') + QString::number(runLeft)))
        return {false, stored};
    if (!writeCounter(last)) {
        WriteIniValue(kQuorvel, kChosenKey, chosenBefore);
        return {false, stored};
    }
    seen_ = last;
    return {true, last};
}

} // namespace Invoices
