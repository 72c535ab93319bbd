/*
 * Delays replies by the time their characters need at the line's baud rate, measured on the link's
 * clock. Each reply is queued with its start time, and the clock's owner asks for the next arrival
 * and then has every line hand on what has crossed by then. All lines register themselves in one
 * shared set, which is how the static calls reach them.
 */
#include "support/StationSimulator_line.h"

#include "link/link_clock.h"

#include <algorithm>
#include <set>
// the kernel's own terminal settings carry the rate as a number, whatever the program set;
// <termios.h> must stay out of this file, its struct termios is another one
#include <asm/termbits.h>
#include <sys/ioctl.h>

namespace {
constexpr qint64 kNsPerMs = 1000000;
constexpr qint64 kBitsPerCharacter = 10;

// Built inside the first line's constructor, so it outlives even a static TimedLine.
std::set<TimedLine*>& liveLines()
{
    static std::set<TimedLine*> live;
    return live;
}

const LinkClock*& carrier()
{
    static const LinkClock* clock = nullptr;
    return clock;
}

qint64 arrivalNs(qint64 startNs, qint64 charNs, qsizetype chars)
{
    return startNs + qint64(chars) * charNs;
}
} // namespace

TimedLine::TimedLine()
{
    liveLines().insert(this);
}

TimedLine::~TimedLine()
{
    liveLines().erase(this);
}

void TimedLine::SetCarrier(const LinkClock* clock)
{
    carrier() = clock;
}

bool TimedLine::Timed(int baud)
{
    return baud > 0 && carrier() && carrier() == &Link::Clock();
}

void TimedLine::answer(qsizetype commandChars, const QByteArray& reply, int baud, Send send)
{
    if (reply.isEmpty())
        return;
    // Divides by baud, so Timed must have held. At 9600 baud a character takes 1041666 ns.
    const qint64 charNs = kBitsPerCharacter * 1000 * kNsPerMs / baud;
    const qint64 commandEnd = arrivalNs(Link::Clock().Now() * kNsPerMs, charNs, commandChars);
    Held held{std::max(commandEnd, freeNs_), charNs, reply, 0, std::move(send)};
    freeNs_ = arrivalNs(held.startNs, charNs, reply.size());
    held_.push_back(std::move(held));
}

bool TimedLine::AnyHolding()
{
    return std::any_of(liveLines().begin(), liveLines().end(), [](const TimedLine* line) { return line->holding(); });
}

std::optional<qint64> TimedLine::NextArrival()
{
    std::optional<qint64> first;
    for (const TimedLine* line : liveLines()) {
        if (!line->holding())
            continue;
        // the replies of one line arrive one after another: its first one is its next
        const Held& h = line->held_.front();
        const qint64 ns = arrivalNs(h.startNs, h.charNs, h.bytes.size());
        // Rounded up to the millisecond; rounded down, the last character would still be on its
        // way at the time returned.
        const qint64 ms = (ns + kNsPerMs - 1) / kNsPerMs;
        if (!first || ms < *first)
            first = ms;
    }
    return first;
}

void TimedLine::ArriveUntil(qint64 now)
{
    // send runs during this walk over the set, so it must not destroy a line.
    for (TimedLine* line : liveLines())
        line->arriveUntil(now * kNsPerMs);
}

void TimedLine::arriveUntil(qint64 nowNs)
{
    while (!held_.empty()) {
        Held& h = held_.front();
        // Counts whole characters only, at most the reply's length.
        const qsizetype arrived =
            nowNs < h.startNs ? 0 : qsizetype(std::min<qint64>(h.bytes.size(), (nowNs - h.startNs) / h.charNs));
        if (arrived > h.sent)
            h.send(h.bytes.mid(h.sent, arrived - h.sent));
        h.sent = std::max(h.sent, arrived);
        // Later replies start no earlier than this one ends, so none of them can have arrived.
        if (h.sent < h.bytes.size())
            return;
        held_.pop_front();
    }
}

int TimedLine::TerminalBaud(int fd)
{
    termios2 settings{};
    // The 0 makes Timed false, so replies there are not held back.
    if (fd < 0 || ::ioctl(fd, TCGETS2, &settings) != 0)
        return 0;
    return int(settings.c_ospeed);
}
