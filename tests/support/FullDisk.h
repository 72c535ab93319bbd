#pragma once
#include "platform/FileWrites.h"

#include <QFileInfo>
#include <QString>
#include <gtest/gtest.h>

// A disk that fills up while the program writes the files whose name contains `which`; other
// files are written as usual. It takes `room` more bytes of them: the write that does not fit
// leaves what fits in the file and fails, and so does every write and flush after it. Made
// with FullDisk::atFlush, every write seems to go through (into the file's buffer, as on a
// real disk) and the flush fails, so nothing of them reaches the file.
// The test fails when the disk never filled: the program did not write what the test meant.
class FullDisk : public FileWrites::Disk {
public:
    FullDisk(const QString& which, qint64 room) : which_(which), room_(room)
    {
        previous_ = FileWrites::setDisk(this);
    }
    static FullDisk atFlush(const QString& which) { return FullDisk(which); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;
    ~FullDisk() override
    {
        FileWrites::setDisk(previous_);
        EXPECT_TRUE(full_) << "the disk never filled up with " << which_.toStdString();
    }
    bool full() const { return full_; }

    qint64 write(QFileDevice& file, const QByteArray& bytes) override
    {
        if (!meant(file))
            return Disk::write(file, bytes);
        if (failFlush_)
            return bytes.size();   // held in the buffer, which never reaches the disk
        if (full_)
            return -1;
        if (bytes.size() <= room_) {
            room_ -= bytes.size();
            return Disk::write(file, bytes);
        }
        full_ = true;
        const qint64 fits = room_;
        room_ = 0;
        return fits > 0 ? Disk::write(file, bytes.left(fits)) : 0;
    }
    bool flush(QFileDevice& file) override
    {
        if (!meant(file))
            return Disk::flush(file);
        if (failFlush_)
            full_ = true;
        return !full_ && Disk::flush(file);
    }
    bool sync(QFileDevice& file) override { return meant(file) && full_ ? false : Disk::sync(file); }

private:
    explicit FullDisk(const QString& which) : which_(which), room_(0), failFlush_(true)
    {
        previous_ = FileWrites::setDisk(this);
    }
    bool meant(const QFileDevice& file) const { return QFileInfo(file.fileName()).fileName().contains(which_); }

    QString which_;
    qint64 room_;
    bool failFlush_ = false;
    bool full_ = false;
    FileWrites::Disk* previous_ = nullptr;
};
