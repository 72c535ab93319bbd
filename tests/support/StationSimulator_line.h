#pragma once
#include <QByteArray>
#include <QtGlobal>
#include <deque>
#include <functional>
#include <optional>

class LinkClock;

// The time a station's reply needs on its line: ten bits a character at the line's baud rate,
// for the command that has to come in first and for the reply itself. While the link runs on
// a clock that carries the lines (SetCarrier), a reply is held back and reaches the program
// in the pieces that have crossed the line by that clock's time; the clock moves the lines on
// (ArriveUntil) as it jumps ahead. A wait shorter than the line time then runs out however
// fast the machine is, and a longer one never does however slow it is. On any other clock,
// or without a baud rate (TCP), a reply goes out at once.
class TimedLine {
public:
    using Send = std::function<void(const QByteArray&)>;

    TimedLine();
    ~TimedLine();
    TimedLine(const TimedLine&) = delete;
    TimedLine& operator=(const TimedLine&) = delete;

    // Whether replies on a line of that baud rate are held back for their time on the line.
    static bool Timed(int baud);
    // The reply to a command of commandChars characters whose line end has come in just now,
    // on a line of baud (Timed): it leaves once the line towards the program is free and the
    // command has crossed it; send takes its bytes as they arrive.
    void answer(qsizetype commandChars, const QByteArray& reply, int baud, Send send);
    // Replies, or what is left of them, this line still holds back.
    bool holding() const { return !held_.empty(); }

    // The clock that carries the lines from now on (nullptr: none). It carries them only
    // while it is the link's clock.
    static void SetCarrier(const LinkClock* clock);
    // Whether any line holds a reply back (it is on its way: a test clock does not run).
    static bool AnyHolding();
    // The link-clock time the first reply held back has wholly arrived; none when nothing is.
    static std::optional<qint64> NextArrival();
    // Hands on, on every line, what has arrived by the link-clock time now.
    static void ArriveUntil(qint64 now);

    // The baud rate set on a terminal (the program's setting of a pseudo terminal it opened);
    // 0 when the descriptor is none.
    static int TerminalBaud(int fd);

private:
    struct Held {
        qint64 startNs = 0; // when its first character begins to cross the line
        qint64 charNs = 0;  // the time of one character
        QByteArray bytes;
        qsizetype sent = 0;
        Send send;
    };
    void arriveUntil(qint64 nowNs);

    std::deque<Held> held_;
    qint64 freeNs_ = 0; // when the line towards the program is free again
};
