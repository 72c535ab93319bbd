/*
 * Plays a station line in memory: write() gathers bytes until a line end closes a frame, hands it
 * to the responder and passes the answer to deliver(), directly or through line_ when the rate is
 * timed. Arriving input and carrier changes are signalled from zero-delay timers, so they come out
 * of the event loop. The set of live ports and the traffic count are shared by the whole process.
 */
#include "support/FakeStationPort.h"

#include <QTimer>
#include <algorithm>
#include <set>

namespace {
// bytes every fake line has carried so far
quint64 traffic = 0;

std::set<const FakeStationPort*>& livePorts()
{
    static std::set<const FakeStationPort*> live;
    return live;
}
} // namespace

FakeStationPort::FakeStationPort(QObject* parent) : StationPort(parent)
{
    livePorts().insert(this);
}

FakeStationPort::~FakeStationPort()
{
    // Pending timers die with their port and never lower due_; leaving the set takes that count
    // out of AnyDue().
    livePorts().erase(this);
}

quint64 FakeStationPort::Traffic()
{
    return traffic;
}

bool FakeStationPort::AnyDue()
{
    return std::any_of(livePorts().begin(), livePorts().end(), [](const FakeStationPort* p) { return p->due_ > 0; });
}

QByteArray FakeStationPort::written() const
{
    QByteArray all;
    for (const auto& w : writes)
        all += w.data;
    return all;
}

void FakeStationPort::setCarrier(bool on)
{
    // carrierDetect() shows the new state at once; only the signal waits.
    carrier_ = on;
    ++due_;
    QTimer::singleShot(0, this, [this] {
        --due_;
        emit lineChanged();
    });
}

void FakeStationPort::deliver(const QByteArray& bytes)
{
    // An empty answer means silence: no readyRead, nothing due.
    if (bytes.isEmpty())
        return;
    ++due_;
    QTimer::singleShot(0, this, [this, bytes] {
        --due_;
        traffic += quint64(bytes.size());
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
    baud_ = settings.baudRate;
    return openResult;
}

void FakeStationPort::connectToHost(const QString& h, quint16 p)
{
    host = h;
    tcpPort = p;
    open_ = true;
    baud_ = 0;
}

bool FakeStationPort::setBaudRate(qint32 rate)
{
    rates << rate;
    baud_ = rate;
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
    traffic += quint64(data.size());
    frame_ += data;
    // Only the buffer's end is tested: "A\r\nB" in one write stays open until a later line end.
    if (frame_.endsWith("\r\n") || frame_.endsWith("\n\r")) {
        const QByteArray frame = frame_;
        // Emptied before the responder runs, so a write from inside it starts a new frame.
        frame_.clear();
        if (!responder)
            return true;
        const QByteArray answer = responder(frame);
        if (TimedLine::Timed(baud_))
            line_.answer(frame.size(), answer, baud_, [this](const QByteArray& bytes) { deliver(bytes); });
        else
            deliver(answer);
    }
    return true;
}

void FakeStationPort::setDataTerminalReady(bool on)
{
    dtr_ = on;
    dtrChanges << on;
}
