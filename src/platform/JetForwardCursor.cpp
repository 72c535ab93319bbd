/*
 * Runs one SELECT and hands out its rows straight from SQLite's statement. The constructor
 * prepares the statement, binds the parameters and notes the date columns; next() then steps, and
 * the getters read whichever row the statement stands on. Values may be read only after next() has
 * returned true.
 */
#include "platform/JetForwardCursor.h"

#include "platform/JetSqlite.h"

#include <vector>

namespace jet {

struct ForwardCursor::Data {
    // Declared before stmt, so that on destruction the statement goes first and the connection
    // after it.
    Database db;   // keeps the connection open for the statement's lifetime
    std::unique_ptr<detail::Stmt> stmt;
    std::vector<bool> isDate;
};

ForwardCursor::ForwardCursor(const Database& db, const QString& sql, const QVariantList& params)
    : d_(std::make_unique<Data>())
{
    d_->db = db;
    sqlite3* h = db.handle();
    if (!h)
        throw Error::fromNumber(kObjectClosed);
    d_->stmt = std::make_unique<detail::Stmt>(h, sql);
    d_->stmt->bindAll(params);
    const int n = d_->stmt->columnCount();
    d_->isDate.resize(size_t(n));
    for (int i = 0; i < n; ++i)
        d_->isDate[size_t(i)] = detail::isDateType(d_->stmt->columnDeclType(i));
}

ForwardCursor::~ForwardCursor() = default;

bool ForwardCursor::next()
{
    return d_->stmt->step();
}

int ForwardCursor::fieldCount() const
{
    return d_->stmt->columnCount();
}

QString ForwardCursor::fieldName(int index) const
{
    return d_->stmt->columnName(index);
}

QString ForwardCursor::declaredType(int index) const
{
    return d_->stmt->columnDeclType(index);
}

int ForwardCursor::fieldIndex(const QString& name) const
{
    // Of columns with the same name the first wins: with "Nr" and "NR", "nr" gives 0.
    for (int i = 0; i < fieldCount(); ++i)
        if (fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

ForwardCursor::Type ForwardCursor::type(int index) const
{
    // Ask before textView(): reading a number as text converts it, and SQLite leaves the type
    // undefined afterwards.
    switch (sqlite3_column_type(d_->stmt->raw(), index)) {
    case SQLITE_INTEGER: return Type::Integer;
    case SQLITE_FLOAT: return Type::Real;
    case SQLITE_TEXT: return Type::Text;
    case SQLITE_BLOB: return Type::Blob;
    default: return Type::Null;
    }
}

qint64 ForwardCursor::integer(int index) const
{
    // Null reads as 0 and a real loses its fraction (7.9 gives 7); type() tells these apart.
    return sqlite3_column_int64(d_->stmt->raw(), index);
}

double ForwardCursor::real(int index) const
{
    return sqlite3_column_double(d_->stmt->raw(), index);
}

QByteArray ForwardCursor::textView(int index) const
{
    sqlite3_stmt* s = d_->stmt->raw();
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, index));
    // Asked after the text, so that it counts the bytes of the UTF-8 form.
    const int bytes = sqlite3_column_bytes(s, index);
    return text ? QByteArray::fromRawData(text, bytes) : QByteArray();
}

QVariant ForwardCursor::value(int index) const
{
    return d_->stmt->column(index, d_->isDate[size_t(index)]);
}

} // namespace jet
