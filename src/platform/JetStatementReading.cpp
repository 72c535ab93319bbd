#include "platform/JetDatabase.h"

#include "platform/JetSqlite.h"

#include <algorithm>

namespace jet {

namespace {

QString textOf(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

QChar asciiLower(QChar c)
{
    return c >= u'A' && c <= u'Z' ? QChar(c.unicode() + (u'a' - u'A')) : c;
}

QString asciiLower(QString name)
{
    for (QChar& c : name)
        c = asciiLower(c);
    return name;
}

void addOnce(QStringList& list, const QString& name)
{
    for (const QString& known : list)
        if (sameName(known, name))
            return;
    list << name;
}

// Takes note of every action SQLite asks about while it prepares, and allows each: the
// reading decides nothing, its caller does.
int noteAction(void* reading, int action, const char* third, const char* fourth, const char*, const char*)
{
    StatementReading& r = *static_cast<StatementReading*>(reading);
    switch (action) {
    case SQLITE_SELECT:
        ++r.selects;
        break;
    case SQLITE_READ:
        addOnce(r.tablesRead, textOf(third));
        break;
    case SQLITE_FUNCTION:
        addOnce(r.functions, asciiLower(textOf(fourth)));
        break;
    case SQLITE_RECURSIVE:
        r.recursive = true;
        break;
    default:
        r.otherActions = true;
        break;
    }
    return SQLITE_OK;
}

// The authorizer is the connection's: it is set for one prepare only.
class NotingActions {
public:
    NotingActions(sqlite3* db, StatementReading& reading) : db_(db) { sqlite3_set_authorizer(db_, &noteAction, &reading); }
    ~NotingActions() { sqlite3_set_authorizer(db_, nullptr, nullptr); }
    NotingActions(const NotingActions&) = delete;
    NotingActions& operator=(const NotingActions&) = delete;

private:
    sqlite3* db_;
};

// SQLite's blanks between tokens
bool onlyBlanks(const char* from, const char* end)
{
    for (; from < end; ++from)
        if (*from != ' ' && *from != '\t' && *from != '\n' && *from != '\f' && *from != '\r')
            return false;
    return true;
}

QString columnText(sqlite3_stmt* s, int column)
{
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    return QString::fromUtf8(text, sqlite3_column_bytes(s, column));
}

// A function call as EXPLAIN shows it: its name, then the number of arguments in brackets.
void noteCall(const QString& shown, qint64 constantArguments, StatementReading& r)
{
    const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
    StatementReading::Call call;
    call.function = asciiLower(open < 0 ? shown : shown.left(open));
    bool number = false;
    if (open > 0 && shown.endsWith(QLatin1Char(')')))
        call.arguments = shown.mid(open + 1).chopped(1).toInt(&number);
    if (!number)
        call.arguments = -1;   // not told: taken for a call the caller does not know
    // bit 0 of the first operand: the first argument was found constant when the call was coded
    call.firstFixed = (constantArguments & 1) != 0;
    r.calls.push_back(call);
}

// Lists the program of one readable statement (EXPLAIN shows it; it runs nothing) and notes
// what it costs to run: a column's, a comparison's or a jump's cost does not depend on what
// the statement says; joined texts, a function's work and the constants it works on do.
void readProgram(sqlite3* h, const QByteArray& statement, StatementReading& r)
{
    const QByteArray explain = QByteArrayLiteral("EXPLAIN ") + statement;
    sqlite3_stmt* listing = nullptr;
    int rc = sqlite3_prepare_v2(h, explain.constData(), int(explain.size()), &listing, nullptr);
    if (rc != SQLITE_OK)
        throw detail::errorOf(h, rc);
    // the listing's columns: addr, opcode, p1, p2, p3, p4, p5, comment
    while ((rc = sqlite3_step(listing)) == SQLITE_ROW) {
        ++r.steps;
        const QByteArray opcode(reinterpret_cast<const char*>(sqlite3_column_text(listing, 1)));
        if (opcode == "Concat") {
            r.joinsTexts = true;
        } else if (opcode == "String8" || opcode == "String") {
            r.longestConstant = std::max(r.longestConstant, int(columnText(listing, 5).size()));
        } else if (opcode == "Blob") {
            r.longestConstant = std::max(r.longestConstant, sqlite3_column_int(listing, 2));
        } else if (opcode.startsWith("Function") || opcode == "PureFunc") {
            noteCall(columnText(listing, 5), sqlite3_column_int64(listing, 2), r);
        }
    }
    sqlite3_finalize(listing);
    if (rc != SQLITE_DONE)
        throw detail::errorOf(h, rc);
}

} // namespace

bool sameName(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i)
        if (asciiLower(a[i]) != asciiLower(b[i]))
            return false;
    return true;
}

StatementReading Database::readStatement(const QString& sql) const
{
    sqlite3* h = handle();
    StatementReading reading;
    const QByteArray text = detail::utf8(sql);
    sqlite3_stmt* statement = nullptr;
    const char* tail = nullptr;
    int rc = SQLITE_OK;
    {
        NotingActions noting(h, reading);
        rc = sqlite3_prepare_v2(h, text.constData(), int(text.size()), &statement, &tail);
    }
    if (rc != SQLITE_OK) {
        // words, names or brackets SQLite cannot read; anything else is the database's own failure
        if ((rc & 0xff) != SQLITE_ERROR)
            throw detail::errorOf(h, rc);
        StatementReading unreadable;
        const QString message = QString::fromUtf8(sqlite3_errmsg(h));
        const QLatin1String noSuchColumn("no such column: ");
        if (message.startsWith(noSuchColumn))
            unreadable.unknownColumn = message.mid(noSuchColumn.size());
        return unreadable;
    }
    reading.readable = statement != nullptr;
    const bool listsItself = statement && sqlite3_stmt_isexplain(statement) != 0;
    if (statement)
        reading.parameters = sqlite3_bind_parameter_count(statement);
    sqlite3_finalize(statement);
    // a NUL ends the text for SQLite: what stands behind it is not read either
    reading.followed = !tail || !onlyBlanks(tail, text.constData() + text.size());
    if (reading.readable && !listsItself)
        readProgram(h, text.left(tail ? tail - text.constData() : text.size()), reading);
    return reading;
}

} // namespace jet
