#pragma once
// Internals shared by the database and recordset classes: the connection, a prepared
// statement and the conversion of values. Not for use outside the Jet* files.
#include "platform/JetError.h"
#include "platform/JetTypes.h"

#include <QString>
#include <QVariant>
#include <SQLiteCpp/Database.h>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <sqlite3.h>

namespace jet::detail {

class Stmt;

// A number for each connection the program opens, never given twice: a connection opened
// later, even in the place of a closed one, is told apart from it (see Database::changeStamp).
quint64 nextConnectionSerial();

struct Connection {
    std::unique_ptr<SQLite::Database> db;
    const quint64 serial = nextConnectionSerial();
    QString path;
    QString user;
    int transDepth = 0;
    int lastChanges = 0;
    // How long a statement waits for another connection's write to end, and since when the
    // current wait runs (see installBusyWait).
    int busyTimeoutMs = 0;
    // The file lies on a network file system: this connection holds it alone (see configure).
    bool heldAlone = false;
    std::chrono::steady_clock::time_point waitingSince;
    // BEGIN, COMMIT, SAVEPOINT and RELEASE kept prepared (let go before db is closed)
    std::map<QString, std::unique_ptr<Stmt>> transactionStatements;
    // Runs once, when the connection has been closed (see close).
    std::function<void()> afterClose;

    Connection() = default;
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    sqlite3* handle() const;   // kObjectClosed when closed
    // Lets go of the statements kept, closes the connection and runs afterClose.
    void close();
};

// How long a statement waits for another copy of the engine to let go of the database before
// it says the record is locked, and the pause between two of its tries, far below the pause
// another copy's import makes after each batch it commits (see installBusyWait).
// Whatever else waits for another copy (a side file that is about to get its look, a copy that
// stepped back from the database) waits no longer.
inline constexpr int kBusyTimeoutMs = 5000;
inline constexpr std::chrono::microseconds kBusyRetry{200};

// Lets a statement of c that finds the database locked by another connection's write try
// again every fraction of a millisecond, up to timeoutMs. Another copy's import leaves the
// database free only for a moment between two of its batches: a waiter that tried again
// only every few dozen milliseconds, as SQLite's own busy timeout does, would miss it.
void installBusyWait(Connection& c, int timeoutMs);
// Ends the waiting mark a busy try set, once the statement is through (or gave up).
void endWaiting();

// An Error for an SQLite result code of this connection (rc != SQLITE_OK).
Error errorOf(sqlite3* db, int rc, const QString& context = {});
Error errorOf(const SQLite::Exception& e);

// The engine's own index of a table by blocks of row numbers (the counter shifted right by
// this many bits), then a field: see Database::CreateNumberBlockIndex.
inline constexpr int kNumberBlockBits = 16;

// Text of SQL as UTF-8 for SQLite.
QByteArray utf8(const QString& s);

// Recordsets opened in steps keep their key statement open on their connection. Whatever
// writes there or ends a transaction first has them key to their end, so that no result
// changes while it is still being read and no rollback cuts one off.
void addPendingKeys(sqlite3* db, const void* owner, std::function<void()> finish);
void removePendingKeys(const void* owner);
void finishPendingKeys(sqlite3* db);
bool anyPendingKeys();

class Stmt {
public:
    Stmt(sqlite3* db, const QString& sql);
    ~Stmt();
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void bind(int index1, const QVariant& v, bool currency = false);
    void bindAll(const QVariantList& params);
    bool step();                        // true while there is a row
    void reset();
    int columnCount() const;
    QString columnName(int i) const;
    QString columnTable(int i) const;   // origin table, empty for an expression
    QString columnOrigin(int i) const;  // origin column
    QString columnDeclType(int i) const;
    QVariant column(int i, bool asDate = false) const;
    qint64 columnInt(int i) const;
    sqlite3_stmt* raw() const { return s_; }

private:
    sqlite3* db_;
    sqlite3_stmt* s_ = nullptr;
};

bool isDateType(const QString& declType);
// The definition of a table (any letter case of its name); kItemNotFound when missing.
TableDef readTableDef(sqlite3* db, const QString& tableName);
QStringList readTableNames(sqlite3* db);
bool isCurrencyType(const QString& declType);

} // namespace jet::detail
