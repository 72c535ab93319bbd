#include "maintenance/master_data_files.h"

#include "link/fleet_sync.h"
#include "link/station_records.h"
#include "platform/Cp1252.h"
#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "platform/JetRecordset.h"

#include <QSaveFile>
#include <cmath>
#include <optional>

namespace {

const QString kNoRows = QStringLiteral("Keine Einträge, Alte Datei bleibt erhalten");
const QString kNullUse = QStringLiteral("Unzulässige Verwendung von Null");

// A row whose value does not fit the station's field: the file is not written.
struct DoesNotFit {
    qint64 nr;
    QString field;
};

QString Hex(quint64 value, int width)
{
    return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper();
}

// A Long of the table as the old program's Hex wrote it: a negative one in its 32-bit form.
quint64 LongBits(qint64 value)
{
    return static_cast<quint32>(static_cast<qint32>(value));
}

std::optional<qint64> Whole(const jet::Recordset& rs, const QString& field)
{
    const QVariant v = rs.value(field);
    if (v.isNull())
        return std::nullopt;
    // a Double (MaxMenge) is rounded to the nearest, halves to the even one, as Hex did
    return static_cast<qint64>(std::nearbyint(v.toDouble()));
}

bool IsSet(const jet::Recordset& rs, const QString& field)
{
    // the card payment exists only in the card-terminal mode's tables
    if (rs.fieldIndex(field) < 0)
        return false;
    const std::optional<qint64> v = Whole(rs, field);
    return v && *v != 0;
}

// The value in width hexadecimal digits when it is greater than 0, zeros otherwise; a value
// wider than the field is refused.
QString PositiveField(const jet::Recordset& rs, qint64 nr, const QString& field, int width)
{
    const std::optional<qint64> v = Whole(rs, field);
    if (!v || *v <= 0)
        return QString(width, QLatin1Char('0'));
    if (*v >= (qint64(1) << (4 * width)))
        throw DoesNotFit{nr, field};
    return Hex(static_cast<quint64>(*v), width);
}

// Gruppe keeps the last two digits of a larger value: the stations know eight groups.
QString GroupField(const jet::Recordset& rs)
{
    const std::optional<qint64> v = Whole(rs, QStringLiteral("Gruppe"));
    if (!v || *v <= 0)
        return QStringLiteral("00");
    return Hex(LongBits(*v), 2).right(2);
}

QString CodeField(const jet::Recordset& rs)
{
    const std::optional<qint64> v = Whole(rs, QStringLiteral("Code"));
    return v ? Hex(LongBits(*v), 8) : QStringLiteral("00000000");
}

qint64 RowNr(const jet::Recordset& rs)
{
    const qint64 nr = rs.value(QStringLiteral("Nr")).toLongLong();
    if (nr < 0 || nr > kHighestID8Nr)
        throw DoesNotFit{nr, QStringLiteral("Nr")};
    return nr;
}

QString StaffLine(const jet::Recordset& rs)
{
    const qint64 nr = RowNr(rs);
    const QString code = CodeField(rs);
    const QVariant name = rs.value(QStringLiteral("Name"));
    if (name.isNull())
        throw jet::Error(94, kNullUse);
    return QStringLiteral("P0 ") + ID8(nr) + QLatin1Char(' ') + code + QLatin1Char(' ') + GroupField(rs)
           + QLatin1Char(' ') + (IsSet(rs, QStringLiteral("Sperre")) ? QStringLiteral("10") : QStringLiteral("00"))
           + QLatin1Char(' ') + (name.toString().left(6) + QString(10, QLatin1Char(' '))).left(10);
}

QString VehicleLine(const jet::Recordset& rs)
{
    const qint64 nr = RowNr(rs);
    const QString code = CodeField(rs);
    const QString maxMenge = PositiveField(rs, nr, QStringLiteral("MaxMenge"), 4);
    const std::optional<qint64> km = Whole(rs, QStringLiteral("KM-Stand"));
    if (!km)
        throw jet::Error(94, kNullUse);
    const QString lower = PositiveField(rs, nr, QStringLiteral("KM-ULimit"), 4);
    const QString upper = PositiveField(rs, nr, QStringLiteral("KM-OLimit"), 4);
    const qint64 sorte = Whole(rs, QStringLiteral("Sorte")).value_or(0);

    // 1: the odometer is not asked; 2: the station takes the reading over
    const qint64 odometer = *km == 1 ? 0 : (*km < 0 ? -*km : *km);
    qint64 mode = *km == 1 ? 1 : (*km < 0 ? 2 : 0);
    if (IsSet(rs, QStringLiteral("Sperre")))
        mode |= 16;
    mode |= sorte & 192;
    const QString pumps = sorte > 0 ? Hex(static_cast<quint64>(sorte & 15), 2) : QStringLiteral("00");
    const QString kmProc = (sorte & 16) ? QStringLiteral("3") : QStringLiteral("1");

    return QStringLiteral("F0 ") + ID8(nr) + QLatin1Char(' ') + code + QLatin1Char(' ') + maxMenge + QLatin1Char(' ')
           + Hex(static_cast<quint64>(odometer), 8).right(8) + QLatin1Char(' ') + lower + QLatin1Char(' ') + upper
           + QLatin1Char(' ') + pumps + QLatin1Char(' ') + GroupField(rs) + QLatin1Char(' ')
           + QString::number(mode, 16).toUpper() + QLatin1Char(' ') + kmProc + QLatin1Char(' ');
}

QString AccountLine(const jet::Recordset& rs)
{
    const qint64 nr = RowNr(rs);
    const QString yes = QStringLiteral("Ja ");
    const QString no = QStringLiteral("   ");
    return QStringLiteral("A0 ") + ID8(nr) + QLatin1Char(' ') + CodeField(rs) + QLatin1Char(' ')
           + (IsSet(rs, QStringLiteral("Sperre")) ? yes : no)
           + (IsSet(rs, QStringLiteral("BK-Bezahlung")) ? yes : no);
}

} // namespace

MasterDataFileResult WriteMasterDataFile(jet::Database& db, MasterDataFile kind, const QString& path)
{
    MasterDataFileResult result;
    const bool staff = kind == MasterDataFile::Personaldatei;
    const QString failure =
        staff ? QStringLiteral("Fehler beim Erstellen der Personaldatei") : QStringLiteral("Fehler beim Erstellen der Fuhrparkdatei");
    try {
        jet::Recordset rs = db.OpenTable(staff ? QStringLiteral("Personal") : QStringLiteral("Fuhrpark"));
        if (rs.IsEOF()) {
            result.warning = kNoRows;
            return result;
        }
        // the old file stays until the new one is whole
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            throw jet::Error(75, file.errorString());
        const auto put = [&file](const QString& line) { file.write(Cp1252::encode(line + QStringLiteral("\r\n"))); };
        put(staff ? kStaffFileHeader : (kind == MasterDataFile::Fuhrparkdatei ? kFleetFileHeader : kAccountFileHeader));
        for (; !rs.IsEOF(); rs.MoveNext()) {
            put(staff ? StaffLine(rs) : (kind == MasterDataFile::Fuhrparkdatei ? VehicleLine(rs) : AccountLine(rs)));
            ++result.lines;
        }
        if (!file.commit())
            throw jet::Error(75, file.errorString());
        result.written = true;
    } catch (const DoesNotFit& row) {
        result.lines = 0;
        result.warning = row.field == QLatin1String("Nr")
                             ? QStringLiteral("Die Nr %1 ist für die Stationen zu groß.").arg(row.nr)
                             : QStringLiteral("Der Wert %1 von Nr %2 passt nicht in das Feld der Stationen.")
                                   .arg(row.field)
                                   .arg(row.nr);
        result.warning += QStringLiteral(" Die Datei wurde nicht erstellt, Alte Datei bleibt erhalten.");
    } catch (const jet::Error& e) {
        result.lines = 0;
        result.warning = failure + QStringLiteral("\rCode: ") + e.description();
    }
    return result;
}

QString DeleteAllMasterData(jet::Database& db, const QString& table)
{
    try {
        db.Execute(QStringLiteral("DELETE FROM [%1]").arg(table));
    } catch (const jet::Error& e) {
        return QStringLiteral("Fehler beim Löschen der Datenbank\rCode: ") + e.description();
    }
    return {};
}

int FillFleetSyncListFromFleet(jet::Database& db)
{
    ClearFleetSyncList();
    jet::Recordset rs = db.OpenRecordset(QStringLiteral("SELECT Nr, [KM-Stand] FROM Fuhrpark WHERE [KM-Stand] > 5"));
    for (; !rs.IsEOF(); rs.MoveNext())
        if (!rs.isNull(QStringLiteral("KM-Stand")))
            AddFleetSyncEntry(rs.value(0).toInt(), rs.value(1).toInt());
    return FleetSyncCount();
}
