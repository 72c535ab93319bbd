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

// One instruction of a program as EXPLAIN lists it.
struct Instruction {
    QByteArray opcode;
    qint64 p1 = 0, p2 = 0, p3 = 0;
    QString p4;
};

// The instructions that may go on at another address than the next: P2 is where (the Jump
// also goes to P1 and P3). A value is known to come from one instruction only where nothing
// jumps in behind it.
bool jumps(const QByteArray& opcode)
{
    static const QByteArrayList kJumps{
        "Goto",      "Gosub",     "InitCoroutine", "Yield",       "If",           "IfNot",       "IsNull",
        "IsType",    "NotNull",   "IfNullRow",     "Eq",          "Ne",           "Lt",          "Le",
        "Gt",        "Ge",        "ElseEq",        "Jump",        "Once",         "IfPos",       "IfNotZero",
        "DecrJumpZero", "MustBeInt", "Rewind",     "Last",        "Next",         "Prev",        "SorterNext",
        "SorterSort", "Sort",     "SeekLT",        "SeekLE",      "SeekGE",       "SeekGT",      "SeekRowid",
        "SeekScan",  "NotExists", "NotFound",      "Found",       "NoConflict",   "IfNoHope",    "IdxLE",
        "IdxGT",     "IdxLT",     "IdxGE",         "RowSetRead",  "RowSetTest",   "Program",     "FkIfZero",
        "VFilter",   "VNext",     "Filter",        "IfNotOpen",   "IfSmaller",    "IfSizeBetween",
        "SorterCompare", "Init",  "SequenceTest"};
    return kJumps.contains(opcode);
}

// A function call as EXPLAIN shows it: its name, then the number of arguments in brackets.
StatementReading::Call readCall(const Instruction& in)
{
    const QString& shown = in.p4;
    const qsizetype open = shown.lastIndexOf(QLatin1Char('('));
    StatementReading::Call call;
    call.function = asciiLower(open < 0 ? shown : shown.left(open));
    bool number = false;
    if (open > 0 && shown.endsWith(QLatin1Char(')')))
        call.arguments = shown.mid(open + 1).chopped(1).toInt(&number);
    if (!number)
        call.arguments = -1;   // not told: taken for a call the caller does not know
    // bit 0 of the first operand: the first argument was found constant when the call was coded
    call.firstFixed = (in.p1 & 1) != 0;
    call.firstRegister = int(in.p2);
    return call;
}

// What the second argument of the call at `at` is read from. It is a column only when the
// instruction just before the call reads it from the table the program loops over first
// (a number column's value may be made a number after it, in place), and no jump lands
// between that reading and the call: a CASE, for one, puts its branches' values in the same
// register and jumps to the call from each.
int secondColumn(const std::vector<Instruction>& program, size_t at, const std::vector<bool>& jumpedTo, qint64 loopCursor)
{
    const qint64 value = program[at].p2 + 1;
    size_t from = at;
    for (int back = 0; back < 2 && from > 0; ++back) {
        --from;
        if (jumpedTo[from + 1])
            return StatementReading::kNotAColumn;
        const Instruction& in = program[from];
        if (in.opcode == "RealAffinity" && in.p1 == value && back == 0)
            continue;
        if (in.opcode == "Column" && in.p1 == loopCursor && in.p3 == value)
            return int(in.p2);
        if (in.opcode == "Rowid" && in.p1 == loopCursor && in.p2 == value)
            return StatementReading::kRowKey;
        break;
    }
    return StatementReading::kNotAColumn;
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
    std::vector<Instruction> program;
    while ((rc = sqlite3_step(listing)) == SQLITE_ROW) {
        Instruction in;
        in.opcode = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(listing, 1)));
        in.p1 = sqlite3_column_int64(listing, 2);
        in.p2 = sqlite3_column_int64(listing, 3);
        in.p3 = sqlite3_column_int64(listing, 4);
        in.p4 = columnText(listing, 5);
        program.push_back(std::move(in));
    }
    sqlite3_finalize(listing);
    if (rc != SQLITE_DONE)
        throw detail::errorOf(h, rc);

    r.steps = int(program.size());
    std::vector<bool> jumpedTo(program.size() + 1, false);
    const auto mark = [&jumpedTo](qint64 address) {
        if (address >= 0 && address < qint64(jumpedTo.size()))
            jumpedTo[size_t(address)] = true;
    };
    qint64 loopCursor = -1;
    for (const Instruction& in : program) {
        if (jumps(in.opcode))
            mark(in.p2);
        if (in.opcode == "Jump") {
            mark(in.p1);
            mark(in.p3);
        }
        if (in.opcode == "OpenRead" && loopCursor < 0)
            loopCursor = in.p1;
    }
    for (size_t at = 0; at < program.size(); ++at) {
        const Instruction& in = program[at];
        if (in.opcode == "Concat") {
            r.joinsTexts = true;
        } else if (in.opcode == "String8" || in.opcode == "String") {
            r.constants.push_back({int(in.p4.size()), int(in.p2)});
        } else if (in.opcode == "Blob") {
            r.constants.push_back({int(in.p1), int(in.p2)});
        } else if (in.opcode.startsWith("Function") || in.opcode == "PureFunc") {
            StatementReading::Call call = readCall(in);
            call.secondColumn = secondColumn(program, at, jumpedTo, loopCursor);
            r.calls.push_back(call);
        }
    }
    for (const StatementReading::Constant& c : r.constants)
        r.longestConstant = std::max(r.longestConstant, c.length);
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
