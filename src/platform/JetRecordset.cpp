#include "platform/JetRecordset.h"

#include "platform/JetDatabase.h"
#include "platform/JetSqlite.h"
#include "platform/RowIds.h"

#include <QRegularExpression>
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <optional>
#include <set>

namespace jet {

using detail::Connection;
using detail::Stmt;

namespace detail {

using Row = std::vector<QVariant>;

// The rows of a result read so far, by position, in blocks of a page: a result may hold
// millions of rows of which a few pages are read, so there is no slot per row; a look-up is
// an index into its block.
class LoadedRows {
public:
    static constexpr int kBlock = 200;

    bool has(int at) const
    {
        const Block* b = block(at);
        return b && b->present[size_t(at % kBlock)];
    }
    const Row& at(int at) const { return blocks_[size_t(at / kBlock)]->rows[size_t(at % kBlock)]; }
    int size() const { return count_; }
    void store(int at, Row r) { slot(at) = std::move(r); }
    // The row at `at`, there from now on, to be filled by the caller; a row that held values
    // before keeps its room for the new ones.
    Row& slot(int at)
    {
        const size_t n = size_t(at / kBlock);
        if (n >= blocks_.size())
            blocks_.resize(n + 1);
        if (!blocks_[n]) {
            if (spare_.empty()) {
                blocks_[n] = std::make_unique<Block>();
            } else {
                blocks_[n] = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        Block& b = *blocks_[n];
        const size_t i = size_t(at % kBlock);
        if (!b.present[i]) {
            b.present[i] = true;
            ++count_;
        }
        return b.rows[i];
    }
    // Forgets every row. Their blocks are kept for the rows read next: a pass over a long
    // result reads and forgets the same number of rows again and again.
    void clear()
    {
        for (auto& b : blocks_) {
            if (!b)
                continue;
            b->present.fill(false);
            if (spare_.size() < kMostSpare)
                spare_.push_back(std::move(b));
        }
        blocks_.clear();
        count_ = 0;
    }
    // The row at `at` left the result: the rows after it move up one position.
    void erase(int at)
    {
        drop(at);
        for (int n = at / kBlock; n < int(blocks_.size()); ++n) {
            if (!blocks_[size_t(n)] && (n + 1 >= int(blocks_.size()) || !blocks_[size_t(n) + 1]))
                continue;   // nothing read here nor just after
            for (int i = std::max(at, n * kBlock); i < (n + 1) * kBlock; ++i) {
                if (has(i + 1)) {
                    store(i, Row(std::move(blocks_[size_t((i + 1) / kBlock)]->rows[size_t((i + 1) % kBlock)])));
                    drop(i + 1);
                }
            }
        }
    }

private:
    struct Block {
        std::array<Row, kBlock> rows;
        std::array<bool, kBlock> present{};
    };
    const Block* block(int at) const
    {
        const size_t n = size_t(at / kBlock);
        return at >= 0 && n < blocks_.size() ? blocks_[n].get() : nullptr;
    }
    void drop(int at)
    {
        const size_t n = size_t(at / kBlock);
        if (!has(at))
            return;
        Block& b = *blocks_[n];
        b.present[size_t(at % kBlock)] = false;
        b.rows[size_t(at % kBlock)] = Row();
        --count_;
    }

    static constexpr size_t kMostSpare = 128;
    std::vector<std::unique_ptr<Block>> blocks_;
    std::vector<std::unique_ptr<Block>> spare_;
    int count_ = 0;
};

// Where a recordset opened in steps takes its row ids from, one after another.
class KeySource {
public:
    virtual ~KeySource() = default;
    virtual bool next(qint64& id) = 0;   // false after the last
};

// The row ids a key statement yields, in its order.
class StatementKeys final : public KeySource {
public:
    explicit StatementKeys(std::unique_ptr<Stmt> st) : st_(std::move(st)) {}
    bool next(qint64& id) override
    {
        if (!st_->step())
            return false;
        id = st_->columnInt(0);
        return true;
    }

private:
    std::unique_ptr<Stmt> st_;
};

// The row ids of a query ordered by its table's counter, read through the table's number
// block index block by block: all ids of one block of numbers (at most 2^kNumberBlockBits)
// are read and sorted, then the next block's. The first rows are known once the first block
// that holds any is read, however many rows the whole query has. Blocks are found through
// the table itself, so that numbers far apart (up to the type's limits) cost a step each, not
// one per empty block between them. While keying, a statement stays on its first row: the
// query reads one state of the database to its end, as a single key statement does.
class BlockKeys final : public KeySource {
public:
    BlockKeys(sqlite3* h, const QString& blockSql, const QVariantList& params, const QString& table, bool descending)
        : rows_(h, blockSql),
          edge_(h, QStringLiteral("SELECT rowid FROM %1 WHERE rowid %2 ?1 ORDER BY rowid %3 LIMIT 1")
                       .arg(quoteName(table), descending ? QStringLiteral("<=") : QStringLiteral(">="),
                            descending ? QStringLiteral("DESC") : QStringLiteral("ASC"))),
          snapshot_(h, QStringLiteral("SELECT rowid FROM %1").arg(quoteName(table))),
          descending_(descending)
    {
        rows_.bindAll(params);
        blockParameter_ = sqlite3_bind_parameter_index(rows_.raw(), ":jet_block");
        more_ = seek(descending ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min());
        if (more_)
            snapshot_.step();
    }
    bool next(qint64& id) override
    {
        while (at_ == ids_.size()) {
            if (!more_)
                return false;
            readBlock();
        }
        id = ids_[at_++];
        return true;
    }

private:
    static constexpr int kBits = kNumberBlockBits;

    // The block of the first row id from `bound` on in the order read; false when none is left.
    bool seek(qint64 bound)
    {
        edge_.reset();
        edge_.bind(1, QVariant(bound));
        const bool found = edge_.step();
        if (found)
            block_ = edge_.columnInt(0) >> kBits;
        edge_.reset();
        return found;
    }
    void readBlock()
    {
        ids_.clear();
        at_ = 0;
        sqlite3_reset(rows_.raw());   // keeps the query's own parameters
        rows_.bind(blockParameter_, QVariant(block_));
        while (rows_.step())
            ids_.push_back(rows_.columnInt(0));
        sqlite3_reset(rows_.raw());
        if (descending_)
            std::sort(ids_.begin(), ids_.end(), std::greater<>());
        else
            std::sort(ids_.begin(), ids_.end());
        constexpr qint64 lastBlock = std::numeric_limits<qint64>::max() >> kBits;
        constexpr qint64 firstBlock = std::numeric_limits<qint64>::min() >> kBits;
        if (descending_)
            more_ = block_ > firstBlock && seek(block_ * (qint64(1) << kBits) - 1);
        else
            more_ = block_ < lastBlock && seek((block_ + 1) * (qint64(1) << kBits));
    }

    Stmt rows_;       // the query's row ids of one block, in the order of the index
    Stmt edge_;       // the first row id of the table from a bound on
    Stmt snapshot_;
    bool descending_;
    int blockParameter_ = 0;
    qint64 block_ = 0;
    bool more_ = false;   // block_ is still to be read
    std::vector<qint64> ids_;
    size_t at_ = 0;
};

struct RecordsetData {
    std::shared_ptr<Connection> conn;
    QStringList names;
    std::vector<bool> isDate;
    std::vector<bool> isCurrency;
    std::vector<QString> origin;      // the base table's column of each result column
    std::vector<QString> tableOf;     // the table of each result column
    QStringList qualified;            // names of a join: "Lager.Nr" where both tables have "Nr"
    QString joinSql;                  // a join written through its base table: the keyed query
    QVariantList joinParams;
    std::vector<int> textSize;        // its text size, 0 = no limit
    std::vector<int> intBits;         // 16 an Integer, 32 a Long field, 0 any other
    QString base;                     // empty: read-only, every row loaded at opening
    bool open = true;

    // Row ids (read-only: the row numbers), packed in blocks: a result of millions of rows
    // grows without copying what it holds, at a few bytes a row.
    RowIds keys;
    LoadedRows rows;                  // the rows read so far, by position

    int pos = -1;                     // -1 before the first, keys.size() after the last
    bool currentDeleted = false;
    Recordset::EditMode mode = Recordset::EditMode::None;
    Row buffer;
    std::vector<bool> dirty;
    qint64 lastModified = -1;
    bool noMatch = false;
    bool keysAscending = false;       // a table in key order: look-ups by bisection
    // Opened in steps: the row ids still to be read. The key statement behind them yields the
    // row ids alone, so that keying reads no values and a sort carries no more than its keys.
    std::unique_ptr<KeySource> keying;
    // The last index Seek used and its look-up query.
    QString seekIndex;
    QString seekSql;
    int seekFields = 0;

    RecordsetData() = default;
    RecordsetData(const RecordsetData&) = delete;
    RecordsetData& operator=(const RecordsetData&) = delete;
    ~RecordsetData() { stopKeying(); }

    // Keys one more row; false at the end of the query (the statement is then let go).
    bool keyOne()
    {
        if (!keying)
            return false;
        bool more = false;
        qint64 id = 0;
        try {
            more = keying->next(id);
        } catch (...) {
            stopKeying();
            throw;
        }
        if (!more) {
            stopKeying();
            return false;
        }
        keys.push_back(id);
        return true;
    }
    void stopKeying()
    {
        if (!keying)
            return;
        removePendingKeys(this);
        keying.reset();
    }
    void keyAll()
    {
        while (keyOne()) {
        }
    }
    // Keys as far as position `at`; true when the query has a row there.
    bool reach(int at)
    {
        while (at >= int(keys.size()) && keyOne()) {
        }
        return at >= 0 && at < int(keys.size());
    }

    // Position of a row id, -1 when the recordset does not hold it.
    int indexOf(qint64 id)
    {
        keyAll();
        return keys.find(id, keysAscending);
    }

    static constexpr int kPage = 200;
    static constexpr int kMostLoaded = 20000;
    static constexpr int kPagesAhead = 5;
    int nextPage = -1;   // the first row after the rows loaded last

    sqlite3* handle() const
    {
        if (!open)
            throw Error::fromNumber(kObjectClosed);
        return conn->handle();
    }
    // The number of rows of the whole query.
    int count()
    {
        keyAll();
        return int(keys.size());
    }
    bool hasCurrent() { return !currentDeleted && reach(pos); }

    // The columns of the base table read for a row, after its row id.
    QString baseColumns() const
    {
        QStringList cols{QStringLiteral("rowid")};
        for (const auto& o : origin)
            cols << quoteName(o);
        return cols.join(QLatin1String(", "));
    }

    // The last text read in each column, as stored and as read: a station, a grade or a
    // driver's name repeats from row to row, and a repeat shares the text read before.
    struct LastText {
        std::string stored;
        QString text;
    };
    mutable std::vector<LastText> lastText;

    void readRow(const Stmt& st, Row& r) const
    {
        r.resize(size_t(names.size()));
        lastText.resize(size_t(names.size()));
        sqlite3_stmt* raw = st.raw();
        // a row's room is reused for the rows read after it: setValue keeps a value of the same
        // type in place instead of destroying and building it again
        for (int c = 0; c < names.size(); ++c) {
            QVariant& v = r[size_t(c)];
            const int type = sqlite3_column_type(raw, c + 1);
            if (type == SQLITE_NULL) {
                v.clear();
                continue;
            }
            if (type == SQLITE_INTEGER || type == SQLITE_FLOAT) {
                if (isDate[size_t(c)])
                    v.setValue(fromSerial(sqlite3_column_double(raw, c + 1)));
                else if (type == SQLITE_INTEGER)
                    v.setValue(qlonglong(sqlite3_column_int64(raw, c + 1)));
                else
                    v.setValue(sqlite3_column_double(raw, c + 1));
                continue;
            }
            if (type != SQLITE_TEXT) {
                v = st.column(c + 1, isDate[size_t(c)]);
                continue;
            }
            const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(raw, c + 1));
            const auto size = size_t(sqlite3_column_bytes(raw, c + 1));
            LastText& last = lastText[size_t(c)];
            if (last.text.isNull() || last.stored.size() != size || std::memcmp(last.stored.data(), bytes, size) != 0) {
                last.stored.assign(bytes, size);
                last.text = QString::fromUtf8(bytes, qsizetype(size));
            }
            v.setValue(last.text);
        }
    }
    Row readRow(const Stmt& st) const
    {
        Row r;
        readRow(st, r);
        return r;
    }
    // Null in every field: a row deleted since the result was keyed.
    void storeNull(int at)
    {
        Row& r = rows.slot(at);
        r.assign(size_t(names.size()), QVariant());
    }

    // Reads the rows of the given row ids from the base table (a join: from its query).
    std::map<qint64, Row> fetch(const std::vector<qint64>& ids) const
    {
        QStringList marks;
        for (size_t i = 0; i < ids.size(); ++i)
            marks << QStringLiteral("?");
        QString sql;
        if (joinSql.isEmpty()) {
            sql = QStringLiteral("SELECT %1 FROM %2 WHERE rowid IN (%3)")
                      .arg(baseColumns(), quoteName(base), marks.join(QLatin1Char(',')));
        } else {
            sql = QStringLiteral("SELECT * FROM (%1) WHERE \"__jet_rowid\" IN (%2)").arg(joinSql, marks.join(QLatin1Char(',')));
        }
        Stmt st(handle(), sql);
        int at = 1;
        if (!joinSql.isEmpty())
            for (const QVariant& p : joinParams)
                st.bind(at++, p);
        for (size_t i = 0; i < ids.size(); ++i)
            st.bind(at++, QVariant(qlonglong(ids[i])));
        std::map<qint64, Row> found;
        while (st.step())
            found.emplace(st.columnInt(0), readRow(st));
        return found;
    }

    // Reads the rows of a page whose row ids lie close together (a list in key or entry order)
    // in one pass over their range of the base table, and stores each at its position. `wanted`
    // holds (row id, position), sorted. False when the ids lie too far apart for that.
    bool fetchRange(const std::vector<std::pair<qint64, int>>& wanted)
    {
        if (!joinSql.isEmpty() || wanted.empty())
            return false;
        const qint64 low = wanted.front().first, high = wanted.back().first;
        // the distance as unsigned: ids at both ends of their type lie further apart than a
        // signed number holds
        if (quint64(high) - quint64(low) >= 4 * quint64(wanted.size()) + 64)
            return false;
        Stmt st(handle(), QStringLiteral("SELECT %1 FROM %2 WHERE rowid BETWEEN ? AND ?").arg(baseColumns(), quoteName(base)));
        st.bind(1, QVariant(qlonglong(low)));
        st.bind(2, QVariant(qlonglong(high)));
        size_t next = 0;
        while (next < wanted.size() && st.step()) {
            const qint64 id = st.columnInt(0);
            while (next < wanted.size() && wanted[next].first < id)
                storeNull(wanted[next++].second);   // deleted meanwhile
            if (next < wanted.size() && wanted[next].first == id) {
                Row& r = rows.slot(wanted[next++].second);
                readRow(st, r);
                for (; next < wanted.size() && wanted[next].first == id; ++next)
                    rows.slot(wanted[next].second) = r;   // the same row at two positions
            }
        }
        for (; next < wanted.size(); ++next)
            storeNull(wanted[next].second);
        return true;
    }

    void store(int at, Row r) { rows.store(at, std::move(r)); }

    // Loads the page around a row that is not loaded yet.
    void ensureLoaded(int at)
    {
        if (rows.has(at))
            return;
        if (rows.size() > kMostLoaded)
            rows.clear();
        const int first = at - at % kPage;
        // a pass through the rows (an export, a print) reads several pages at once, as far as
        // the rows are keyed already
        reach(first + kPage - 1);
        const int span = first == nextPage ? kPagesAhead * kPage : kPage;
        const int last = std::min(int(keys.size()), first + span);
        nextPage = last;
        std::vector<std::pair<qint64, int>> wanted;
        for (int i = first; i < last; ++i)
            if (!rows.has(i))
                wanted.emplace_back(keys[size_t(i)], i);
        std::sort(wanted.begin(), wanted.end());
        if (fetchRange(wanted))
            return;
        std::vector<qint64> ids;
        for (const auto& w : wanted)
            ids.push_back(w.first);
        auto found = fetch(ids);
        for (const auto& [id, position] : wanted) {
            auto it = found.find(id);
            // a row deleted meanwhile reads as Null
            store(position, it != found.end() ? it->second : Row(names.size()));
        }
    }

    void reload(int at)
    {
        const auto found = fetch({keys[at]});
        auto it = found.find(keys[at]);
        store(at, it != found.end() ? it->second : Row(names.size()));
    }

    const Row& current()
    {
        if (!hasCurrent())
            throw Error::fromNumber(kNoCurrentRecord);
        ensureLoaded(pos);
        return rows.at(pos);
    }

    int column(const QString& name) const
    {
        // a join's qualified name ("Sorten.Nr") first, then the plain name (the first
        // column of that name), then any column by "Table.Name"
        for (int i = 0; i < qualified.size(); ++i)
            if (qualified[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        for (int i = 0; i < names.size(); ++i)
            if (names[i].compare(name, Qt::CaseInsensitive) == 0)
                return i;
        const qsizetype dot = name.indexOf(QLatin1Char('.'));
        if (dot > 0 && !tableOf.empty())
            for (int i = 0; i < names.size(); ++i)
                if (tableOf[size_t(i)].compare(name.left(dot), Qt::CaseInsensitive) == 0
                    && names[i].compare(name.mid(dot + 1), Qt::CaseInsensitive) == 0)
                    return i;
        return -1;
    }

    // A column a write may set: one of the base table's.
    bool writable(int i) const
    {
        return joinSql.isEmpty() || tableOf[size_t(i)].compare(base, Qt::CaseInsensitive) == 0;
    }

    int checkedColumn(const QString& name) const
    {
        const int i = column(name);
        if (i < 0)
            throw Error::fromNumber(kItemNotFound, name);
        return i;
    }

    void requireWritable() const
    {
        handle();
        if (base.isEmpty())
            throw Error::fromNumber(kReadOnly);
    }

    void leaveEdit()
    {
        mode = Recordset::EditMode::None;
        buffer.clear();
        dirty.clear();
    }
};

namespace {

int integerBits(FieldType type)
{
    if (type == FieldType::Integer)
        return 16;
    if (type == FieldType::Long || type == FieldType::Counter)
        return 32;
    return 0;
}

// Words that end a table name in a FROM clause (so they are no alias).
bool endsTableName(const QString& word)
{
    static const QStringList words{
        QStringLiteral("WHERE"), QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
        QStringLiteral("JOIN"), QStringLiteral("ON"), QStringLiteral("ORDER"), QStringLiteral("GROUP"),
        QStringLiteral("LIMIT"), QStringLiteral("CROSS"), QStringLiteral("NATURAL"), QStringLiteral("OUTER"),
        QStringLiteral("FULL"), QStringLiteral("USING"), QStringLiteral("HAVING"), QStringLiteral("UNION"),
        QStringLiteral("WINDOW"), QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT")};
    return words.contains(word, Qt::CaseInsensitive);
}

struct Token {
    QString text;   // unquoted
    bool word;      // a name or keyword (quoted or not)
    bool quoted;
};

std::vector<Token> tokenize(const QString& sql)
{
    std::vector<Token> tokens;
    for (qsizetype i = 0; i < sql.size();) {
        const QChar c = sql[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < sql.size() && !(sql[j] == QLatin1Char('\'') && (j + 1 >= sql.size() || sql[j + 1] != QLatin1Char('\''))))
                j += sql[j] == QLatin1Char('\'') ? 2 : 1;
            tokens.push_back({QStringLiteral("'"), false, false});
            i = j + 1;
        } else if (c == QLatin1Char('[') || c == QLatin1Char('"') || c == QLatin1Char('`')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            qsizetype j = sql.indexOf(close, i + 1);
            if (j < 0)
                j = sql.size();
            tokens.push_back({sql.mid(i + 1, j - i - 1), true, true});
            i = j + 1;
        } else if (c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('#')) {
            qsizetype j = i;
            while (j < sql.size() && (sql[j].isLetterOrNumber() || sql[j] == QLatin1Char('_') || sql[j] == QLatin1Char('#')))
                ++j;
            tokens.push_back({sql.mid(i, j - i), true, false});
            i = j;
        } else {
            tokens.push_back({QString(c), false, false});
            ++i;
        }
    }
    return tokens;
}

// What a query can be written through: one table, no grouping. Returns the name (or alias)
// by which the base table is addressed in the FROM clause, empty when it cannot.
QString writableQualifier(const QString& sql, const QString& table)
{
    const auto tokens = tokenize(sql);
    int depth = 0;
    bool inFrom = false;
    QString qualifier;
    for (size_t i = 0; i < tokens.size(); ++i) {
        const Token& t = tokens[i];
        if (t.text == QLatin1String("(")) { ++depth; continue; }
        if (t.text == QLatin1String(")")) { --depth; continue; }
        if (depth > 0 || !t.word)
            continue;
        const QString upper = t.quoted ? QString() : t.text.toUpper();
        if (upper == QLatin1String("DISTINCT") || upper == QLatin1String("GROUP") || upper == QLatin1String("UNION")
            || upper == QLatin1String("INTERSECT") || upper == QLatin1String("EXCEPT") || upper == QLatin1String("HAVING"))
            return {};
        if (upper == QLatin1String("FROM")) {
            inFrom = true;
            continue;
        }
        if (upper == QLatin1String("WHERE") || upper == QLatin1String("ORDER") || upper == QLatin1String("LIMIT"))
            inFrom = false;
        if (!inFrom || !qualifier.isEmpty() || t.text.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        // a dotted name is a column reference (in ON), not the table
        if (i + 1 < tokens.size() && tokens[i + 1].text == QLatin1String("."))
            continue;
        qualifier = t.text;
        if (i + 2 < tokens.size() && tokens[i + 1].word && tokens[i + 1].text.compare(QLatin1String("AS"), Qt::CaseInsensitive) == 0
            && tokens[i + 2].word)
            qualifier = tokens[i + 2].text;
        else if (i + 1 < tokens.size() && tokens[i + 1].word && (tokens[i + 1].quoted || !endsTableName(tokens[i + 1].text)))
            qualifier = tokens[i + 1].text;
    }
    return qualifier;
}

} // namespace

// The positions of a keyword outside quotes, brackets and parentheses, in order; empty when
// a quote or bracket is left open.
std::vector<qsizetype> topLevelWords(const QString& sql, QLatin1String word)
{
    std::vector<qsizetype> found;
    const qsizetype n = word.size();
    const auto partOfName = [&sql](qsizetype at) {
        return at >= 0 && at < sql.size() && (sql[at].isLetterOrNumber() || sql[at] == QLatin1Char('_'));
    };
    int depth = 0;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('[')) {
            const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : c;
            const qsizetype j = sql.indexOf(close, i + 1);
            if (j < 0)
                return {};
            i = j;
        } else if (c == QLatin1Char('(')) {
            ++depth;
        } else if (c == QLatin1Char(')')) {
            --depth;
        } else if (depth == 0 && sql.mid(i, n).compare(word, Qt::CaseInsensitive) == 0 && !partOfName(i - 1)
                   && !partOfName(i + n)) {
            found.push_back(i);
        }
    }
    return found;
}

// The position of the FROM that ends the column list of a SELECT, -1 when there is none.
qsizetype topLevelFrom(const QString& sql)
{
    const std::vector<qsizetype> from = topLevelWords(sql, QLatin1String("FROM"));
    return from.empty() ? -1 : from.front();
}

// The query of the row ids alone, in the order of the whole query: the columns left out,
// the rest as written. Only where no column is renamed, so that an ORDER BY or WHERE means
// the same column in both; empty otherwise.
QString rowidQuery(const QString& sql, const QString& qualifier, const RecordsetData& d)
{
    for (int c = 0; c < d.names.size(); ++c)
        if (d.names[c].compare(d.origin[size_t(c)], Qt::CaseInsensitive) != 0)
            return {};
    // without an order of its own a query of fewer columns may be read another way round
    int depth = 0;
    bool ordered = false;
    for (const Token& t : tokenize(sql)) {
        if (t.text == QLatin1String("("))
            ++depth;
        else if (t.text == QLatin1String(")"))
            --depth;
        else if (depth == 0 && t.word && !t.quoted && t.text.compare(QLatin1String("ORDER"), Qt::CaseInsensitive) == 0)
            ordered = true;
    }
    if (!ordered)
        return {};
    static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
    const auto m = select.match(sql);
    const qsizetype from = topLevelFrom(sql);
    if (!m.hasMatch() || from < m.capturedEnd(0))
        return {};
    return m.captured(0) + quoteName(qualifier) + QStringLiteral(".rowid AS \"__jet_rowid\" ") + sql.mid(from);
}

// A query ordered first by the row id of its table (its counter field): the text before the
// ORDER BY and the direction. The row ids are unique, so the terms after the first never
// decide anything. Nothing for any other order, or where a LIMIT or OFFSET follows.
struct RowidOrder {
    QString unordered;
    bool descending = false;
};

std::optional<RowidOrder> rowidFirstOrder(const QString& idSql, const QString& qualifier, const TableDef& def)
{
    // the top-level ORDER: the last one outside quotes and parentheses
    const std::vector<qsizetype> orders = topLevelWords(idSql, QLatin1String("ORDER"));
    const qsizetype order = orders.empty() ? -1 : orders.back();
    if (order < 0)
        return std::nullopt;
    const std::vector<Token> t = tokenize(idSql.mid(order));
    for (const Token& token : t)
        if (token.word && !token.quoted
            && (token.text.compare(QLatin1String("LIMIT"), Qt::CaseInsensitive) == 0
                || token.text.compare(QLatin1String("OFFSET"), Qt::CaseInsensitive) == 0))
            return std::nullopt;
    if (t.size() < 3 || t[1].text.compare(QLatin1String("BY"), Qt::CaseInsensitive) != 0)
        return std::nullopt;
    size_t at = 2;
    if (t.size() > at + 2 && t[at + 1].text == QLatin1String(".")) {
        if (t[at].text.compare(qualifier, Qt::CaseInsensitive) != 0 && t[at].text.compare(def.name, Qt::CaseInsensitive) != 0)
            return std::nullopt;
        at += 2;
    }
    const QString& name = t[at].text;
    const int f = def.fieldIndex(name);
    const bool isRowid = t[at].word
                         && ((f >= 0 && def.fields[size_t(f)].type == FieldType::Counter)
                             || (!t[at].quoted && name.compare(QLatin1String("rowid"), Qt::CaseInsensitive) == 0));
    if (!isRowid)
        return std::nullopt;
    ++at;
    RowidOrder result{idSql.left(order), false};
    if (at < t.size() && t[at].word && !t[at].quoted
        && (t[at].text.compare(QLatin1String("ASC"), Qt::CaseInsensitive) == 0
            || t[at].text.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0)) {
        result.descending = t[at].text.compare(QLatin1String("DESC"), Qt::CaseInsensitive) == 0;
        ++at;
    }
    if (at < t.size() && t[at].text != QLatin1String(","))
        return std::nullopt;
    return result;
}

// The steps of SQLite's plan for a query, one text each; none for a query it cannot prepare.
QStringList queryPlan(sqlite3* h, const QString& sql)
{
    QStringList steps;
    try {
        Stmt plan(h, QStringLiteral("EXPLAIN QUERY PLAN ") + sql);
        while (plan.step())
            steps << plan.column(3).toString();
    } catch (const Error&) {
        steps.clear();
    }
    return steps;
}

// Whether SQLite sorts the result of a query itself (a temporary B-tree for its ORDER BY).
bool sortsItsResult(sqlite3* h, const QString& sql)
{
    const QStringList steps = queryPlan(h, sql);
    return std::any_of(steps.begin(), steps.end(),
                       [](const QString& step) { return step.contains(QLatin1String("TEMP B-TREE FOR ORDER BY")); });
}

// The row ids of an unordered row id query (see rowidFirstOrder) limited to one block of
// numbers, the block bound as :jet_block; nothing unless SQLite reads it through a number
// block index that also answers the query's own condition: read block by block, any other
// plan would read the whole table.
std::optional<QString> numberBlockQuery(sqlite3* h, const QString& unordered)
{
    const QString sql = QStringLiteral("SELECT \"__jet_rowid\" FROM (%1) WHERE (\"__jet_rowid\" >> %2) = :jet_block")
                            .arg(unordered, QString::number(kNumberBlockBits));
    const QStringList steps = queryPlan(h, sql);
    const bool throughBlocks = steps.size() == 1 && steps[0].startsWith(QLatin1String("SEARCH "))
                               && steps[0].contains(QLatin1String(" INDEX "))
                               && steps[0].contains(QLatin1String("(<expr>=? AND "));
    return throughBlocks ? std::optional<QString>(sql) : std::nullopt;
}

std::unique_ptr<RecordsetData> openRecordset(const std::shared_ptr<Connection>& conn, const QString& sql, const QVariantList& params,
                                             int firstRows)
{
    auto d = std::make_unique<RecordsetData>();
    d->conn = conn;
    sqlite3* h = conn->handle();
    Stmt probe(h, sql);
    const int n = probe.columnCount();
    QString table;
    bool oneTable = n > 0;
    bool allColumns = n > 0;   // every result column is a column of some table
    for (int i = 0; i < n; ++i) {
        d->names << probe.columnName(i);
        const QString decl = probe.columnDeclType(i);
        d->isDate.push_back(isDateType(decl));
        d->isCurrency.push_back(isCurrencyType(decl));
        d->origin.push_back(probe.columnOrigin(i));
        d->textSize.push_back(0);
        d->intBits.push_back(0);
        const QString t = probe.columnTable(i);
        d->tableOf.push_back(t);
        if (t.isEmpty())
            allColumns = false;
        if (t.isEmpty() || (i > 0 && t.compare(d->tableOf[0], Qt::CaseInsensitive) != 0))
            oneTable = false;
    }
    if (n > 0)
        table = d->tableOf[0];
    // A join (SELECT Lager.*, Sorten.* ...) is written through the table of its first
    // column; a name both tables have is known by its qualified name as well ("Lager.Nr").
    const bool joined = allColumns && !oneTable;
    if (joined) {
        for (int i = 0; i < n; ++i) {
            int same = 0;
            for (const QString& other : d->names)
                same += other.compare(d->names[i], Qt::CaseInsensitive) == 0;
            d->qualified << (same > 1 ? d->tableOf[size_t(i)] + QLatin1Char('.') + d->names[i] : d->names[i]);
        }
    }

    QString qualifier = oneTable || joined ? writableQualifier(sql, table) : QString();
    std::unique_ptr<Stmt> keyed;
    QString injectedSql;
    if (!qualifier.isEmpty()) {
        static const QRegularExpression select(QStringLiteral("^\\s*SELECT\\s"), QRegularExpression::CaseInsensitiveOption);
        const auto m = select.match(sql);
        if (m.hasMatch()) {
            const QString injected = m.captured(0) + quoteName(qualifier) + QStringLiteral(".rowid AS \"__jet_rowid\", ")
                                     + sql.mid(m.capturedEnd(0));
            try {
                keyed = std::make_unique<Stmt>(h, injected);
                injectedSql = injected;
                if (keyed->columnTable(0).compare(table, Qt::CaseInsensitive) != 0)
                    keyed.reset();
            } catch (const Error&) {
                keyed.reset();
            }
        }
    }

    if (keyed && joined) {
        // read whole at opening, as any other join; a row of the base table that comes more
        // than once cannot be told apart by its row id, and such a join stays read-only
        const TableDef def = readTableDef(h, table);
        keyed->bindAll(params);
        std::set<qint64> seen;
        bool unique = true;
        while (keyed->step()) {
            const qint64 id = keyed->columnInt(0);
            unique = unique && seen.insert(id).second;
            Row r(n);
            for (int c = 0; c < n; ++c)
                r[c] = keyed->column(c + 1, d->isDate[c]);
            d->keys.push_back(id);
            d->store(d->count() - 1, std::move(r));
        }
        if (unique) {
            d->base = def.name;
            d->joinSql = injectedSql.trimmed();
            while (d->joinSql.endsWith(QLatin1Char(';')))
                d->joinSql.chop(1);
            d->joinParams = params;
            for (int c = 0; c < n; ++c) {
                if (d->tableOf[size_t(c)].compare(table, Qt::CaseInsensitive) != 0)
                    continue;
                const int f = def.fieldIndex(d->origin[c]);
                if (f >= 0 && def.fields[f].type == FieldType::Text)
                    d->textSize[c] = def.fields[f].size;
                if (f >= 0 && def.fields[f].type == FieldType::Currency)
                    d->isCurrency[c] = true;
                if (f >= 0)
                    d->intBits[c] = integerBits(def.fields[f].type);
            }
        } else {
            const int rows = d->count();
            d->keys.clear();
            for (int i = 0; i < rows; ++i)
                d->keys.push_back(i);
        }
    } else if (keyed) {
        // the table by its own spelling, for the writes and the sizes of its text fields
        const TableDef def = readTableDef(h, table);
        d->base = def.name;
        for (int c = 0; c < n; ++c) {
            const int f = def.fieldIndex(d->origin[c]);
            if (f >= 0 && def.fields[f].type == FieldType::Text)
                d->textSize[c] = def.fields[f].size;
            if (f >= 0 && def.fields[f].type == FieldType::Currency)
                d->isCurrency[c] = true;
            if (f >= 0)
                d->intBits[c] = integerBits(def.fields[f].type);
        }
        // the row ids alone where the query allows it: the first page is then read by row id
        // like every other
        std::unique_ptr<Stmt> ids;
        const QString idSql = firstRows >= 0 ? rowidQuery(sql, qualifier, *d) : QString();
        if (!idSql.isEmpty()) {
            try {
                ids = std::make_unique<Stmt>(h, idSql);
            } catch (const Error&) {
                ids.reset();
            }
        }
        // Ordered by the row id with a condition SQLite answers from an index: it would sort
        // every row id of the result before handing over the first. Row ids are plain numbers
        // to sort, so they are read as the index gives them and sorted here, far faster.
        std::optional<RowidOrder> byRowid;
        if (ids && sortsItsResult(h, idSql))
            byRowid = rowidFirstOrder(idSql, qualifier, def);
        // Opened in steps: keyed as far as the first rows, the rest as the caller asks or
        // before anything writes on the connection.
        const auto keyInSteps = [&](std::unique_ptr<KeySource> source) {
            d->keying = std::move(source);
            RecordsetData* const self = d.get();
            addPendingKeys(h, self, [self] { self->keyAll(); });
            d->reach(std::max(firstRows, 1) - 1);
            // the first page comes with the query, as it does for every recordset
            if (!d->keys.empty())
                d->ensureLoaded(0);
        };
        std::optional<QString> blockSql;
        if (byRowid)
            blockSql = numberBlockQuery(h, byRowid->unordered);
        if (blockSql) {
            ids.reset();
            keyInSteps(std::make_unique<BlockKeys>(h, *blockSql, params, def.name, byRowid->descending));
        } else if (byRowid) {
            ids.reset();
            Stmt unordered(h, byRowid->unordered);
            unordered.bindAll(params);
            std::vector<qint64> ids;
            while (unordered.step())
                ids.push_back(unordered.columnInt(0));
            d->keys.assignSorted(std::move(ids), byRowid->descending);
            if (!d->keys.empty())
                d->ensureLoaded(0);
        } else if (ids) {
            ids->bindAll(params);
            keyInSteps(std::make_unique<StatementKeys>(std::move(ids)));
        } else {
            keyed->bindAll(params);
            while (keyed->step()) {
                d->keys.push_back(keyed->columnInt(0));
                if (d->count() <= RecordsetData::kPage) {
                    Row r(n);
                    for (int c = 0; c < n; ++c)
                        r[c] = keyed->column(c + 1, d->isDate[c]);
                    d->store(d->count() - 1, std::move(r));
                }
            }
        }
    } else {
        probe.bindAll(params);
        while (probe.step()) {
            Row r(n);
            for (int c = 0; c < n; ++c)
                r[c] = probe.column(c, d->isDate[c]);
            d->keys.push_back(d->count());
            d->store(d->count() - 1, std::move(r));
        }
    }
    d->pos = d->keys.empty() ? -1 : 0;
    return d;
}

std::unique_ptr<RecordsetData> openRecordset(const std::shared_ptr<Connection>& conn, const QString& sql, const QVariantList& params)
{
    return openRecordset(conn, sql, params, -1);
}

} // namespace detail

Recordset::Recordset() = default;
Recordset::~Recordset() = default;
Recordset::Recordset(Recordset&&) noexcept = default;
Recordset& Recordset::operator=(Recordset&&) noexcept = default;
Recordset::Recordset(std::unique_ptr<detail::RecordsetData> d) : d_(std::move(d)) {}

detail::RecordsetData& Recordset::data() const
{
    if (!d_ || !d_->open)
        throw Error::fromNumber(kObjectClosed);
    return *d_;
}

bool Recordset::isOpen() const { return d_ && d_->open; }
bool Recordset::updatable() const { return isOpen() && !d_->base.isEmpty(); }
QString Recordset::baseTable() const { return data().base; }

void Recordset::Close()
{
    if (d_) {
        d_->stopKeying();
        d_->open = false;
    }
}

int Recordset::fieldCount() const { return int(data().names.size()); }
QString Recordset::fieldName(int index) const
{
    auto& d = data();
    if (index < 0 || index >= d.names.size())
        throw Error::fromNumber(kItemNotFound, QString::number(index));
    return d.qualified.isEmpty() ? d.names[index] : d.qualified[index];
}
QStringList Recordset::fieldNames() const { return data().qualified.isEmpty() ? data().names : data().qualified; }
int Recordset::fieldIndex(const QString& name) const { return data().column(name); }

QVariant Recordset::value(int index) const
{
    auto& d = data();
    if (index < 0 || index >= d.names.size())
        throw Error::fromNumber(kItemNotFound, QString::number(index));
    if (d.mode != EditMode::None)
        return d.buffer[index];
    return d.current()[index];
}

QVariant Recordset::valueAt(int position, int index) const
{
    auto& d = data();
    if (index < 0 || index >= d.names.size())
        throw Error::fromNumber(kItemNotFound, QString::number(index));
    if (!d.reach(position))
        throw Error::fromNumber(kNoCurrentRecord);
    d.ensureLoaded(position);
    return d.rows.at(position)[index];
}

const QVariant* Recordset::rowAt(int position) const
{
    auto& d = data();
    if (!d.reach(position))
        throw Error::fromNumber(kNoCurrentRecord);
    d.ensureLoaded(position);
    return d.rows.at(position).data();
}

QVariant Recordset::value(const QString& name) const { return value(data().checkedColumn(name)); }

bool Recordset::isNull(const QString& name) const
{
    const QVariant v = value(name);
    return !v.isValid() || v.isNull();
}

void Recordset::setValue(int index, const QVariant& v)
{
    auto& d = data();
    if (index < 0 || index >= d.names.size())
        throw Error::fromNumber(kItemNotFound, QString::number(index));
    if (d.mode == EditMode::None)
        throw Error::fromNumber(kNoEditInProgress);
    if (!d.writable(index))
        throw Error::fromNumber(kReadOnly, d.names[index]);
    d.buffer[index] = v;
    d.dirty[index] = true;
}

void Recordset::setValue(const QString& name, const QVariant& v) { setValue(data().checkedColumn(name), v); }

void Recordset::MoveFirst()
{
    auto& d = data();
    if (!d.reach(0))
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    d.currentDeleted = false;
    d.pos = 0;
}

void Recordset::MoveLast()
{
    auto& d = data();
    if (d.count() == 0)
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    d.currentDeleted = false;
    d.pos = d.count() - 1;
}

void Recordset::MoveNext()
{
    auto& d = data();
    if (IsEOF())
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    if (d.currentDeleted)
        d.currentDeleted = false;   // the next row has moved into the deleted one's place
    else
        ++d.pos;
}

void Recordset::MovePrevious()
{
    auto& d = data();
    if (IsBOF())
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    d.currentDeleted = false;
    --d.pos;
}

bool Recordset::IsEOF() const
{
    auto& d = data();
    return !d.reach(0) || (d.pos >= 0 && !d.reach(d.pos));
}

bool Recordset::IsBOF() const
{
    auto& d = data();
    return !d.reach(0) || d.pos < 0;
}

int Recordset::RecordCount() const { return data().count(); }
int Recordset::KeyedCount() const { return int(data().keys.size()); }
bool Recordset::KeysComplete() const { return !data().keying; }

bool Recordset::KeyMore(int rows)
{
    auto& d = data();
    for (int i = 0; i < rows && d.keyOne(); ++i) {
    }
    return !d.keying;
}

int Recordset::AbsolutePosition() const
{
    auto& d = data();
    return d.hasCurrent() ? d.pos : -1;
}

void Recordset::setAbsolutePosition(int position)
{
    auto& d = data();
    if (!d.reach(position))
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    d.currentDeleted = false;
    d.pos = position;
}

namespace {

bool findIn(Recordset& rs, detail::RecordsetData& d, int from, int step, const Recordset::Predicate& match)
{
    const int saved = d.pos;
    const bool savedDeleted = d.currentDeleted;
    d.leaveEdit();
    d.currentDeleted = false;
    for (int i = from; d.reach(i); i += step) {
        d.pos = i;
        if (match(rs)) {
            d.noMatch = false;
            return true;
        }
    }
    d.pos = saved;
    d.currentDeleted = savedDeleted;
    d.noMatch = true;
    return false;
}

} // namespace

bool Recordset::FindFirst(const Predicate& match) { return findIn(*this, data(), 0, 1, match); }
bool Recordset::FindLast(const Predicate& match) { return findIn(*this, data(), data().count() - 1, -1, match); }

bool Recordset::FindNext(const Predicate& match)
{
    auto& d = data();
    return findIn(*this, d, d.currentDeleted ? d.pos : d.pos + 1, 1, match);
}

bool Recordset::FindPrevious(const Predicate& match)
{
    auto& d = data();
    return findIn(*this, d, d.pos - 1, -1, match);
}

bool Recordset::Seek(const QString& indexName, const QVariantList& keys)
{
    auto& d = data();
    d.requireWritable();
    // the look-up of an index is made once per recordset: a loop of seeks reads the table's
    // definition only at its first
    if (d.seekIndex != indexName || d.seekSql.isEmpty()) {
        const TableDef def = detail::readTableDef(d.handle(), d.base);
        const IndexDef* ix = def.index(indexName);
        if (!ix)
            throw Error::fromNumber(kItemNotFound, indexName);
        QStringList terms, order;
        for (const auto& f : ix->fields) {
            terms << quoteName(f) + QStringLiteral(" = ?");
            order << quoteName(f);
        }
        d.seekSql = QStringLiteral("SELECT rowid FROM %1 WHERE %2 ORDER BY %3, rowid")
                        .arg(quoteName(d.base), terms.join(QLatin1String(" AND ")), order.join(QLatin1String(", ")));
        d.seekFields = int(ix->fields.size());
        d.seekIndex = indexName;
    }
    if (keys.size() != d.seekFields)
        throw Error(kGenericError, QStringLiteral("Seek: %1 Werte für %2 Felder").arg(keys.size()).arg(d.seekFields));
    Stmt st(d.handle(), d.seekSql);
    st.bindAll(keys);
    while (st.step()) {
        const int at = d.indexOf(st.columnInt(0));
        if (at >= 0) {
            d.leaveEdit();
            d.currentDeleted = false;
            d.pos = at;
            d.noMatch = false;
            return true;
        }
    }
    d.noMatch = true;
    return false;
}

bool Recordset::NoMatch() const { return data().noMatch; }

void Recordset::AddNew()
{
    auto& d = data();
    d.requireWritable();
    d.leaveEdit();
    d.mode = EditMode::AddNew;
    d.buffer.assign(d.names.size(), QVariant());
    d.dirty.assign(d.names.size(), false);
}

void Recordset::Edit()
{
    auto& d = data();
    d.requireWritable();
    d.leaveEdit();
    d.buffer = d.current();
    d.dirty.assign(d.names.size(), false);
    d.mode = EditMode::Edit;
}

void Recordset::CancelUpdate()
{
    auto& d = data();
    if (d.mode == EditMode::None)
        throw Error::fromNumber(kNoEditInProgress);
    d.leaveEdit();
}

Recordset::EditMode Recordset::editMode() const { return data().mode; }

void Recordset::Update()
{
    auto& d = data();
    if (d.mode == EditMode::None)
        throw Error::fromNumber(kNoEditInProgress);
    sqlite3* h = d.handle();

    QStringList cols;
    std::vector<int> which;
    for (int i = 0; i < d.names.size(); ++i) {
        if (!d.dirty[i] || !d.writable(i) || cols.contains(quoteName(d.origin[i])))
            continue;
        if (d.textSize[i] > 0 && d.buffer[i].isValid() && !d.buffer[i].isNull()
            && d.buffer[i].toString().size() > d.textSize[i])
            throw Error::fromNumber(kFieldTooSmall, d.names[i]);
        // a number the field cannot hold is refused, never cut to another number
        if (d.intBits[i] > 0 && d.buffer[i].isValid() && !d.buffer[i].isNull()) {
            const double v = std::round(d.buffer[i].toDouble());
            const double top = d.intBits[i] == 16 ? 32767.0 : 2147483647.0;
            if (v > top || v < -top - 1)
                throw Error::fromNumber(kNumericOverflow, d.names[i]);
        }
        cols << quoteName(d.origin[i]);
        which.push_back(i);
    }
    const auto bindValues = [&](Stmt& st) {
        for (size_t k = 0; k < which.size(); ++k)
            st.bind(int(k) + 1, d.buffer[which[k]], d.isCurrency[which[k]]);
    };

    if (d.mode == EditMode::AddNew) {
        QString sql;
        if (cols.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoteName(d.base));
        } else {
            QStringList marks;
            for (int k = 0; k < cols.size(); ++k)
                marks << QStringLiteral("?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                      .arg(quoteName(d.base), cols.join(QLatin1String(", ")), marks.join(QLatin1String(", ")));
        }
        Stmt st(h, sql);
        bindValues(st);
        st.step();
        const qint64 id = sqlite3_last_insert_rowid(h);
        if (!d.keys.empty() && id < d.keys.back())
            d.keysAscending = false;
        d.keys.push_back(id);
        d.lastModified = id;
        d.reload(d.count() - 1);
        if (d.pos >= d.count() - 1 && !d.currentDeleted)
            d.pos = d.count();   // was at EOF: stays at EOF
    } else {
        const qint64 id = d.keys[d.pos];
        if (!cols.isEmpty()) {
            QStringList sets;
            for (const auto& c : cols)
                sets << c + QStringLiteral(" = ?");
            Stmt st(h, QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoteName(d.base), sets.join(QLatin1String(", "))));
            bindValues(st);
            st.bind(int(which.size()) + 1, QVariant(qlonglong(id)));
            st.step();
        }
        d.lastModified = id;
        d.reload(d.pos);
    }
    d.leaveEdit();
}

void Recordset::Delete()
{
    auto& d = data();
    d.requireWritable();
    if (!d.hasCurrent() || d.mode != EditMode::None)
        throw Error::fromNumber(kNoCurrentRecord);
    Stmt st(d.handle(), QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoteName(d.base)));
    st.bind(1, QVariant(qlonglong(d.keys[d.pos])));
    st.step();
    d.keys.erase(size_t(d.pos));
    d.rows.erase(d.pos);
    d.currentDeleted = true;
}

Recordset::Bookmark Recordset::bookmark() const
{
    auto& d = data();
    if (!d.hasCurrent())
        throw Error::fromNumber(kNoCurrentRecord);
    return d.keys[d.pos];
}

void Recordset::setBookmark(Bookmark b)
{
    auto& d = data();
    const int at = d.indexOf(b);
    if (at < 0)
        throw Error::fromNumber(kNoCurrentRecord);
    d.leaveEdit();
    d.currentDeleted = false;
    d.pos = at;
}

Recordset::Bookmark Recordset::LastModified() const { return data().lastModified; }

// The recordsets of a database.
Recordset Database::OpenRecordset(const QString& sql, const QVariantList& params)
{
    conn();
    // a bare table name opens the table, as it always could
    static const QRegularExpression bareName(QStringLiteral("^\\s*\\[?([^\\s\\[\\]]+)\\]?\\s*$"));
    const auto m = bareName.match(sql);
    if (m.hasMatch() && params.isEmpty() && hasTable(m.captured(1)))
        return OpenTable(m.captured(1));
    return Recordset(detail::openRecordset(c_, sql, params));
}

Recordset Database::OpenRecordsetInSteps(const QString& sql, int firstRows)
{
    conn();
    return Recordset(detail::openRecordset(c_, sql, {}, firstRows));
}

Recordset Database::OpenTable(const QString& tableName)
{
    const TableDef def = tableDef(tableName);
    Recordset rs(detail::openRecordset(c_, QStringLiteral("SELECT * FROM %1 ORDER BY rowid").arg(quoteName(def.name)), {}));
    rs.d_->keysAscending = rs.updatable();
    return rs;
}

} // namespace jet
