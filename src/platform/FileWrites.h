#pragma once
#include <QByteArray>
#include <QFileDevice>

// The writes of the files that carry data nobody else holds (the fuel-data file and the log
// of a fetch, the station journals, the protocol file) go through here, so that a test can
// let the disk fill up at any byte and see that no such failure passes for success.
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

} // namespace FileWrites
