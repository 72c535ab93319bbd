#include "support/FakeStationPort.h"

#include <QTimer>

QByteArray FakeStationPort::written() const
{
    QByteArray all;
    for (const auto& w : writes)
        all += w.data;
    return all;
}

void FakeStationPort::setCarrier(bool on)
{
    carrier_ = on;
    QTimer::singleShot(0, this, [this] { emit lineChanged(); });
}

void FakeStationPort::deliver(const QByteArray& bytes)
{
    if (bytes.isEmpty())
        return;
    QTimer::singleShot(0, this, [this, bytes] {
        input_ += bytes;
        emit readyRead();
    });
}

StationPort::OpenResult FakeStationPort::openSerial(const SerialSettings& settings, QString* errorText)
{
    openedWith = settings;
    if (openResult != OpenResult::Opened) {
        if (errorText)
            *errorText = openError;
        return openResult;
    }
    open_ = true;
    rates = {settings.baudRate};
    return openResult;
}

void FakeStationPort::connectToHost(const QString& h, quint16 p)
{
    host = h;
    tcpPort = p;
    open_ = true;
}

bool FakeStationPort::setBaudRate(qint32 rate)
{
    rates << rate;
    return true;
}

QByteArray FakeStationPort::readAll()
{
    QByteArray out;
    std::swap(out, input_);
    return out;
}

bool FakeStationPort::write(const QByteArray& data)
{
    if (!open_)
        return false;
    writes.push_back({data, dtr_});
    frame_ += data;
    if (frame_.endsWith("\r\n") || frame_.endsWith("\n\r")) {
        const QByteArray frame = frame_;
        frame_.clear();
        if (responder)
            deliver(responder(frame));
    }
    return true;
}

void FakeStationPort::setDataTerminalReady(bool on)
{
    dtr_ = on;
    dtrChanges << on;
}
