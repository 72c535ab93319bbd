#include "stock/delivery_store.h"

#include "platform/JetError.h"
#include "platform/StoredLimits.h"
#include "shell/conversions.h"

#include <QLocale>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace Stock {
QString DeliveryListSql = kDeliveryListSql;
QString DeliveryListSortOrder = kDeliveryListOrder;
}

namespace {

std::vector<NumberedName> numberedNames(jet::Recordset rs)
{
    std::vector<NumberedName> out;
    for (; !rs.IsEOF(); rs.MoveNext())
        out.push_back({rs.value(QStringLiteral("Nr")).toInt(), rs.value(QStringLiteral("Bezeichnung")).toString()});
    return out;
}

// Integer division rounding halves away from zero.
qint64 divideRounded(qint64 numerator, qint64 denominator)
{
    const qint64 q = numerator / denominator;
    const qint64 r = numerator % denominator;
    if (2 * std::abs(r) >= denominator)
        return numerator < 0 ? q - 1 : q + 1;
    return q;
}

Currency priceOf(const QString& text) { return Currency::fromDouble(QLocale().toDouble(text)); }

void put(jet::Recordset& rs, const QString& field, const QString& text, const QVariant& value, bool emptyAsNull)
{
    if (!text.isEmpty())
        rs.setValue(field, value);
    else if (emptyAsNull)
        rs.setValue(field, QVariant());
}

// `storedDatum` is the edited row's date, which a copy takes over when the entry keeps it.
void writeRow(jet::Recordset& rs, const DeliveryEntry& e, DeliveryWrite how, const QVariant& storedDatum)
{
    const bool emptyAsNull = how != DeliveryWrite::New;
    for (const auto& [field, text] : DeliveryTexts(e))
        put(rs, field, text, text, emptyAsNull);
    put(rs, QStringLiteral("Preis"), e.preis, e.preis.isEmpty() ? QVariant() : QVariant(priceOf(e.preis).toDouble()),
        emptyAsNull);
    if (e.sorte)
        rs.setValue(QStringLiteral("Sorte"), *e.sorte);
    else if (emptyAsNull)
        rs.setValue(QStringLiteral("Sorte"), QVariant());
    if (e.datumAsStored && how != DeliveryWrite::New) {
        // the edited row is left as it is
        if (how == DeliveryWrite::Copy)
            rs.setValue(QStringLiteral("Datum"), storedDatum);
    } else {
        put(rs, QStringLiteral("Datum"), e.datum, e.datum.isEmpty() ? QVariant() : QVariant(DateFromText(e.datum)),
            emptyAsNull);
    }
    put(rs, QStringLiteral("Menge"), e.menge, e.menge.isEmpty() ? QVariant() : QVariant(e.menge.toLongLong()),
        emptyAsNull);
}

// Books the delivery on its tank; true when the tank was written.
bool bookTank(jet::Database& db, const DeliveryEntry& e, DeliveryWrite how, const DeliveryBooking& booking)
{
    if (!booking.addStock && !booking.mixPrice)
        return false;
    // an edited delivery with 0 litres books nothing; a new one books even 0
    const bool quantity = !e.menge.isEmpty() && (how == DeliveryWrite::New || e.menge != QLatin1String("0"));
    const bool mix = booking.mixPrice && quantity && !e.preis.isEmpty();
    if (!(booking.addStock && quantity) && !mix)
        return false;

    jet::Recordset tank =
        db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ?;"), {booking.tank});
    // checked just before the save; a tank deleted meanwhile gets nothing, and the row neither
    if (tank.RecordCount() < 1)
        throw jet::Error::fromNumber(jet::kNoCurrentRecord, QStringLiteral("Lager %1").arg(booking.tank));
    const qint64 litres = e.menge.toLongLong();
    const qint64 stock = tank.value(QStringLiteral("Menge")).toLongLong();   // Null reads 0
    bool written = false;
    if (booking.addStock && quantity) {
        // the stock is a 32-bit field; a sum beyond it is refused, not stored
        jet::checkedLong(stock + litres * 100, QStringLiteral("Menge"));
        // a tank whose stock was never set holds Null: it counts as 0, as everywhere else
        db.Execute(QStringLiteral("UPDATE Lager SET Menge = IFNULL(Menge, 0) + ? WHERE Nr = ?;"),
                   {litres * 100, booking.tank});
        written = true;
    }
    if (mix) {
        // from the tank as it was before this delivery; a value beyond the currency field
        // (stored so, or by this delivery) is refused
        const qint64 value = jet::checkedCurrencyUnits(tank.value(QStringLiteral("Wert")), QStringLiteral("Wert"));
        const Currency newValue = Currency::fromRaw(
            jet::checkedCurrency(__int128(priceOf(e.preis).raw()) * litres + value, QStringLiteral("Wert")));
        // with no stock left after it (fuellings booked before the delivery was entered) the
        // delivery's own price is the only price known for what is in the tank
        const qint64 mixedLitres = litres + StockLitres(stock);
        const Currency price = mixedLitres > 0 ? MixedPrice(newValue, mixedLitres) : priceOf(e.preis);
        db.Execute(QStringLiteral("UPDATE Lager SET Wert = ?, [EK-Preis] = ? WHERE Nr = ?;"),
                   {newValue.toDouble(), price.toDouble(), booking.tank});
        written = true;
    }
    return written;
}

} // namespace

std::vector<std::pair<QString, QString>> DeliveryTexts(const DeliveryEntry& e)
{
    return {{QStringLiteral("Firma"), e.firma},       {QStringLiteral("Kontakt"), e.kontakt},
            {QStringLiteral("Strasse"), e.strasse},   {QStringLiteral("PLZ"), e.plz},
            {QStringLiteral("Ort"), e.ort},           {QStringLiteral("Telefon1"), e.telefon1},
            {QStringLiteral("Telefon2"), e.telefon2}, {QStringLiteral("Email"), e.email},
            {QStringLiteral("Notiz"), e.notiz}};
}

std::vector<NumberedName> DeliveryGrades(jet::Database& db)
{
    return numberedNames(db.OpenRecordset(QStringLiteral("SELECT * FROM Sorten ORDER BY Nr;")));
}

bool TankHoldsGrade(jet::Database& db, qint32 tank, qint32 grade)
{
    return db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ? AND Sorte = ?;"), {tank, grade})
               .RecordCount() >= 1;
}

qint64 StockLitres(qint64 hundredths)
{
    qint64 q = hundredths / 100;
    qint64 r = hundredths % 100;
    if (r < 0) {
        r += 100;
        --q;
    }
    if (r > 50 || (r == 50 && (q % 2 != 0)))
        ++q;
    return q;
}

Currency MixedPrice(Currency value, qint64 litres)
{
    if (litres <= 0)
        return Currency();
    return Currency::fromRaw(divideRounded(value.raw(), litres));
}

DeliverySaveResult SaveDelivery(jet::Database& db, jet::Recordset& rs, const DeliveryEntry& entry, DeliveryWrite how,
                                const DeliveryBooking& booking, bool& rowWritten)
{
    rowWritten = false;
    DeliverySaveResult result;
    db.BeginTrans();
    try {
        // the tank first and the row last: until the commit the list's recordset is untouched
        result.tankChanged = bookTank(db, entry, how, booking);
        // before AddNew, while the edited row is the current one
        const QVariant storedDatum =
            how == DeliveryWrite::Copy && entry.datumAsStored ? rs.value(QStringLiteral("Datum")) : QVariant();
        if (how == DeliveryWrite::Edit)
            rs.Edit();
        else
            rs.AddNew();
        writeRow(rs, entry, how, storedDatum);
        rs.Update();
        rowWritten = true;
        db.CommitTrans();
    } catch (...) {
        if (rs.isOpen() && rs.editMode() != jet::Recordset::EditMode::None)
            rs.CancelUpdate();
        if (db.inTransaction())
            db.Rollback();
        throw;
    }
    return result;
}
