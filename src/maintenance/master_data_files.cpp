#include "maintenance/master_data_files.h"

#include "link/fleet_sync.h"
#include "link/station_records.h"
#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/JetDatabase.h"
#include "platform/JetError.h"
#include "platform/JetRecordset.h"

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

// The columns of the table, looked up once per file: a name lookup for every field of
// 100,000 rows would cost more than the writing.
struct Columns {
    explicit Columns(const jet::Recordset& rs)
        : nr(rs.fieldIndex(QStringLiteral("Nr"))), code(rs.fieldIndex(QStringLiteral("Code"))),
          name(rs.fieldIndex(QStringLiteral("Name"))), groups(rs.fieldIndex(QStringLiteral("Gruppe"))),
          locked(rs.fieldIndex(QStringLiteral("Sperre"))), maxMenge(rs.fieldIndex(QStringLiteral("MaxMenge"))),
          odometer(rs.fieldIndex(QStringLiteral("KM-Stand"))), lower(rs.fieldIndex(QStringLiteral("KM-ULimit"))),
          upper(rs.fieldIndex(QStringLiteral("KM-OLimit"))), sorte(rs.fieldIndex(QStringLiteral("Sorte"))),
          // the card payment exists only in the card-terminal mode's tables
          cardPayment(rs.fieldIndex(QStringLiteral("BK-Bezahlung")))
    {
    }
    int nr, code, name, groups, locked, maxMenge, odometer, lower, upper, sorte, cardPayment;
};

std::optional<qint64> Whole(const jet::Recordset& rs, int column)
{
    if (column < 0)
        return std::nullopt;
    const QVariant v = rs.value(column);
    if (v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return v.toLongLong();
    // a Double (MaxMenge) is rounded to the nearest, halves to the even one, as Hex did
    return static_cast<qint64>(std::nearbyint(v.toDouble()));
}

bool IsSet(const jet::Recordset& rs, int column)
{
    const std::optional<qint64> v = Whole(rs, column);
    return v && *v != 0;
}

// The value in width hexadecimal digits when it is greater than 0, zeros otherwise; a value
// wider than the field is refused.
QString PositiveField(const jet::Recordset& rs, qint64 nr, int column, const char* field, int width)
{
    const std::optional<qint64> v = Whole(rs, column);
    if (!v || *v <= 0)
        return QString(width, QLatin1Char('0'));
    if (*v >= (qint64(1) << (4 * width)))
        throw DoesNotFit{nr, QString::fromLatin1(field)};
    return Hex(static_cast<quint64>(*v), width);
}

// Gruppe keeps the last two digits of a larger value: the stations know eight groups.
QString GroupField(const jet::Recordset& rs, const Columns& c)
{
    const std::optional<qint64> v = Whole(rs, c.groups);
    if (!v || *v <= 0)
        return QStringLiteral("00");
    return Hex(LongBits(*v), 2).right(2);
}

QString CodeField(const jet::Recordset& rs, const Columns& c)
{
    const std::optional<qint64> v = Whole(rs, c.code);
    return v ? Hex(LongBits(*v), 8) : QStringLiteral("00000000");
}

qint64 RowNr(const jet::Recordset& rs, const Columns& c)
{
    const qint64 nr = rs.value(c.nr).toLongLong();
    if (nr < 0 || nr > kHighestID8Nr)
        throw DoesNotFit{nr, QStringLiteral("Nr")};
    return nr;
}

QString StaffLine(const jet::Recordset& rs, const Columns& c)
{
    const qint64 nr = RowNr(rs, c);
    const QString code = CodeField(rs, c);
    const QVariant name = rs.value(c.name);
    if (name.isNull())
        throw jet::Error(94, kNullUse);
    return QStringLiteral("P0 ") + ID8(nr) + QLatin1Char(' ') + code + QLatin1Char(' ') + GroupField(rs, c)
           + QLatin1Char(' ') + (IsSet(rs, c.locked) ? QStringLiteral("10") : QStringLiteral("00"))
           + QLatin1Char(' ') + (name.toString().left(6) + QString(10, QLatin1Char(' '))).left(10);
}

QString VehicleLine(const jet::Recordset& rs, const Columns& c)
{
    const qint64 nr = RowNr(rs, c);
    const QString code = CodeField(rs, c);
    const QString maxMenge = PositiveField(rs, nr, c.maxMenge, "MaxMenge", 4);
    const std::optional<qint64> km = Whole(rs, c.odometer);
    if (!km)
        throw jet::Error(94, kNullUse);
    const QString lower = PositiveField(rs, nr, c.lower, "KM-ULimit", 4);
    const QString upper = PositiveField(rs, nr, c.upper, "KM-OLimit", 4);
    const qint64 sorte = Whole(rs, c.sorte).value_or(0);

    // 1: the odometer is not asked; 2: the station takes the reading over
    const qint64 odometer = *km == 1 ? 0 : (*km < 0 ? -*km : *km);
    qint64 mode = *km == 1 ? 1 : (*km < 0 ? 2 : 0);
    if (IsSet(rs, c.locked))
        mode |= 16;
    mode |= sorte & 192;
    const QString pumps = sorte > 0 ? Hex(static_cast<quint64>(sorte & 15), 2) : QStringLiteral("00");
    const QString kmProc = (sorte & 16) ? QStringLiteral("3") : QStringLiteral("1");

    return QStringLiteral("F0 ") + ID8(nr) + QLatin1Char(' ') + code + QLatin1Char(' ') + maxMenge + QLatin1Char(' ')
           + Hex(static_cast<quint64>(odometer), 8).right(8) + QLatin1Char(' ') + lower + QLatin1Char(' ') + upper
           + QLatin1Char(' ') + pumps + QLatin1Char(' ') + GroupField(rs, c) + QLatin1Char(' ')
           + QString::number(mode, 16).toUpper() + QLatin1Char(' ') + kmProc + QLatin1Char(' ');
}

QString AccountLine(const jet::Recordset& rs, const Columns& c)
{
    const qint64 nr = RowNr(rs, c);
    const QString yes = QStringLiteral("Ja ");
    const QString no = QStringLiteral("   ");
    return QStringLiteral("A0 ") + ID8(nr) + QLatin1Char(' ') + CodeField(rs, c) + QLatin1Char(' ')
           + (IsSet(rs, c.locked) ? yes : no) + (IsSet(rs, c.cardPayment) ? yes : no);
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
        FileWrites::Options options;
        options.foreign = true;
        // the settings name it for the stations: a link under the name is replaced, not followed
        options.replaceName = true;
        // sent to the stations by whichever clerk sends next
        options.shared = true;
        FileWrites::Replacement file(path, options);
        if (!file.open())
            throw jet::Error(75, file.result().text);
        const auto put = [&file](const QString& line) { file.write(Cp1252::encode(line + QStringLiteral("\r\n"))); };
        put(staff ? kStaffFileHeader : (kind == MasterDataFile::Fuhrparkdatei ? kFleetFileHeader : kAccountFileHeader));
        const Columns columns(rs);
        for (; !rs.IsEOF(); rs.MoveNext()) {
            put(staff ? StaffLine(rs, columns)
                      : (kind == MasterDataFile::Fuhrparkdatei ? VehicleLine(rs, columns) : AccountLine(rs, columns)));
            ++result.lines;
        }
        if (!file.commit().ok())
            throw jet::Error(75, file.result().text);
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
