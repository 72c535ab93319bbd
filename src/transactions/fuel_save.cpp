#include "transactions/fuel_save.h"

#include "link/fuel_figures.h"
#include "platform/JetDatabase.h"
#include "platform/StoredLimits.h"
#include "shell/conversions.h"
#include "shell/mirror_fields.h"

#include <cmath>

namespace {

QVariant textOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

QString tankNotFound(const QString& station)
{
    return QStringLiteral("Das Lager '") + station + QStringLiteral("' kann nicht gefunden werden");
}

QString tankNotOpened(const QString& station)
{
    return QStringLiteral("Das Lager '") + station + QStringLiteral("' kann nicht geöffnet werden");
}

// Books delta (hundredths of a litre, positive back into the tank) on the tank of the
// station and grade; a tank whose stock is Null keeps Null.
void bookStock(jet::Database& db, const QString& station, const QString& grade, qint32 delta, QStringList& warnings)
{
    const auto tank = FindStationTank(db, station, grade);
    if (!tank) {
        warnings << tankNotFound(station);
        return;
    }
    if (!BookTankStock(db, *tank, delta))
        warnings << tankNotOpened(station);
}

// The mirror fields of one source table copied into the fuelling's row.
void copyMirrorFields(jet::Database& db, jet::Recordset& row, const QString& table, const MirrorSource& source)
{
    if (!source.copy)
        return;
    const QStringList fields = MirrorFieldsOf(db.tableDef(QStringLiteral("Tankdaten")).fieldNames(),
                                              db.tableDef(table).fieldNames());
    if (fields.isEmpty())
        return;
    if (source.nr < 0) {
        if (source.withNulls) {
            for (const QString& f : fields)
                row.setValue(f, QVariant());
        }
        return;
    }
    jet::Recordset from =
        db.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE Nr = ?").arg(table), {source.nr});
    if (from.IsEOF())
        throw jet::Error::fromNumber(jet::kNoCurrentRecord);
    for (const QString& f : fields) {
        const QVariant v = from.value(f);
        if (!v.isNull() || source.withNulls)
            row.setValue(f, v);
    }
}

void writeEntry(jet::Recordset& row, const FuellingEntry& e, bool atm)
{
    row.setValue(QStringLiteral("Datum"), e.datum);
    row.setValue(QStringLiteral("Sorte"), textOrNull(e.sorte));
    row.setValue(QStringLiteral("Station"), textOrNull(e.station));
    row.setValue(QStringLiteral("Status"), textOrNull(e.status));
    row.setValue(QStringLiteral("Menge"), e.menge);
    row.setValue(QStringLiteral("FPtr"), e.fptr);
    row.setValue(QStringLiteral("Fahrzeug"), textOrNull(e.fahrzeug));
    if (e.preis)
        row.setValue(QStringLiteral("Preis"), *e.preis);
    if (e.preisL)
        row.setValue(QStringLiteral("Preis/L"), *e.preisL);
    if (e.rabatt)
        row.setValue(QStringLiteral("Rabatt"), *e.rabatt);
    row.setValue(QStringLiteral("#Overflow"), textOrNull(e.overflow));
    if (atm)
        return;
    row.setValue(QStringLiteral("PPtr"), e.pptr);
    row.setValue(QStringLiteral("Personal"), textOrNull(e.personal));
    row.setValue(QStringLiteral("KM"), e.km);
    row.setValue(QStringLiteral("Verbrauch"), e.verbrauch);
    row.setValue(QStringLiteral("Schnitt"), e.schnitt);
    switch (e.odometerKind) {
    case OdometerKind::Takeover: {
        // a takeover is stored negated; without a reading it is -1
        const qint32 r = e.odometer.value_or(0);
        row.setValue(QStringLiteral("KM-Stand"), r == 0 ? -1 : -std::abs(r));
        break;
    }
    case OdometerKind::NotGiven:
        // a changed fuelling that had a reading has none any more; a new one keeps the default
        if (const QVariant stored = row.value(QStringLiteral("KM-Stand")); !stored.isNull() && stored.toLongLong() != 0)
            row.setValue(QStringLiteral("KM-Stand"), 0);
        row.setValue(QStringLiteral("KM"), 0);
        row.setValue(QStringLiteral("Verbrauch"), QVariant());
        row.setValue(QStringLiteral("Schnitt"), QVariant());
        break;
    case OdometerKind::Normal:
        row.setValue(QStringLiteral("KM-Stand"), e.odometer ? QVariant(*e.odometer) : QVariant());
        break;
    case OdometerKind::NotChosen:
        break;
    }
}

} // namespace

bool BookTankStock(jet::Database& db, qint32 tank, qint64 delta)
{
    // a stock never set (Null) counts as 0: Null + delta would stay Null and lose the booking;
    // the stock is a 32-bit field: a booking beyond it is refused, never stored wrapped
    const QVariant stock = db.scalar(QStringLiteral("SELECT Menge FROM Lager WHERE Nr = ?"), {tank});
    jet::checkedLong(stock.toLongLong() + delta, QStringLiteral("Menge"));
    db.Execute(QStringLiteral("UPDATE Lager SET Menge = IFNULL(Menge, 0) + ? WHERE Nr = ?"), {delta, tank});
    return db.RecordsAffected() > 0;
}

std::optional<qint32> FindStationTank(jet::Database& db, const QString& station, const QString& grade)
{
    for (const char* slot : {"LagerA", "LagerB", "LagerC", "LagerD"}) {
        const QVariant nr = db.scalar(
            QStringLiteral("SELECT Lager.Nr FROM Stationen INNER JOIN (Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr) "
                           "ON Stationen.%1 = Lager.Nr WHERE Stationen.Bezeichnung = ? AND Sorten.Bezeichnung = ?")
                .arg(QLatin1String(slot)),
            {station, grade});
        if (!nr.isNull())
            return nr.toInt();
    }
    return std::nullopt;
}

SaveOutcome SaveFuelling(jet::Database& db, const FuellingSave& save)
{
    SaveOutcome out;
    try {
        // another user's save holds the database longer than the busy wait: that is a
        // failed save like any other, reported and repeatable
        db.BeginTrans();
        jet::Recordset row = db.OpenRecordset(QStringLiteral("SELECT * FROM Tankdaten WHERE Nr = ?"), {save.editNr});
        if (save.editNr < 0) {
            row.AddNew();
        } else {
            if (row.IsEOF())
                throw jet::Error::fromNumber(jet::kNoCurrentRecord);
            row.Edit();
        }
        // Where a changed fuelling stood: when it moves to another vehicle, grade or time, the
        // fuelling that followed it there is measured anew.
        std::optional<FuellingPlace> oldPlace;
        if (save.editNr >= 0 && !save.atm) {
            const QVariant datum = row.value(QStringLiteral("Datum"));
            const qint32 vehicle = qint32(row.value(QStringLiteral("FPtr")).toLongLong());
            if (vehicle > 0 && !datum.isNull())
                oldPlace = FuellingPlace{vehicle, row.value(QStringLiteral("Sorte")).toString(),
                                         jet::toSerial(datum.toDateTime())};
        }
        writeEntry(row, save.entry, save.atm);
        copyMirrorFields(db, row, QStringLiteral("Fuhrpark"), save.vehicle);
        copyMirrorFields(db, row, QStringLiteral("Personal"), save.person);
        row.Update();
        row.setBookmark(row.LastModified());
        out.nr = row.value(QStringLiteral("Nr")).toInt();

        const FollowingFigures& f = save.following;
        if (f.nr > 0 && save.atm) {
            if (db.scalar(QStringLiteral("SELECT COUNT(*) FROM Tankdaten WHERE Nr = ?"), {f.nr}).toInt() == 0)
                out.warnings << QStringLiteral("Nachfolgende Tankung kann nicht gefunden werden");
        } else if (f.nr > 0) {
            // someone deleted it meanwhile: say so, but the stock still follows the fuelling
            if (!UpdateFollowingFuelling(db, f.nr, FollowerFigures{f.km, f.verbrauch, f.schnitt, f.overflow}))
                out.warnings << QStringLiteral("Nachfolgende Tankung kann nicht gefunden werden");
        }

        // Left in place, its follower there is the one just measured and is skipped.
        if (oldPlace)
            RemeasureFollowerOfPlace(db, *oldPlace, out.nr, f.nr);

        if (save.giveBack && save.giveBack->quantity != 0)
            bookStock(db, save.giveBack->station, save.giveBack->sorte, save.giveBack->quantity, out.warnings);
        const StockBooking& take = save.take;
        if (!take.station.isEmpty() && !take.sorte.isEmpty() && take.quantity != 0)
            bookStock(db, take.station, take.sorte, -take.quantity, out.warnings);

        db.CommitTrans();
        out.ok = true;
    } catch (const jet::Error& e) {
        if (db.inTransaction())
            db.Rollback();
        out = SaveOutcome{};
        out.error = e.description();
    } catch (const std::exception& e) {
        if (db.inTransaction())
            db.Rollback();
        out = SaveOutcome{};
        out.error = QString::fromLocal8Bit(e.what());
    }
    return out;
}
