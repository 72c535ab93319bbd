/*
 * Writes a StaffEntry into a recordset row. Both entry points go through Store, which hands
 * WriteAll to StoreRow as a callback, and the change flag decides whether an empty box is skipped
 * or written as Null.
 */
#include "staff/staff_save.h"

#include "platform/JetError.h"
#include "shell/conversions.h"
#include "shell/row_store.h"

namespace {

// Code is a whole number in the table; a text that is none cannot be stored.
QVariant FieldValue(const QString& field, const QString& text)
{
    if (field != QLatin1String("Code"))
        return text;
    bool ok = false;
    const qint64 code = text.toLongLong(&ok);
    // An empty text never gets here, since WriteAll deals with it first; "12a" throws, which ends
    // WriteAll before the remaining fields are set.
    if (!ok)
        throw jet::Error(13, QStringLiteral("Typen unverträglich"));
    return code;
}

void WriteAll(jet::Recordset& rs, const StaffEntry& entry, bool change)
{
    for (const auto& [field, text] : entry.texts) {
        if (!text.isEmpty())
            rs.setValue(field, FieldValue(field, text));
        else if (change)
            rs.setValue(field, QVariant());
    }
    // A change must write 0 as well, or a person once locked would stay locked after the box is
    // cleared.
    if (change || entry.locked)
        rs.setValue(QStringLiteral("Sperre"), entry.locked ? -1 : 0);
    if (change || entry.groups > 0)
        rs.setValue(QStringLiteral("Gruppe"), entry.groups);
    for (const auto& [field, text] : entry.dates) {
        if (!text.isEmpty())
            rs.setValue(field, DateFromText(text));
        else if (change)
            rs.setValue(field, QVariant());
    }
}

void Store(jet::Recordset& rs, const StaffEntry& entry, bool change)
{
    StoreRow(rs, change, [&](jet::Recordset& row) { WriteAll(row, entry, change); });
}

} // namespace

void StoreNewStaff(jet::Recordset& rs, const StaffEntry& entry) { Store(rs, entry, false); }

void StoreStaffChange(jet::Recordset& rs, const StaffEntry& entry) { Store(rs, entry, true); }
