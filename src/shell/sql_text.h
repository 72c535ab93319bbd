#pragma once
#include <QString>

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

// A selection condition built term by term, the terms joined by " AND ". The callers write
// their fields (SqlField, or their own bracketed form) and keep the order of their terms;
// this writes the values: texts quoted with their quotes doubled, numbers only when they are
// numbers, a decimal comma turned into the point SQL reads (in numbers only: a comma in a
// quoted text stays what was typed).
class SqlCondition {
public:
    // A finished term as it stands.
    void add(const QString& term);
    // "field LIKE 'entry'" followed by `tail`; an empty entry adds nothing.
    void like(const QString& field, const QString& entry, const QString& tail = {});
    // "field op number"; an empty entry adds nothing, an entry that is no number adds nothing
    // and gives false. With a factor the number is scaled and written plainly (litres as the
    // hundredths a quantity is stored in).
    bool compare(const QString& field, const ComparedEntry& entry);
    bool compare(const QString& field, const ComparedEntry& entry, double factor);
    // The operator of a caption: the operator buttons only ever show "=", ">" and "<".
    static QString op(const QString& caption);

    const QString& terms() const { return text_; }
    // The condition as the lists take it: the terms and one blank, or empty.
    QString finished() const;

private:
    QString text_;
};
