/*
 * Writes the editor's entry into a row of Fuhrpark. New and changed vehicles take the same path,
 * Store and then WriteAll inside StoreRow's callback; the change flag decides whether empty or
 * zero entries are skipped or written out. FieldValue converts each text by its field name just
 * before it is set.
 */
#include "vehicles/vehicle_save.h"

#include "platform/JetError.h"
#include "shell/conversions.h"
#include "shell/row_store.h"

#include <QStringList>

namespace {

bool IsWhole(const QString& field)
{
    static const QStringList fields = {QStringLiteral("Code"),       QStringLiteral("Rabatt"),
                                       QStringLiteral("Intervall1"), QStringLiteral("Intervall2"),
                                       QStringLiteral("KM-ULimit"),  QStringLiteral("KM-OLimit")};
    return fields.contains(field);
}

bool IsDecimal(const QString& field)
{
    static const QStringList fields = {QStringLiteral("MaxMenge"), QStringLiteral("Verbrauch"),
                                       QStringLiteral("Toleranz")};
    return fields.contains(field);
}

bool IsDate(const QString& field)
{
    return field == QLatin1String("Termin1") || field == QLatin1String("Termin2");
}

// The typed value of a checked text: numbers as numbers (a decimal from its comma text),
// dates as day numbers; a text that is none cannot be stored.
QVariant FieldValue(const QString& field, const QString& text)
{
    // Stays true for plain texts and dates, so only a failed number conversion raises error 13.
    // "12,5" becomes 12.5 for Verbrauch but is refused for Rabatt, which must be whole.
    bool ok = true;
    QVariant value = text;
    if (IsWhole(field))
        value = text.toLongLong(&ok);
    else if (IsDecimal(field))
        value = QString(text).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    else if (IsDate(field))
        value = DateFromText(text);
    if (!ok)
        throw jet::Error(13, QStringLiteral("Typen unverträglich"));
    return value;
}

void WriteAll(jet::Recordset& rs, const VehicleEntry& entry, bool change)
{
    // 0 is a valid person number here. -1 writes nothing in either case, and -2 clears the link
    // only on a change, as a new row has none to clear.
    if (entry.pendingPersonNr >= 0)
        rs.setValue(QStringLiteral("#PPtr"), entry.pendingPersonNr);
    else if (change && entry.pendingPersonNr == -2)
        rs.setValue(QStringLiteral("#PPtr"), QVariant());
    for (const auto& [field, text] : entry.texts) {
        if (!text.isEmpty())
            rs.setValue(field, FieldValue(field, text));
        else if (change)
            rs.setValue(field, QVariant());
    }
    // On a change the 0 must be written too, or an unlocked vehicle would keep its old -1.
    if (change || entry.locked)
        rs.setValue(QStringLiteral("Sperre"), entry.locked ? -1 : 0);
    if (change || entry.groups > 0)
        rs.setValue(QStringLiteral("Gruppe"), entry.groups);
    // An account ends here, so whatever its row holds in Sorte and KM-Stand stays untouched.
    if (entry.atm) {
        if (change || entry.cardPayment)
            rs.setValue(QStringLiteral("BK-Bezahlung"), entry.cardPayment ? -1 : 0);
        return;
    }
    // a change stores the grades as the stations get them, no grade included
    if (change || entry.sorte > 0)
        rs.setValue(QStringLiteral("Sorte"), entry.sorte);
    // Written without a condition, so a new row also gets a 0 here instead of the table's default.
    rs.setValue(QStringLiteral("KM-Stand"), entry.kmStand);
}

void Store(jet::Recordset& rs, const VehicleEntry& entry, bool change)
{
    // FieldValue can throw when some fields are already set, so the writes run inside StoreRow,
    // which has to drop the unfinished row.
    StoreRow(rs, change, [&](jet::Recordset& row) { WriteAll(row, entry, change); });
}

} // namespace

void StoreNewVehicle(jet::Recordset& rs, const VehicleEntry& entry) { Store(rs, entry, false); }

void StoreVehicleChange(jet::Recordset& rs, const VehicleEntry& entry) { Store(rs, entry, true); }
