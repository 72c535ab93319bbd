/*
 * Wraps one SQLite statement that is compiled once and executed repeatedly with new values.
 * Reading goes bind, then next until it returns false, with the column getters used in between,
 * then finish; run does the whole sequence for statements whose rows do not matter. SQLite errors
 * from preparing, binding and stepping go through fail, which throws them as jet::Error.
 */
#include "link/prepared_query.h"

#include "platform/JetDatabase.h"

#include <sqlite3.h>

// The length is given in UTF-8 bytes, not characters. If preparing fails, SQLite leaves the
// statement null, so throwing from the constructor leaks nothing. The object keeps the bare
// handle, so the database has to stay open as long as the query exists.
PreparedQuery::PreparedQuery(jet::Database& db, const QString& sql) : db_(db.handle())
{
    const QByteArray text = sql.toUtf8();
    const int rc = sqlite3_prepare_v3(db_, text.constData(), int(text.size()), SQLITE_PREPARE_PERSISTENT, &s_, nullptr);
    if (rc != SQLITE_OK)
        fail(rc);
}

PreparedQuery::~PreparedQuery() { sqlite3_finalize(s_); }

// Throws on every path; next relies on this to have no return after its call.
void PreparedQuery::fail(int rc) const
{
    // Code and message are fetched before the reset, because a later SQLite call may replace them.
    const int extended = sqlite3_extended_errcode(db_);
    const QString message = QString::fromUtf8(sqlite3_errmsg(db_));
    if (s_)
        sqlite3_reset(s_);
    // The low byte is the primary code: 2067, a unique violation, is 8 * 256 + 19, and 19 is
    // SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
            throw jet::Error::fromNumber(jet::kDuplicateKey);
        break;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        throw jet::Error::fromNumber(jet::kRecordLocked);
    default:
        break;
    }
    throw jet::Error(jet::kGenericError, message);
}

void PreparedQuery::bind(const QVariantList& values)
{
    // SQLite refuses to bind to a statement that is still being stepped. Clearing turns parameters
    // without a new value into NULL instead of leaving the previous run's value.
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
    for (int i = 0; i < values.size(); ++i) {
        const QVariant& v = values[i];
        int rc = SQLITE_OK;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(s_, i + 1);
        } else {
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                rc = sqlite3_bind_double(s_, i + 1, v.toDouble());
                break;
            case QMetaType::Bool:
                // True is -1, as in Jet, so comparisons with stored Jet booleans match.
                rc = sqlite3_bind_int64(s_, i + 1, v.toBool() ? -1 : 0);
                break;
            case QMetaType::Int:
            case QMetaType::UInt:
            case QMetaType::LongLong:
            case QMetaType::ULongLong:
            case QMetaType::Short:
            case QMetaType::UShort:
                rc = sqlite3_bind_int64(s_, i + 1, v.toLongLong());
                break;
            case QMetaType::QByteArray: {
                const QByteArray b = v.toByteArray();
                // The byte array dies at the end of this case, so SQLite must take its own copy;
                // the text below is handled alike.
                rc = sqlite3_bind_blob64(s_, i + 1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
                break;
            }
            default: {
                const QByteArray t = v.toString().toUtf8();
                rc = sqlite3_bind_text64(s_, i + 1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
            fail(rc);
    }
}

bool PreparedQuery::next()
{
    const int rc = sqlite3_step(s_);
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    fail(rc);
}

// Rows are stepped through and dropped. The closing reset ends the execution, so no lock is held
// until the next use.
void PreparedQuery::run(const QVariantList& values)
{
    bind(values);
    while (next()) {}
    finish();
}

void PreparedQuery::finish() { sqlite3_reset(s_); }

int PreparedQuery::columnCount() const { return sqlite3_column_count(s_); }
QString PreparedQuery::columnName(int i) const { return QString::fromUtf8(sqlite3_column_name(s_, i)); }

// Valid after next returned true. Booleans come back as the integers -1 and 0; NULL gives an
// invalid QVariant, which bind would write as NULL again.
QVariant PreparedQuery::value(int i) const
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(s_, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(s_, i));
    case SQLITE_TEXT:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s_, i)),
                                          sqlite3_column_bytes(s_, i)));
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(s_, i)), sqlite3_column_bytes(s_, i)));
    default:
        return {};
    }
}

bool PreparedQuery::isNull(int i) const { return sqlite3_column_type(s_, i) == SQLITE_NULL; }
// NULL reads as 0 here and in doubleValue; isNull tells the two apart.
qint64 PreparedQuery::intValue(int i) const { return sqlite3_column_int64(s_, i); }
double PreparedQuery::doubleValue(int i) const { return sqlite3_column_double(s_, i); }
