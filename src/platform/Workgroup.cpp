/*
 * Keeps an installation's accounts in a one-table SQLite file and checks logins against derived
 * hashes. Calls on an existing file go through openFile, which refuses a file without the
 * application id; findAccount then fetches the row, passwordMatches repeats the derivation with
 * the row's own salt and count, and storeAccount writes a new hash. create makes the file itself
 * and sets the id in the same transaction as the table and the first user. SQLite failures travel
 * as exceptions inside and become a Status, an empty list or false in the public functions.
 */
#include "platform/Workgroup.h"

#include "platform/JetDatabaseFolder.h"
#include "platform/JetEngineVfs.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <SQLiteCpp/SQLiteCpp.h>
#include <optional>

namespace Workgroup {

namespace {

int newHashIterations = 0; // 0: kIterations

// Marks a SQLite file as a workgroup file ("QVWG"), so that a database file named in its
// place is not taken for one.
constexpr int kApplicationId = 0x51565747;
// Length of new salts only: stored ones are read back at their own length, so another value here
// leaves existing accounts usable.
constexpr int kSaltBytes = 16;
// Length of each derived hash. sameBytes refuses unequal lengths, so with another value no hash
// already stored would match.
constexpr int kHashBytes = 32;

// One row of Users. The salt and the count travel with the hash, because derive must repeat both
// exactly to arrive at the same bytes.
struct Account {
    QString name;
    QByteArray salt;
    QByteArray hash;
    int iterations = 0;
};

// Names are unique regardless of letter case, umlauts included.
std::string nameKey(const QString& user)
{
    // Qt folds all of Unicode, so "MÜLLER" and "Müller" share the key "müller"; SQLite's built-in
    // NOCASE would fold ASCII letters only. Lookups and writes must both use this key. Blanks
    // remain part of it.
    return user.toCaseFolded().toStdString();
}

QByteArray randomSalt()
{
    QByteArray salt(kSaltBytes, Qt::Uninitialized);
    // Overwrites every byte of the uninitialized buffer with output of the operating system's
    // generator.
    QRandomGenerator::system()->generate(salt.begin(), salt.end());
    return salt;
}

// The same password, salt and count give the same bytes, so a login can be checked without storing
// the password. The password is not case-folded, unlike the user name.
QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kHashBytes);
}

// Compares without stopping at the first difference, so the time taken tells nothing.
bool sameBytes(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    // Gathers the differing bits of all positions: 0x41 against 0x43 leaves 0x02, and no later
    // byte can clear it again.
    unsigned char diff = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

// Throws when the file cannot be opened or lacks the mark, so callers need a try block. They pass
// no OPEN_CREATE, so that a mistyped path does not leave a new empty database behind.
SQLite::Database openFile(const QString& path, int flags)
{
    // the engine's settings are made on the way to the program's file layer: a login is
    // usually the first thing that reaches the engine
    SQLite::Database db(QFile::encodeName(path).toStdString(), flags, 0, jet::detail::programVfs());
    // Waits up to five seconds for another connection's lock before a statement fails. It is set
    // before the first read, since that read can already meet a lock.
    db.exec("PRAGMA busy_timeout = 5000");
    // an empty or foreign SQLite file opens fine; only the mark tells a workgroup file
    if (db.execAndGet("PRAGMA application_id").getInt() != kApplicationId)
        throw SQLite::Exception("not a workgroup file");
    return db;
}

// NameKey is the primary key, so there is at most one row and a single step is enough. No row
// gives nullopt, not an exception.
std::optional<Account> findAccount(SQLite::Database& db, const QString& user)
{
    SQLite::Statement q(db, "SELECT Name, Salt, Hash, Iterations FROM Users WHERE NameKey = ?");
    q.bind(1, nameKey(user));
    if (!q.executeStep())
        return std::nullopt;
    Account a;
    a.name = QString::fromStdString(q.getColumn(0).getString());
    const SQLite::Column salt = q.getColumn(1);
    // getBlob points into memory of the statement, which dies with it; QByteArray makes a copy
    // that can outlive q.
    a.salt = QByteArray(static_cast<const char*>(salt.getBlob()), salt.getBytes());
    const SQLite::Column hash = q.getColumn(2);
    a.hash = QByteArray(static_cast<const char*>(hash.getBlob()), hash.getBytes());
    a.iterations = q.getColumn(3).getInt();
    return a;
}

bool passwordMatches(const std::optional<Account>& account, const QString& password)
{
    // A count below 1 is refused before the comparison: Qt's PBKDF2 returns an empty array for it,
    // which would equal an empty stored hash.
    if (!account || account->iterations <= 0) {
        // an unknown name costs as much as a known one
        derive(password, QByteArray(kSaltBytes, '\0'), iterationsForNewHashes());
        return false;
    }
    return sameBytes(derive(password, account->salt, account->iterations), account->hash);
}

// Makes a fresh salt on each write, a password change included, so equal passwords still get
// different hashes. Callers look the account up first and hold a transaction: an UPDATE for an
// unknown name would change no row without an error, and an INSERT for a known one throws on the
// primary key.
void storeAccount(SQLite::Database& db, const QString& user, const QString& password, bool replace)
{
    const QByteArray salt = randomSalt();
    const int iterations = iterationsForNewHashes();
    const QByteArray hash = derive(password, salt, iterations);
    // Both statements take salt, hash, count and key as parameters 1 to 4, so the binds are
    // shared; only the INSERT has a fifth. An UPDATE leaves Name as it was first entered.
    SQLite::Statement q(db, replace
        ? "UPDATE Users SET Salt = ?, Hash = ?, Iterations = ? WHERE NameKey = ?"
        : "INSERT INTO Users (Salt, Hash, Iterations, NameKey, Name) VALUES (?, ?, ?, ?, ?)");
    q.bind(1, salt.constData(), static_cast<int>(salt.size()));
    q.bind(2, hash.constData(), static_cast<int>(hash.size()));
    q.bind(3, iterations);
    q.bind(4, nameKey(user));
    if (!replace)
        q.bind(5, user.toStdString());
    q.exec();
}

} // namespace

int iterationsForNewHashes()
{
    return newHashIterations > 0 ? newHashIterations : kIterations;
}

void setIterationsForNewHashes(int iterations)
{
    // Zero and negative counts are both stored as 0, which iterationsForNewHashes turns into
    // kIterations.
    newHashIterations = iterations > 0 ? iterations : 0;
}

int Result::errorNumber() const
{
    // There is no default branch, so that a compiler can warn when a new Status is not handled
    // here. An empty name and a bad login share one number.
    switch (status) {
    case Status::Ok: return 0;
    case Status::BadLogin:
    case Status::InvalidName: return kErrBadLogin;
    case Status::UserExists: return kErrUserExists;
    case Status::FileExists: return kErrFileExists;
    case Status::Unavailable: return kErrUnavailable;
    }
    return kErrUnavailable;
}

QString Result::text() const
{
    switch (status) {
    case Status::Ok: return QString();
    case Status::BadLogin:
    case Status::InvalidName: return QStringLiteral("Kein gültiger Kontoname oder kein gültiges Kennwort.");
    case Status::UserExists: return QStringLiteral("Kontoname ist bereits vorhanden.");
    case Status::FileExists: return QStringLiteral("Datei ist bereits vorhanden.");
    case Status::Unavailable:
        return QStringLiteral("Die Arbeitsgruppen-Informationsdatei fehlt oder ist exklusiv von einem "
                              "anderen Benutzer geöffnet.");
    }
    return QString();
}

Result create(const QString& path, const QString& user, const QString& password)
{
    if (user.trimmed().isEmpty())
        return {Status::InvalidName};
    // exists() follows links and is false for a link whose target is gone; the second test refuses
    // that case too.
    if (QFileInfo::exists(path) || QFileInfo(path).isSymLink())
        return {Status::FileExists};
    try {
        SQLite::Database db(QFile::encodeName(path).toStdString(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE, 0,
                            jet::detail::programVfs());
        // Table, first user and mark are committed together, so a failure in between does not
        // leave a marked file without an account.
        SQLite::Transaction t(db);
        db.exec("CREATE TABLE Users (NameKey TEXT PRIMARY KEY, Name TEXT NOT NULL, "
                "Salt BLOB NOT NULL, Hash BLOB NOT NULL, Iterations INTEGER NOT NULL)");
        storeAccount(db, user, password, false);
        db.exec("PRAGMA application_id = " + std::to_string(kApplicationId));
        t.commit();
    } catch (const std::exception&) {
        // The transaction and the connection have been destroyed by the time the handler runs, so
        // the file is closed before it is removed.
        QFile::remove(path);
        return {Status::Unavailable};
    }
    return {Status::Ok};
}

Result verify(const QString& path, const QString& user, const QString& password)
{
    try {
        SQLite::Database db = openFile(path, SQLite::OPEN_READONLY);
        if (!passwordMatches(findAccount(db, user), password))
            return {Status::BadLogin};
        // Reached only when the hash matched. Trouble with the file ends in the handler as
        // Unavailable, so a caller can tell it from a wrong password.
        return {Status::Ok};
    } catch (const std::exception&) {
        return {Status::Unavailable};
    }
}

Result changePassword(const QString& path, const QString& user, const QString& oldPassword,
                      const QString& newPassword)
{
    try {
        SQLite::Database db = openFile(path, SQLite::OPEN_READWRITE);
        // Takes the write lock before the old password is checked, so no other writer can change
        // the account between check and update. An early return rolls back through the destructor
        // of t.
        SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (!passwordMatches(findAccount(db, user), oldPassword))
            return {Status::BadLogin};
        storeAccount(db, user, newPassword, true);
        t.commit();
        return {Status::Ok};
    } catch (const std::exception&) {
        return {Status::Unavailable};
    }
}

Result addUser(const QString& path, const QString& user, const QString& password)
{
    if (user.trimmed().isEmpty())
        return {Status::InvalidName};
    try {
        SQLite::Database db = openFile(path, SQLite::OPEN_READWRITE);
        // With the write lock held from here, two programs cannot both find the name free and then
        // both insert it.
        SQLite::Transaction t(db, SQLite::TransactionBehavior::IMMEDIATE);
        if (findAccount(db, user))
            return {Status::UserExists};
        storeAccount(db, user, password, false);
        t.commit();
        return {Status::Ok};
    } catch (const std::exception&) {
        return {Status::Unavailable};
    }
}

QStringList users(const QString& path)
{
    QStringList names;
    try {
        SQLite::Database db = openFile(path, SQLite::OPEN_READONLY);
        // Sorting by the folded key puts "anna" before "Bernd"; by Name the capital would come
        // first.
        SQLite::Statement q(db, "SELECT Name FROM Users ORDER BY NameKey");
        while (q.executeStep())
            names << QString::fromStdString(q.getColumn(0).getString());
    } catch (const std::exception&) {
        // A failure partway through the rows gives an empty list, not a part of the names that
        // looks complete.
        names.clear();
    }
    return names;
}

bool isWorkgroupFile(const QString& path)
{
    try {
        // The connection is dropped at once; only opening and the mark are tested, not the table
        // or its rows.
        openFile(path, SQLite::OPEN_READONLY);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace Workgroup
