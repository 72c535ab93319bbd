/*
 * Repairs booked fuelling data and tank stock with SQL on the station database. The date repair
 * walks Tankdaten by Nr and replaces dates below the base, counting in whole seconds. The fleet
 * fill builds a single joined UPDATE from the field names both tables share. For the stock, a
 * station's reply becomes four quantities, these are paired with the tanks of slots A to D, and
 * the pairs are subtracted from Lager. An error met while writing dates or filling fields comes
 * back as text in the result, whereas BookStock lets it through to the caller's transaction.
 */
#include "maintenance/database_repairs.h"

#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "platform/JetForwardCursor.h"
#include "platform/StoredLimits.h"
#include "shell/shell_state.h"
#include "shell/sql_text.h"

#include <cmath>
#include <functional>
#include <limits>
#include <utility>
#include <vector>

namespace {
constexpr qint64 kSecondsPerDay = 86400;

// A day serial on the whole second nearest to it.
qint64 wholeSeconds(double serial)
{
    // Rounds instead of truncating, because a time of day is rarely exact in binary and the
    // product may fall just short of its second. Serial 36526.5 gives 3155889600.
    return std::llround(serial * double(kSecondsPerDay));
}

double serialOf(qint64 seconds)
{
    // The day is rounded downwards, where plain integer division would round a negative value
    // towards zero. For -1 second the day is (1 + 86399) / 86400 = 1, negated to -1, and the rest
    // is 86399 seconds, so the time part stays between 0 and 86399.
    const qint64 day = seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    return double(day) + double(seconds - day * kSecondsPerDay) / double(kSecondsPerDay);
}

} // namespace

DateCorrection AdjustFuellingDates(jet::Database& db)
{
    DateCorrection result;
    const QVariant first =
        db.scalar(QStringLiteral("SELECT CAST(Datum AS REAL) FROM Tankdaten WHERE Datum > ? ORDER BY Nr LIMIT 1"),
                  {kValidDateBase});
    if (first.isNull() || !first.isValid()) {
        result.noValidRow = true;
        return result;
    }
    // Seeds the running time for invalid rows that come before the first valid one: with a seed of
    // 12:00 the first of them gets 12:05.
    qint64 last = wholeSeconds(first.toDouble());

    // the rows are read first and written afterwards: a write never meets the running read
    std::vector<std::pair<qint64, double>> rows;
    {
        jet::ForwardCursor cursor(db, QStringLiteral("SELECT Nr, Datum FROM Tankdaten ORDER BY Nr"));
        // A Null date is read as a number far below the base, so the loop further down corrects it
        // like any other invalid date.
        while (cursor.next())
            rows.emplace_back(cursor.integer(0),
                              cursor.type(1) == jet::ForwardCursor::Type::Null ? -1.0e300 : cursor.real(1));
    }
    try {
        for (const auto& [nr, datum] : rows) {
            if (datum >= kValidDateBase) {
                // A valid row restarts the count from its own date, even if that is earlier than
                // the date before it, so corrected rows stay close to their neighbour in Nr order.
                last = wholeSeconds(datum);
                continue;
            }
            // The count carries on over a run of invalid rows: after a valid 12:00, two of them
            // get 12:05 and 12:10.
            last += kCorrectionStepSeconds;
            // the probe covers the second the new date falls on
            const double from = (double(last) - 0.5) / double(kSecondsPerDay);
            const double to = (double(last) + 0.5) / double(kSecondsPerDay);
            const QVariant taken =
                db.scalar(QStringLiteral("SELECT 1 FROM Tankdaten WHERE Datum >= ? AND Datum < ? LIMIT 1"), {from, to});
            // If 12:05 is taken the row moves to 12:10 without a second probe, and a following
            // invalid row starts from 12:10.
            if (taken.isValid() && !taken.isNull())
                last += kCorrectionStepSeconds;
            // Written at once, so the probe for the next row already sees this date. The counter
            // follows the write, so a row whose update throws is not counted.
            db.Execute(QStringLiteral("UPDATE Tankdaten SET Datum = ? WHERE Nr = ?"), {serialOf(last), nr});
            ++result.changed;
        }
    } catch (const jet::Error& e) {
        result.error = e.description();
    }
    return result;
}

QStringList FleetFieldsToFill(jet::Database& db)
{
    static const QStringList excluded = {
        QStringLiteral("Nr"),       QStringLiteral("KM-Stand"), QStringLiteral("Gruppe"),
        QStringLiteral("Rabatt"),   QStringLiteral("Kennzeichen"), QStringLiteral("Sperre"),
        QStringLiteral("Sorte"),    QStringLiteral("Verbrauch"), QStringLiteral("Toleranz"),
    };
    const jet::TableDef fleet = db.tableDef(QStringLiteral("Fuhrpark"));
    const jet::TableDef fuellings = db.tableDef(QStringLiteral("Tankdaten"));
    QStringList fields;
    for (const jet::FieldDef& field : fleet.fields) {
        if (field.name.startsWith(QLatin1Char('#')) || excluded.contains(field.name, Qt::CaseInsensitive))
            continue;
        // Letter case counts here although it does not for the exclusions above: a field spelt
        // differently in the two tables is not copied.
        if (fuellings.hasField(field.name, Qt::CaseSensitive))
            fields << field.name;
    }
    return fields;
}

QString FillStatement(const QStringList& fields)
{
    // Without fields the SET list would be empty and the statement invalid. FillFuellingsFromFleet
    // reads the empty text as nothing to fill.
    if (fields.isEmpty())
        return {};
    // one join instead of a sub-query per field: a fuelling without its vehicle is left alone
    QStringList set;
    for (const QString& name : fields)
        set << SqlName(name) + QStringLiteral(" = F.") + SqlName(name);
    return QStringLiteral("UPDATE Tankdaten SET ") + set.join(QStringLiteral(", "))
        + QStringLiteral(" FROM Fuhrpark AS F WHERE F.Nr = Tankdaten.FPtr");
}

FillResult FillFuellingsFromFleet(jet::Database& db)
{
    FillResult result;
    try {
        const QString sql = FillStatement(FleetFieldsToFill(db));
        if (sql.isEmpty()) {
            result.nothingToFill = true;
            return result;
        }
        // one statement: every row or none
        db.Execute(sql);
    } catch (const jet::Error& e) {
        result.error = e.description();
    }
    return result;
}

DispensedQuantities ParseDispensedQuantities(const QString& reply)
{
    DispensedQuantities result;
    for (int slot = 0; slot < 4; ++slot) {
        // Position 0 is the reply letter, so the fields start at 1, 11, 21 and 31. A reply that is
        // too short yields an empty field, which fails the conversion below.
        const QString field = reply.mid(1 + slot * 10, 10).trimmed();
        bool ok = false;
        const qint64 value = field.toLongLong(&ok);
        if (!ok) {
            result.error = QStringLiteral("Typen unverträglich");
            return result;
        }
        // Ten characters can hold more than 32 bits, for example 3000000000, so the value is read
        // as 64 bits and checked before it is narrowed. On either error the earlier slots are
        // already filled in; look at error before using the quantities.
        if (value > std::numeric_limits<qint32>::max() || value < std::numeric_limits<qint32>::min()) {
            result.error = QStringLiteral("Überlauf");
            return result;
        }
        result.hundredths[size_t(slot)] = qint32(value);
    }
    return result;
}

namespace {
QString unassignedWarning(int slot)
{
    return QStringLiteral("Die Menge kann Lager %1 nicht zugeordnet werden").arg(QChar('A' + slot));
}

// Calls book(slot, tank) for each pump slot A-D that has a tank; collects the warnings of the
// slots whose tank book says is not there.
QStringList forEachTank(const StationTableEntry& station, const std::function<bool(int slot, int tank)>& book)
{
    const std::array<int, 4> tanks = {station.LagerA, station.LagerB, station.LagerC, station.LagerD};
    QStringList warnings;
    // A negative tank number means the slot has no tank. That test comes first, so book is not
    // called for such a slot.
    for (int slot = 0; slot < 4; ++slot)
        if (tanks[size_t(slot)] >= 0 && !book(slot, tanks[size_t(slot)]))
            warnings << unassignedWarning(slot);
    return warnings;
}
} // namespace

QStringList MissingTankWarnings(jet::Database& db, const StationTableEntry& station)
{
    return forEachTank(station, [&db](int, int tank) {
        const QVariant found = db.scalar(QStringLiteral("SELECT 1 FROM Lager WHERE Nr = ?"), {tank});
        return found.isValid() && !found.isNull();
    });
}

std::vector<TankBooking> DispensedBookings(const StationTableEntry& station, const std::array<qint32, 4>& hundredths)
{
    std::vector<TankBooking> bookings;
    // Returning true for each slot means no warnings arise, so the returned list can be dropped.
    forEachTank(station, [&](int slot, int tank) {
        bookings.push_back({tank, hundredths[size_t(slot)]});
        return true;
    });
    return bookings;
}

void BookStock(jet::Database& db, const std::vector<TankBooking>& bookings)
{
    // a stock never set (Null) counts as 0, as in every other booking; the stock is a 32-bit
    // field: a booking beyond it is refused, never stored wrapped
    for (const TankBooking& booking : bookings) {
        // Two slots may draw on the same tank. Reading the stock anew for each booking lets the
        // second check include what the first one took off.
        const QVariant stock = db.scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {booking.tank});
        // The subtraction is done in 64 bits, so a result outside the 32-bit range reaches the
        // check intact, before the UPDATE runs.
        jet::checkedLong(stock.toLongLong() - booking.hundredths, QStringLiteral("Menge"));
        db.Execute(QStringLiteral("UPDATE Lager SET Menge = IFNULL(Menge, 0) - ? WHERE Nr = ?"),
                   {booking.hundredths, booking.tank});
    }
}
