#include "reports/report_query.h"

#include "platform/JetDatabase.h"
#include "platform/JetTypes.h"
#include "reports/report_selection.h"
#include "reports/reports_state.h"
#include "shell/conversions.h"

#include <algorithm>
#include <cmath>

namespace Reports {

namespace {

QString SerialText(double serial)
{
    if (serial == std::floor(serial))
        return QString::number(qint64(serial));
    return QString::number(serial, 'g', 17);
}

} // namespace

QString FieldTerm(const QString& field)
{
    if (field.contains(QLatin1Char(']')))
        return QStringLiteral("Tankdaten.") + jet::quoteName(field);
    return QStringLiteral("Tankdaten.[") + field + QLatin1Char(']');
}

QString DateRangeCondition(const QString& von, const QString& bis, const QString& dateIncCaption)
{
    const QString datum = FieldTerm(QStringLiteral("Datum"));
    QString sql;
    if (!von.isEmpty())
        sql = QLatin1Char(' ') + datum + QStringLiteral(" >= ") + SerialText(DateFromText(von));
    if (!bis.isEmpty()) {
        if (!sql.isEmpty())
            sql += QStringLiteral(" AND ");
        double end = std::round(DateFromText(bis));
        if (dateIncCaption == QLatin1String("E"))
            end += 1;
        sql += QLatin1Char(' ') + datum + QStringLiteral(" < ") + SerialText(end);
    }
    return sql;
}

QString SortOrderFor(const QString& layoutOrder, const QString& subLayoutOrder)
{
    QString sql = QStringLiteral(" ORDER BY ");
    if (!layoutOrder.isEmpty())
        sql += FieldTerm(layoutOrder);
    if (!layoutOrder.isEmpty() && !subLayoutOrder.isEmpty())
        sql += QStringLiteral(", ");
    if (!subLayoutOrder.isEmpty())
        sql += FieldTerm(subLayoutOrder);
    if (!layoutOrder.isEmpty() || !subLayoutOrder.isEmpty())
        sql += QStringLiteral(", ");
    return sql + FieldTerm(QStringLiteral("Datum"));
}

QString BuildReportSql(const QString& dateRange, const QString& select, const QString& sortOrder)
{
    QString sql = kSqlMain;
    if (!dateRange.isEmpty() || !select.isEmpty())
        sql += QStringLiteral(" WHERE ");
    if (!dateRange.isEmpty()) {
        sql += dateRange;
        if (!select.isEmpty())
            sql += QStringLiteral(" AND ");
    }
    if (!select.isEmpty())
        sql += QLatin1Char('(') + select + QLatin1Char(')');
    return sql + sortOrder;
}

namespace {

// The longest a name stands in a refusal: a stored condition may name anything at any length,
// and the message box must fit the screen.
constexpr int kShownNameLength = 60;

// A name as a refusal shows it: on one line, cut with "…" beyond kShownNameLength characters.
QString ShownName(const QString& name)
{
    QString shown = name.size() > kShownNameLength ? name.left(kShownNameLength - 1) + QChar(0x2026) : name;
    for (QChar& c : shown)
        if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line
            || c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char(' ');
    return shown;
}

// What one reading of the condition has against it: the first of its faults, or "".
QString ReadingFault(const jet::StatementReading& r)
{
    if (!r.readable) {
        if (!r.unknownColumn.isEmpty())
            return QStringLiteral("Die gespeicherte Selektion nennt das Feld \"%1\", das es nicht gibt").arg(ShownName(r.unknownColumn));
        return QStringLiteral("Die gespeicherte Selektion ist keine einzelne Bedingung");
    }
    if (r.followed)
        return QStringLiteral("Die gespeicherte Selektion enthält mehr als eine Anweisung");
    if (r.parameters > 0)
        return QStringLiteral("Die gespeicherte Selektion enthält einen Platzhalter");
    if (r.selects > 1 || r.recursive)
        return QStringLiteral("Die gespeicherte Selektion enthält eine Abfrage");
    // a list SQLite reads straight from one table ("IN (SELECT Nr FROM t)") is no query it
    // codes; it may read the fuellings and nothing else (named as SQLite names it: a look-alike
    // letter makes another table)
    for (const QString& table : r.tablesRead)
        if (!jet::sameName(table, QStringLiteral("Tankdaten")))
            return QStringLiteral("Die gespeicherte Selektion liest die Tabelle \"%1\"").arg(ShownName(table));
    // the selections write LIKE and nothing else that calls a function
    for (const QString& function : r.functions)
        if (function != QLatin1String("like"))
            return QStringLiteral("Die gespeicherte Selektion ruft die Funktion \"%1\" auf").arg(ShownName(function));
    if (r.otherActions)
        return QStringLiteral("Die gespeicherte Selektion enthält eine unerlaubte Anweisung");
    return {};
}

// The condition read through every fuelling, without an index: its steps are then those of
// its terms, whichever index the database would choose for the report, and every field it
// names is read from the fuellings' own row.
QString FullScanSql(const QString& condition)
{
    return QStringLiteral("SELECT Tankdaten.* FROM Tankdaten NOT INDEXED WHERE (") + condition + QLatin1Char(')');
}

int LikeCalls(const jet::StatementReading& r)
{
    return int(std::count_if(r.calls.begin(), r.calls.end(),
                             [](const jet::StatementReading::Call& c) { return c.function == QLatin1String("like"); }));
}

// The user column (of those the set-up offers) that costs the most steps to search with LIKE,
// or Sorte when there is none: a number column costs SQLite a step more than a text column.
QString CostliestExtraField(const jet::Database& db, const QStringList& userFields)
{
    QString costliest = QStringLiteral("Sorte");
    int most = -1;
    for (const QString& field : userFields.mid(0, kExtraFieldEntries)) {
        const int steps = db.readStatement(FullScanSql(FieldTerm(field) + QStringLiteral(" LIKE 'x'"))).steps;
        if (steps > most) {
            most = steps;
            costliest = field;
        }
    }
    return costliest;
}

// The longest text the condition may hold in the register `reg`: a Station or Status
// pattern as long as the previous version's lists took, everything else no longer than the
// set-up's boxes.
int LongestTextIn(int reg, const jet::StatementReading& scan, const jet::TableDef& tankdaten)
{
    for (const jet::StatementReading::Call& call : scan.calls) {
        if (call.firstRegister != reg || call.secondColumn < 0 || size_t(call.secondColumn) >= tankdaten.fields.size())
            continue;
        const QString& field = tankdaten.fields[size_t(call.secondColumn)].name;
        if (jet::sameName(field, QStringLiteral("Station")) || jet::sameName(field, QStringLiteral("Status")))
            return kPreviousListLength;
    }
    return kExtraCriterionLength;
}

// What running the condition costs per fuelling, against the costliest condition the set-up
// writes (LIKE with a pattern of its entries on a field, a number compared with a field, joined
// by AND). A step costs the same whatever the condition says, but for a LIKE, whose work grows
// with its pattern and the text it searches, and for whatever works on texts: so no text may
// grow by joining, a pattern is a text of the condition's own, LIKE searches a field of the
// fuellings, no text is longer than the set-up's entries, and there are no more LIKEs and
// steps than in that condition.
QString WorkFault(const jet::Database& db, const QString& condition, const jet::TableDef& tankdaten,
                  const QStringList& userFields)
{
    const QString costlier = QStringLiteral("Die gespeicherte Selektion ist aufwendiger als jede Selektion der Einstellungen");
    const jet::StatementReading scan = db.readStatement(FullScanSql(condition));
    if (!scan.readable)
        return costlier;
    if (scan.joinsTexts)
        return QStringLiteral("Die gespeicherte Selektion verkettet Texte (||)");
    for (const jet::StatementReading::Call& call : scan.calls) {
        // SQLite's own LIKE, taken for an ESCAPE: no selection writes it, and its wildcards
        // are not the program's
        if (call.arguments != 2)
            return QStringLiteral("Die gespeicherte Selektion enthält LIKE mit ESCAPE");
        if (!call.firstFixed)
            return QStringLiteral("Die gespeicherte Selektion sucht mit einem Muster, das kein fester Text ist");
        // a text of the condition's own would be searched for every fuelling as long as it is
        if (call.secondColumn == jet::StatementReading::kNotAColumn)
            return QStringLiteral("Die gespeicherte Selektion durchsucht mit LIKE etwas anderes als ein Feld der Tankdaten");
    }
    for (const jet::StatementReading::Constant& text : scan.constants)
        if (const int longest = LongestTextIn(text.reg, scan, tankdaten); text.length > longest)
            return QStringLiteral("Die gespeicherte Selektion enthält einen Text von mehr als %1 Zeichen").arg(longest);
    int steps = 0;
    int likes = 0;
    for (const QString& costliest : CostliestReportSelections(CostliestExtraField(db, userFields))) {
        const jet::StatementReading setUp = db.readStatement(FullScanSql(costliest));
        steps = std::max(steps, setUp.steps);
        likes = std::max(likes, LikeCalls(setUp));
    }
    if (scan.steps > steps || LikeCalls(scan) > likes)
        return costlier;
    return {};
}

} // namespace

QString StoredConditionFault(const jet::Database& db, const QString& condition)
{
    if (condition.contains(QChar(0)))
        return QStringLiteral("Die gespeicherte Selektion enthält ein Nullzeichen");
    if (condition.trimmed().isEmpty())
        return {};
    try {
        const jet::TableDef tankdaten = db.tableDef(QStringLiteral("Tankdaten"));
        const QStringList userFields = TankdatenUserFields(tankdaten);
        // what the database reads costs more than linear time in the text's length: no text
        // is read that the set-up could not have written for these fields
        if (condition.size() > LongestReportSelection(userFields))
            return QStringLiteral("Die gespeicherte Selektion ist länger als jede Selektion der Einstellungen");
        // alone after WHERE no bracket stands before it, so one it closes without opening it
        // is an error there; in its brackets, as the report puts it, no second clause fits
        if (const QString fault = ReadingFault(db.readStatement(kSqlMain + QStringLiteral(" WHERE ") + condition));
            !fault.isEmpty())
            return fault;
        if (const QString fault = ReadingFault(db.readStatement(BuildReportSql({}, condition, {}))); !fault.isEmpty())
            return fault;
        return WorkFault(db, condition, tankdaten, userFields);
    } catch (const jet::Error& e) {
        return e.description();
    }
}

} // namespace Reports
