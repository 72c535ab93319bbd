/*
 * Translates between the texts in which settings are stored and the values the administration
 * windows work with, and makes two changes to the database itself. The text conversions touch no
 * shared state and answer unusable input with a default or with nothing, so no conversion error
 * reaches their callers. The bulk update passes a jet::Error on after undoing its work, while the
 * mode switch turns it into a result with a text.
 */
#include "admin/admin_settings.h"

#include "shell/schema.h"
#include "shell/startup.h"

namespace {

QString trimmed(const QString& text)
{
    return text.trimmed();
}

} // namespace

// The comparison is exact and untrimmed, so "45", " 1" and an empty text all select intervals.
AutoTimeOption AutoTimeOptionFor(const QString& stored)
{
    if (stored == QLatin1String("0"))
        return kAutoOff;
    if (stored == QLatin1String("1"))
        return kAutoAtStart;
    return kAutoInterval;
}

QString ProposedInterval(const QString& stored)
{
    return stored == QLatin1String("0") || stored == QLatin1String("1") ? QStringLiteral("60") : stored;
}

QString AutoTimeToStore(AutoTimeOption option, const QString& intervalText)
{
    switch (option) {
    case kAutoInterval: {
        const QString text = trimmed(intervalText);
        if (text.isEmpty())
            return QStringLiteral("0");
        try {
            return QString::number(ToInt16(text));
        } catch (const StartupFailure&) {
            // the field's own check lets no such text through; off is the safe reading
            return QStringLiteral("0");
        }
    }
    case kAutoAtStart:
        return QStringLiteral("1");
    case kAutoOff:
        break;
    }
    return QStringLiteral("0");
}

std::optional<QString> ListIntervalToStore(const QString& text)
{
    QString value = trimmed(text);
    if (value.isEmpty())
        value = QStringLiteral("30");
    try {
        // Called only for its exception: the text itself is returned, so "007" stays "007" here,
        // where AutoTimeToStore would give "7".
        ToInt16(value);
    } catch (const StartupFailure&) {
        return std::nullopt;
    }
    return value;
}

// Boxes 0 and 2 checked give 1 + 4 = 5. The bits must fit an int, which limits how many boxes the
// list may hold.
int BitMask(const std::vector<bool>& checked)
{
    int mask = 0;
    for (size_t i = 0; i < checked.size(); ++i)
        if (checked[i])
            mask |= 1 << i;
    return mask;
}

void SetAllBits(jet::Database& db, BitField field, int mask)
{
    QString sql;
    switch (field) {
    case BitField::StaffGroups:
        sql = QStringLiteral("UPDATE Personal SET Gruppe = ?");
        break;
    case BitField::VehicleGroups:
        sql = QStringLiteral("UPDATE Fuhrpark SET Gruppe = ?");
        break;
    case BitField::VehicleGrades:
        sql = QStringLiteral("UPDATE Fuhrpark SET Sorte = ?");
        break;
    }
    // every row or, on an error, none: a failing row may not leave the rows before it changed
    db.BeginTrans();
    // BeginTrans stays outside the try, so its own failure is not followed by a rollback of a
    // transaction that never began.
    try {
        db.Execute(sql, {mask});
        db.CommitTrans();
    } catch (const jet::Error&) {
        db.Rollback();
        throw;
    }
}

QString OperationModeValue(bool atm)
{
    return atm ? QStringLiteral("ATM") : QStringLiteral(" ");
}

ModeSwitchResult SwitchOperationMode(jet::Database& db, ExclusiveLock& lock, const QString& path,
                                     const QString& userName, bool atm)
{
    // another copy would go on working under the old mode with the fields changed under it
    if (!lock.tryExclusive() && lock.fileOpen())
        return {false, jet::Error::fromNumber(jet::kFileInUse).description()};
    try {
        jet::Recordset daten = db.OpenTable(QStringLiteral("Daten"));
        // An empty table has no row to edit; the throw sends this case through the same catch as
        // an engine error.
        if (daten.IsEOF())
            throw jet::Error::fromNumber(jet::kNoCurrentRecord);
        daten.Edit();
        daten.setValue(QStringLiteral("OperationMode"), OperationModeValue(atm));
        daten.Update();
        daten.Close();
        db.Close();
        // If opening fails, the new mode is already stored and db stays closed, so a caller cannot
        // count on an open database after a failed result.
        db = jet::Database::open(path, userName);
        UpgradeDatabaseSchema(db);
        return {};
    } catch (const jet::Error& e) {
        return {false, e.description()};
    }
}

bool FleetSyncOn(const QString& stored)
{
    bool ok = false;
    const double value = stored.trimmed().toDouble(&ok);
    // " 1 " and "1.0" count as on, "2" and an empty text as off.
    return ok && value == 1.0;
}
