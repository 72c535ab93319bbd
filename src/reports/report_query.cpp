#include "reports/report_query.h"

#include "platform/JetTypes.h"
#include "shell/conversions.h"

#include <cmath>
#include <string_view>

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

// The characters SQLite reads a word from (a name, a keyword, a number): ASCII letters and
// digits, "_", "$" and every character beyond ASCII.
bool isWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return u >= 0x80 || (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_'
           || u == u'$';
}

// A keyword as SQLite knows it: the whole word, ASCII letters in any case (keyword in capitals).
bool isKeyword(QStringView word, std::string_view keyword)
{
    if (size_t(word.size()) != keyword.size())
        return false;
    for (size_t i = 0; i < keyword.size(); ++i) {
        char16_t u = word[qsizetype(i)].unicode();
        if (u >= u'a' && u <= u'z')
            u = char16_t(u - (u'a' - u'A'));
        if (u != char16_t(keyword[i]))
            return false;
    }
    return true;
}

// The character that closes a quoted text or name opened by c, or none: '...' a text, "..."
// and `...` names, in which a doubled quote character stands for itself; [...] a name that
// the first "]" ends.
QChar closingQuote(QChar c)
{
    switch (c.unicode()) {
    case u'\'':
    case u'"':
    case u'`':
        return c;
    case u'[':
        return QLatin1Char(']');
    default:
        return {};
    }
}

} // namespace

QString StoredConditionFault(const QString& condition)
{
    const QString unclosed = QStringLiteral("Die gespeicherte Selektion ist unvollständig");
    if (condition.contains(QChar(0)))
        return QStringLiteral("Die gespeicherte Selektion enthält ein Nullzeichen");
    // read as the database's tokenizer reads it, so that no quote it knows lets a bracket or a
    // keyword pass unseen
    const qsizetype n = condition.size();
    int depth = 0;
    for (qsizetype i = 0; i < n;) {
        const QChar c = condition.at(i);
        if (const QChar close = closingQuote(c); !close.isNull()) {
            const bool doubled = c != QLatin1Char('[');
            qsizetype j = i + 1;
            for (;; ++j) {
                if (j >= n)
                    return unclosed;
                if (condition.at(j) != close)
                    continue;
                if (doubled && j + 1 < n && condition.at(j + 1) == close)
                    ++j;
                else
                    break;
            }
            i = j + 1;
            continue;
        }
        if (isWordChar(c)) {
            qsizetype j = i + 1;
            while (j < n && isWordChar(condition.at(j)))
                ++j;
            // a query of its own (WITH, WITH RECURSIVE) may never end; the program's own
            // selections never write one
            const QStringView word = QStringView(condition).mid(i, j - i);
            if (isKeyword(word, "WITH") || isKeyword(word, "RECURSIVE"))
                return QStringLiteral("Die gespeicherte Selektion enthält \"%1\"").arg(word);
            i = j;
            continue;
        }
        const QChar next = i + 1 < n ? condition.at(i + 1) : QChar();
        if (c == QLatin1Char(';'))
            return QStringLiteral("Die gespeicherte Selektion enthält ein \";\"");
        if ((c == QLatin1Char('-') && next == QLatin1Char('-')) || (c == QLatin1Char('/') && next == QLatin1Char('*')))
            return QStringLiteral("Die gespeicherte Selektion enthält einen Kommentar");
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')') && --depth < 0)
            return QStringLiteral("Die gespeicherte Selektion schließt eine Klammer, die sie nicht geöffnet hat");
        ++i;
    }
    return depth == 0 ? QString() : unclosed;
}

} // namespace Reports
