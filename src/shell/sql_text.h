#pragma once
#include <QString>
#include <optional>
#include <utility>

// SQL text built from what the user typed or stored: every selection dialog writes its
// condition with these, so that one rule quotes text and field names everywhere.

// A numeric criterion: the entry and the caption of its operator button.
struct ComparedEntry {
    QString entry;
    QString op = QStringLiteral("=");
};

// The operator button's next caption: "=" becomes ">", ">" becomes "<", anything else "=".
QString NextOperator(const QString& op);

// Text between single quotes with its quotes doubled.
QString SqlQuoted(const QString& text);

// A field name for SQL: as it stands when it is a plain word, else in brackets. A name holding
// "]" cannot stand in brackets (SQLite knows no escape there), so it stands in double quotes
// with its double quotes doubled.
QString SqlName(const QString& name);

// A field of a table for SQL: the table, a point, and the name as SqlName writes it.
QString SqlField(const QString& table, const QString& name);

// True for a number as the entry checks leave it ("20,50", "1.5", "-3", "+7"): an optional
// sign, digits, at most one decimal comma or point. Nothing else may stand behind an operator.
bool IsNumberText(const QString& text);

// A date text ("15.03.2024") as the whole day number a stored date is compared with in SQL.
QString DayNumber(const QString& date);

// A number typed into a selection ("12,5", "1.5", "-3", ",5") as SQL reads it, or nothing
// when the entry is no number. With the factor 1 the entry goes in as typed, its decimal comma
// turned into a point; another factor scales it (quantities are stored in hundredths of a
// litre) and writes the result plainly: "12,5" by 100 is "1250".
std::optional<QString> SqlNumberFromEntry(const QString& entry, double factor = 1);

// A selection condition built term by term, the terms joined by " AND ". Given a table, the
// fields are names of that table (written with SqlField); without one the callers write their
// fields themselves. This writes the values: texts quoted with their quotes doubled, numbers
// only when they are numbers, a decimal comma turned into the point SQL reads (in numbers
// only: a comma in a text criterion such as "Halle, Saale" stays what was typed).
class SqlCondition {
public:
    SqlCondition() = default;
    explicit SqlCondition(QString table) : table_(std::move(table)) {}
    // A finished term as it stands.
    void add(const QString& term);
    // "field LIKE 'entry'" followed by `tail`; an empty entry adds nothing.
    void like(const QString& field, const QString& entry, const QString& tail = {});
    // "field op number"; an empty entry adds nothing, an entry that is no number adds nothing
    // and gives false. With a factor the number is scaled (see SqlNumberFromEntry).
    bool compare(const QString& field, const ComparedEntry& entry, double factor = 1);
    // The operator of a caption: the operator buttons only ever show "=", ">" and "<".
    static QString op(const QString& caption);

    const QString& terms() const { return text_; }
    const QString& text() const { return text_; }
    // The condition as the lists take it: the terms and one blank, or empty.
    QString finished() const;

private:
    QString fieldName(const QString& field) const;

    QString table_;
    QString text_;
};
