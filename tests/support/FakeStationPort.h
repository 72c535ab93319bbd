#pragma once
#include "link/station_port.h"
#include "support/StationSimulator_line.h"

#include <QByteArray>
#include <QList>
#include <functional>
#include <vector>

// A station line inside the test process, for what a pseudo terminal cannot show: the DTR
// line, the carrier, an output buffer that does not drain, a port that cannot be opened.
// Each frame written (complete once it ends with its two line-end characters) goes to the
// responder; its answer arrives from the event loop, as a line's would: on a clock that
// carries the lines, once frame and answer have crossed a serial line at its rate (TimedLine).
class FakeStationPort : public StationPort {
    Q_OBJECT
public:
    explicit FakeStationPort(QObject* parent = nullptr);
    ~FakeStationPort() override;

    // What the line answers to one written frame (line end included); may set the carrier.
    std::function<QByteArray(const QByteArray& frame)> responder;
    // How opening ends, and the error text of a failure.
    OpenResult openResult = OpenResult::Opened;
    QString openError = QStringLiteral("Gerät nicht gefunden");
    // The output buffer never drains.
    bool stuckOutput = false;

    // Record of what happened on the line.
    struct Write { QByteArray data; bool dtr; };
    std::vector<Write> writes;
    QList<bool> dtrChanges;
    QList<qint32> rates;        // the rate at opening, then each switch
    SerialSettings openedWith;
    QByteArray written() const;

    bool dtr() const { return dtr_; }
    void setCarrier(bool on);
    // Puts bytes into the receive buffer from the event loop, at once.
    void deliver(const QByteArray& bytes);
    // An answer or a carrier change of any fake line that exists right now is still to come
    // from the event loop (a test clock does not run meanwhile). An answer held back for its
    // time on the line (TimedLine) is not due before the clock has come to it.
    static bool AnyDue();
    // Bytes every fake line has carried so far, both ways: while it grows, a line is moving.
    static quint64 Traffic();

    OpenResult openSerial(const SerialSettings& settings, QString* errorText) override;
    void connectToHost(const QString& host, quint16 port) override;
    bool setBaudRate(qint32 rate) override;
    bool isOpen() const override { return open_; }
    void close() override { open_ = false; }
    qint64 bytesAvailable() const override { return input_.size(); }
    qint64 bytesToWrite() const override { return stuckOutput ? 1 : 0; }
    QByteArray readAll() override;
    void clearInput() override { input_.clear(); }
    bool write(const QByteArray& data) override;
    void setDataTerminalReady(bool on) override;
    bool carrierDetect() const override { return carrier_; }

    QString host;
    quint16 tcpPort = 0;

private:
    bool open_ = false;
    bool dtr_ = false;
    bool carrier_ = false;
    QByteArray input_;
    QByteArray frame_;
    int due_ = 0; // answers and carrier changes still to come from the event loop
    int baud_ = 0; // the serial line's rate; 0 on TCP
    TimedLine line_;
};
