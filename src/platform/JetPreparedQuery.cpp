/*
 * Keeps one prepared statement and runs it again with new values: bind() rewinds it and sets them,
 * next() steps through the rows, finish() ends the reading, and run() does all of this, passing
 * over any rows.
 */
#include "platform/JetPreparedQuery.h"

#include "platform/JetDatabase.h"
#include "platform/JetSqlite.h"

namespace jet {

PreparedQuery::PreparedQuery(Database& db, const QString& sql)
    : stmt_(std::make_unique<detail::Stmt>(db.handle(), sql))
{
}

PreparedQuery::~PreparedQuery() = default;

void PreparedQuery::bind(const QVariantList& values)
{
    // SQLite refuses new values on a statement that has been stepped and not reset.
    stmt_->reset();
    stmt_->bindAll(values);
}

bool PreparedQuery::next()
{
    return stmt_->step();
}

void PreparedQuery::run(const QVariantList& values)
{
    bind(values);
    while (next()) {
    }
    finish();
}

void PreparedQuery::finish()
{
    // The bound values survive this.
    sqlite3_reset(stmt_->raw());
}

int PreparedQuery::columnCount() const { return stmt_->columnCount(); }
QString PreparedQuery::columnName(int i) const { return stmt_->columnName(i); }
QVariant PreparedQuery::value(int i) const { return stmt_->column(i); }
bool PreparedQuery::isNull(int i) const { return sqlite3_column_type(stmt_->raw(), i) == SQLITE_NULL; }
qint64 PreparedQuery::intValue(int i) const { return stmt_->columnInt(i); }
// Null reads as 0.0; isNull() tells the two apart.
double PreparedQuery::doubleValue(int i) const { return sqlite3_column_double(stmt_->raw(), i); }

} // namespace jet
