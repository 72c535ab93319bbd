/*
 * Turns the filled criteria into the staff list's SQL. StaffSelectionConditions appends one " AND
 * ..." term per filled criterion, and StaffSelectionSql puts WHERE in place of the first AND.
 * CheckSlotState stands apart and reads a single kept check slot.
 */
#include "staff/staff_selection.h"

#include "shell/conversions.h"
#include "shell/sql_text.h"

QString StaffSelectionConditions(const StaffCriteria& c, const QString& table)
{
    const auto field = [&table](const QString& name) { return table.isEmpty() ? SqlName(name) : SqlField(table, name); };
    QString w;
    auto like = [&w, &field](const QString& name, const QString& pattern) {
        if (!pattern.isEmpty())
            w += QStringLiteral(" AND ") + field(name) + QStringLiteral(" LIKE ") + SqlQuoted(pattern);
    };
    for (const auto& [name, pattern] : c.texts)
        like(name, pattern);
    for (const auto& [name, pattern] : c.userColumns)
        like(name, pattern);
    if (c.locked)
        w += QStringLiteral(" AND ") + field(QStringLiteral("Sperre")) + QStringLiteral(" = -1");
    // The whole bit sum is compared, not single bits: 5 (groups 1 and 3) does not find a person
    // who is also in group 2, whose sum is 7.
    if (c.groups != 0)
        w += QStringLiteral(" AND ") + field(QStringLiteral("Gruppe")) + QStringLiteral(" = ") + QString::number(c.groups);
    for (const auto& [name, date] : {std::pair{QStringLiteral("GebDatum"), c.gebDatum},
                                     std::pair{QStringLiteral("Termin1"), c.termin1},
                                     std::pair{QStringLiteral("Termin2"), c.termin2}}) {
        if (!date.isEmpty())
            w += QStringLiteral(" AND ") + field(name) + QStringLiteral(" = ") + DayNumber(date);
    }
    return w;
}

QString StaffSelectionSql(const StaffCriteria& criteria)
{
    const QString w = StaffSelectionConditions(criteria);
    if (w.isEmpty())
        return QStringLiteral("SELECT * FROM Personal ");
    // " AND" goes, so the condition keeps its leading blank
    return QStringLiteral(" SELECT * FROM Personal WHERE ") + w.mid(4);
}

int CheckSlotState(const QString& slot)
{
    if (slot.isEmpty())
        return -1;
    bool ok = false;
    const qint64 value = slot.trimmed().toLongLong(&ok);
    // " 1 " and "-1" give 1, "0" and "abc" give 0; a slot holding only blanks is not empty and so
    // gives 0 too.
    return ok && value != 0 ? 1 : 0;
}
