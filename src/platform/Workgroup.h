#pragma once
#include <QString>
#include <QStringList>

// The workgroup file: the users of an installation and their passwords, kept apart from the
// database. It is a small SQLite file; each password is stored only as a salted PBKDF2
// (SHA-256) hash. User names ignore letter case, passwords do not.
namespace Workgroup {

enum class Status {
    Ok,
    BadLogin,     // unknown user or wrong password
    InvalidName,  // an empty user name
    UserExists,   // an account of that name is already there
    FileExists,   // create: something already lies at the path
    Unavailable,  // the file is missing, cannot be read or written, or is no workgroup file
};

// The outcome of a call. Tests as true when it succeeded; errorNumber() gives the database
// engine's number for the failure, which is what the program reacts to (3029 bad login).
struct Result {
    Status status = Status::Ok;
    explicit operator bool() const { return status == Status::Ok; }
    int errorNumber() const;
    QString text() const;
};

// Engine error numbers used for workgroup failures.
constexpr int kErrBadLogin = 3029;
constexpr int kErrUnavailable = 3028;
constexpr int kErrUserExists = 3390;
constexpr int kErrFileExists = 3204;

// Iterations of the key derivation for new password hashes. Each hash keeps its own count,
// so raising this later leaves existing logins valid.
constexpr int kIterations = 600000;

// The count that new hashes get: kIterations, unless a test has set a lower one so that it
// stays quick. 0 goes back to kIterations.
int iterationsForNewHashes();
void setIterationsForNewHashes(int iterations);

// Creates a new workgroup file holding one user. Refuses when anything exists at the path;
// a half-made file is removed again.
Result create(const QString& path, const QString& user, const QString& password);

// Checks a login against the file.
Result verify(const QString& path, const QString& user, const QString& password);

// Sets a new password for a user who proves the old one.
Result changePassword(const QString& path, const QString& user, const QString& oldPassword,
                      const QString& newPassword);

// Adds a user; a name that differs from an existing one only in letter case is refused.
Result addUser(const QString& path, const QString& user, const QString& password);

// The user names as they were entered, in alphabetical order; empty when the file is unusable.
QStringList users(const QString& path);

// True when the file at path is a readable workgroup file.
bool isWorkgroupFile(const QString& path);

} // namespace Workgroup
