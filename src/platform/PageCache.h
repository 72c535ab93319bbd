#pragma once
#include <QVariant>
#include <optional>

namespace jet { class Database; }

// A larger page cache for one long job on a connection (an import, an archive): the job's
// look-ups and changes all over the indexes of a large table stay in memory instead of being
// read from the file again and again. The connection's own size comes back when the object
// ends, also when the job failed. A connection that refuses either setting keeps what it has.
class LargerPageCache {
public:
    static constexpr int kKibibytes = 65536;
    explicit LargerPageCache(jet::Database& db, int kibibytes = kKibibytes);
    ~LargerPageCache();
    LargerPageCache(const LargerPageCache&) = delete;
    LargerPageCache& operator=(const LargerPageCache&) = delete;

private:
    jet::Database& db_;
    std::optional<QVariant> previous_;
};
