/*
 * Works out the kilometres and consumption between successive fuellings of one vehicle and grade,
 * and how far a consumption lies from the vehicle's nominal one. NeighbourSearch finds the nearest
 * earlier and later row in Tankdaten, MeasureBetween turns their readings into distances and
 * consumption, and DeviationOf compares a consumption text with the nominal value from Fuhrpark. A
 * new or moved fuelling also changes the figures of the one after it, which are written back
 * through one shared UPDATE. Readings carry a sign convention throughout: a negative one marks a
 * takeover, the start of a new odometer, and counts by its absolute value. The editor's compute
 * follows similar rules on values handed to it and does not touch the database.
 */
#include "link/fuel_figures.h"

#include "platform/JetDatabase.h"
#include "platform/JetPreparedQuery.h"
#include "shell/conversions.h"

#include <cmath>
#include <cstdlib>

using jet::PreparedQuery;

namespace {

// Datum counts in days, so a second is this fraction of 1.
constexpr double kOneSecond = 1.0 / 86400.0;

// The first four placeholders take the list from FollowerColumns in exactly its order, and the
// row's Nr is appended as the fifth. Changing the columns here means changing that list too.
const QString kFollowerSql =
    QStringLiteral("UPDATE Tankdaten SET KM = ?, Verbrauch = ?, Schnitt = ?, \"#Overflow\" = ? WHERE Nr = ?");

// Neither Null, 0 nor -1 (a takeover without reading) is a reading.
bool isReading(StoredReading r) { return r && *r != 0 && *r != -1; }

// Keeps Null apart from 0, so a missing quantity or vehicle stays recognisable as missing.
std::optional<qint32> intOrNone(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return qint32(v.toLongLong());
}

} // namespace

// ---- numbers ----------------------------------------------------------------------------------

double NumberFromText(const QString& text)
{
    // With a comma present, dots are thousands separators: "1.234,5" gives 1234.5. Without one a
    // dot is the decimal point, so "1.234" gives 1.234. Text that is no number gives 0, which
    // callers treat as no value.
    QString t = TrimBlanks(text);
    if (t.contains(QLatin1Char(','))) {
        t.remove(QLatin1Char('.'));   // thousands
        t.replace(QLatin1Char(','), QLatin1Char('.'));
    }
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0;
}

qint32 QuantityHundredths(double litres)
{
    const double h = litres * 100.0;
    double whole = std::floor(h);
    const double rest = h - whole;
    if (rest > 0.5 || (rest == 0.5 && std::fmod(whole, 2.0) != 0))
        whole += 1;
    return qint32(whole);
}

// Litres per 100 km with two decimals: 30 litres over 400 km is 7.5. The caller must rule out a
// distance of 0 first.
QString ConsumptionText(double litres, qint64 km)
{
    return FormatNumber(litres / double(km) * 100.0, QStringLiteral("0.00"));
}

// ---- kilometres -------------------------------------------------------------------------------

StoredReading ReadingOf(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toLongLong();
}

// The previous reading may be a takeover's, so its sign is dropped: -50000 followed by 50400 gives
// 400 km. A current reading of 0 or less measures nothing back, since a takeover begins a new
// odometer.
Leg KmFromPrevious(StoredReading previous, qint64 odometer)
{
    if (odometer <= 0 || !isReading(previous))
        return {};
    return {true, odometer - std::llabs(*previous)};
}

// Here the sign is dropped from the earlier reading, so a takeover of -12000 followed by 12450
// gives 450 km.
Leg KmToFollowing(qint64 odometer, StoredReading following)
{
    // A following takeover reading gives no distance back: it belongs to a new odometer.
    if (!isReading(odometer) || !following || *following <= 0)
        return {};
    return {true, *following - std::llabs(odometer)};
}

// The consumption of this fuelling divides its own litres by the kilometres since the previous
// one, while the follower's divides the follower's litres by the kilometres up to it. The
// follower's number is handed out even when no distance to it can be measured, so its old figures
// can still be cleared.
KmAndConsumption MeasureBetween(const Neighbours& n, qint64 odometer, double litres)
{
    KmAndConsumption out;
    if (n.following) {
        out.noLaterFuelling = false;
        out.nextNr = n.following->nr;
    }
    // Each leg stands alone: a fuelling keeps the consumption measured from its previous one
    // when only the follower's side fails, and the other way round.
    if (n.previous) {
        const Leg back = KmFromPrevious(n.previous->odometer, odometer);
        if (back.belowOne()) {
            out.belowOne = true;
        } else if (back.measured) {
            out.kmSincePrevious = qint32(back.km);
            // Without a quantity the kilometres still stand, only the consumption stays empty.
            if (litres != 0)
                out.consumption = ConsumptionText(litres, back.km);
        }
    }
    if (n.following) {
        const Leg ahead = KmToFollowing(odometer, n.following->odometer);
        // A follower whose kilometres fall below 1 keeps none: its stale figures are cleared.
        if (ahead.belowOne()) {
            out.belowOne = true;
        } else if (ahead.measured) {
            out.kmToNext = qint32(ahead.km);
            if (n.following->litres() != 0)
                out.nextConsumption = ConsumptionText(n.following->litres(), ahead.km);
        }
    }
    return out;
}

// ---- deviation and mark -------------------------------------------------------------------------

ConsumptionDeviation DeviationOf(const QString& consumptionText, double nominal, std::optional<double> tolerance)
{
    ConsumptionDeviation d;
    const double consumption = NumberFromText(consumptionText);
    if (consumption == 0 || !(nominal > 0))
        return d;
    // Example: 8.8 against a nominal 8 is 10 %, but the raw double can come out a hair above 10.
    // Reading the rounded text back removes that residue before the tolerance is compared.
    d.text = FormatNumber((consumption / nominal - 1.0) * 100.0, QStringLiteral("0.00"));
    // Compared as stored and shown: 10,00 % against a tolerance of 10 is no deviation beyond it.
    d.percent = NumberFromText(d.text);
    // A tolerance of 0 or none sets no mark, in the import, the editors and the delete alike.
    if (tolerance && *tolerance > 0) {
        if (d.percent > 0 && d.percent > *tolerance)
            d.mark = QStringLiteral(">");
        else if (d.percent < 0 && -d.percent > *tolerance)
            d.mark = QStringLiteral("<");
    }
    return d;
}

// A vehicle that is unknown or has no nominal consumption gives an empty deviation. A Null
// tolerance still gives the percentage, only without a mark.
ConsumptionDeviation DeviationOf(const QString& consumptionText, const std::optional<VehicleNominal>& vehicle)
{
    if (!vehicle || vehicle->verbrauch.isNull() || !vehicle->verbrauch.isValid())
        return {};
    const std::optional<double> tolerance = vehicle->toleranz.isValid() && !vehicle->toleranz.isNull()
                                                ? std::optional<double>(vehicle->toleranz.toDouble())
                                                : std::nullopt;
    return DeviationOf(consumptionText, vehicle->verbrauch.toDouble(), tolerance);
}

std::optional<VehicleNominal> ReadVehicleNominal(jet::Database& db, qint32 nr, bool alsoHighBit)
{
    PreparedQuery q(db, QStringLiteral("SELECT Verbrauch, Toleranz FROM Fuhrpark WHERE Nr = ?"));
    q.bind({nr});
    bool found = q.next();
    if (!found && alsoHighBit) {
        // Second try with the top bit of the number set, which as a signed value is negative: 5
        // becomes -2147483643. The plain number wins when both rows exist.
        q.bind({qint32(quint32(nr) | 0x80000000u)});
        found = q.next();
    }
    if (!found)
        return std::nullopt;
    return VehicleNominal{q.value(0), q.value(1)};
}

// ---- neighbours ---------------------------------------------------------------------------------

struct NeighbourSearch::Statements {
    // The index on (FPtr, Sorte, Datum) answers both.
    PreparedQuery previous;
    // Both comparisons are strict and sorted by nearness to the bound, so LIMIT 1 yields the
    // closest row on that side. Nr <> ?4 keeps a fuelling from being found as its own neighbour.
    PreparedQuery following;
    explicit Statements(jet::Database& db)
        : previous(db, QStringLiteral("SELECT Nr, Datum, \"KM-Stand\", Menge, FPtr FROM Tankdaten WHERE FPtr = ?1 "
                                      "AND Sorte = ?2 AND Datum < ?3 AND Nr <> ?4 ORDER BY Datum DESC LIMIT 1")),
          following(db, QStringLiteral("SELECT Nr, Datum, \"KM-Stand\", Menge, FPtr FROM Tankdaten WHERE FPtr = ?1 "
                                       "AND Sorte = ?2 AND Datum > ?3 AND Nr <> ?4 ORDER BY Datum LIMIT 1"))
    {
    }
};

NeighbourSearch::NeighbourSearch(jet::Database& db) : s_(std::make_unique<Statements>(db)) {}
// Defined here because destroying the owned Statements needs its complete type.
NeighbourSearch::~NeighbourSearch() = default;

// The two bounds are separate so that a caller decides what happens to fuellings at nearly the
// same time: equal bounds split the time line at one point, bounds apart leave a gap that belongs
// to neither side.
Neighbours NeighbourSearch::find(qint32 vehicle, const QString& grade, double previousBefore, double followingAfter,
                                 qint32 excludeNr)
{
    const auto one = [&](PreparedQuery& q, double bound) {
        std::optional<Neighbour> n;
        q.bind({vehicle, grade, bound, excludeNr});
        if (q.next()) {
            n = Neighbour{};
            n->nr = qint32(q.intValue(0));
            n->datum = q.isNull(1) ? 0 : q.doubleValue(1);
            n->odometer = ReadingOf(q.value(2));
            n->quantity = intOrNone(q.value(3));
            n->vehicle = intOrNone(q.value(4));
        }
        q.finish();
        return n;
    };
    Neighbours out;
    out.previous = one(s_->previous, previousBefore);
    out.following = one(s_->following, followingAfter);
    return out;
}

// Both bounds lie one second after the fuelling, so another one stamped with the same time counts
// as previous and not as following. A distance below 1 km takes precedence in the result code over
// whether a later fuelling exists; out carries that in either case.
int NeighbourSearch::compute(double fuellingTime, const QString& vehicleNrText, const QString& gradeName,
                             qint32 odometer, double litres, KmAndConsumption& out)
{
    out = KmAndConsumption{};
    const double bound = fuellingTime + kOneSecond;
    out = MeasureBetween(find(qint32(vehicleNrText.trimmed().toLongLong()), gradeName, bound, bound), odometer, litres);
    if (out.belowOne)
        return kFiguresKmBelowOne;
    return out.noLaterFuelling ? kFiguresNoLater : kFiguresHasLater;
}

// ---- the following fuelling ------------------------------------------------------------------

QVariantList FollowerColumns(const FollowerFigures& f)
{
    // Figures that are not set become Null, as do a deviation of 0 and an empty mark, so writing
    // unset figures wipes whatever the row held before.
    return {f.km ? QVariant(*f.km) : QVariant(), f.consumption ? QVariant(*f.consumption) : QVariant(),
            f.deviation == 0 ? QVariant() : QVariant(f.deviation), f.mark.isEmpty() ? QVariant() : QVariant(f.mark)};
}

// False means that no row has this number.
bool UpdateFollowingFuelling(jet::Database& db, qint32 nr, const FollowerFigures& f)
{
    db.Execute(kFollowerSql, FollowerColumns(f) << nr);
    return db.RecordsAffected() > 0;
}

// Prepares the UPDATE once for repeated runs; unlike UpdateFollowingFuelling, run does not report
// whether a row was hit.
FollowerUpdate::FollowerUpdate(jet::Database& db) : q_(std::make_unique<PreparedQuery>(db, kFollowerSql)) {}
FollowerUpdate::~FollowerUpdate() = default;

void FollowerUpdate::run(qint32 nr, const FollowerFigures& f) { q_->run(FollowerColumns(f) << nr); }

// ---- a fuelling measured anew ------------------------------------------------------------------

Remeasured MeasureAgainstPrevious(jet::Database& db, const std::optional<Neighbour>& previous,
                                  const Neighbour& follower, qint32 vehicle)
{
    Remeasured out;
    // A missing previous fuelling or reading is passed as 0, which KmToFollowing does not accept
    // as a reading, so the leg stays unmeasured and the figures stay unset.
    out.leg = KmToFollowing(previous ? previous->odometer.value_or(0) : 0, follower.odometer);
    if (!out.leg.measured || out.leg.belowOne())
        return out;
    out.figures.km = qint32(out.leg.km);
    if (follower.litres() != 0) {
        const QString consumption = ConsumptionText(follower.litres(), out.leg.km);
        out.figures.consumption = NumberFromText(consumption);
        // The follower's own vehicle decides the nominal value; the vehicle passed in only stands
        // in when the row has none.
        const ConsumptionDeviation d =
            DeviationOf(consumption, ReadVehicleNominal(db, follower.vehicle.value_or(vehicle), false));
        out.figures.deviation = d.percent;
        out.figures.mark = d.mark;
    }
    return out;
}

// Brings the fuelling after a vacated or newly taken place up to date and returns its number, or
// -1 when there is none or it is skipNr. With readings 10000, 10500 and 11000, moving the middle
// one away makes the last measure 1000 km instead of 500. It reads the table as it stands, so the
// change itself must be written beforehand.
qint32 RemeasureFollowerOfPlace(jet::Database& db, const FuellingPlace& place, qint32 leftNr, qint32 skipNr)
{
    NeighbourSearch search(db);
    const std::optional<Neighbour> follower =
        search.find(place.vehicle, place.grade, place.datum - kOneSecond, place.datum + kOneSecond, leftNr).following;
    if (!follower || follower->nr == skipNr)
        return -1;
    // whatever stands before it now, the moved fuelling included when it still does
    const Neighbours now = search.find(place.vehicle, place.grade, follower->datum, follower->datum, follower->nr);
    // Written even when nothing could be measured, because the old figures refer to a predecessor
    // that may no longer be there.
    UpdateFollowingFuelling(db, follower->nr, MeasureAgainstPrevious(db, now.previous, *follower, place.vehicle).figures);
    return follower->nr;
}

// ---- the editor --------------------------------------------------------------------------------

std::optional<qint64> ShownReading(const std::optional<Neighbour>& n)
{
    // Null and a stored 0 both give none, so compute looks at the row itself where it has to tell
    // them apart.
    if (!n || !n->odometer || *n->odometer == 0)
        return std::nullopt;
    return std::llabs(*n->odometer);
}

// With a previous reading of 50000, 50400 entered and 30 litres, km is 400 and the consumption
// 7.5; a following 50900 with 40 litres gives 500 km and 8. Kilometres of 0 or less stay in the
// result for the caller to see, but no consumption is derived from them.
EditorFigures compute(const EditorInputs& in)
{
    EditorFigures f;
    const bool hasReading = !in.reading.isEmpty();
    const qint64 reading = std::llround(NumberFromText(in.reading));
    const auto previous = ShownReading(in.previous);
    const auto following = ShownReading(in.following);
    // A negative following reading belongs to a new odometer, so no distance is measured up to it.
    const bool followingTakeover = in.following && in.following->odometer && *in.following->odometer < 0;
    const bool followingStoredZero = in.following && in.following->odometer && *in.following->odometer == 0;

    // a takeover's reading is the first of a new odometer: nothing is measured back from it,
    // as the fetch measures nothing (a lower reading than the old odometer's is no fault)
    if (hasReading && previous && in.odometerOption != 1)
        f.km = reading - *previous;
    if (hasReading && following && !followingTakeover)
        f.kmToNext = *following - reading;
    // The highest reading: nothing later is known, and a later fuelling stored with 0 is
    // taken as one that may have had more.
    f.highestReading = hasReading && !following && !followingStoredZero && previous.value_or(-1) <= reading;

    // Option 2 ends with the kilometres and the highest-reading flag; consumption and deviation
    // stay unset.
    if (in.odometerOption == 2)
        return f;
    const double litres = NumberFromText(in.quantity);
    if (in.odometerOption != 1 && !in.quantity.isEmpty() && f.km && litres > 0 && *f.km > 0) {
        f.consumption = ConsumptionText(litres, *f.km);
        f.deviation = DeviationOf(f.consumption, in.vehicle);
    }
    // Also runs for a takeover, whose reading is a valid start for the distance to the next
    // fuelling.
    if (in.following && in.following->quantity && f.kmToNext && in.following->litres() > 0 && *f.kmToNext > 0)
        f.nextConsumption = ConsumptionText(in.following->litres(), *f.kmToNext);
    return f;
}
