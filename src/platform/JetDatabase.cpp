#include "platform/JetDatabase.h"

#include "platform/FileSystems.h"
#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"
#include "platform/JetSqlite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QUrl>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace jet {

using detail::Connection;
using detail::Stmt;
using detail::errorOf;
using detail::utf8;
using detail::finishPendingKeys;
using detail::installBusyWait;
using detail::endWaiting;
using detail::kBusyTimeoutMs;

namespace {

// What the log keeps of its size once it has been checkpointed: four times what it holds
// before the engine checkpoints it by itself (1000 pages of 4 KiB).
constexpr qint64 kLogKeptBytes = 16 << 20;

void likeFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 2 || sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
        sqlite3_result_null(ctx);
        return;
    }
    const auto text = [](sqlite3_value* v) {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)), sqlite3_value_bytes(v));
    };
    // the pattern is read once per statement, not once per row
    auto* pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {
        pattern = new LikePattern(text(argv[0]));
        sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<LikePattern*>(p); });
        pattern = static_cast<LikePattern*>(sqlite3_get_auxdata(ctx, 0));
        if (!pattern) {   // SQLite could not keep it
            sqlite3_result_int(ctx, likeMatch(text(argv[0]), text(argv[1])) ? 1 : 0);
            return;
        }
    }
    sqlite3_result_int(ctx, pattern->matches(text(argv[1])) ? 1 : 0);
}

void exec(sqlite3* h, const QString& sql)
{
    finishPendingKeys(h);
    char* msg = nullptr;
    const int rc = sqlite3_exec(h, utf8(sql).constData(), nullptr, nullptr, &msg);
    endWaiting();
    sqlite3_free(msg);
    if (rc != SQLITE_OK)
        throw errorOf(h, rc);
}

// Whether the database is in log mode (WAL), as the engine reads its header: it knows only once
// it has read the file.
bool inLogMode(sqlite3* h)
{
    exec(h, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    Stmt mode(h, QStringLiteral("PRAGMA journal_mode"));
    return mode.step() && mode.column(0).toString().compare(QLatin1String("wal"), Qt::CaseInsensitive) == 0;
}

// The settings every connection runs with. Reading the schema here is what finds a file
// that is no database at all.
void configure(Connection& c, bool opening)
{
    sqlite3* h = c.db->getHandle();
    try {
        if (FileSystems::onNetwork(c.path)) {
            // The write-ahead log lives on memory shared by the copies that use the file; copies
            // on two computers share none and damage the database. On a network file system the
            // database is this copy's alone, with the rollback journal. The lock is taken now and
            // kept: a copy elsewhere that holds it will not let go, so there is nothing to wait for.
            c.heldAlone = true;
            installBusyWait(c, 0);
            exec(h, QStringLiteral("PRAGMA locking_mode=EXCLUSIVE"));
            exec(h, QStringLiteral("PRAGMA journal_mode=DELETE"));
            exec(h, QStringLiteral("PRAGMA synchronous=FULL"));
            exec(h, QStringLiteral("BEGIN EXCLUSIVE"));
            exec(h, QStringLiteral("COMMIT"));
            installBusyWait(c, kBusyTimeoutMs);
        } else {
            installBusyWait(c, kBusyTimeoutMs);
            if (opening && sqlite3_db_readonly(h, "main") == 1 && !inLogMode(h))
                // The engine could open the file only to read it: this user may only read the
                // database. A file in rollback mode (a packed or restored one, before the first
                // start of a clerk who may change it) he would have to put into log mode, which
                // makes the log beside it; he may not, and is told what he lacks, not that the
                // database is write-protected.
                throw missingForReader(c.path, c.path + QLatin1String("-wal"));
            exec(h, QStringLiteral("PRAGMA journal_mode=WAL"));
            exec(h, QStringLiteral("PRAGMA synchronous=NORMAL"));
            // The log and its shared memory stay beside the database when the last copy closes
            // it, the log emptied: a clerk who may only read the database finds them there when
            // he starts first, and makes none of his own, which no clerk who may write could
            // take. A log grown large in a long transaction is cut back after its next
            // checkpoint, and emptied whenever the last copy closes the database.
            int persist = 1;
            sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
            exec(h, QStringLiteral("PRAGMA journal_size_limit=%1").arg(kLogKeptBytes));
        }
        exec(h, QStringLiteral("PRAGMA foreign_keys=OFF"));
        // a large sort (a list ordered by a column without an index) runs on several cores
        exec(h, QStringLiteral("PRAGMA threads=4"));
        exec(h, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    } catch (const Error& e) {
        if (opening && e.number() == kRecordLocked)
            throw Error::fromNumber(kFileInUse);
        throw;
    }
    const int rc = sqlite3_create_function_v2(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              &likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw errorOf(h, rc);
}

// The program uses its connections from one thread only (a station exchange waits in a nested
// event loop, never in a thread), so SQLite's lock around every call on a connection is spared:
// it cost a tenth of the time of a large report load.
constexpr int kSingleThreaded = SQLITE_OPEN_NOMUTEX;

std::shared_ptr<Connection> connectOnce(const QString& path, const QString& user, int flags, bool opening)
{
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->user = user;
    try {
        c->db = std::make_unique<SQLite::Database>(QFile::encodeName(path).toStdString(), flags | kSingleThreaded, 0,
                                                   detail::programVfs());
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_CANTOPEN) {
            // a file whose rights keep this user out is no file another one holds
            if (std::optional<Error> refused = refusedByRights(path))
                throw *refused;
            throw Error::fromNumber(Database::takesName(path) ? kFileInUse : kPathNotValid, path);
        }
        throw errorOf(e);
    }
    configure(*c, opening);
    return c;
}

// How long a copy that stepped back from the database waits before it opens it again: a random
// share of a span that doubles with each step back (from 2 ms up to 64 ms), so that two copies
// that stepped back at one moment come again apart, and the first to come makes the files anew
// before the other holds the database again.
std::chrono::microseconds stepBackPause(int steps)
{
    const quint32 span = quint32(2000) << std::min(steps, 5);
    // from the system's source: two copies forked from one process draw apart
    return std::chrono::microseconds(QRandomGenerator::system()->bounded(span / 4, span));
}

std::shared_ptr<Connection> connect(const QString& path, const QString& user, int flags, bool opening)
{
    // A copy refused a side file that it would have made anew, but for another copy that has the
    // database open, lets go of the database (its read lock with it) and opens it again a moment
    // later: two copies that start together beside files of an older look would each hold the
    // engine's read lock while they judge them, and neither could make them anew, however long
    // it waited. It comes again for as long as the engine waits for another copy's lock; a file
    // still refused then is told.
    const auto giveUpAt = std::chrono::steady_clock::now() + std::chrono::milliseconds(kBusyTimeoutMs);
    for (int steps = 0;; ++steps) {
        try {
            // every side file and every look judged in one open with the same answers
            const UsersAsked once;
            return connectOnce(path, user, flags, opening);
        } catch (const Error& e) {
            if (!detail::waitsForOtherCopies(e))
                throw;
            const std::chrono::microseconds pause = stepBackPause(steps);
            if (std::chrono::steady_clock::now() + pause >= giveUpAt)
                throw;
            ::usleep(useconds_t(pause.count()));
        }
    }
}

// A connection that only reads: nothing is written into the file or beside it, so a file on
// read-only storage can be read. Immutable is for a file whose folder cannot take SQLite's
// side files either; it skips locking, so it is only used where no log or journal exists.
std::shared_ptr<Connection> connectReadOnly(const QString& path, const QString& user, bool immutable)
{
    const UsersAsked once;
    auto c = std::make_shared<Connection>();
    c->path = path;
    c->user = user;
    QByteArray uri = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()).toEncoded() + "?mode=ro";
    if (immutable)
        uri += "&immutable=1";
    try {
        c->db = std::make_unique<SQLite::Database>(uri.toStdString(), SQLITE_OPEN_READONLY | SQLITE_OPEN_URI | kSingleThreaded,
                                                   0, detail::programVfs());
    } catch (const SQLite::Exception& e) {
        if ((e.getErrorCode() & 0xff) == SQLITE_CANTOPEN) {
            if (std::optional<Error> refused = refusedByRights(path))
                throw *refused;
        }
        throw errorOf(e);
    }
    sqlite3* h = c->db->getHandle();
    installBusyWait(*c, kBusyTimeoutMs);
    exec(h, QStringLiteral("SELECT count(*) FROM sqlite_master"));
    const int rc = sqlite3_create_function_v2(h, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                              &likeFunction, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        throw errorOf(h, rc);
    return c;
}

// A reader of a database in log mode makes the log and its shared memory beside the file where
// the folder lets it, and leaves them there when it closes: a reader may not check the log
// into the file, and so it may not remove them either. A connection that may write removes
// them as it closes, as long as no other connection uses them (SQLite's own locks tell), and
// with the log empty it writes nothing into the file: one is opened for a moment to let them
// go. Only where the reader made them; what was there before is another's.
void letGoOfReadersSideFiles(const QString& path)
{
    sqlite3* h = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE | kSingleThreaded,
                        detail::programVfs())
        == SQLITE_OK)
        sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close(h);
}

bool anySideFile(const QString& path)
{
    struct stat st {};
    return statName(path + QLatin1String("-wal"), st) != ENOENT || statName(path + QLatin1String("-shm"), st) != ENOENT;
}

// A name longer than the engine takes is no valid path, whether a file lies there or not: the
// engine cannot reach it, but it is not missing either. A copy is refused such a name before
// it is made, since it could never be opened again.
void requireNameTaken(const QString& path)
{
    if (!Database::takesName(path))
        throw Error::fromNumber(kPathNotValid, path);
}

// Opening never creates a database: a missing file is an error, and so is an empty one, which
// SQLite would take for a new empty database (a copy that was cut off, a file made by hand).
void requireExistingFile(const QString& path)
{
    requireNameTaken(path);
    const QFileInfo fi(path);
    if (fi.isFile() && fi.size() == 0)
        throw Error::fromNumber(kUnrecognizedFormat, path);
    if (fi.exists())
        return;
    if (!fi.absoluteDir().exists())
        throw Error::fromNumber(kPathNotValid, path);
    throw Error::fromNumber(kFileNotFound, path);
}

// The SQL index name carries its table so that two tables may each have a "Nr" index.
QString sqlIndexName(const QString& table, const QString& index)
{
    return table + QLatin1Char('.') + index;
}

QString indexDisplayName(const QString& table, const QString& sqlName)
{
    const QString prefix = table + QLatin1Char('.');
    return sqlName.startsWith(prefix, Qt::CaseInsensitive) ? sqlName.mid(prefix.size()) : sqlName;
}

// A column as the rebuild re-declares it.
struct ColumnSpec {
    QString name;
    QString declaration;   // type and constraints
    bool fromOld = true;
    bool primaryKey = false;
};

} // namespace

Database::Database() = default;
Database::~Database() = default;
Database::Database(const Database&) = default;
Database& Database::operator=(const Database&) = default;
Database::Database(Database&&) noexcept = default;
Database& Database::operator=(Database&&) noexcept = default;
Database::Database(std::shared_ptr<Connection> c) : c_(std::move(c)) {}

Database Database::open(const QString& path, const QString& userName)
{
    requireExistingFile(path);
    return Database(connect(path, userName, SQLite::OPEN_READWRITE, true));
}

Database Database::openReadOnly(const QString& path, const QString& userName)
{
    requireExistingFile(path);
    try {
        const bool sideFilesBefore = anySideFile(path);
        std::shared_ptr<Connection> c = connectReadOnly(path, userName, false);
        if (!sideFilesBefore)
            c->afterClose = [path] {
                if (anySideFile(path))
                    letGoOfReadersSideFiles(path);
            };
        return Database(std::move(c));
    } catch (const Error& e) {
        // A database in log mode is read through its shared memory, under the locks the engine
        // keeps there; a reader who may not make it, or a folder that cannot take it, leaves
        // none. Without them the file is read without any lock, and a writer's checkpoint
        // meanwhile would give the copy half of its pages: that is only safe on a medium nobody
        // can write (a CD), where the file alone is the whole database unless a log or journal
        // holds anything. Anywhere else the reader is told what he lacks.
        // A log or shared memory this copy may not take, that holds nothing and that no other
        // copy uses, is made anew only by a connection that may write the database (under the
        // engine's locks); a clerk who may write it reads it through one.
        const auto found = [&](const char* suffix) {
            struct stat st {};
            return ::lstat(QFile::encodeName(path + QLatin1String(suffix)).constData(), &st) == 0;
        };
        if (e.number() == kSideFileNotUsed && (found("-wal") || found("-shm"))
            && ::faccessat(AT_FDCWD, QFile::encodeName(path).constData(), R_OK | W_OK, AT_EACCESS) == 0) {
            try {
                return Database(connect(path, userName, SQLite::OPEN_READWRITE, false));
            } catch (const Error&) {
                throw e;
            }
        }
        const bool sideFiles = QFileInfo(path + QLatin1String("-wal")).size() > 0
                               || QFileInfo(path + QLatin1String("-journal")).size() > 0;
        if (e.number() == kDamagedFile || sideFiles || !FileSystems::onReadOnlyMedium(path))
            throw;
        try {
            return Database(connectReadOnly(path, userName, true));
        } catch (const Error&) {
            throw e;
        }
    }
}

bool Database::takesName(const QString& path)
{
    sqlite3_vfs* vfs = sqlite3_vfs_find(detail::programVfs());
    std::vector<char> full(size_t(vfs->mxPathname) + 1);
    // a name through a link is read as where the link leads (SQLITE_OK_SYMLINK), as the engine
    // reads it when it opens the file
    const int rc = vfs->xFullPathname(vfs, QFile::encodeName(path).constData(), vfs->mxPathname + 1, full.data());
    if ((rc & 0xff) != SQLITE_OK)
        return false;
    // the engine keeps room for the name of the file's journal ("-journal" added)
    return std::strlen(full.data()) + 8 <= size_t(vfs->mxPathname);
}

Database Database::create(const QString& path, const QString& userName)
{
    if (QFileInfo::exists(path))
        throw Error::fromNumber(kDatabaseExists, path);
    const QFileInfo fi(path);
    if (!fi.absoluteDir().exists())
        throw Error::fromNumber(kPathNotValid, path);
    return Database(connect(path, userName, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, false));
}

Connection& Database::conn() const
{
    if (!c_ || !c_->db)
        throw Error::fromNumber(kObjectClosed);
    return *c_;
}

bool Database::isOpen() const { return c_ && c_->db; }
QString Database::name() const { return c_ ? c_->path : QString(); }
bool Database::heldAlone() const { return c_ && c_->db && c_->heldAlone; }
QString Database::userName() const { return c_ ? c_->user : QString(); }
sqlite3* Database::handle() const { return conn().handle(); }

void Database::Close()
{
    if (c_) {
        if (c_->db)
            finishPendingKeys(c_->db->getHandle());
        c_->close();
        c_->transDepth = 0;
    }
}

void Database::Execute(const QString& sql)
{
    sqlite3* h = handle();
    exec(h, sql);
    conn().lastChanges = sqlite3_changes(h);
}

void Database::Execute(const QString& sql, const QVariantList& params)
{
    sqlite3* h = handle();
    Stmt st(h, sql);
    st.bindAll(params);
    while (st.step()) {}
    conn().lastChanges = sqlite3_changes(h);
}

int Database::RecordsAffected() const { return conn().lastChanges; }
qint64 Database::lastInsertRowid() const { return sqlite3_last_insert_rowid(handle()); }

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    Stmt st(handle(), sql);
    st.bindAll(params);
    if (!st.step())
        return {};
    return st.column(0, detail::isDateType(st.columnDeclType(0)));
}

namespace {
// Runs a statement of transaction control through a statement kept prepared: an import runs
// two of them for every record it books.
void runTransactionStatement(Connection& c, const QString& sql)
{
    sqlite3* h = c.handle();
    finishPendingKeys(h);
    std::unique_ptr<Stmt>& st = c.transactionStatements[sql];
    if (!st)
        st = std::make_unique<Stmt>(h, sql);
    st->step();   // an error is thrown after the statement is reset
    st->reset();
}
} // namespace

void Database::BeginTrans()
{
    Connection& c = conn();
    runTransactionStatement(c, c.transDepth == 0 ? QStringLiteral("BEGIN IMMEDIATE")
                                                 : QStringLiteral("SAVEPOINT jet_%1").arg(c.transDepth));
    ++c.transDepth;
}

void Database::CommitTrans()
{
    Connection& c = conn();
    if (c.transDepth == 0)
        throw Error::fromNumber(kNoTransaction);
    runTransactionStatement(c, c.transDepth == 1 ? QStringLiteral("COMMIT")
                                                 : QStringLiteral("RELEASE jet_%1").arg(c.transDepth - 1));
    --c.transDepth;
}

void Database::Rollback()
{
    Connection& c = conn();
    if (c.transDepth == 0)
        throw Error::fromNumber(kNoTransaction);
    --c.transDepth;
    if (c.transDepth == 0)
        exec(c.handle(), QStringLiteral("ROLLBACK"));
    else
        exec(c.handle(), QStringLiteral("ROLLBACK TO jet_%1; RELEASE jet_%1").arg(c.transDepth));
}

bool Database::inTransaction() const { return isOpen() && c_->transDepth > 0; }

ChangeStamp Database::changeStamp() const
{
    // an open transaction also counts when it was begun by SQL of our own (BEGIN through Execute)
    if (!isOpen() || inTransaction() || !sqlite3_get_autocommit(handle()))
        return {};
    sqlite3* h = handle();
    const auto pragma = [h](const char* name) {
        Stmt st(h, QString::fromLatin1(name));
        return st.step() ? st.column(0).toLongLong() : 0;
    };
    ChangeStamp stamp;
    stamp.committedByOthers = pragma("PRAGMA data_version");
    stamp.schemaVersion = pragma("PRAGMA schema_version");
    stamp.writtenHere = sqlite3_total_changes64(h);
    stamp.connection = c_->serial;
    return stamp;
}

bool Database::unchangedSince(const ChangeStamp& earlier) const
{
    if (earlier.connection == 0)
        return false;
    const ChangeStamp now = changeStamp();
    return now.connection == earlier.connection && now.committedByOthers == earlier.committedByOthers
           && now.writtenHere == earlier.writtenHere && now.schemaVersion == earlier.schemaVersion;
}

QStringList Database::tableNames() const
{
    return detail::readTableNames(handle());
}

QStringList detail::readTableNames(sqlite3* h)
{
    Stmt st(h, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                     "AND substr(name, 1, 7) <> 'sqlite_' ORDER BY name"));
    QStringList names;
    while (st.step())
        names << st.column(0).toString();
    return names;
}

bool Database::hasTable(const QString& tableName, Qt::CaseSensitivity cs) const
{
    const QStringList names = tableNames();
    return std::any_of(names.begin(), names.end(), [&](const QString& n) { return n.compare(tableName, cs) == 0; });
}

TableDef Database::tableDef(const QString& tableName) const
{
    return detail::readTableDef(handle(), tableName);
}

TableDef detail::readTableDef(sqlite3* h, const QString& tableName)
{
    TableDef def;
    for (const QString& n : readTableNames(h))
        if (sameName(n, tableName))
            def.name = n;
    if (def.name.isEmpty())
        throw Error::fromNumber(kItemNotFound, tableName);

    const QByteArray table = utf8(def.name);
    QString pkField;
    Stmt info(h, QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(def.name)));
    while (info.step()) {
        FieldDef f;
        f.name = info.column(1).toString();
        f.type = fieldTypeOf(info.column(2).toString(), &f.size);
        f.required = info.columnInt(3) != 0;
        const char* declType = nullptr;
        const char* collation = nullptr;
        int notNull = 0, primary = 0, autoInc = 0;
        const QByteArray column = utf8(f.name);
        if (sqlite3_table_column_metadata(h, "main", table.constData(), column.constData(), &declType, &collation,
                                          &notNull, &primary, &autoInc) == SQLITE_OK) {
            f.collation = QString::fromUtf8(collation).toUpper();
            if (autoInc)
                f.type = FieldType::Counter;
        }
        if (info.columnInt(5) == 1 && info.column(2).toString().compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
            pkField = f.name;
        def.fields.push_back(f);
    }
    if (!pkField.isEmpty())
        def.indexes.push_back({QStringLiteral("PrimaryKey"), {pkField}, true, true});

    Stmt list(h, QStringLiteral("PRAGMA index_list(%1)").arg(quoteName(def.name)));
    while (list.step()) {
        IndexDef ix;
        const QString sqlName = list.column(1).toString();
        ix.name = indexDisplayName(def.name, sqlName);
        ix.unique = list.columnInt(2) != 0;
        ix.primary = list.column(3).toString() == QLatin1String("pk");
        Stmt cols(h, QStringLiteral("PRAGMA index_info(%1)").arg(quoteName(sqlName)));
        bool onExpression = false;   // the engine's own (see CreateNumberBlockIndex)
        while (cols.step()) {
            onExpression = onExpression || cols.columnInt(1) == -2;
            ix.fields << cols.column(2).toString();
        }
        if (!onExpression)
            def.indexes.push_back(ix);
    }
    return def;
}

std::vector<TableDef> Database::TableDefs() const
{
    std::vector<TableDef> defs;
    for (const QString& n : tableNames())
        defs.push_back(tableDef(n));
    return defs;
}

void Database::CreateTable(const QString& tableName, const std::vector<FieldDef>& fields)
{
    QStringList cols;
    for (const auto& f : fields)
        cols << quoteName(f.name) + QLatin1Char(' ') + sqlTypeOf(f);
    Execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(tableName), cols.join(QLatin1String(", "))));
}

void Database::CreateIndex(const QString& tableName, const IndexDef& index)
{
    if (index.primary)
        return;   // the counter is the key of its table already
    QStringList cols;
    for (const auto& f : index.fields)
        cols << quoteName(f);
    Execute(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4)")
                .arg(index.unique ? QStringLiteral("UNIQUE ") : QString(),
                     quoteName(sqlIndexName(tableName, index.name)), quoteName(tableName),
                     cols.join(QLatin1String(", "))));
}

void Database::CreateNumberBlockIndex(const QString& tableName, const QString& fieldName)
{
    const TableDef def = tableDef(tableName);
    const auto counter = std::find_if(def.fields.begin(), def.fields.end(),
                                      [](const FieldDef& f) { return f.type == FieldType::Counter; });
    if (counter == def.fields.end())
        throw Error(kGenericError, QStringLiteral("Tabelle ohne Zählerfeld: ") + def.name);
    // looked up first, so that a database there is nothing to do for is not written to
    const QString name = sqlIndexName(def.name, QLatin1Char('~') + fieldName);
    if (scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'index' AND name = ?"), {name}).toInt() > 0)
        return;
    Execute(QStringLiteral("CREATE INDEX %1 ON %2 ((%3 >> %4), %5)")
                .arg(quoteName(name), quoteName(def.name), quoteName(counter->name),
                     QString::number(detail::kNumberBlockBits), quoteName(fieldName)));
}

void Database::AppendField(const QString& tableName, const FieldDef& field)
{
    Execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                .arg(quoteName(tableName), quoteName(field.name), sqlTypeOf(field)));
}

void Database::InsertField(const QString& tableName, const FieldDef& field, int position)
{
    TableDef def = tableDef(tableName);
    if (def.hasField(field.name))
        throw Error::fromNumber(kFieldDefinedTwice, field.name);
    position = std::clamp(position, 0, int(def.fields.size()));
    if (position == int(def.fields.size())) {
        AppendField(def.name, field);
        return;
    }
    def.fields.insert(def.fields.begin() + position, field);
    rebuildTable(def.name, def.fields, {});
}

void Database::DeleteField(const QString& tableName, const QString& fieldName)
{
    const TableDef def = tableDef(tableName);
    const int at = def.fieldIndex(fieldName);
    if (at < 0)
        throw Error::fromNumber(kItemNotFound, fieldName);
    std::vector<FieldDef> fields = def.fields;
    fields.erase(fields.begin() + at);
    rebuildTable(def.name, fields, def.fields[at].name);
}

// The table is built anew under a scratch name, filled with the old rows (row ids kept),
// and takes the old name; its indexes are made again and the counter keeps its highest
// number given out, so that a deleted last number is not given again.
void Database::rebuildTable(const QString& tableName, std::vector<FieldDef> fields, const QString& droppedField)
{
    sqlite3* h = handle();
    const QString scratch = tableName + QStringLiteral("__rebuild");
    const QByteArray table = utf8(tableName);

    // the old declarations, so that nothing but the position or the dropped field changes
    std::vector<ColumnSpec> specs;
    QStringList oldNames;
    bool rowidAlias = false;
    {
        Stmt info(h, QStringLiteral("PRAGMA table_info(%1)").arg(quoteName(tableName)));
        std::vector<ColumnSpec> old;
        while (info.step()) {
            ColumnSpec s;
            s.name = info.column(1).toString();
            const QString type = info.column(2).toString();
            const bool pk = info.columnInt(5) != 0;
            const char* declType = nullptr;
            const char* collation = nullptr;
            int notNull = 0, primary = 0, autoInc = 0;
            const QByteArray column = utf8(s.name);
            sqlite3_table_column_metadata(h, "main", table.constData(), column.constData(), &declType, &collation,
                                          &notNull, &primary, &autoInc);
            s.declaration = type;
            if (pk) {
                s.primaryKey = true;
                s.declaration += QStringLiteral(" PRIMARY KEY");
                if (autoInc)
                    s.declaration += QStringLiteral(" AUTOINCREMENT");
                if (type.compare(QLatin1String("INTEGER"), Qt::CaseInsensitive) == 0)
                    rowidAlias = true;
            }
            if (info.columnInt(3))
                s.declaration += QStringLiteral(" NOT NULL");
            if (!info.column(4).isNull())
                s.declaration += QStringLiteral(" DEFAULT ") + info.column(4).toString();
            const QString coll = QString::fromUtf8(collation);
            if (!coll.isEmpty() && coll.compare(QLatin1String("BINARY"), Qt::CaseInsensitive) != 0)
                s.declaration += QStringLiteral(" COLLATE ") + coll;
            old.push_back(s);
        }
        for (const auto& f : fields) {
            auto it = std::find_if(old.begin(), old.end(), [&](const ColumnSpec& s) { return s.name == f.name; });
            if (it != old.end()) {
                specs.push_back(*it);
                oldNames << quoteName(it->name);
            } else {
                specs.push_back({f.name, sqlTypeOf(f), false, false});
            }
        }
        if (std::count_if(old.begin(), old.end(), [](const ColumnSpec& s) { return s.primaryKey; }) > 1)
            throw Error(kGenericError, QStringLiteral("Tabelle mit zusammengesetztem Schlüssel: ") + tableName);
        auto dropped = std::find_if(old.begin(), old.end(), [&](const ColumnSpec& s) { return s.name == droppedField; });
        if (dropped != old.end() && dropped->primaryKey)
            throw Error(kGenericError, QStringLiteral("Das Schlüsselfeld kann nicht gelöscht werden: ") + droppedField);
    }

    // indexes to make again: those that do not use the dropped field
    QStringList indexSql;
    {
        Stmt ix(h, QStringLiteral("SELECT name, sql FROM sqlite_master WHERE type = 'index' AND tbl_name = ? "
                                  "AND sql IS NOT NULL"));
        ix.bind(1, tableName);
        while (ix.step()) {
            bool usesDropped = false;
            if (!droppedField.isEmpty()) {
                Stmt cols(h, QStringLiteral("PRAGMA index_info(%1)").arg(quoteName(ix.column(0).toString())));
                while (cols.step())
                    usesDropped = usesDropped || cols.column(2).toString() == droppedField;
            }
            if (!usesDropped)
                indexSql << ix.column(1).toString();
        }
    }

    exec(h, QStringLiteral("SAVEPOINT jet_rebuild"));
    try {
        QVariant lastNumber;
        const bool hasSequence = scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'sqlite_sequence'")).toInt() > 0;
        if (hasSequence)
            lastNumber = scalar(QStringLiteral("SELECT seq FROM sqlite_sequence WHERE name = ?"), {tableName});

        QStringList decls;
        for (const auto& s : specs)
            decls << quoteName(s.name) + QLatin1Char(' ') + s.declaration;
        exec(h, QStringLiteral("CREATE TABLE %1 (%2)").arg(quoteName(scratch), decls.join(QLatin1String(", "))));
        const QString rowid = rowidAlias ? QString() : QStringLiteral("rowid, ");
        exec(h, QStringLiteral("INSERT INTO %1 (%2%3) SELECT %2%3 FROM %4")
                    .arg(quoteName(scratch), rowid, oldNames.join(QLatin1String(", ")), quoteName(tableName)));
        exec(h, QStringLiteral("DROP TABLE %1").arg(quoteName(tableName)));
        exec(h, QStringLiteral("ALTER TABLE %1 RENAME TO %2").arg(quoteName(scratch), quoteName(tableName)));
        for (const QString& sql : indexSql)
            exec(h, sql);
        if (lastNumber.isValid()) {
            Execute(QStringLiteral("UPDATE sqlite_sequence SET seq = max(seq, ?) WHERE name = ?"), {lastNumber, tableName});
            if (RecordsAffected() == 0)
                Execute(QStringLiteral("INSERT INTO sqlite_sequence (name, seq) VALUES (?, ?)"), {tableName, lastNumber});
        }
        exec(h, QStringLiteral("RELEASE jet_rebuild"));
    } catch (...) {
        sqlite3_exec(h, "ROLLBACK TO jet_rebuild; RELEASE jet_rebuild", nullptr, nullptr, nullptr);
        throw;
    }
}

LookGiven Database::CompactTo(const QString& targetPath)
{
    requireNameTaken(targetPath);
    // a target in a folder of the program's own is told by the name it is to take
    const QString shown = shownName(targetPath);
    struct stat there {};
    if (statName(targetPath, there) == 0)
        throw Error::fromNumber(kDatabaseExists, shown);
    sqlite3* source = handle();
    // made where no other user can put anything under its names (see PrivateFolder); the
    // connection's VFS reads the name as it is given
    const PrivateFolder place(targetPath);
    if (!place.made())
        throw place.failure();
    {
        Stmt st(source, QStringLiteral("VACUUM INTO ?"));
        st.bind(1, place.file());
        st.step();
    }
    // a copy of the database is for no more users than the database itself
    const LookGiven given = place.giveLook(FileLook::of(name()));
    if (given.error)
        throw lookError(given, shown);
    place.filled();
    if (const int e = place.putAt(targetPath, false))
        throw e == EEXIST ? Error::fromNumber(kDatabaseExists, shown) : fileSystemError(e, shown);
    return given;
}

LookGiven Database::CopyTo(const QString& targetPath, const FileLook& look, const std::function<void()>& beforePlacing,
                           const std::function<bool(const QString&)>& removeFile)
{
    // The copy is made in a folder of the program's own beside the target and put in place
    // only when it is complete: a failing copy never leaves the target half overwritten or
    // gone, and no other user can put a link under a name SQLite makes on the way (the copy,
    // its journal). What is left of a failed copy goes with the folder.
    requireNameTaken(targetPath);
    sqlite3* source = handle();
    const QString shown = shownName(targetPath);
    const PrivateFolder place(targetPath);
    if (!place.made())
        throw place.failure();
    sqlite3* target = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(place.file()).constData(), &target,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, detail::programVfs());
    const auto failWith = [&](int code) {
        Error e = errorOf(target, code, shown);
        sqlite3_close(target);
        return e;
    };
    if (rc != SQLITE_OK)
        throw failWith(rc);
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup)
        throw failWith(sqlite3_errcode(target));
    rc = sqlite3_backup_step(backup, -1);
    sqlite3_backup_finish(backup);
    if (rc != SQLITE_DONE)
        throw failWith(rc);
    rc = sqlite3_close(target);
    if (rc != SQLITE_OK)
        throw errorOf(nullptr, rc, shown);
    const LookGiven given = place.giveLook(look.known ? look : FileLook::of(name()));
    if (given.error)
        throw lookError(given, shown);
    place.filled();
    if (beforePlacing)
        beforePlacing();
    // journals of the old target would be replayed into the new file
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        if (removeFile)
            removeFile(targetPath + QLatin1String(suffix));
        else
            QFile::remove(targetPath + QLatin1String(suffix));
    }
    if (const int e = place.putAt(targetPath, true))
        throw fileSystemError(e, shown);
    return given;
}

void Database::MakeDurable()
{
    sqlite3* h = handle();
    finishPendingKeys(h);
    int logFrames = 0, checkpointed = 0;
    const int rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_FULL, &logFrames, &checkpointed);
    if (rc == SQLITE_BUSY || (rc == SQLITE_OK && logFrames > 0 && checkpointed < logFrames))
        throw Error::fromNumber(kRecordLocked);
    if (rc != SQLITE_OK)
        throw errorOf(h, rc);
}

int EmptyLog(const QString& path)
{
    const QString log = path + QLatin1String("-wal");
    if (QFileInfo(log).size() == 0)
        return 0;
    // the engine takes the log of an empty file for a stale one and throws it away on open
    if (QFileInfo(path).size() == 0)
        return EINVAL;
    sqlite3* h = nullptr;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &h, SQLITE_OPEN_READWRITE | kSingleThreaded,
                             detail::programVfs());
    int logFrames = -1;
    int checkpointed = -1;
    if (rc == SQLITE_OK) {
        sqlite3_busy_timeout(h, kBusyTimeoutMs);
        // the log and its shared memory stay, emptied, as every copy of the program leaves them
        int persist = 1;
        sqlite3_file_control(h, "main", SQLITE_FCNTL_PERSIST_WAL, &persist);
        rc = sqlite3_exec(h, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc == SQLITE_OK)
        rc = sqlite3_wal_checkpoint_v2(h, nullptr, SQLITE_CHECKPOINT_TRUNCATE, &logFrames, &checkpointed);
    sqlite3_close(h);
    if ((rc & 0xff) == SQLITE_BUSY || (rc & 0xff) == SQLITE_LOCKED)
        return EBUSY;
    if (rc != SQLITE_OK)
        return EIO;
    return QFileInfo(log).size() == 0 ? 0 : EBUSY;
}

LookGiven CompactDatabase(const QString& sourcePath, const QString& targetPath)
{
    Database db = Database::open(sourcePath);
    const LookGiven given = db.CompactTo(targetPath);
    db.Close();
    return given;
}

} // namespace jet
