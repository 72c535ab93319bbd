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
