/*
 * Runs SQL through SQLite's C API and carries values and errors between it and Qt. A Stmt is
 * prepared in its constructor, bound, stepped row by row and read by column; reset readies it for
 * new values. Failing result codes go through errorOf, which turns them into the program's own
 * Error. A locked database is waited for in a busy handler set per connection, and the thread's
 * waiting mark is dropped once the step returns. Work registered as pending keys on a connection
 * is finished before a writing statement is stepped there.
 */
#include "platform/JetSqlite.h"

#include "platform/ExclusiveLock.h"
#include "platform/JetEngineVfs.h"
#include "platform/StoredLimits.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <unistd.h>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

namespace jet::detail {

sqlite3* Connection::handle() const
{
    if (!db)
        throw Error::fromNumber(kObjectClosed);
    return db->getHandle();
}

void Connection::close()
{
    // Statements go before the connection they were prepared on, because SQLite does not fully
    // close a connection that still has live statements.
    transactionStatements.clear();
    db.reset();
    // The callback is moved out before it runs, so a second close, such as the destructor's after
    // an explicit one, does not call it again.
    if (afterClose)
        std::exchange(afterClose, {})();
}

Connection::~Connection()
{
    close();
}

QByteArray utf8(const QString& s)
{
    return s.toUtf8();
}

namespace {
// The descriptor holding this thread's waiting mark in the lock file (see ExclusiveLock), -1
// while no statement waits.
thread_local int waitingMark = -1;

// SQLite calls this when a lock is refused, with tries counting from 0 for each wait. Returning 1
// makes it try again; 0 lets the call fail with SQLITE_BUSY, which errorOfCode reports as
// kRecordLocked. With a limit of 5000 ms the first call notes the time and sleeps, and the first
// later call at 5000 ms or more gives up.
int busyWait(void* connection, int tries)
{
    Connection& c = *static_cast<Connection*>(connection);
    const auto now = std::chrono::steady_clock::now();
    if (tries == 0) {
        c.waitingSince = now;
        // One step can wait more than once, starting again at tries 0. A mark already held is
        // kept, so its descriptor is not overwritten and left open.
        if (waitingMark < 0)
            waitingMark = ExclusiveLock::MarkWaitingWriter(c.path);
    } else if (now - c.waitingSince >= std::chrono::milliseconds(c.busyTimeoutMs)) {
        endWaiting();
        return 0;
    }
    ::usleep(useconds_t(kBusyRetry.count()));
    return 1;
}
} // namespace

// Does nothing when no mark is held. Stmt::step relies on that, as it calls this after each step
// whether or not there was a wait.
void endWaiting()
{
    if (waitingMark >= 0) {
        ::close(waitingMark);
        waitingMark = -1;
    }
}

void installBusyWait(Connection& c, int timeoutMs)
{
    c.busyTimeoutMs = timeoutMs;
    // SQLite keeps the address of c for the handler, so the Connection must stay where it is while
    // its database is open. A timeout of 0 or less removes the handler, and a lock is then
    // reported at once.
    sqlite3_busy_handler(c.handle(), timeoutMs > 0 ? &busyWait : nullptr, &c);
}

namespace {

// The system's errors of a write that did not fit. SQLite calls only ENOSPC "full"; a quota or
// a file size limit reaches it as an I/O error.
bool diskFull(int systemError)
{
    return systemError == ENOSPC || systemError == EFBIG || systemError == EDQUOT;
}

Error errorOfCode(int rc, int extended, const QString& message, const QString& context, int systemError = 0)
{
    const QString detail = context.isEmpty() ? message : context + QLatin1String(": ") + message;
    // The low byte of a result code is its primary code; the higher bits only refine it.
    // SQLITE_CONSTRAINT_UNIQUE is 2067, and 2067 & 0xff gives 19, SQLITE_CONSTRAINT.
    switch (rc & 0xff) {
    case SQLITE_FULL:
        return Error::fromNumber(kDiskFull);
    case SQLITE_IOERR:
        return diskFull(systemError) ? Error::fromNumber(kDiskFull) : Error(kGenericError, detail);
    case SQLITE_CONSTRAINT:
        if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY
            || extended == SQLITE_CONSTRAINT_ROWID)
            return Error::fromNumber(kDuplicateKey);
        if (extended == SQLITE_CONSTRAINT_NOTNULL)
            return Error::fromNumber(kRequiredField, message);
        return Error(kGenericError, detail);
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return Error::fromNumber(kDamagedFile);
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error::fromNumber(kRecordLocked);
    case SQLITE_READONLY:
        return Error::fromNumber(kReadOnly);
    case SQLITE_CANTOPEN:
        return Error::fromNumber(kFileNotFound);
    // SQLITE_ERROR covers many faults under one code, so only the message text tells them apart.
    // Text that matches nothing here stays kGenericError, with the context put before it.
    case SQLITE_ERROR:
        if (message.startsWith(QLatin1String("no such table")))
            return Error::fromNumber(kTableNotFound, message);
        if (message.startsWith(QLatin1String("no such column")))
            return Error::fromNumber(kTooFewParameters, message);
        if (message.contains(QLatin1String("syntax error")))
            return Error::fromNumber(kSyntaxError, message);
        if (message.contains(QLatin1String("already exists")))
            return Error::fromNumber(kTableExists, message);
        if (message.startsWith(QLatin1String("duplicate column name")))
            return Error::fromNumber(kFieldDefinedTwice, message);
        return Error(kGenericError, detail);
    default:
        return Error(kGenericError, detail);
    }
}

} // namespace

Error errorOf(sqlite3* db, int rc, const QString& context)
{
    // a file under a side file's name that the program does not use is said as it is: the
    // database itself is there and may well be sound. (Where a log cannot be opened and nothing
    // is found under its name, as behind a link to nothing, the engine takes its folder for
    // one it may not write, and says the database is read-only.)
    if ((rc & 0xff) == SQLITE_CANTOPEN || (rc & 0xff) == SQLITE_READONLY) {
        if (std::optional<Error> refused = detail::sideFileRefusal(db ? sqlite3_db_filename(db, "main") : nullptr))
            return *refused;
    }
    // Without a connection only the code is known: the message is SQLite's general text for rc,
    // and the system error of 0 does not count as a full disk.
    const int extended = db ? sqlite3_extended_errcode(db) : rc;
    const QString message = db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
    return errorOfCode(rc, extended, message, context, db ? sqlite3_system_errno(db) : 0);
}

Error errorOf(const SQLite::Exception& e)
{
    if ((e.getErrorCode() & 0xff) == SQLITE_CANTOPEN) {
        if (std::optional<Error> refused = detail::sideFileRefusal(nullptr))
            return *refused;
    }
    return errorOfCode(e.getErrorCode(), e.getExtendedErrorCode(), QString::fromUtf8(e.what()), {});
}

quint64 nextConnectionSerial()
{
    // The first number given is 1, and the atomic increment keeps two threads from getting the
    // same one.
    static std::atomic<quint64> last{0};
    return ++last;
}

Stmt::Stmt(sqlite3* db, const QString& sql) : db_(db)
{
    const QByteArray text = utf8(sql);
    const int rc = sqlite3_prepare_v2(db_, text.constData(), int(text.size()), &s_, nullptr);
    if (rc != SQLITE_OK) {
        // The error is read before any further call can replace it on the connection. The
        // destructor does not run for a constructor that throws, so the statement is released
        // here.
        Error e = errorOf(db_, rc);
        sqlite3_finalize(s_);
        s_ = nullptr;
        throw e;
    }
    if (!s_)   // only blanks or a comment
        throw Error(kSyntaxError, standardDescription(kSyntaxError));
}

Stmt::~Stmt()
{
    sqlite3_finalize(s_);
}

// Parameters count from 1. A statement already stepped must be reset first, otherwise SQLite
// refuses the bind and this throws. The currency flag affects Double and Float values only.
void Stmt::bind(int index1, const QVariant& v, bool currency)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(s_, index1);
    } else {
        switch (v.typeId()) {
        case QMetaType::Bool:
            // True is stored as -1, and column() later returns it as the integer -1, not as a
            // Bool.
            rc = sqlite3_bind_int64(s_, index1, v.toBool() ? -1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::ULong:
            rc = sqlite3_bind_int64(s_, index1, v.toLongLong());
            break;
        case QMetaType::Double:
        case QMetaType::Float: {
            double d = v.toDouble();
            // a currency field takes whole ten-thousandths; an amount beyond it is refused
            if (currency)
                d = currencyValue(checkedCurrencyUnits(v, QString()));
            rc = sqlite3_bind_double(s_, index1, d);
            break;
        }
        case QMetaType::QDateTime:
            rc = sqlite3_bind_double(s_, index1, toSerial(v.toDateTime()));
            break;
        case QMetaType::QDate:
            rc = sqlite3_bind_double(s_, index1, toSerial(v.toDate()));
            break;
        case QMetaType::QTime:
            // A time is stored as a fraction of the day: 18:00 is 64800000 ms, and divided by
            // 86400000 that gives 0.75.
            rc = sqlite3_bind_double(s_, index1, double(v.toTime().msecsSinceStartOfDay()) / 86400000.0);
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            // SQLITE_TRANSIENT makes SQLite copy the bytes during the call; b is gone before the
            // statement is stepped.
            rc = sqlite3_bind_blob64(s_, index1, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text64(s_, index1, t.constData(), sqlite3_uint64(t.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    if (rc != SQLITE_OK)
        throw errorOf(db_, rc);
}

// The first value goes to parameter 1. Parameters past the end of the list keep their binding,
// which is Null in a new or reset statement.
void Stmt::bindAll(const QVariantList& params)
{
    for (int i = 0; i < params.size(); ++i)
        bind(i + 1, params[i]);
}

namespace {
// An entry is found by db when a write is due and by owner when it is withdrawn; owner is only
// compared, never followed.
struct PendingKeys {
    sqlite3* db;
    const void* owner;
    std::function<void()> finish;
};
std::vector<PendingKeys>& pendingKeys()
{
    static std::vector<PendingKeys> list;
    return list;
}
} // namespace

void addPendingKeys(sqlite3* db, const void* owner, std::function<void()> finish)
{
    pendingKeys().push_back({db, owner, std::move(finish)});
}

void removePendingKeys(const void* owner)
{
    auto& list = pendingKeys();
    list.erase(std::remove_if(list.begin(), list.end(), [owner](const PendingKeys& p) { return p.owner == owner; }),
               list.end());
}

void finishPendingKeys(sqlite3* db)
{
    // each finish takes its own entry out of the list
    for (;;) {
        auto& list = pendingKeys();
        const auto it = std::find_if(list.begin(), list.end(), [db](const PendingKeys& p) { return p.db == db; });
        if (it == list.end())
            return;
        // Copied because finish may remove its own entry, which would destroy the function while
        // it runs and invalidate the iterator. For the same reason the search starts afresh each
        // round.
        const std::function<void()> finish = it->finish;
        const void* owner = it->owner;
        finish();
        // Ensures the loop ends even if finish left its entry in the list.
        removePendingKeys(owner);
    }
}

bool anyPendingKeys()
{
    return !pendingKeys().empty();
}

bool Stmt::step()
{
    // Key reading still open on this connection is completed before the write can change the rows
    // it goes over. Read-only statements skip this, so a finish that steps a SELECT does not come
    // back in here.
    if (anyPendingKeys() && !sqlite3_stmt_readonly(s_))
        finishPendingKeys(db_);
    const int rc = sqlite3_step(s_);
    endWaiting();
    if (rc == SQLITE_ROW)
        return true;
    if (rc == SQLITE_DONE)
        return false;
    Error e = errorOf(db_, rc);
    sqlite3_reset(s_);
    throw e;
}

// sqlite3_reset alone keeps the bound values. Clearing them makes a parameter not bound again Null
// instead of the previous run's value.
void Stmt::reset()
{
    sqlite3_reset(s_);
    sqlite3_clear_bindings(s_);
}

int Stmt::columnCount() const
{
    return sqlite3_column_count(s_);
}

QString Stmt::columnName(int i) const
{
    return QString::fromUtf8(sqlite3_column_name(s_, i));
}

// Empty for an expression, which comes from no table.
QString Stmt::columnTable(int i) const
{
    return QString::fromUtf8(sqlite3_column_table_name(s_, i));
}

// The column's name in its table, whatever the alias: for SELECT Nr AS N this gives Nr, while
// columnName gives N.
QString Stmt::columnOrigin(int i) const
{
    return QString::fromUtf8(sqlite3_column_origin_name(s_, i));
}

QString Stmt::columnDeclType(int i) const
{
    return QString::fromUtf8(sqlite3_column_decltype(s_, i));
}

// The type follows the stored value, not the declared column type. asDate converts numbers only,
// so text in a date column comes back as text; Null becomes an invalid QVariant, which bind writes
// as Null again.
QVariant Stmt::column(int i, bool asDate) const
{
    switch (sqlite3_column_type(s_, i)) {
    case SQLITE_INTEGER:
        if (asDate)
            return fromSerial(double(sqlite3_column_int64(s_, i)));
        return QVariant(qlonglong(sqlite3_column_int64(s_, i)));
    case SQLITE_FLOAT:
        if (asDate)
            return fromSerial(sqlite3_column_double(s_, i));
        return QVariant(sqlite3_column_double(s_, i));
    case SQLITE_TEXT:
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s_, i)), sqlite3_column_bytes(s_, i));
    case SQLITE_BLOB:
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(s_, i)), sqlite3_column_bytes(s_, i));
    default:
        return {};
    }
}

qint64 Stmt::columnInt(int i) const
{
    return sqlite3_column_int64(s_, i);
}

// An expression has no declared type; the check for empty keeps it from counting as a date,
// whatever fieldTypeOf makes of an empty name.
bool isDateType(const QString& declType)
{
    return fieldTypeOf(declType) == FieldType::Date && !declType.isEmpty();
}

bool isCurrencyType(const QString& declType)
{
    return !declType.isEmpty() && fieldTypeOf(declType) == FieldType::Currency;
}

} // namespace jet::detail
