#pragma once
#include <QByteArray>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class SerialLine;
class QTcpSocket;

// What the station link needs of a line to a station, whether it is a serial port, a pseudo
// terminal standing in for one, a TCP connection or a fake in a test.
class StationPort : public QObject {
    Q_OBJECT
public:
    enum class OpenResult { Opened, InUse, Failed };

    struct SerialSettings {
        QString device;       // e.g. /dev/ttyS0
        qint32 baudRate = 9600;
        QChar parity = QLatin1Char('n'); // n, e, o, m, s
        int dataBits = 8;
        int stopBits = 2;     // 1 or 2 (15 for one and a half)
    };

    using QObject::QObject;

    // Opens a serial line; errorText receives the reason of a failure in German, naming the
    // device. InUse only while another copy of the program or another running program holds it.
    virtual OpenResult openSerial(const SerialSettings& settings, QString* errorText);
    // Starts a TCP connection without waiting for it.
    virtual void connectToHost(const QString& host, quint16 port);
    // Switches the rate of an open line; false when the line refuses.
    virtual bool setBaudRate(qint32 rate);

    virtual bool isOpen() const = 0;
    virtual void close() = 0;
    // characters received and not yet read
    virtual qint64 bytesAvailable() const = 0;
    // characters written and not yet sent
    virtual qint64 bytesToWrite() const = 0;
    // everything received; empties the buffer
    virtual QByteArray readAll() = 0;
    // empties the receive buffer (also what the line itself still holds)
    virtual void clearInput() = 0;
    // false when the line refused the text
    virtual bool write(const QByteArray& data) = 0;
    virtual void setDataTerminalReady(bool on) = 0;
    // the carrier-detect line
    virtual bool carrierDetect() const = 0;

signals:
    void readyRead();
    void bytesWritten();
    void lineChanged();
};

// A serial port of the computer (or a pseudo terminal), held by this copy alone while open.
class SerialStationPort : public StationPort {
    Q_OBJECT
public:
    explicit SerialStationPort(QObject* parent = nullptr);
    ~SerialStationPort() override;

    OpenResult openSerial(const SerialSettings& settings, QString* errorText) override;
    bool setBaudRate(qint32 rate) override;
    bool isOpen() const override;
    void close() override;
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    QByteArray readAll() override;
    void clearInput() override;
    bool write(const QByteArray& data) override;
    void setDataTerminalReady(bool on) override;
    bool carrierDetect() const override;

private:
    SerialLine* line_;
};

// A TCP endpoint; lines such as DTR and the carrier do not exist on it.
class TcpStationPort : public StationPort {
    Q_OBJECT
public:
    explicit TcpStationPort(QObject* parent = nullptr);
    ~TcpStationPort() override;

    void connectToHost(const QString& host, quint16 port) override;
    bool isOpen() const override;  // not in the closed state (connecting counts)
    void close() override;
    qint64 bytesAvailable() const override;
    qint64 bytesToWrite() const override;
    QByteArray readAll() override;
    void clearInput() override;
    bool write(const QByteArray& data) override;
    void setDataTerminalReady(bool) override {}
    bool carrierDetect() const override;

private:
    QTcpSocket* socket_;
};

namespace Link {
using PortFactory = std::function<std::unique_ptr<StationPort>()>;
// Replace how the serial and TCP items of the links are made (tests put fakes in);
// an empty factory restores the real one. Each returns the previous factory.
PortFactory SetSerialPortFactory(PortFactory factory);
PortFactory SetTcpPortFactory(PortFactory factory);
std::unique_ptr<StationPort> MakeSerialPort();
std::unique_ptr<StationPort> MakeTcpPort();
}
