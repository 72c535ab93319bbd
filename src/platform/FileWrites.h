#pragma once
#include "platform/JetFileLook.h"

#include <QByteArray>
#include <QFile>
#include <QFileDevice>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>
#include <sys/types.h>
#include <vector>

// Every file the program writes goes through here, so that one rule holds for all of them:
// a failure is never taken for success, and a file the program had is never left cut off.
// - A file written whole (settings, exports, templates, hand-over and master-data files) is
//   written beside its target, every count and the last flush checked, synced to the disk,
//   and only then renamed over the target. On any failure the target stays as it was. The
//   new file has no name while it is written where the file system allows it, so a copy of
//   the program ended hard leaves nothing behind; elsewhere it has a hidden name, and what a
//   copy ended hard left under that name is removed by the next write of the same target
//   (each folder is looked through for such files once per start, at the first write in it).
// - A file written line by line while the program works (the fuel-data file and the log of
//   a fetch, the station journals, the protocol file) takes each piece whole or not at all:
//   a piece that does not fit is cut off again and the failure reported.
// A test can let the disk fill up at any byte (setDisk) and see that no failure passes.
namespace FileWrites {

// What the disk does with a write. The real one hands everything to the file.
class Disk {
public:
    virtual ~Disk() = default;
    // Writes bytes to file: the count that reached it, -1 on an error (as QIODevice::write).
    virtual qint64 write(QFileDevice& file, const QByteArray& bytes);
    // Hands what the file still buffers to the system; false when that failed.
    virtual bool flush(QFileDevice& file);
    // Writes what the system holds of the file through to the disk; false when that failed.
    virtual bool sync(QFileDevice& file);
};

// True when every byte reached the file.
bool write(QFileDevice& file, const QByteArray& bytes);
bool flush(QFileDevice& file);
// Flushes and writes through to the disk.
bool sync(QFileDevice& file);

// Replaces the disk (tests); nullptr restores the real one. Returns the previous one.
Disk* setDisk(Disk* disk);

// ---- Failures --------------------------------------------------------------------------

// Why a write failed, as far as the program reacts to it.
enum class Failure {
    None,
    Denied,     // the system refused the file or its folder (no right to write, locked)
    OwnFile,    // the name is one of the program's own files (database, settings, ...)
    NoFolder,   // the folder does not exist
    BadName,    // no file name at all (empty, blanks only, a folder)
    DiskFull,   // no room left (full disk, quota, file size limit)
    ReadOnly,   // read-only file system
    Other,
    // the new file cannot be given the rights the file it replaces gave every user and group,
    // or those of the database for a file kept for all clerks (the text names the file and
    // whose it is)
    Look,
};

struct Result {
    Failure failure = Failure::None;
    QString text;   // German text of the failure; empty on success
    bool ok() const { return failure == Failure::None; }
    // Whether the file was refused as a whole, rather than failing while written.
    bool denied() const { return failure == Failure::Denied || failure == Failure::OwnFile; }
};

// The failure and its German text for a system error number (errno).
Result failureOf(int systemError);

// ---- Files written whole ---------------------------------------------------------------

struct Options {
    // A file the user names (an export, a template, a hand-over file): refused when it is
    // one of the program's own files.
    bool foreign = false;
    // Where no file can be made beside the target but the target itself may be written,
    // write the target in place, with the same checks; a failure puts the old bytes back.
    // Only a plain file with no other name: written in place, it would change under each.
    bool inPlaceWhenNoRoomBeside = false;
    // The new file is readable and writable by its owner alone (a file holding a secret);
    // otherwise it gives every user and group the rights the file it replaces gave them: its
    // owner and group where this user may give them, else by its ACL (see jet::giveSharedLook),
    // its permission bits (never its set-id or sticky bits) and ACL. Where that cannot be
    // given (a file system that takes no ACL, and a user would lose his rights), the write is
    // refused (Failure::Look).
    bool ownerOnly = false;
    // A name the program makes itself (a hand-over file), in a folder others may write: the
    // name itself is replaced. A link under it is replaced by the new file, and the file it
    // led to is left alone; otherwise a link is followed (a file the user picked through it).
    // The new file takes no more of the old one's permissions than a new file gets (a shared
    // one: the database's look).
    bool replaceName = false;
    // A file the program keeps for all its clerks (a hand-over, master-data or pending-stock
    // file, the invoice template, the settings): made anew, it gets the database's look (see
    // setDatabaseLookSource). At a name the program makes in a folder others may write
    // (replaceName), it gets that look also where it replaces a file: what is under such a name
    // may have been put there by anybody, and is what the program made only with that look.
    bool shared = false;
};

// The file a Replacement writes, as the Disk sees it: under its target's name, since it has
// none of its own while it is written.
class TargetFile : public QFile {
public:
    void setTarget(const QString& target) { target_ = target; }
    QString fileName() const override { return target_; }

private:
    QString target_;
};

// A file written in pieces and put in place of its target when complete. Nothing is
// visible under the target's name before commit(); a replacement that is not committed
// leaves no trace.
class Replacement {
public:
    explicit Replacement(const QString& target, Options options = {});
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    // Opens the file beside the target; false (and result() says why) when it cannot be.
    bool open();
    // Writes the bytes; false once any write failed (later writes are skipped).
    bool write(const QByteArray& bytes);
    // Syncs the file and renames it over the target; on failure removes it.
    Result commit();
    // Drops what was written; the target stays as it was.
    void cancel();
    const Result& result() const { return result_; }

private:
    friend Result replaceFile(const QString&, const QByteArray&, Options, const std::function<bool(QIODevice&, const QByteArray&)>&);
    void fail(const Result& result);
    void fail(int systemError);
    int openNew(mode_t mode);
    bool giveName();
    QByteArray hiddenName() const;
    void removeLeftovers() const;
    bool openInPlace();
    void closeFolder();

    QString target_;
    Options options_;
    TargetFile file_;
    int folder_ = -1;         // the target's folder, held from open() to the end
    QString name_;            // the target's name in it
    QByteArray temp_;         // the new file's hidden name in the folder; empty while it has none
    QByteArray inPlaceOld_;   // the target's old bytes, while it is written in place
    bool inPlace_ = false;
    Result result_;
};

// The whole file at once. standIn, when given, is a writer's own test seam that stands in
// for the write (a disk that fills up): it writes to the open file and says whether all of
// it went through.
using StandIn = std::function<bool(QIODevice& file, const QByteArray& bytes)>;
Result replaceFile(const QString& target, const QByteArray& bytes, Options options = {}, const StandIn& standIn = {});

// ---- The files kept for all clerks -----------------------------------------------------

// Several clerks work turn about with one installation and one database. Every file the
// program keeps for all of them (the log and the fuel-data files of a fetch and the copies
// kept of them, the station journals, the protocol file, the hand-over, master-data and
// pending-stock files, the invoice template, a settings file made anew) is open to exactly
// the users and groups the database is open to, each with the rights the database gives him,
// whoever made it and whatever his creation mask: every clerk who may write the database may
// write it, and nobody the database shuts out may read it. Such a file is made open to its
// maker alone and given the database's look (jet::giveSharedLook) before anything is written
// into it. Nothing is given where there is no database, its look is not exact, or the file
// lies on a file system that keeps no owners and modes (there is nobody to keep out there).
// Where the look cannot be given (a disk that takes no ACL, and a user the database lets in
// would be shut out), the file is not made: Failure::Look, with a text that names the file
// and the database's owner.
// The program states its database here: a source asked at each new file for the database's
// look now (a look not known, or not exact, while there is none or it lies where no owners
// and modes are kept). Returns the source stated before (tests put it back).
std::function<jet::FileLook()> setDatabaseLookSource(std::function<jet::FileLook()> source);

// The user the file at path belongs to, as the file system shows it, where that is another
// user than this one: for a message that says whose file could not be opened.
std::optional<uid_t> anotherUsersFile(const QString& path);

// ---- Files written piece by piece ------------------------------------------------------

// Appends the bytes to a file that is open for writing (opened Unbuffered, so that what is
// written is on the system when this returns). A piece that does not go through whole is
// cut off again: the file stays as it was before the call.
Result append(QFileDevice& file, const QByteArray& bytes);

// ---- The program's own files -----------------------------------------------------------

// The program's own files are never written over by a file the user names. The program
// states them here: a source that is asked at every check (the database, the settings
// file, the workgroup file as they are now) ...
void addOwnFileSource(std::function<QStringList()> source);
// ... the files named by a rule (one per station): every file in `folder` whose name matches
// `name` (a pattern for the whole name), whether it is there yet or not ...
struct OwnFilePattern {
    QString folder;
    QRegularExpression name;
};
void addOwnFilePatternSource(std::function<std::vector<OwnFilePattern>()> source);
// ... and the files it holds open for a while (a journal, the protocol file). The holds
// themselves are the list of such files: nothing outlives them, so a hold may end at any
// time, also when the program ends and its static objects go in whatever order.
class OwnFileHold {
public:
    OwnFileHold() = default;
    explicit OwnFileHold(const QString& path) { hold(path); }
    ~OwnFileHold() { release(); }
    OwnFileHold(const OwnFileHold&) = delete;
    OwnFileHold& operator=(const OwnFileHold&) = delete;
    void hold(const QString& path);
    void release();

private:
    friend class HeldFiles;
    QString path_;
    OwnFileHold* previous_ = nullptr;
    OwnFileHold* next_ = nullptr;
};

// Whether path names one of the program's own files. Files are compared by what they are,
// not by their names: a link, a hard link, "./" or a second mount of the same file is the
// file. A name that leads to no file yet (a database's side file, a link that leads nowhere)
// is compared by the folder it would be made in and its name there. A database counts with
// the side files SQLite and the program keep beside it.
bool isOwnFile(const QString& path);
// The side files of a database at path.
QStringList databaseFiles(const QString& path);

// How often this process has read the entries of a folder (tests): once per folder it writes
// in, for what copies ended hard left there, and to find the other names of a file that has
// more than one (a hard link, a file mounted on its name). Nothing else reads a folder, so a
// write costs the same however many files its folder holds.
std::size_t foldersRead();
// Forgets which folders were looked through for what copies ended hard left, as a new start
// of the program would (tests).
void forgetSweeps();

} // namespace FileWrites
