#pragma once
#include "platform/JetDatabase.h"

#include <QByteArray>
#include <QString>
#include <QVariantList>
#include <memory>

namespace jet {

// A read-only pass over the result of a SELECT, forwards and once: each row is stepped
// straight off the statement, with nothing kept. Where a recordset would first gather the
// keys of every row and then read them in pages, a report over years of fuellings reads
// each row exactly once this way.
//
// The values of the current row are valid until the next step. Errors are thrown as
// jet::Error, as by the rest of the database layer.
class ForwardCursor {
public:
    enum class Type { Null, Integer, Real, Text, Blob };

    ForwardCursor(const Database& db, const QString& sql, const QVariantList& params = {});
    ~ForwardCursor();
    ForwardCursor(const ForwardCursor&) = delete;
    ForwardCursor& operator=(const ForwardCursor&) = delete;

    // Moves to the next row; false at the end of the result.
    bool next();

    int fieldCount() const;
    QString fieldName(int index) const;
    // The declared type of the column in its table ("DATETIME", "CURRENCY", ...), empty
    // for an expression.
    QString declaredType(int index) const;
    int fieldIndex(const QString& name) const;   // -1 when missing; ignores case

    Type type(int index) const;
    qint64 integer(int index) const;
    double real(int index) const;
    // The text of the column as UTF-8, without a copy; valid until the next step.
    QByteArray textView(int index) const;
    // The value as a recordset gives it (a date column as a date, Null as an invalid value).
    QVariant value(int index) const;

private:
    struct Data;
    std::unique_ptr<Data> d_;
};

} // namespace jet
