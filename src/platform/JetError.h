#pragma once
#include <QString>
#include <stdexcept>

// Failures of the database layer carry the numbers the program has always reacted to
// (a duplicate key, a damaged file, a bad login ...), whatever SQLite said underneath.
// The description is the German text shown after ", Code: " in the program's messages.
namespace jet {

enum ErrorNumber : int {
    kGenericError = 3000,        // anything without a number of its own; description has SQLite's text
    kTableExists = 3010,
    kNoCurrentRecord = 3021,
    kDuplicateKey = 3022,        // a UNIQUE index or the key would get a second equal value
    kFileNotFound = 3024,
    kSideFileNotUsed = 3033,     // a file under the name of the engine's log or journal is not the program's to use,
                                 // or it is missing and this user may not make it
    kDiskFull = 3026,            // a write the disk (or a quota, a file size limit) did not take
    kReadOnly = 3027,            // the recordset cannot be written (query with aggregates, DISTINCT, ...)
    kBadLogin = 3029,            // not a valid account name or password
    kPathNotValid = 3044,        // the folder of the file does not exist
    kDamagedFile = 3049,         // not a database file, or a damaged one
    kFileInUse = 3051,           // the file is locked or opened exclusively elsewhere
    kTooFewParameters = 3061,    // a column name in the SQL that no table has
    kSyntaxError = 3075,
    kTableNotFound = 3078,
    // a new file in the database's place, or a copy of it, would shut out a user or group the
    // database lets in: this user cannot give it their rights (he is not the database's owner,
    // and the file system takes no ACL to name them in)
    kRightsNotGiven = 3111,
    kNoReadPermission = 3112,    // this user may not read the database file (its rights keep him out)
    kFieldTooSmall = 3163,       // a text longer than the field's size
    kFieldDefinedTwice = 3191,
    kRecordLocked = 3218,        // busy for longer than the busy timeout while writing
    kNoEditInProgress = 3020,    // Update / CancelUpdate without AddNew or Edit
    kNoTransaction = 3034,       // CommitTrans / Rollback without BeginTrans
    kDatabaseExists = 3204,      // creating or compacting onto a file that is already there
    kRequiredField = 3314,       // Null in a required field
    kObjectClosed = 3420,        // the database or recordset was closed
    kItemNotFound = 3265,        // unknown field, table or index name
    kUnrecognizedFormat = 3343,  // an empty file: no database of any kind
    kNumericOverflow = 3349,     // a number too large for its Integer or Long field
};

class Error : public std::runtime_error {
public:
    Error(int number, const QString& description);
    // The standard text of a number (German), with an optional detail appended.
    static Error fromNumber(int number, const QString& detail = {});

    int number() const noexcept { return number_; }
    const QString& description() const noexcept { return description_; }

private:
    int number_;
    QString description_;
};

// The standard German description of an error number ("" for an unknown number).
QString standardDescription(int number);

} // namespace jet
