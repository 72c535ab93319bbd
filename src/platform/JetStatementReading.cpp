#include "platform/JetDatabase.h"

#include "platform/JetSqlite.h"

namespace jet {

namespace {

QString textOf(const char* s)
{
    return s ? QString::fromUtf8(s) : QString();
}

void addOnce(QStringList& list, const QString& name)
{
    if (!list.contains(name, Qt::CaseInsensitive))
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
        addOnce(r.functions, textOf(fourth).toLower());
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

} // namespace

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
    if (statement)
        reading.parameters = sqlite3_bind_parameter_count(statement);
    sqlite3_finalize(statement);
    // a NUL ends the text for SQLite: what stands behind it is not read either
    reading.followed = !tail || !onlyBlanks(tail, text.constData() + text.size());
    return reading;
}

} // namespace jet
