#pragma once
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <memory>

namespace jet {

class Database;
namespace detail { class Stmt; }

// One SQL statement prepared once and run many times, for work such as the booking of fuel
// data where every record runs the same handful of lookups and writes: preparing them anew
// each time would cost more than the work itself. Values bind as everywhere in the database
// layer (dates as day serials); failures are thrown as jet::Error with the numbers the
// program reacts to (3022 duplicate key, 3218 locked). The statement must be gone before
// its database is closed.
class PreparedQuery {
public:
    PreparedQuery(Database& db, const QString& sql);
    ~PreparedQuery();
    PreparedQuery(const PreparedQuery&) = delete;
    PreparedQuery& operator=(const PreparedQuery&) = delete;

    // Resets the statement and binds the values to ?1, ?2 ... in order.
    void bind(const QVariantList& values);
    // Steps once: true while there is a row.
    bool next();
    // bind + step until done (statements without a result).
    void run(const QVariantList& values);
    // Ends the reading of a result early, so that the statement holds no read of the
    // database while it waits for its next use.
    void finish();

    int columnCount() const;
    QString columnName(int i) const;
    // The column of the current row; Null reads as an invalid QVariant.
    QVariant value(int i) const;
    bool isNull(int i) const;
    qint64 intValue(int i) const;
    double doubleValue(int i) const;

private:
    std::unique_ptr<detail::Stmt> stmt_;
};

} // namespace jet
