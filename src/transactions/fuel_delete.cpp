#include "transactions/fuel_delete.h"

#include "link/fuel_figures.h"
#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"
#include "transactions/frmTLagerSelect.h"

#include <cstdlib>
#include <optional>

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

// The deviation of a consumption from the vehicle's nominal one and its mark beyond the
// vehicle's tolerance, worked out as the import stores it, so that a fuelling measured again
// here reads the same as one measured when it was booked. False only for a database error.
bool VehicleDeviation(jet::Database& db, qint32 vehicleNr, const QString& consumptionText, double& deviation,
                      QString& overflowMark)
{
    deviation = 0;
    overflowMark.clear();
    try {
        jet::Recordset v = db.OpenRecordset(QStringLiteral("SELECT Verbrauch, Toleranz FROM Fuhrpark WHERE Nr = ?"),
                                            {vehicleNr});
        if (v.RecordCount() < 1 || IsNull(v.value(0)))
            return true;
        const std::optional<double> tolerance =
            IsNull(v.value(1)) ? std::nullopt : std::optional<double>(v.value(1).toDouble());
        const ConsumptionDeviation d = DeviationOf(consumptionText, v.value(0).toDouble(), tolerance);
        deviation = d.percent;
        overflowMark = d.mark;
        return true;
    } catch (const jet::Error&) {
        return false;
    }
}

// Begins the transaction once and rolls it back if the delete does not get to its commit.
class DeleteTransaction {
public:
    explicit DeleteTransaction(jet::Database& db) : db_(db) {}
    ~DeleteTransaction()
    {
        if (begun_ && !committed_) {
            try {
                db_.Rollback();
            } catch (const jet::Error&) {
            }
        }
    }
    void begin()
    {
        if (!begun_) {
            db_.BeginTrans();
            begun_ = true;
        }
    }
    void commit()
    {
        begin();
        db_.CommitTrans();
        committed_ = true;
    }

private:
    jet::Database& db_;
    bool begun_ = false;
    bool committed_ = false;
};

} // namespace

NeighbourConsumption ComputeNeighbourConsumption(jet::Database& db, double date, qint32 vehicle, const QString& grade)
{
    NeighbourConsumption out;
    try {
        // The grade is bound, not pasted: a grade name may hold a quote.
        jet::Recordset previous = db.OpenRecordset(
            QStringLiteral("SELECT * FROM Tankdaten WHERE Datum < ? AND FPtr = ? AND Sorte = ? ORDER BY Datum "),
            {date - kOneSecond, vehicle, grade});
        qint64 previousReading = 0;
        if (previous.RecordCount() > 0) {
            previous.MoveLast();
            previousReading = previous.value(QStringLiteral("KM-Stand")).toLongLong();
        }
        jet::Recordset next = db.OpenRecordset(
            QStringLiteral("SELECT * FROM Tankdaten WHERE Datum > ? AND FPtr = ? AND Sorte = ? ORDER BY Datum "),
            {date + kOneSecond, vehicle, grade});
        if (next.RecordCount() < 1) {
            out.result = NeighbourConsumption::Done;
            return out;
        }
        next.MoveFirst();
        out.nextNr = qint32(next.value(QStringLiteral("Nr")).toLongLong());
        const qint64 nextReading = next.value(QStringLiteral("KM-Stand")).toLongLong();
        const double litres = next.value(QStringLiteral("Menge")).toDouble() * 0.01;

        // A reading counts when it is one: the following fuelling's must be a plain reading
        // (a takeover starts counting anew), the previous one may be a takeover, whose value
        // is the reading negated. Without two readings the following fuelling has no
        // kilometres and no consumption, rather than a difference against nothing.
        const bool nextCounts = nextReading > 0;
        const bool previousCounts = previousReading > 0 || previousReading < -1;
        if (!nextCounts || !previousCounts) {
            out.result = NeighbourConsumption::Done;
            return out;
        }
        const qint64 km = nextReading - std::llabs(previousReading);
        if (km <= 0) {
            out.result = NeighbourConsumption::NoKilometres;
            return out;
        }
        out.km = qint32(km);
        if (litres != 0) {
            const QString consumption = ConsumptionText(litres, qint32(km));
            out.consumption = NumberFromText(consumption);
            const qint32 nextVehicle = qint32(next.value(QStringLiteral("FPtr")).toLongLong());
            if (!VehicleDeviation(db, nextVehicle, consumption, out.deviation, out.overflowMark)) {
                out.result = NeighbourConsumption::Error;
                return out;
            }
        }
        out.result = NeighbourConsumption::Done;
        return out;
    } catch (const jet::Error&) {
        out.result = NeighbourConsumption::Error;
        return out;
    }
}

qint32 ChooseTankForReturn(const QStringList& lines)
{
    frmTLagerSelect chooser;
    chooser.lstLager->addItems(lines);
    if (!lines.isEmpty())
        chooser.lstLager->setCurrentRow(0);
    CenterAndShowForm(&chooser, true);
    return chooser.Continue;
}

bool DeleteTankEntry(jet::Database& db, ListModel& list, const TankChooser& chooser)
{
    jet::Recordset& rs = list.recordset();
    const QString status = rs.value(QStringLiteral("Status")).toString();
    const qint64 quantity = rs.value(QStringLiteral("Menge")).toLongLong();
    const QVariant dateValue = rs.value(QStringLiteral("Datum"));
    const double date = IsNull(dateValue) ? 0 : jet::toSerial(dateValue.toDateTime());
    const qint32 vehicle = qint32(rs.value(QStringLiteral("FPtr")).toLongLong());
    const QString grade = rs.value(QStringLiteral("Sorte")).toString();

    DeleteTransaction transaction(db);
    if (date != 0 && vehicle > 0) {
        const NeighbourConsumption n = ComputeNeighbourConsumption(db, date, vehicle, grade);
        if (n.result == NeighbourConsumption::Error) {
            Prompt::message(QStringLiteral("Fehler beim Rechnen des Schnitts bei der Nachbartankung"), Prompt::Icon::Warning);
            return false;
        }
        if (n.result == NeighbourConsumption::NoKilometres) {
            Prompt::message(QStringLiteral("Der Eintrag kann nicht gelöscht werden, da sonst die Nachbartankung Null "
                                           "Kilometer beinhalten würde.\r"
                                           "Editieren Sie die betroffenen Einträge oder, wenn mehrere Einträge "
                                           "gelöscht werden sollen,\r"
                                           "beginnen Sie mit dem neuesten Eintrag"),
                            Prompt::Icon::Warning);
            return false;
        }
        jet::Recordset next = db.OpenRecordset(QStringLiteral("SELECT * FROM Tankdaten WHERE Nr = ?"), {n.nextNr});
        if (next.RecordCount() < 1) {
            if (Prompt::ask(QStringLiteral("Nachbartankung kann nicht gefunden werden\r"
                                           "Ist es die letzte Tankung zu diesem Fahrzeug und mit dieser Sorte?"),
                            Prompt::Buttons::OkCancel, Prompt::Icon::None)
                != Prompt::Answer::Ok)
                return false;
        } else {
            transaction.begin();
            // When the list shows the following fuelling, it is written through the list,
            // so that its row shows the new figures at once; the list then stands on the
            // fuelling to delete again.
            const jet::Recordset::Bookmark toDelete = rs.bookmark();
            const bool listed = rs.Seek(QStringLiteral("PrimaryKey"), {n.nextNr});
            jet::Recordset& target = listed ? rs : next;
            target.Edit();
            target.setValue(QStringLiteral("KM"), n.km);
            target.setValue(QStringLiteral("Verbrauch"), n.consumption);
            target.setValue(QStringLiteral("Schnitt"), n.deviation);
            target.setValue(QStringLiteral("#Overflow"), n.overflowMark.isEmpty() ? QVariant() : QVariant(n.overflowMark));
            target.Update();
            if (listed) {
                list.RowChanged(rs.AbsolutePosition());
                rs.setBookmark(toDelete);
            }
        }
    }
    transaction.begin();
    list.DeleteCurrent();

    const bool ownFuelling = status.contains(QLatin1String("System")) || status == QLatin1String("Eigentankung");
    if (ownFuelling && quantity >= 1 && !grade.isEmpty()) {
        jet::Recordset tanks = db.OpenRecordset(
            QStringLiteral("SELECT Lager.Nr, Lager.Bezeichnung FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr "
                           "WHERE Sorten.Bezeichnung = ? ORDER BY Lager.Nr"),
            {grade});
        if (tanks.RecordCount() > 0) {
            QStringList lines;
            for (tanks.MoveFirst(); !tanks.IsEOF(); tanks.MoveNext()) {
                QString line = QString::number(tanks.value(0).toLongLong());
                const QString name = tanks.value(1).toString();
                if (!name.isEmpty())
                    line += QStringLiteral("  ") + name;
                lines << line;
            }
            const qint32 chosen = chooser(lines);
            if (chosen >= 0) {
                jet::Recordset tank = db.OpenRecordset(QStringLiteral("SELECT * FROM Lager WHERE Nr = ?"), {chosen});
                if (tank.RecordCount() > 0) {
                    tank.Edit();
                    tank.setValue(QStringLiteral("Menge"), tank.value(QStringLiteral("Menge")).toDouble() + double(quantity));
                    tank.Update();
                }
            }
        }
    }
    transaction.commit();
    return true;
}
