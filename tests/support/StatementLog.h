#pragma once
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <sqlite3.h>

// The statements a connection runs while the log lives, as SQLite starts them, whose text
// matches a pattern: for each, the pattern's first captured group (the whole match when it
// captures none).
class StatementLog {
public:
    StatementLog(sqlite3* handle, const QString& pattern) : handle_(handle), pattern_(pattern)
    {
        sqlite3_trace_v2(handle_, SQLITE_TRACE_STMT, &StatementLog::onStatement, this);
    }
    ~StatementLog() { sqlite3_trace_v2(handle_, 0, nullptr, nullptr); }
    StatementLog(const StatementLog&) = delete;
    StatementLog& operator=(const StatementLog&) = delete;

    QStringList matches;

private:
    static int onStatement(unsigned, void* self, void*, void* text)
    {
        auto* log = static_cast<StatementLog*>(self);
        const auto m = log->pattern_.match(QString::fromUtf8(static_cast<const char*>(text)));
        if (m.hasMatch())
            log->matches << m.captured(m.lastCapturedIndex() > 0 ? 1 : 0);
        return 0;
    }
    sqlite3* handle_;
    QRegularExpression pattern_;
};
