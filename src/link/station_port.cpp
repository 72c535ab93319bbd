#include "link/station_port.h"

#include <QSerialPort>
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

SerialStationPort::SerialStationPort(QObject* parent)
    : StationPort(parent), port_(new QSerialPort(this))
{
    connect(port_, &QSerialPort::readyRead, this, &StationPort::readyRead);
    connect(port_, &QSerialPort::bytesWritten, this, &StationPort::bytesWritten);
}

SerialStationPort::~SerialStationPort() = default;

StationPort::OpenResult SerialStationPort::openSerial(const SerialSettings& s, QString* errorText)
{
    port_->setPortName(s.device);
    port_->setBaudRate(s.baudRate);
    switch (s.parity.toLower().unicode()) {
    case 'e': port_->setParity(QSerialPort::EvenParity); break;
    case 'o': port_->setParity(QSerialPort::OddParity); break;
    case 'm': port_->setParity(QSerialPort::MarkParity); break;
    case 's': port_->setParity(QSerialPort::SpaceParity); break;
    default: port_->setParity(QSerialPort::NoParity); break;
    }
    port_->setDataBits(static_cast<QSerialPort::DataBits>(s.dataBits));
    port_->setStopBits(s.stopBits == 2    ? QSerialPort::TwoStop
                       : s.stopBits == 15 ? QSerialPort::OneAndHalfStop
                                          : QSerialPort::OneStop);
    port_->setFlowControl(QSerialPort::NoFlowControl);
    if (port_->open(QIODevice::ReadWrite))
        return OpenResult::Opened;
    if (errorText)
        *errorText = port_->errorString();
    // the device is held by another program (its lock file or an exclusive open)
    return port_->error() == QSerialPort::PermissionError ? OpenResult::InUse : OpenResult::Failed;
}

bool SerialStationPort::setBaudRate(qint32 rate)
{
    return port_->setBaudRate(rate);
}

bool SerialStationPort::isOpen() const
{
    return port_->isOpen();
}

void SerialStationPort::close()
{
    port_->close();
}

qint64 SerialStationPort::bytesAvailable() const
{
    return port_->bytesAvailable();
}

qint64 SerialStationPort::bytesToWrite() const
{
    return port_->bytesToWrite();
}

QByteArray SerialStationPort::readAll()
{
    return port_->readAll();
}

void SerialStationPort::clearInput()
{
    if (port_->isOpen())
        port_->clear(QSerialPort::Input);
}

bool SerialStationPort::write(const QByteArray& data)
{
    return port_->isOpen() && port_->write(data) == data.size();
}

void SerialStationPort::setDataTerminalReady(bool on)
{
    // a pseudo terminal has no modem lines; the refusal changes nothing for the exchange
    if (port_->isOpen())
        port_->setDataTerminalReady(on);
    port_->clearError();
}

bool SerialStationPort::carrierDetect() const
{
    if (!port_->isOpen())
        return false;
    const bool on = port_->pinoutSignals().testFlag(QSerialPort::DataCarrierDetectSignal);
    port_->clearError();
    return on;
}

TcpStationPort::TcpStationPort(QObject* parent) : StationPort(parent), socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::readyRead, this, &StationPort::readyRead);
    connect(socket_, &QTcpSocket::bytesWritten, this, &StationPort::bytesWritten);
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
    return socket_->state() != QAbstractSocket::UnconnectedState;
}

void TcpStationPort::close()
{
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
    return socket_->write(data) == data.size();
}

bool TcpStationPort::carrierDetect() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

namespace Link {
namespace {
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
    return serialFactory() ? serialFactory()() : std::make_unique<SerialStationPort>();
}

std::unique_ptr<StationPort> MakeTcpPort()
{
    return tcpFactory() ? tcpFactory()() : std::make_unique<TcpStationPort>();
}
}
