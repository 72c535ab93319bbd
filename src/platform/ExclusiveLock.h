#pragma once
#include <QString>

// Tells the running copies of the program on this machine apart from one that needs the
// database alone (archiving, backup, restore, a change of the operation mode).
//
// Every copy holds a shared lock on "<database>.lck" while it has the database open; an
// operation that needs the database alone converts it to an exclusive lock, without
// waiting, and refuses when another copy still holds the file. The locks are flock(2)
// locks: they belong to the open file, so two ExclusiveLock objects conflict even within
// one process, and the system drops them when a copy dies (a copy killed on the spot leaves
// a file that the next copy locks at once). The copy that makes the file makes it writable
// for every user, and every copy opens it only for reading, so copies of different users
// lock one another. The file is only ever locked: a link, a FIFO or anything else that is not
// a plain file under its name is not opened, and a file that was there already keeps its mode.
class ExclusiveLock {
public:
    enum class Mode { None, Shared, Exclusive };

    ExclusiveLock() = default;
    // What the lock guards: a database, beside which a clerk who may only read it makes no lock
    // file (he is told that a clerk who may change it has to start first), or another file the
    // program keeps for all clerks (the settings), whose lock file every clerk makes.
    enum class Guards { File, Database };
    // Names the database (or file); takes no lock yet.
    explicit ExclusiveLock(const QString& databasePath, Guards guards = Guards::File);
    ~ExclusiveLock();
    ExclusiveLock(ExclusiveLock&& other) noexcept;
    ExclusiveLock& operator=(ExclusiveLock&& other) noexcept;
    ExclusiveLock(const ExclusiveLock&) = delete;
    ExclusiveLock& operator=(const ExclusiveLock&) = delete;

    static QString lockFileFor(const QString& databasePath);
    QString lockFilePath() const { return lockPath_; }
    Mode mode() const { return mode_; }
    // False when the lock file could not be opened (a missing folder, one where this user
    // may not create it, or something other than a plain file under its name): a refusal
    // then says nothing about other copies, and the database is not protected against them.
    bool fileOpen() const { return fd_ >= 0; }
    // Why the lock file could not be opened, in German, when something other than a plain
    // file is under its name or the system refused it, or when it is missing and this user,
    // who may only read the database, may not make it; empty while it is open.
    QString openRefusal() const { return fd_ >= 0 ? QString() : refusal_; }
    // The lock file is missing, and this user may only read the database: he makes none (a
    // file of his would be his to change and remove), and openRefusal() tells him what he lacks.
    bool missingForReader() const { return fd_ < 0 && missingForReader_; }

    // Takes (or goes back to) the shared lock without waiting. False when another copy
    // holds the database alone or the lock file cannot be opened.
    bool lockShared();
    // Takes the database alone without waiting. False when any other holder exists; the
    // shared lock held before is kept then, as far as the system allows (see mode()).
    bool tryExclusive();
    // Back from exclusive to shared use; the same as lockShared().
    bool downgrade() { return lockShared(); }
    // Gives up every lock and closes the lock file (the file itself stays).
    void release();

    // A copy whose write waits for another connection's write marks that in the lock file
    // (a read lock on one byte far past its end, beside the locks above), from its first
    // busy try until its statement ends; a copy that books a long file in batches looks for
    // such a mark after each batch and leaves the database free for a moment only then.
    // MarkWaitingWriter gives the descriptor that holds the mark (-1 without a lock file);
    // closing it ends the mark. WriterWaiting is true while another descriptor holds a
    // mark, and when the lock file exists but cannot be asked.
    static int MarkWaitingWriter(const QString& databasePath);
    static bool WriterWaiting(const QString& databasePath);

private:
    bool openFile();

    QString databasePath_;   // a database's (Guards::Database), else empty
    QString lockPath_;
    QString refusal_;
    bool missingForReader_ = false;
    int fd_ = -1;
    Mode mode_ = Mode::None;
};
