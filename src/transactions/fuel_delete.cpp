#include "transactions/fuel_delete.h"

#include "link/fuel_figures.h"
#include "platform/Prompt.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"
#include "transactions/frmTLagerSelect.h"
#include "transactions/fuel_save.h"


namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

bool IsNull(const QVariant& v) { return !v.isValid() || v.isNull(); }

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
        // The deleted fuelling itself lies at date: the neighbours lie more than a second away.
        NeighbourSearch search(db);
        const Neighbours n = search.find(vehicle, grade, date - kOneSecond, date + kOneSecond);
        out.result = NeighbourConsumption::Done;
        if (!n.following)
            return out;
        out.nextNr = n.following->nr;
        // The following fuelling is measured from the reading before the deleted one, by the
        // same rule as from a fuelling of its own; without two readings it has no kilometres.
        const Leg leg = KmToFollowing(n.previous ? n.previous->odometer.value_or(0) : 0, n.following->odometer);
        if (leg.belowOne()) {
            out.result = NeighbourConsumption::NoKilometres;
            return out;
        }
        if (!leg.measured)
            return out;
        out.km = qint32(leg.km);
        if (n.following->litres() != 0) {
            const QString consumption = ConsumptionText(n.following->litres(), leg.km);
            out.consumption = NumberFromText(consumption);
            const ConsumptionDeviation d =
                DeviationOf(consumption, ReadVehicleNominal(db, n.following->vehicle.value_or(vehicle), false));
            out.deviation = d.percent;
            out.overflowMark = d.mark;
        }
        return out;
    } catch (const jet::Error&) {
        out = NeighbourConsumption{};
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
                // as in the editors: a tank whose stock is not kept (Null) keeps none, and a
                // tank gone meanwhile takes nothing
                BookTankStock(db, chosen, quantity);
            }
        }
    }
    transaction.commit();
    return true;
}
