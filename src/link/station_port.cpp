/*
 * Carries the line operations of a station link over to a SerialLine or a QTcpSocket, so that an
 * exchange runs the same way over either. The base class answers the opening calls a kind of line
 * does not have: a serial open fails with a message, a TCP connect does nothing, a rate change is
 * refused. Each port owns its line as a QObject child and passes the line's signals on as its own.
 * The two Make functions ask a replaceable factory first and build the real port when none is set.
 */
#include "link/station_port.h"

#include "platform/SerialLine.h"

#include <QTcpSocket>

StationPort::OpenResult StationPort::openSerial(const SerialSettings&, QString* errorText)
{
    if (errorText)
        *errorText = QStringLiteral("Keine serielle Schnittstelle");
    return OpenResult::Failed;
}

void StationPort::connectToHost(const QString&, quint16) {}

bool StationPort::setBaudRate(qint32)
{
    return false;
}

SerialStationPort::SerialStationPort(QObject* parent) : StationPort(parent), line_(new SerialLine(this))
{
    connect(line_, &SerialLine::readyRead, this, &StationPort::readyRead);
    connect(line_, &SerialLine::bytesWritten, this, &StationPort::bytesWritten);
}

SerialStationPort::~SerialStationPort() = default;

StationPort::OpenResult SerialStationPort::openSerial(const SerialSettings& s, QString* errorText)
{
    SerialLine::Settings line;
    line.device = s.device;
    line.baudRate = s.baudRate;
    // SerialLine gets the letter as a plain lower-case char, so "N" and "n" both arrive as 'n'.
    line.parity = char(s.parity.toLower().unicode());
    line.dataBits = s.dataBits;
    line.stopBits = s.stopBits;
    switch (line_->open(line, errorText)) {
    case SerialLine::OpenResult::Opened: return OpenResult::Opened;
    // another copy or another program holds the device while it runs
    case SerialLine::OpenResult::InUse: return OpenResult::InUse;
    case SerialLine::OpenResult::Failed: break;
    }
    return OpenResult::Failed;
}

bool SerialStationPort::setBaudRate(qint32 rate)
{
    return line_->setBaudRate(rate);
}

bool SerialStationPort::isOpen() const
{
    return line_->isOpen();
}

void SerialStationPort::close()
{
    line_->close();
}

qint64 SerialStationPort::bytesAvailable() const
{
    return line_->bytesAvailable();
}

qint64 SerialStationPort::bytesToWrite() const
{
    return line_->bytesToWrite();
}

QByteArray SerialStationPort::readAll()
{
    return line_->readAll();
}

void SerialStationPort::clearInput()
{
    line_->clearInput();
}

bool SerialStationPort::write(const QByteArray& data)
{
    return line_->write(data);
}

void SerialStationPort::setDataTerminalReady(bool on)
{
    // a pseudo terminal has no modem lines; the refusal changes nothing for the exchange
    line_->setDataTerminalReady(on);
}

bool SerialStationPort::carrierDetect() const
{
    return line_->carrierDetect();
}

TcpStationPort::TcpStationPort(QObject* parent) : StationPort(parent), socket_(new QTcpSocket(this))
{
    // The byte count that bytesWritten carries is dropped on the way; a listener asks
    // bytesToWrite() for what is left.
    connect(socket_, &QTcpSocket::readyRead, this, &StationPort::readyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, &StationPort::bytesWritten);
    // This signal also comes for host lookup, connecting and closing, so a listener has to ask
    // carrierDetect() whether the connection stands.
    connect(socket_, &QTcpSocket::stateChanged, this, &StationPort::lineChanged);
    // a half-duplex frame goes out one character at a time, each waited for: without this
    // the characters would sit in the socket until the station acknowledged the first one
    connect(socket_, &QTcpSocket::connected, this,
            [this] { socket_->setSocketOption(QAbstractSocket::LowDelayOption, 1); });
}

TcpStationPort::~TcpStationPort() = default;

void TcpStationPort::connectToHost(const QString& host, quint16 port)
{
    socket_->connectToHost(host, port);
}

bool TcpStationPort::isOpen() const
{
    // True from the start of the host lookup on, before anything can be exchanged.
    return socket_->state() != QAbstractSocket::UnconnectedState;
}

void TcpStationPort::close()
{
    // abort() closes at once and throws unsent characters away, where disconnectFromHost() would
    // first try to send them.
    socket_->abort();
}

qint64 TcpStationPort::bytesAvailable() const
{
    return socket_->bytesAvailable();
}

qint64 TcpStationPort::bytesToWrite() const
{
    return socket_->bytesToWrite();
}

QByteArray TcpStationPort::readAll()
{
    return socket_->readAll();
}

void TcpStationPort::clearInput()
{
    socket_->readAll();
}

bool TcpStationPort::write(const QByteArray& data)
{
    // A short count and the -1 of a refused write both give false. True means the bytes are
    // queued, not that they have left.
    return socket_->write(data) == data.size();
}

bool TcpStationPort::carrierDetect() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

namespace Link {
namespace {
// Returned by reference so that the setter can replace the stored factory; the static is made on
// the first call and starts empty.
PortFactory& serialFactory()
{
    static PortFactory f;
    return f;
}
PortFactory& tcpFactory()
{
    static PortFactory f;
    return f;
}
}

PortFactory SetSerialPortFactory(PortFactory factory)
{
    // After the swap the parameter holds the previous factory, which a test can pass back later to
    // restore it.
    std::swap(serialFactory(), factory);
    return factory;
}

PortFactory SetTcpPortFactory(PortFactory factory)
{
    std::swap(tcpFactory(), factory);
    return factory;
}

std::unique_ptr<StationPort> MakeSerialPort()
{
    // The new port has no QObject parent, so the returned pointer is its only owner.
    return serialFactory() ? serialFactory()() : std::make_unique<SerialStationPort>();
}

std::unique_ptr<StationPort> MakeTcpPort()
{
    return tcpFactory() ? tcpFactory()() : std::make_unique<TcpStationPort>();
}
}
