#include "platform/SerialLine.h"

#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>
// the kernel's own terminal settings take any rate as a number; <termios.h> must stay out of
// this file, its struct termios is another one
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {
QString deviceText(const char* text, const QString& device)
{
    return QString::fromUtf8(text).arg(device);
}

QString failedText(const char* text, const QString& device, int error)
{
    return QString::fromUtf8(text).arg(device).arg(error);
}

// Raw characters at the rate, with the frame of the settings; no modem control, no handshake.
bool setLine(int fd, const SerialLine::Settings& s)
{
    termios2 t{};
    if (::ioctl(fd, TCGETS2, &t) != 0)
        return false;
    t.c_iflag = s.parity == 'n' ? IGNPAR : INPCK;
    t.c_oflag = 0;
    t.c_lflag = 0;
    t.c_cflag &= ~tcflag_t(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS | CBAUD | CIBAUD);
    t.c_cflag |= CREAD | CLOCAL | BOTHER;
    switch (s.dataBits) {
    case 5: t.c_cflag |= CS5; break;
    case 6: t.c_cflag |= CS6; break;
    case 7: t.c_cflag |= CS7; break;
    default: t.c_cflag |= CS8; break;
    }
    switch (s.parity) {
    case 'e': t.c_cflag |= PARENB; break;
    case 'o': t.c_cflag |= PARENB | PARODD; break;
    case 'm': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
    case 's': t.c_cflag |= PARENB | CMSPAR; break;
    default: break;
    }
    if (s.stopBits == 2)
        t.c_cflag |= CSTOPB;
    t.c_ispeed = t.c_ospeed = speed_t(s.baudRate);
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
    return ::ioctl(fd, TCSETS2, &t) == 0;
}
} // namespace

SerialLine::SerialLine(QObject* parent) : QObject(parent) {}

SerialLine::~SerialLine()
{
    close();
}

SerialLine::OpenResult SerialLine::open(const Settings& s, QString* errorText)
{
    close();
    const auto fail = [&](OpenResult result, const QString& text, int fd = -1) {
        if (fd >= 0)
            ::close(fd);
        if (errorText)
            *errorText = text;
        return result;
    };
    // the device itself: two names of one device are one device, also for its lock files
    const QString device = QFileInfo(s.device).canonicalFilePath();
    if (device.isEmpty())
        return fail(OpenResult::Failed, deviceText("Das Gerät %1 gibt es nicht.", s.device));
    if (s.stopBits == 15)
        return fail(OpenResult::Failed, deviceText("Das Gerät %1 kann nicht mit 1,5 Stoppbits arbeiten.", s.device));
    const int fd = ::open(QFile::encodeName(device).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        switch (errno) {
        case EACCES:
        case EPERM:
            return fail(OpenResult::Failed, deviceText("Keine Berechtigung, das Gerät %1 zu öffnen.", s.device));
        case EBUSY:
            // another program has the line open for itself (TIOCEXCL)
            return fail(OpenResult::InUse, deviceText("Das Gerät %1 hat ein anderes Programm für sich geöffnet.", s.device));
        case ENOENT:
        case ENODEV:
        case ENXIO:
            return fail(OpenResult::Failed, deviceText("Das Gerät %1 gibt es nicht.", s.device));
        default:
            return fail(OpenResult::Failed, failedText("Das Gerät %1 lässt sich nicht öffnen (Fehler %2).", s.device, errno));
        }
    }
    termios2 probe{};
    if (::ioctl(fd, TCGETS2, &probe) != 0)
        return fail(OpenResult::Failed, deviceText("Das Gerät %1 ist keine serielle Schnittstelle.", s.device), fd);
    // the decision between the copies of this program: the kernel holds the lock for as long
    // as the copy that took it runs, and for no longer
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EWOULDBLOCK)
            return fail(OpenResult::InUse, deviceText("Das Gerät %1 benutzt ein anderes Quorvel.", s.device), fd);
        return fail(OpenResult::Failed, failedText("Das Gerät %1 lässt sich nicht sperren (Fehler %2).", s.device, errno), fd);
    }
    // under that lock: what other programs hold
    if (!lockFile_.take(device))
        return fail(OpenResult::InUse, deviceText("Das Gerät %1 hält ein anderes Programm.", s.device), fd);
    if (!setLine(fd, s)) {
        lockFile_.release();
        return fail(OpenResult::Failed, deviceText("Das Gerät %1 nimmt die Einstellungen der Station nicht an.", s.device), fd);
    }
    fd_ = fd;
    device_ = s.device;
    reader_ = new QSocketNotifier(fd_, QSocketNotifier::Read, this);
    connect(reader_, &QSocketNotifier::activated, this, &SerialLine::readInput);
    writer_ = new QSocketNotifier(fd_, QSocketNotifier::Write, this);
    writer_->setEnabled(false);
    connect(writer_, &QSocketNotifier::activated, this, &SerialLine::writeOutput);
    return OpenResult::Opened;
}

bool SerialLine::setBaudRate(qint32 rate)
{
    termios2 t{};
    if (fd_ < 0 || rate <= 0 || ::ioctl(fd_, TCGETS2, &t) != 0)
        return false;
    t.c_cflag &= ~tcflag_t(CBAUD | CIBAUD);
    t.c_cflag |= BOTHER;
    t.c_ispeed = t.c_ospeed = speed_t(rate);
    return ::ioctl(fd_, TCSETS2, &t) == 0;
}

void SerialLine::close()
{
    if (fd_ < 0)
        return;
    // the notifiers may be the ones whose signal is being handled now
    for (QSocketNotifier* notifier : {reader_, writer_}) {
        notifier->setEnabled(false);
        notifier->disconnect(this);
        notifier->deleteLater();
    }
    reader_ = writer_ = nullptr;
    // The lock file goes first: once the device is closed a pseudo terminal's number is free
    // for the next one, which must not find this copy's file under its name.
    lockFile_.release();
    ::close(fd_);
    fd_ = -1;
    input_.clear();
    output_.clear();
}

QByteArray SerialLine::readAll()
{
    return std::exchange(input_, QByteArray());
}

void SerialLine::clearInput()
{
    if (fd_ >= 0)
        ::ioctl(fd_, TCFLSH, TCIFLUSH);
    input_.clear();
}

bool SerialLine::write(const QByteArray& data)
{
    if (fd_ < 0)
        return false;
    output_.append(data);
    if (!output_.isEmpty())
        writer_->setEnabled(true);
    return true;
}

bool SerialLine::setDataTerminalReady(bool on)
{
    int bits = TIOCM_DTR;
    return fd_ >= 0 && ::ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits) == 0;
}

bool SerialLine::carrierDetect() const
{
    int bits = 0;
    return fd_ >= 0 && ::ioctl(fd_, TIOCMGET, &bits) == 0 && (bits & TIOCM_CAR) != 0;
}

void SerialLine::readInput()
{
    char buffer[4096];
    bool arrived = false;
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n > 0) {
            input_.append(buffer, n);
            arrived = true;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // 0: all read (the line returns at once, with what it has); an error other than that
        // (a pseudo terminal whose other side closed): nothing more comes, and the loop must
        // not be woken for it again and again
        if (n < 0 && errno != EAGAIN)
            reader_->setEnabled(false);
        break;
    }
    if (arrived)
        emit readyRead();
}

void SerialLine::writeOutput()
{
    ssize_t n;
    do
        n = ::write(fd_, output_.constData(), size_t(output_.size()));
    while (n < 0 && errno == EINTR);
    if (n < 0 && errno == EAGAIN)
        return;
    if (n < 0) {
        // the line refuses: what was to go is lost, as on a line that has gone, and the sender
        // waits for a reply that does not come rather than for the line for ever
        n = output_.size();
    }
    output_.remove(0, n);
    if (output_.isEmpty())
        writer_->setEnabled(false);
    emit bytesWritten(n);
}
