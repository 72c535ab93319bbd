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

// A number typed into a selection ("12,5", "1.5", "-3", ",5") as SQL reads it, or nothing
// when the entry is no number. With the factor 1 the entry goes in as typed, its decimal comma
// turned into a point; another factor scales it (quantities are stored in hundredths of a
// litre) and writes the result plainly: "12,5" by 100 is "1250".
std::optional<QString> SqlNumberFromEntry(const QString& entry, int factor = 1);

// A selection condition over one table, its terms joined by " AND ". Only the numbers have a
// decimal comma turned into a point: a comma in a text criterion ("Halle, Saale") or in a
// field name stays what it is.
class SqlCondition {
public:
    explicit SqlCondition(QString table) : table_(std::move(table)) {}
    void add(const QString& term);
    // The field LIKE the quoted pattern, then the tail; an empty entry adds nothing.
    void like(const QString& field, const QString& entry, const QString& tail = {});
    // The field, the operator and the number; false (and nothing added) when the entry is no
    // number, nothing added for an empty entry.
    bool compare(const QString& field, const ComparedEntry& entry, int factor = 1);
    // The operator as SQL gets it: ">" or "<", anything else "=".
    static QString op(const QString& caption);
    const QString& text() const { return text_; }

private:
    QString table_;
    QString text_;
};
