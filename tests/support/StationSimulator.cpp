/*
 * Answers a station's line protocol on a pseudo terminal, on a QIODevice or straight from bytes,
 * against the state held in terminal_. readMaster, serve and answerBytes all gather input for
 * answerPending, which cuts it into lines, has respond build each reply and then sends it timed,
 * delayed, in pieces or at once. respond unscrambles and checks the frame, uses up queued faults
 * and passes the bare command to answer, where an empty string from a helper means the command is
 * not its own. Delayed replies come from event loop timers, so the loop must turn; busy and
 * AnyBusy tell whether something is still under way.
 */
#include "support/StationSimulator.h"

#include "link/scrambling.h"
#include "link/station_frame.h" // AnsiCode and AnsiChar of the scrambling
#include "platform/Calendar.h"
#include "platform/Cp1252.h"

#include <QIODevice>
#include <QPointer>
#include <QScopeGuard>
#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <set>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace {
// Turns EncryptionTable round, so that inverse[EncryptionTable[k]] is k. Both tables are indexed
// by character code less 32, which covers codes 32 to 255; this relies on the 224 entries being
// the values 0 to 223, once each.
const std::array<int, 224>& inverseTable()
{
    static const std::array<int, 224> inverse = [] {
        std::array<int, 224> t{};
        for (int k = 0; k < 224; ++k)
            t[EncryptionTable[k]] = k;
        return t;
    }();
    return inverse;
}

// bytes taken in and sent by every simulator so far
quint64 traffic = 0;

// The constructor enters each simulator and the destructor takes it out, so the plain pointers
// here stay valid. There is no lock around the set.
std::set<const StationSimulator*>& liveSimulators()
{
    static std::set<const StationSimulator*> live;
    return live;
}

// Whether fd has bytes to read. Asked through poll(), which first hands on what the pty has
// taken in but not yet passed to its reader (the kernel does that a moment later, from a
// worker of its own); FIONREAD does not count those bytes yet.
bool unread(int fd)
{
    if (fd < 0)
        return false;
    pollfd p{fd, POLLIN, 0};
    // The timeout of 0 makes this a question that does not wait; a hangup without bytes does not
    // count as unread.
    return ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0;
}

// Digits that are not hexadecimal, or too large for an int, count as 0.
int hexValue(const QString& digits)
{
    bool ok = false;
    const int v = digits.toInt(&ok, 16);
    return ok ? v : 0;
}
} // namespace

// Opens the pseudo terminal whose other end the program under test opens by devicePath_. When that
// fails masterFd_ stays -1 and there is no notifier; serve and answerBytes do not need either.
StationSimulator::StationSimulator(QObject* parent) : QObject(parent)
{
    liveSimulators().insert(this);
    masterFd_ = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (masterFd_ < 0)
        return;
    if (::grantpt(masterFd_) != 0 || ::unlockpt(masterFd_) != 0) {
        ::close(masterFd_);
        // Marks the descriptor as gone, so that the destructor does not close the same number a
        // second time.
        masterFd_ = -1;
        return;
    }
    // The master is made non-blocking next, because readMaster reads until nothing is left and
    // would otherwise hang in its last read.
    devicePath_ = QString::fromLocal8Bit(::ptsname(masterFd_));
    ::fcntl(masterFd_, F_SETFL, ::fcntl(masterFd_, F_GETFL) | O_NONBLOCK);
    // The simulator keeps a slave end open itself: on Linux the master reports a hangup once the
    // last slave is closed, which would break the line between two openings by the program. Raw
    // mode keeps the terminal from echoing replies or changing CR and LF.
    slaveFd_ = ::open(devicePath_.toLocal8Bit().constData(), O_RDWR | O_NOCTTY);
    if (slaveFd_ >= 0) {
        termios tio{};
        ::tcgetattr(slaveFd_, &tio);
        ::cfmakeraw(&tio);
        ::tcsetattr(slaveFd_, TCSANOW, &tio);
    }
    notifier_ = new QSocketNotifier(masterFd_, QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &StationSimulator::readMaster);
}

// The notifier goes before the descriptor it watches is closed. Timers still due are tied to this
// object and do not fire after it.
StationSimulator::~StationSimulator()
{
    liveSimulators().erase(this);
    delete notifier_;
    if (slaveFd_ >= 0)
        ::close(slaveFd_);
    if (masterFd_ >= 0)
        ::close(masterFd_);
}

// These faults are used up in the order queued, one for each line that respond gets as far as
// matching with a fault.
void StationSimulator::queueFault(SimFault fault, int times)
{
    for (int i = 0; i < times; ++i)
        faults_.push_back(fault);
}

// The prefix is held against the command without its '%' and system ID. A matching fault here goes
// before the general queue, which then keeps its own for a later line.
void StationSimulator::queueFaultOn(const QString& commandPrefix, SimFault fault, int times)
{
    for (int i = 0; i < times; ++i)
        targeted_.emplace_back(commandPrefix, fault);
}

// Reads until the master has nothing more, then answers the complete lines. The start of an
// unfinished line stays in pending_ for the next call.
void StationSimulator::readMaster()
{
    char buffer[512];
    for (;;) {
        const ssize_t n = ::read(masterFd_, buffer, sizeof buffer);
        if (n <= 0)
            break;
        traffic += quint64(n);
        pending_.append(buffer, n);
    }
    answerPending(pending_, [this](const QByteArray& bytes) { writeMaster(bytes); }, TimedLine::TerminalBaud(slaveFd_));
}

// Unread bytes on the master are commands not yet taken in, those on the slave are replies the
// program has not yet read. An unfinished line already in pending_ does not count as busy.
bool StationSimulator::busy() const
{
    if (repliesDue_ > 0 || answering_ > 0 || unread(masterFd_) || unread(slaveFd_))
        return true;
    // A served device that has been destroyed leaves a null QPointer and is passed over.
    return std::any_of(served_.begin(), served_.end(), [](const QPointer<QIODevice>& line) {
        return line && (line->bytesToWrite() > 0 || line->bytesAvailable() > 0);
    });
}

// The count only grows, so two equal readings mean that nothing passed between them. Bytes handled
// by answerBytes are not in it.
quint64 StationSimulator::Traffic()
{
    return traffic;
}

bool StationSimulator::AnyBusy()
{
    for (const StationSimulator* sim : liveSimulators()) {
        if (sim->busy())
            return true;
    }
    return false;
}

// Answers on a device instead of the pseudo terminal. Each served line has its own input buffer,
// but all of them share terminal_, the faults and the logs.
void StationSimulator::serve(QIODevice* line)
{
    // The buffer must outlive this call; the slot connected below shares its ownership and frees
    // it when the connection ends.
    auto pending = std::make_shared<QByteArray>();
    const QPointer<QIODevice> target(line);
    served_.push_back(target);
    // a paced or split reply may come due after the line has gone
    const auto send = [target](const QByteArray& bytes) {
        if (target) {
            traffic += quint64(bytes.size());
            target->write(bytes);
        }
    };
    connect(line, &QIODevice::readyRead, this, [this, line, pending, send] {
        const QByteArray bytes = line->readAll();
        traffic += quint64(bytes.size());
        pending->append(bytes);
        answerPending(*pending, send, 0);
    });
}

// Sends bytes no command asked for, on the pseudo terminal only. Returns false, with nothing sent,
// when the protocol mode is 0 or a CutLine fault has killed the line.
bool StationSimulator::emitFreeText(const QByteArray& bytes)
{
    if (terminal_.protocol.mode == 0 || dead_)
        return false;
    writeMaster(bytes);
    return true;
}

// Takes commands and hands back their replies without any line. A paced reply would come from a
// timer after the return, so baud_ is 0 for the call and put back afterwards. An unfinished line
// waits in answered_ for the next call.
QByteArray StationSimulator::answerBytes(const QByteArray& bytes)
{
    answered_ += bytes;
    QByteArray replies;
    const int baud = std::exchange(baud_, 0);
    answerPending(answered_, [&replies](const QByteArray& reply) { replies += reply; }, 0);
    baud_ = baud;
    return replies;
}

// Works off the complete lines at the front of pending and leaves the rest there. A lineBaud that
// TimedLine accepts decides the timing; baud_ is looked at only without one.
void StationSimulator::answerPending(QByteArray& pending, const std::function<void(const QByteArray&)>& send,
                                     int lineBaud)
{
    // A command ends at its line end, CR LF or LF CR. A lone CR or LF is no line end: the
    // bytes up to it are refused as soon as the next byte shows it alone.
    for (;;) {
        qsizetype end = 0;
        while (end < pending.size() && pending[end] != '\r' && pending[end] != '\n')
            ++end;
        // The byte after a CR or LF decides whether it is a line end, so a line whose last byte is
        // a single CR waits here.
        if (end + 1 >= pending.size())
            break;
        // The two characters must differ. "AB", CR, CR, LF is thus cut after the first CR and
        // refused as "AB", and the CR LF left over is an empty line, skipped without a note.
        const bool pair = (pending[end + 1] == '\r' || pending[end + 1] == '\n') && pending[end + 1] != pending[end];
        const QByteArray line = pending.left(pair ? end + 2 : end + 1);
        pending.remove(0, line.size());
        if (!pair) {
            if (end > 0)
                refused_ << QStringLiteral("line end alone: ") + Cp1252::decode(line.chopped(1));
            continue;
        }
        if (end == 0)
            continue;
        // respond calls onCommand, and busy() asked from there must already say yes. The guard
        // lowers the count however this round of the loop ends.
        ++answering_;
        const auto answered = qScopeGuard([this] { --answering_; });
        const QByteArray reply = respond(line);
        if (reply.isEmpty())
            continue;
        // The split flag is copied into the callback, because splitLast_ belongs to the latest
        // command and may have changed by the time this reply is due.
        if (TimedLine::Timed(lineBaud)) {
            // a split reply still reaches the program in its small pieces once it has arrived
            line_.answer(line.size(), reply, lineBaud, [this, send, split = splitLast_](const QByteArray& bytes) {
                if (split)
                    sendSplit(bytes, send);
                else
                    send(bytes);
            });
            continue;
        }
        if (baud_ > 0) {
            // The reply goes out when command and reply have passed the line. The event
            // loop's timers come up to a millisecond late, which on a paced line of a
            // thousand replies would add a second the station does not take: the timer
            // wakes two milliseconds early and the rest is slept.
            const qint64 lineNs = qint64(line.size() + reply.size()) * 10 * 1000000000LL / baud_;
            // Ten bits are counted per byte. A 20-byte command with a 28-byte reply at 9600 baud
            // takes 480 bits, or 50 ms: the timer is set to 48 ms and the sleep covers the rest.
            // Below 2 ms the timer is set to 0.
            const auto due = std::chrono::steady_clock::now() + std::chrono::nanoseconds(lineNs);
            const int ms = static_cast<int>(std::max<qint64>(0, lineNs / 1000000 - 2));
            ++repliesDue_;
            QTimer::singleShot(ms, Qt::PreciseTimer, this, [this, send, reply, due] {
                std::this_thread::sleep_until(due);
                --repliesDue_;
                send(reply);
            });
            continue;
        }
        if (splitLast_)
            sendSplit(reply, send);
        else
            send(reply);
    }
}

// Cuts the reply into pieces of three bytes and uses each piece's offset as its delay in
// milliseconds, which keeps them in order: ten bytes go out as 3, 3, 3 and 1 after 0, 3, 6 and 9
// ms.
void StationSimulator::sendSplit(const QByteArray& reply, const std::function<void(const QByteArray&)>& send)
{
    // the pieces reach the line one after another as the event loop turns
    for (qsizetype i = 0; i < reply.size(); i += 3) {
        const QByteArray piece = reply.mid(i, 3);
        ++repliesDue_;
        QTimer::singleShot(static_cast<int>(i), this, [this, send, piece] {
            --repliesDue_;
            send(piece);
        });
    }
}

// The master does not block, so a full buffer gives EAGAIN and the loop tries again with what is
// left. On another error the rest of the bytes is dropped.
void StationSimulator::writeMaster(const QByteArray& bytes)
{
    if (masterFd_ < 0)
        return;
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(masterFd_, bytes.constData() + done, static_cast<size_t>(bytes.size() - done));
        if (n < 0 && errno != EAGAIN && errno != EINTR)
            return;
        if (n > 0) {
            done += n;
            traffic += quint64(n);
        }
    }
}

// Undoes the program's scrambling. Two hex digits in front give the start value, which grows by 7
// with each character; bits 1 to 3 of it are the mask. From 41 hex (65) the values are 72, 79 and
// 86, so the masks are 8, 14 and 6. Text shorter than two characters gives an empty string.
QString StationSimulator::DescrambleCommand(const QString& text)
{
    if (text.size() < 2)
        return {};
    int running = hexValue(text.left(2));
    QString plain = text.mid(2);
    for (auto& ch : plain) {
        const int c = AnsiCode(ch);
        // Control characters travel unscrambled and do not move the running value on; counting
        // them would put the rest of the line out of step.
        if (c < 32)
            continue;
        running += 7;
        // The mask comes off before the table is undone. It touches only bits 1 to 3, so a code of
        // 32 or more stays at 32 or more and the index cannot go negative.
        ch = AnsiChar(32 + inverseTable()[static_cast<size_t>((c ^ (running & 14)) - 32)]);
    }
    return plain;
}

// Goes through the inverse table first and puts the mask on afterwards, so the receiver takes the
// mask off and applies EncryptionTable itself. This is why DescrambleCommand does not undo it. The
// last two characters, the line end, stay as they are.
QString StationSimulator::ScrambleReply(const QString& reply, int seed)
{
    QString out = reply;
    int running = seed;
    for (qsizetype i = 0; i + 2 < out.size(); ++i) {
        const int c = AnsiCode(out.at(i));
        if (c < 32)
            continue;
        running += 7;
        out[i] = AnsiChar((32 + inverseTable()[static_cast<size_t>(c - 32)]) ^ (running & 14));
    }
    return QStringLiteral("%1").arg(seed, 2, 16, QLatin1Char('0')).toUpper() + out;
}

// 255 less the byte sum modulo 256, as two upper-case hex digits: a lone '%' (37) gives 218, "DA",
// and no bytes give "FF". Bytes are added unsigned, so that characters above 127 do not count as
// negative.
QByteArray StationSimulator::Checksum(const QByteArray& bytes)
{
    unsigned sum = 0;
    for (const char c : bytes)
        sum += static_cast<unsigned char>(c);
    const unsigned value = 255 - sum % 256;
    static const char digits[] = "0123456789ABCDEF";
    QByteArray out;
    out.append(digits[value / 16]).append(digits[value % 16]);
    return out;
}

// Takes one line with its line end and returns the whole reply, or nothing when the station stays
// silent.
QByteArray StationSimulator::respond(const QByteArray& line)
{
    QByteArray lineEnd;
    if (line.endsWith("\r\n") || line.endsWith("\n\r"))
        lineEnd = line.right(2);
    QString text = Cp1252::decode(line);
    lines_ << text;
    while (!text.isEmpty() && (text.back() == QLatin1Char('\r') || text.back() == QLatin1Char('\n')))
        text.chop(1);
    if (scrambled_)
        text = DescrambleCommand(text + QStringLiteral("\r\n")).chopped(2);
    // Commands are logged, and onCommand called, in clear text and before any check, so refused
    // and faulty lines show up there too.
    commands_ << text;
    if (onCommand)
        onCommand(text);
    const QByteArray plain = Cp1252::encode(text);
    // The last two characters must be the checksum of all those before them.
    const bool checksumRight = plain.size() >= 3 && plain.right(2) == Checksum(plain.chopped(2));
    if (checksumRight) {
        // Some commands need one particular line end. This is checked only under a right checksum,
        // so that a damaged frame is refused for its checksum below; a refusal here uses up no
        // queued fault.
        for (const auto& [prefix, required] : lineEnds_) {
            if (text.mid(7).startsWith(prefix) && lineEnd != required) {
                refused_ << QStringLiteral("line end: ") + text;
                return {};
            }
        }
        if (lineEnd.isEmpty()) {
            refused_ << QStringLiteral("line end: ") + text;
            return {};
        }
    }

    // answerPending reads the flag after this call, so a split of the previous reply must not
    // carry over when this one returns early.
    splitLast_ = false;
    lineCharacters_ += line.size();
    std::optional<SimFault> fault;
    // The first seven characters are the '%' and the six of the system ID.
    const QString body = text.mid(7);
    for (auto it = targeted_.begin(); it != targeted_.end(); ++it) {
        if (body.startsWith(it->first)) {
            fault = it->second;
            targeted_.erase(it);
            break;
        }
    }
    if (!fault && !faults_.empty()) {
        fault = faults_.front();
        faults_.pop_front();
    }
    // NoReply leaves before answer is called, so the command has no effect on the terminal.
    // LostReply and CutLine further down lose the reply of a command that was carried out.
    if (dead_ || fault == SimFault::NoReply)
        return {};
    // a frame with a wrong checksum is not taken as a command at all
    if (!checksumRight || text.at(0) != QLatin1Char('%')) {
        refused_ << QStringLiteral("checksum: ") + text;
        return {};
    }

    QString address = terminal_.systemId;
    // A command for another system ID is answered "I" and not carried out.
    QString letterAndData = text.mid(1, 6) == terminal_.systemId ? answer(text.mid(7).chopped(2))
                                                                   : QStringLiteral("I");
    if (fault == SimFault::CutLine)
        dead_ = true;
    if (fault == SimFault::LostReply || fault == SimFault::CutLine)
        return {};
    // This fault and the two after it change the reply once the command has taken effect, and
    // before the checksum is reckoned, so the frame itself is well formed.
    if (fault == SimFault::WrongAddress)
        address = QStringLiteral("ZZZ999");
    if (fault == SimFault::LowercaseLetter)
        letterAndData = QStringLiteral("a");
    if (fault == SimFault::BareAck)
        letterAndData = QStringLiteral("0");
    QString reply = QLatin1Char('&') + address + letterAndData;
    reply += QString::fromLatin1(Checksum(Cp1252::encode(reply)));
    // Swaps the last digit for one that is sure to differ from it.
    if (fault == SimFault::BadChecksum)
        reply.back() = reply.back() == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
    reply += QStringLiteral("\r\n");
    // The checksum was taken over the clear text and is scrambled along with it.
    if (scrambled_)
        reply = ScrambleReply(reply, 0x41);
    QByteArray bytes = Cp1252::encode(reply);
    // Put in front after the scrambling, so the noise goes out as it stands; on a scrambled line
    // it is control characters only.
    if (fault == SimFault::NoiseBeforeReply)
        bytes.prepend(scrambled_ ? QByteArray("\x11\x13", 2) : QByteArray("\x11#x%", 4));
    splitLast_ = fault == SimFault::SplitReply;
    lineCharacters_ += bytes.size();
    return bytes;
}

// Replies begin with "0" for done or "1" while the terminal is in use. Several commands answer
// with a text set in terminal_, and their effect may hang on it.
QString StationSimulator::answerMaintenance(const QString& command)
{
    StationTerminal& t = terminal_;
    const QString inUse = QStringLiteral("1");
    const QString done = QStringLiteral("0");
    if (command == QLatin1String("U"))
        return done + t.usage;
    if (command == QLatin1String("U0"))
        return done + t.atmStatus;
    if (command == QLatin1String("U3")) {
        // After an accepted U2 the next dayEndPolls requests get the first ten characters of the
        // totals and a fixed tail. With dayEndPolls at 2, the third U3 is the first to bring the
        // full totals.
        if (t.dayEndPollsPending > 0) {
            --t.dayEndPollsPending;
            return done + t.cardDayTotals.left(10) + QStringLiteral("-000000000");
        }
        return done + t.cardDayTotals;
    }
    if (command == QLatin1String("U2")) {
        if (t.dayEndReply == done)
            t.dayEndPollsPending = t.dayEndPolls;
        return t.dayEndReply;
    }
    if (command == QLatin1String("JK"))
        return done + t.dispensed.join(QString());
    if (command == QLatin1String("JL")) {
        // The amounts are cleared only when the confirmation is set to succeed; after a refusal JK
        // still gives them.
        if (t.confirmReply == done)
            t.dispensed = QStringList(4, QStringLiteral("0000000000"));
        return t.confirmReply;
    }
    if (command == QLatin1String("X0")) {
        t.locked = false;
        return t.resetReply;
    }
    if (command == QLatin1String("XB0") || command == QLatin1String("XB1")) {
        if (t.busy)
            return inUse;
        if (!t.modeSwitchable)
            return QStringLiteral("2");
        t.manualMode = command.back() == QLatin1Char('1');
        return done;
    }
    if (command == QLatin1String("X600001FFF00000000") || command == QLatin1String("X600021FFF00000000")) {
        if (t.busy)
            return inUse;
        t.records.clear();
        // The two commands differ in this character alone: with '0' the logged entries go as well
        // as the records, with '2' only the records.
        if (command.at(5) == QLatin1Char('0'))
            t.entries.clear();
        t.erasures << command;
        return done;
    }
    // The second character picks both action and slot: 1 to 4 read and 5 to 8 clear the grand
    // totals, A to D read and E to H clear the day totals. J2 reads grandTotals[1] and J6 clears
    // it. Clearing writes by index, so the lists must hold four entries.
    if (command.size() == 2 && command.at(0) == QLatin1Char('J')) {
        const QChar k = command.at(1);
        if (k >= QLatin1Char('1') && k <= QLatin1Char('4'))
            return done + t.grandTotals.value(k.unicode() - '1');
        if (k >= QLatin1Char('A') && k <= QLatin1Char('D'))
            return done + t.dayTotals.value(k.unicode() - 'A');
        const bool grand = k >= QLatin1Char('5') && k <= QLatin1Char('8');
        if (grand || (k >= QLatin1Char('E') && k <= QLatin1Char('H'))) {
            if (t.busy)
                return inUse;
            QStringList& totals = grand ? t.grandTotals : t.dayTotals;
            totals[grand ? k.unicode() - '5' : k.unicode() - 'E'] = QStringLiteral("0000000000");
            return done;
        }
    }
    if (command == QLatin1String("D0"))
        return done + t.clock + QLatin1Char('5');
    // The clock can be set only while the terminal is locked and not busy; otherwise it answers
    // "1" and keeps its time.
    if (command.startsWith(QLatin1String("D1")) && command.size() == 16) {
        if (t.busy || !t.locked)
            return inUse;
        t.clock = command.mid(2);
        return done;
    }
    // the logo text; the receipt logos (XA0 .., X90 ..) carry a slot digit and are longer
    if (command == QLatin1String("XA"))
        return done + t.logo;
    if (command.startsWith(QLatin1String("X9")) && command.size() == 22) {
        t.logo = command.mid(2);
        return done;
    }
    return {};
}

QString StationSimulator::answerMasterData(const QString& command)
{
    StationTerminal& t = terminal_;
    const QString inUse = QStringLiteral("1");
    const QString done = QStringLiteral("0");
    // Files an entry under the eight characters after the command letters. A known ID is answered
    // "2" and not overwritten, even when the store is also full; a new one in a full store gets
    // "3".
    const auto store = [&](std::map<QString, QString>& entries, size_t capacity, const QString& rest) -> QString {
        if (t.busy)
            return inUse;
        const QString id = command.mid(2, 8);
        if (entries.count(id) > 0)
            return QStringLiteral("2");
        if (entries.size() >= capacity)
            return QStringLiteral("3");
        entries[id] = rest;
        return done;
    };
    if (command.startsWith(QLatin1String("F0")) && command.size() == 46) {
        const QString reply = store(t.vehicles, t.vehicleCapacity, command.mid(10));
        // The odometer is also kept apart from the record, where F5 can find and change it. It is
        // read unsigned and then cast, so FFFFFFFF becomes -1 instead of failing to parse.
        if (reply == done)
            t.vehicleOdometers[command.mid(2, 8)] = static_cast<qint32>(command.mid(22, 8).toUInt(nullptr, 16));
        return reply;
    }
    if (command.startsWith(QLatin1String("A0")) && command.size() == 18)
        return store(t.accounts, t.accountCapacity, command.mid(10));
    // The last 31 characters are the value and whatever stands between them and the 'S' is the
    // key, which at the least length of 33 is one character.
    if (command.startsWith(QLatin1Char('S')) && command.size() >= 33) {
        if (t.busy)
            return inUse;
        t.languageEntries[command.mid(1, command.size() - 32)] = command.right(31);
        return done;
    }
    // The lock is released whatever systemDataReply says.
    if (command.startsWith(QLatin1Char('V')) && command.size() > 1) {
        t.systemData << command.mid(1);
        t.locked = false;
        return t.systemDataReply;
    }
    if (command == QLatin1String("X3") || command == QLatin1String("X4") || command == QLatin1String("X5")) {
        if (t.busy)
            return inUse;
        if (command == QLatin1String("X3")) {
            t.staff.clear();
        } else if (command == QLatin1String("X4")) {
            // The odometers go with the vehicles, or F5 would still accept vehicles that are no
            // longer stored.
            t.vehicles.clear();
            t.vehicleOdometers.clear();
        } else {
            t.languageEntries.clear();
        }
        return done;
    }
    const auto slotOf = [&](QChar first, QChar last) {
        return command.size() >= 2 && command.at(1) >= first && command.at(1) <= last ? command.at(1).unicode() - first.unicode()
                                                                                     : -1;
    };
    if (command.startsWith(QLatin1String("Q8")) && command.size() == 6) {
        if (t.busy)
            return inUse;
        t.lockMask = command.mid(2);
        return done;
    }
    // Q0 to Q3 set a slot's price and Q4 to Q7 read it back, in different notations: Q111D6 stores
    // hexadecimal 11D6, 4566, in slot 1, and Q5 then answers "0" and "0004566".
    if (command.startsWith(QLatin1Char('Q'))) {
        if (const int slot = slotOf(QLatin1Char('4'), QLatin1Char('7')); slot >= 0 && command.size() == 2)
            return done + QStringLiteral("%1").arg(t.pumpPrices[size_t(slot)], 7, 10, QLatin1Char('0'));
        if (const int slot = slotOf(QLatin1Char('0'), QLatin1Char('3')); slot >= 0 && command.size() == 6) {
            if (t.busy)
                return inUse;
            t.pumpPrices[size_t(slot)] = hexValue(command.mid(2));
            return done;
        }
    }
    if (command.startsWith(QLatin1Char('T'))) {
        if (const int slot = slotOf(QLatin1Char('4'), QLatin1Char('7')); slot >= 0 && command.size() == 2)
            return done + t.pumpLabels.value(slot);
        if (const int slot = slotOf(QLatin1Char('0'), QLatin1Char('3')); slot >= 0 && command.size() == 18) {
            if (t.busy)
                return inUse;
            t.pumpLabels[slot] = command.mid(2);
            return done;
        }
    }
    return {};
}

namespace {

// The terminal's own packing of a date and time into a record: years since 1980, month, day,
// hour, minute and second in 6, 4, 5, 5, 6 and 6 bits, as 8 hexadecimal digits.
QString packedDateTime(const QDateTime& at)
{
    const QDate d = at.date();
    const QTime t = at.time();
    // 10.03.2010 11:05:00 becomes 78D4B140. Six bits for the year reach from 1980 to 2043; a year
    // outside would spoil the result.
    const quint32 packed = (quint32(d.year() - 1980) << 26) | (quint32(d.month()) << 22) | (quint32(d.day()) << 17)
                           | (quint32(t.hour()) << 12) | (quint32(t.minute()) << 6) | quint32(t.second());
    return QStringLiteral("%1").arg(packed, 8, 16, QLatin1Char('0')).toUpper();
}

// Where a standard record holds its date and time.
constexpr int kRecordDateOffset = 34;

// Gives waiting fuellings their time when the records are first asked for, counted back from that
// moment, and moves them to the records. The list is emptied, so later requests see the same
// times.
void dateUndatedFuellings(StationTerminal& t)
{
    if (t.undatedFuellings.empty())
        return;
    const QDateTime now = t.clockNow ? t.clockNow() : Calendar::Now();
    // Starting at 1 keeps the division below from dividing by zero.
    int longest = 1;
    for (const auto& f : t.undatedFuellings)
        longest = std::max(longest, f.secondsBefore);
    double scale = 1.0;
    // Squeezes the times when the oldest would fall on or before the limit. With the limit 301 s
    // ago there is room for 300 s: if the longest is 600 s the scale is 0.5, and a fuelling 200 s
    // back is dated 100 s back.
    if (t.undatedNotBefore.isValid()) {
        const qint64 room = t.undatedNotBefore.secsTo(now) - 1;
        if (room < longest)
            scale = std::max<qint64>(room, 0) / double(longest);
    }
    for (const auto& f : t.undatedFuellings) {
        // At least one second back, also when the limit leaves no room and the scale is 0.
        const qint64 before = std::max<qint64>(1, qint64(f.secondsBefore * scale));
        QString record = f.record;
        record.replace(kRecordDateOffset, 8, packedDateTime(now.addSecs(-before)));
        t.records.push_back(record);
    }
    t.undatedFuellings.clear();
}

} // namespace

// Tries the set refusals first, so a refused command changes nothing, then the area functions,
// then the commands below. A command nobody knows is logged in entries and answered "0".
QString StationSimulator::answer(const QString& command)
{
    for (const auto& [prefix, letter] : terminal_.refusals)
        if (command.startsWith(prefix))
            return letter;
    using AreaAnswer = QString (*)(StationTerminal&, const QString&);
    for (const AreaAnswer area : {answerVehicles, answerLevelSensors, answerStationSetup, answerJournals, answerService,
                                  answerProtocol})
        if (QString reply = area(terminal_, command); !reply.isEmpty())
            return reply;
    // This must come before both branches below: J0 has to count the newly dated fuellings, and R
    // has to find them.
    if (command == QLatin1String("J0") || (command.startsWith(QLatin1Char('R')) && command.size() == 5))
        dateUndatedFuellings(terminal_);
    // The count is five hex digits after the "0": 18 records give "000012".
    if (command == QLatin1String("J0"))
        return QStringLiteral("0%1").arg(terminal_.records.size(), 5, 16, QLatin1Char('0')).toUpper();
    if (command.startsWith(QLatin1Char('R')) && command.size() == 5) {
        // The record number is read as decimal and counts from 0, unlike the hexadecimal count of
        // J0.
        const size_t n = command.mid(1).toUInt();
        if (!terminal_.locked || terminal_.busy || n >= terminal_.records.size())
            return QStringLiteral("1");
        return QLatin1Char('0') + terminal_.records[n];
    }
    if (command == QLatin1String("X1")) {
        if (terminal_.busy)
            return QStringLiteral("1");
        if (terminal_.locked)
            return QStringLiteral("2");
        terminal_.locked = true;
        return QStringLiteral("0");
    }
    if (command == QLatin1String("X2")) {
        terminal_.locked = false;
        return QStringLiteral("0");
    }
    if (command.startsWith(QLatin1String("F5")) && command.size() == 20) {
        const auto known = terminal_.vehicleOdometers.find(command.mid(2, 8));
        if (known == terminal_.vehicleOdometers.end())
            return QStringLiteral("2");
        // Only a vehicle already known can be changed. The last two of the command's 20 characters
        // are not looked at.
        known->second = static_cast<qint32>(command.mid(10, 8).toUInt(nullptr, 16));
        return QStringLiteral("0");
    }
    // a staff record (P0, P1: ID8 and 18 characters) or a staff ID (P2); anything shorter
    // is taken as any other entry
    const bool staffRecord = (command.startsWith(QLatin1String("P0")) || command.startsWith(QLatin1String("P1")))
                             && command.size() == 28;
    const bool staffId = command.startsWith(QLatin1String("P2")) && command.size() == 10;
    if (staffRecord || staffId) {
        if (terminal_.busy)
            return QStringLiteral("1");
        const QString id = command.mid(2, 8);
        const bool known = terminal_.staff.count(id) > 0;
        const QChar kind = command.at(1);
        // P0 adds and must not find the ID, while P1 replaces and P2 removes and both must find
        // it. A duplicate is reported before a full store.
        if (kind == QLatin1Char('0')) {
            if (known)
                return QStringLiteral("2");
            if (terminal_.staff.size() >= terminal_.staffCapacity)
                return QStringLiteral("3");
        } else if (!known) {
            return QStringLiteral("2");
        }
        if (kind == QLatin1Char('2'))
            terminal_.staff.erase(id);
        else
            terminal_.staff[id] = command.mid(10);
        return QStringLiteral("0");
    }
    if (const QString reply = answerMasterData(command); !reply.isEmpty())
        return reply;
    if (command == QLatin1String("X7")) {
        ++terminal_.checksumRenewals;
        terminal_.entries << command;
        return QStringLiteral("0");
    }
    if (command == QLatin1String("I")) {
        terminal_.records.clear();
        return QStringLiteral("0");
    }
    if (const QString reply = answerMaintenance(command); !reply.isEmpty())
        return reply;
    // Taken as done without being understood; a test can find the command in entries.
    terminal_.entries << command;
    return QStringLiteral("0");
}
