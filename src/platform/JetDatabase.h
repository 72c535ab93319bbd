#pragma once
#include "platform/JetDatabaseFolder.h"
#include "platform/JetError.h"
#include "platform/JetRecordset.h"
#include "platform/JetTypes.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
#include <memory>
#include <vector>

struct sqlite3;

namespace jet {

namespace detail { struct Connection; }

// What was written to an open database up to a moment, as far as telling goes (see
// Database::changeStamp). A default stamp is none.
struct ChangeStamp {
    quint64 connection = 0;    // the connection's serial; 0: no stamp
    qint64 committedByOthers = 0;   // SQLite's data version: moves with another connection's commit
    qint64 writtenHere = 0;    // rows this connection inserted, changed or deleted since it opened
    qint64 schemaVersion = 0;  // moves with every change of a table or index definition
};

// What SQLite makes of a statement, learnt by preparing it and never running it: a query that
// would never end is read as quickly as any other. The counts and names come from SQLite's
// own reading (its authorizer), not from a second reading of the text.
struct StatementReading {
    bool readable = false;     // SQLite prepared it: its words, names and brackets are valid
    QString unknownColumn;     // not readable because it names this column, which it reads from no table
    bool followed = false;     // something other than blanks stands after the first statement
    int parameters = 0;        // ?, ?NNN, :name, @name, #name, $name (the highest number)
    int selects = 0;           // every SELECT SQLite codes: the statement's own and each subquery
    bool recursive = false;    // a recursive common table expression
    QStringList tablesRead;    // each table read, once, as the schema names it
    QStringList functions;     // each function called (LIKE is "like"), once, in lower case
    bool otherActions = false; // anything else (a write, a pragma, a transaction, an attach)

    // The program SQLite codes for the statement, as EXPLAIN lists it (nothing for one that is
    // not readable or is an EXPLAIN itself): what running it may cost, told before it runs.
    // What a call's second argument (the text LIKE searches) is read from: a column of the
    // table the statement loops over first (its position there), that table's row key, or
    // anything else (a text of the statement's own, a CASE, a sum, another table's column).
    static constexpr int kRowKey = -1;
    static constexpr int kNotAColumn = -2;
    struct Call {
        QString function;          // in lower case
        int arguments = 0;
        bool firstFixed = false;   // its first argument is the same for every row (LIKE's pattern)
        int firstRegister = 0;     // where the program keeps its first argument
        int secondColumn = kNotAColumn;
    };
    // A text or blob written in the statement and the register the program puts it in.
    struct Constant {
        int length = 0;            // characters of a text, bytes of a blob
        int reg = 0;
    };
    int steps = 0;             // instructions of the program
    bool joinsTexts = false;   // it joins texts (||)
    int longestConstant = 0;   // the longest text (in characters) or blob (in bytes) written in it
    std::vector<Constant> constants;   // every text and blob written in it, in program order
    std::vector<Call> calls;   // every function call coded, in program order
};

// Two names of tables, columns or functions as SQLite compares them: the letters A to Z the
// same as a to z, every other character only itself (no other case folding, unlike Qt's).
bool sameName(const QString& a, const QString& b);

// An open database file. A Database is a handle: copies share the one connection, and
// Close() closes it for every copy (and for the recordsets opened from it, which then
// throw kObjectClosed). A default-constructed Database is closed.
//
// Every connection runs in WAL mode with synchronous=NORMAL, a busy timeout, foreign
// keys off, and the old engine's LIKE (see likeMatch) registered as like(pattern, value). It
// runs on SQLite's own file layer, except that a name through a folder the program holds open
// (PrivateFolder) stays as it is given and reaches the file through the folder held.
// Errors are thrown as jet::Error with the old engine's numbers.
class Database {
public:
    Database();
    ~Database();
    Database(const Database&);
    Database& operator=(const Database&);
    Database(Database&&) noexcept;
    Database& operator=(Database&&) noexcept;

    // Opens an existing database file; never creates one. kFileNotFound / kPathNotValid
    // for a missing file, kPathNotValid for a name the engine does not take (takesName)
    // whether a file lies there or not, kUnrecognizedFormat for an empty one, kDamagedFile for a file
    // that is no database or a damaged one, kFileInUse when it stays locked. Usually called through Workspace::OpenDatabase.
    static Database open(const QString& path, const QString& userName = QStringLiteral("Admin"));
    // Opens an existing database file only to read it (a copy's source): nothing is written
    // into the file, and what SQLite makes beside it for the reading goes again when it is
    // closed, so a file on read-only storage opens too and a backup is left as it was.
    // Errors as open().
    static Database openReadOnly(const QString& path, const QString& userName = QStringLiteral("Admin"));
    // Creates a new, empty database file; kDatabaseExists when a file is already there.
    // For the set-up tool and tests.
    static Database create(const QString& path, const QString& userName = QStringLiteral("Admin"));
    // Whether the engine takes path as a database's name. Its own limit on a name lies far
    // below the longest path the system takes (some 500 bytes); open() and create() refuse a
    // longer one with kPathNotValid, and so do the copies below for their target.
    static bool takesName(const QString& path);

    bool isOpen() const;
    QString name() const;        // the file path
    // The file lies on a network file system and this connection holds it alone: no other
    // connection, not even one of this copy, can read it while it is open.
    bool heldAlone() const;
    QString userName() const;    // who opened it
    void Close();

    // SQL without a result. The parameter form binds ? in order (QVariant as in JetTypes.h).
    void Execute(const QString& sql);
    void Execute(const QString& sql, const QVariantList& params);
    int RecordsAffected() const;         // rows changed by the last Execute
    qint64 lastInsertRowid() const;
    // The first column of the first row, Null when there is none.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    // A recordset over any SELECT (see JetRecordset.h for what can be written).
    Recordset OpenRecordset(const QString& sql, const QVariantList& params = {});
    // The same recordset, of which only the first `firstRows` rows are known at opening; the
    // others are keyed as the caller asks (Recordset::KeyMore) or as soon as anything needs
    // them (RecordCount, MoveLast, a bookmark, a write on this database). For a long list
    // whose first screen should not wait for its last row.
    Recordset OpenRecordsetInSteps(const QString& sql, int firstRows);
    // All rows of one table in key order (table-type recordset; Seek works on it).
    Recordset OpenTable(const QString& tableName);

    // A stamp of what was written to the database so far. A reader that keeps what it read
    // takes one before it reads; while unchangedSince(that stamp) holds, nothing was written
    // since, by this connection or any other (another program's included), and what it
    // read is what the database holds. No stamp is taken while a transaction is open (its
    // writes may still be undone), nor on a closed database.
    ChangeStamp changeStamp() const;
    // False for no stamp and for one of another connection (also of an earlier opening).
    bool unchangedSince(const ChangeStamp& earlier) const;

    // Transactions; nested calls are allowed (the inner ones are savepoints).
    void BeginTrans();
    void CommitTrans();
    void Rollback();
    bool inTransaction() const;

    // Table and field definitions.
    QStringList tableNames() const;
    // exact: the name must match letter case as well
    bool hasTable(const QString& tableName, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    TableDef tableDef(const QString& tableName) const;   // kItemNotFound when missing
    std::vector<TableDef> TableDefs() const;

    void CreateTable(const QString& tableName, const std::vector<FieldDef>& fields);
    void CreateIndex(const QString& tableName, const IndexDef& index);
    // The engine's own index of a table by blocks of its counter's numbers, then by a field:
    // a list ordered by the counter over a range of that field then shows its first rows
    // after one block of numbers has been read instead of the whole range. It is no index of
    // the table's definition (tableDef does not list it). Made only when missing;
    // kGenericError for a table without a counter.
    void CreateNumberBlockIndex(const QString& tableName, const QString& fieldName);
    // Appends a field at the end of the table; existing rows hold Null in it.
    void AppendField(const QString& tableName, const FieldDef& field);
    // Inserts a field at a position (0 = first) by rebuilding the table. The rebuild keeps
    // every other field (user columns too), the rows with their row ids, the indexes and
    // the counter's next value. Triggers and views on the table are not kept.
    void InsertField(const QString& tableName, const FieldDef& field, int position);
    // Deletes a field and its values (a rebuild like InsertField); an index that uses the
    // field goes with it.
    void DeleteField(const QString& tableName, const QString& fieldName);

    // A compacted copy at targetPath (VACUUM INTO); kDatabaseExists when anything is under
    // that name (a link too), kPathNotValid for a name the engine would not open again. Both copies are made in a folder of the program's own beside
    // the target and renamed into place (see PrivateFolder): nothing is written through a
    // name another user can put a link under. The copy has the database file's permission
    // bits, group and ACL (see FileLook) before it takes its name.
    LookGiven CompactTo(const QString& targetPath);
    // A consistent copy of the open database (SQLite backup API), created or put in place of
    // whatever is under the name (a link there is replaced, never followed); kPathNotValid for
    // a name the engine would not open again. Before it takes the name it is given look: the
    // one of the file it is to stand for (a restore's copy takes the database's place), else
    // the database file's own. beforePlacing, where given, runs once the copy is complete and
    // has its look, and before anything under the target's name changes (a restore sets the
    // database aside there): what it throws ends the copy, which goes with its folder.
    // The target's engine files (its log first) go before the copy takes its name, through
    // removeFile where given (a job's own file operations), else removed here.
    LookGiven CopyTo(const QString& targetPath, const FileLook& look = {},
                     const std::function<void()>& beforePlacing = {},
                     const std::function<bool(const QString&)>& removeFile = {});
    // Writes every committed transaction into the database file itself (full WAL
    // checkpoint), so that it survives a power loss. Throws kRecordLocked when readers kept
    // the checkpoint from finishing.
    void MakeDurable();

    // The first statement of `sql` as SQLite reads it (see StatementReading). Throws for a
    // failure of the database itself (busy, damaged), not for a statement it cannot read.
    StatementReading readStatement(const QString& sql) const;

    sqlite3* handle() const;   // for what this class does not offer

private:
    explicit Database(std::shared_ptr<detail::Connection> c);
    detail::Connection& conn() const;
    void rebuildTable(const QString& tableName, std::vector<FieldDef> fields, const QString& droppedField);

    std::shared_ptr<detail::Connection> c_;
};

// Writes what the log of the closed database at path holds into the database file itself and
// empties the log, under the engine's own locks (a checkpoint that leaves the log with nothing).
// A job that sets the database aside or puts a new file in its place then has one file to keep:
// the log, which goes before the new file takes the name, holds nothing that a hard end
// between the two could lose. 0 when the log holds nothing now (or there is none); EBUSY when
// another connection holds the database; another system error where the engine cannot open it
// (a file that is no database, an empty one), with the log left as it was.
int EmptyLog(const QString& path);

// Compacts the database file at sourcePath into targetPath without keeping it open;
// the repair of a damaged database uses it.
LookGiven CompactDatabase(const QString& sourcePath, const QString& targetPath);

} // namespace jet
