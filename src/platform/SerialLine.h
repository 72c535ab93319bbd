#pragma once
#include "platform/SerialLocks.h"

#include <QByteArray>
#include <QObject>
#include <QString>

class QSocketNotifier;

// A serial device of the computer (or a pseudo terminal standing in for one), opened for this
// copy of the program alone. Who else uses the device is decided from what the kernel holds,
// never from a file someone left behind:
// - the device is locked with flock on its own open: a second copy of the program, of any
//   user, finds it locked and keeps off; the kernel lets go when the copy ends, however hard;
// - under that lock, the lock files of other programs are judged (SerialLocks): a running
//   program's keeps this copy off, a stale one does not; this copy then holds a lock file of
//   its own, so that other programs keep off in turn.
// The line is not opened exclusively (TIOCEXCL): the kernel keeps that mark on a line as long
// as anybody has it open, also after the copy that set it has ended hard, and a clerk would be
// kept off a line that nobody uses. A line another program opened exclusively is in use.
// Reading and writing run on the event loop, as with QSerialPort: what arrives is read into a
// buffer when the loop sees it, what is written leaves when the line takes it.
class SerialLine : public QObject {
    Q_OBJECT
public:
    enum class OpenResult { Opened, InUse, Failed };

    struct Settings {
        QString device;
        qint32 baudRate = 9600;
        char parity = 'n';  // n, e, o, m, s
        int dataBits = 8;   // 5 to 8
        int stopBits = 1;   // 1 or 2 (15 for one and a half)
    };

    explicit SerialLine(QObject* parent = nullptr);
    ~SerialLine() override;
    SerialLine(const SerialLine&) = delete;
    SerialLine& operator=(const SerialLine&) = delete;

    // errorText gets the reason of a failure in German, naming the device; for InUse a
    // description of who holds it.
    OpenResult open(const Settings& settings, QString* errorText);
    bool setBaudRate(qint32 rate);
    bool isOpen() const { return fd_ >= 0; }
    void close();
    qint64 bytesAvailable() const { return input_.size(); }
    qint64 bytesToWrite() const { return output_.size(); }
    QByteArray readAll();
    // empties what was received, also what the device still holds
    void clearInput();
    bool write(const QByteArray& data);
    // false on a line without modem lines (a pseudo terminal)
    bool setDataTerminalReady(bool on);
    bool carrierDetect() const;
    // The lock file this copy holds for the open device (empty when it holds none).
    QString lockFilePath() const { return lockFile_.path(); }

signals:
    void readyRead();
    void bytesWritten(qint64 bytes);

private:
    void readInput();
    void writeOutput();

    int fd_ = -1;
    QString device_;
    SerialLocks::DeviceLockFile lockFile_;
    QSocketNotifier* reader_ = nullptr;
    QSocketNotifier* writer_ = nullptr;
    QByteArray input_;
    QByteArray output_;
};
