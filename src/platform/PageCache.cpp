/*
 * Reads the connection's cache_size before setting its own, and writes the value read back on
 * destruction.
 */
#include "platform/PageCache.h"

#include "platform/JetDatabase.h"
#include "platform/JetError.h"

LargerPageCache::LargerPageCache(jet::Database& db, int kibibytes) : db_(db)
{
    try {
        previous_ = db_.scalar(QStringLiteral("PRAGMA cache_size"));
        // SQLite takes a negative cache_size as kibibytes, a positive one as pages.
        db_.Execute(QStringLiteral("PRAGMA cache_size=-") + QString::number(kibibytes));
    } catch (const jet::Error&) {
    }
}

LargerPageCache::~LargerPageCache()
{
    try {
        if (previous_ && db_.isOpen())
            db_.Execute(QStringLiteral("PRAGMA cache_size=") + QString::number(previous_->toLongLong()));
    } catch (const jet::Error&) {
    }
}
