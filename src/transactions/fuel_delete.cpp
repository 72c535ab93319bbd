#include "transactions/fuel_delete.h"

#include "link/fuel_figures.h"
#include "platform/Prompt.h"
#include "shell/field_values.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"
#include "transactions/frmTLagerSelect.h"
#include "transactions/fuel_save.h"

#include <QListWidget>

namespace {

constexpr double kOneSecond = 1.0 / 86400.0;

// Rolls the transaction back if the delete does not get to its commit.
class DeleteTransaction {
public:
    explicit DeleteTransaction(jet::Database& db) : db_(db) { db_.BeginTrans(); }
    ~DeleteTransaction() { rollback(); }
    // Ends it without a trace, before the reason is shown: no message waits inside it.
    void rollback()
    {
        if (open_) {
            open_ = false;
            try {
                db_.Rollback();
            } catch (const jet::Error&) {
            }
        }
    }
    void commit()
    {
        db_.CommitTrans();
        open_ = false;
    }

private:
    jet::Database& db_;
    bool open_ = true;
};

// The refusals of a measured following fuelling, shown; true when the delete may go on.
bool FollowingAccepted(const NeighbourConsumption& n)
{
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
    return true;
}

// The tank that gets the fuel of an own fuelling back, as the user chose it; none when the
// fuelling gives nothing back, no tank holds its grade or the user chose none.
std::optional<qint32> AskForReturnTank(jet::Database& db, const QString& status, qint64 quantity, const QString& grade,
                                       const TankChooser& chooser)
{
    const bool ownFuelling = status.contains(QLatin1String("System")) || status == QLatin1String("Eigentankung");
    if (!ownFuelling || quantity < 1 || grade.isEmpty())
        return std::nullopt;
    QStringList lines;
    jet::Recordset tanks = db.OpenRecordset(
        QStringLiteral("SELECT Lager.Nr, Lager.Bezeichnung FROM Lager INNER JOIN Sorten ON Lager.Sorte = Sorten.Nr "
                       "WHERE Sorten.Bezeichnung = ? ORDER BY Lager.Nr"),
        {grade});
    for (; !tanks.IsEOF(); tanks.MoveNext()) {
        QString line = QString::number(tanks.value(0).toLongLong());
        const QString name = tanks.value(1).toString();
        if (!name.isEmpty())
            line += QStringLiteral("  ") + name;
        lines << line;
    }
    if (lines.isEmpty())
        return std::nullopt;
    const qint32 chosen = chooser(lines);
    return chosen >= 0 ? std::optional<qint32>(chosen) : std::nullopt;
}

// Writes the new figures into the following fuelling. When the list shows it, it is written
// through the list, so that its row shows them at once; the list then stands on the fuelling
// to delete again.
void WriteFollowing(jet::Database& db, ListModel& list, const NeighbourConsumption& n)
{
    jet::Recordset& rs = list.recordset();
    const jet::Recordset::Bookmark toDelete = rs.bookmark();
    const bool listed = rs.Seek(QStringLiteral("PrimaryKey"), {n.nextNr});
    jet::Recordset next;
    if (!listed)
        next = db.OpenRecordset(QStringLiteral("SELECT * FROM Tankdaten WHERE Nr = ?"), {n.nextNr});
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
        const Remeasured m = MeasureAgainstPrevious(db, n.previous, *n.following, vehicle);
        if (m.leg.belowOne()) {
            out.result = NeighbourConsumption::NoKilometres;
            return out;
        }
        out.km = m.figures.km.value_or(0);
        out.consumption = m.figures.consumption.value_or(0);
        out.deviation = m.figures.deviation;
        out.overflowMark = m.figures.mark;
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
    const bool hasFollowing = date != 0 && vehicle > 0;

    // Every question comes first: the write transaction holds the database against every
    // other workstation's fetch and save, so it never waits for the user.
    if (hasFollowing) {
        const NeighbourConsumption n = ComputeNeighbourConsumption(db, date, vehicle, grade);
        if (!FollowingAccepted(n))
            return false;
        if (n.nextNr < 0
            && Prompt::ask(QStringLiteral("Nachbartankung kann nicht gefunden werden\r"
                                          "Ist es die letzte Tankung zu diesem Fahrzeug und mit dieser Sorte?"),
                           Prompt::Buttons::OkCancel, Prompt::Icon::None)
                   != Prompt::Answer::Ok)
            return false;
    }
    const std::optional<qint32> tank = AskForReturnTank(db, status, quantity, grade, chooser);

    DeleteTransaction transaction(db);
    if (hasFollowing) {
        // Measured again now that nobody else writes: another workstation may have booked or
        // deleted a fuelling of this vehicle while the questions were open.
        const NeighbourConsumption n = ComputeNeighbourConsumption(db, date, vehicle, grade);
        if (n.result != NeighbourConsumption::Done) {
            transaction.rollback();
            FollowingAccepted(n);
            return false;
        }
        if (n.nextNr >= 0)
            WriteFollowing(db, list, n);
    }
    list.DeleteCurrent();
    // as in the editors: a tank whose stock is not kept (Null) keeps none, and a tank gone
    // meanwhile takes nothing
    if (tank)
        BookTankStock(db, *tank, quantity);
    transaction.commit();
    return true;
}
