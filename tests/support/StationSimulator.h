#pragma once
#include <QByteArray>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <array>
#include <deque>
#include <map>
#include <functional>
#include <vector>

#include "support/StationSimulator_journals.h"
#include "support/StationSimulator_level.h"
#include "support/StationSimulator_line.h"
#include "support/StationSimulator_protocol.h"
#include "support/StationSimulator_service.h"
#include "support/StationSimulator_stations.h"
#include "support/StationSimulator_vehicles.h"

class QIODevice;
class QSocketNotifier;

// What a station terminal holds in memory.
struct StationTerminal {
    QString systemId = QStringLiteral("ABC123");
    std::vector<QString> records; // raw fuel records as the terminal reports them
    // Fuellings that drivers finish just before the station is first asked for its records
    // (J0 or R): each a raw record whose date and time the terminal sets then, secondsBefore
    // that moment by its clock, and appends to the records in the order given. None is dated
    // at or before undatedNotBefore (when set): the fuellings then close up between it and
    // that moment, keeping their order; with no room between them, a second before it.
    struct UndatedFuelling {
        QString record;
        int secondsBefore = 0;
    };
    std::vector<UndatedFuelling> undatedFuellings;
    QDateTime undatedNotBefore;
    std::function<QDateTime()> clockNow;   // the terminal's clock for those dates; the machine's when unset
    bool locked = false;          // locked for data transfer (X1 .. X2)
    bool busy = false;            // a driver is fuelling: the lock is refused
    // Commands that are answered with a fixed reply letter instead of being carried out,
    // by the beginning of their command letters ("I", "F5000121F3" for one vehicle).
    std::map<QString, QString> refusals;
    QStringList entries;          // every other command received (staff, vehicles, prices ...)
    // Odometers of the vehicles the station knows, by ID8; "F5" of another vehicle is
    // answered "2" (no such entry).
    std::map<QString, qint32> vehicleOdometers;

    // What the maintenance commands read and set.
    QString usage = QStringLiteral("0");       // usage character of U: "0" free, "8" locked, ...
    // The status U0 answers after its letter "0": payment setting, automat state, lock
    // flags, grade, terminal, note reader, pumps A and B, printer and the rest.
    QString atmStatus = QStringLiteral("2I00IIPPOFF000000000000000");
    QString resetReply = QStringLiteral("0");  // X0: "0", or "@".."_" with the hardware faults
    bool manualMode = false;                   // XB1 sets it, XB0 clears it
    bool modeSwitchable = true;                // XB0 and XB1 are answered "2" when not
    // Grand totals (J1-J4, reset by J5-J8) and day totals (JA-JD, reset by JE-JH) of pumps
    // A-D: the reply data as sent, ten decimal digits of hundredths as a rule.
    QStringList grandTotals = QStringList(4, QStringLiteral("0000000000"));
    QStringList dayTotals = QStringList(4, QStringLiteral("0000000000"));
    // U3: the local day total and the card terminal's, ten characters each.
    QString cardDayTotals = QStringLiteral("00000000000000000000");
    // U2 (the card terminal's day end): the reply letter, "0" started, "1" not locked or in
    // use, "2" not carried out. After a "0" the next dayEndPolls U3 replies carry
    // "-000000000" as the terminal's total, the terminal still closing its day.
    QString dayEndReply = QStringLiteral("0");
    int dayEndPolls = 0;
    // JK: the quantities the pumps A-D dispensed, ten characters each (signed hundredths of
    // a litre). JL confirms them: answered with confirmReply, and "0" zeroes them.
    QStringList dispensed = QStringList(4, QStringLiteral("0000000000"));
    QString confirmReply = QStringLiteral("0");
    int dayEndPollsPending = 0; // what is left of dayEndPolls after the last U2
    QString clock = QStringLiteral("20240315094500"); // D0 and D1: yyyyMMddhhmmss
    QString logo = QString(20, QLatin1Char(' '));     // X9 and XA: the logo text of 20 characters
    QStringList erasures;                              // the X6 frames carried out, in order
    // Staff entries by ID8, each the rest of its record (Code, Gruppe, Sperre, Name). P0
    // stores a new one ("2" when the ID is there, "3" when staffCapacity entries are held),
    // P1 changes and P2 deletes one ("2" when the ID is missing); all three answer "1" while
    // a driver is fuelling (busy).
    std::map<QString, QString> staff;
    size_t staffCapacity = 1000;
    // Vehicle entries (F0) and accounts (A0) by ID8, each the rest of its record: "2" when the
    // ID is there, "3" when the capacity is reached, "1" while a driver is fuelling. A stored
    // vehicle's odometer goes into vehicleOdometers. X4 deletes the vehicles, X3 the staff.
    std::map<QString, QString> vehicles;
    size_t vehicleCapacity = 1000;
    std::map<QString, QString> accounts;
    size_t accountCapacity = 1000;
    // Language entries (S) by their index and language digits, each its 31 characters; X5
    // deletes them. System data lines (V) as received, each answered systemDataReply ("0", or
    // "1", "2", a fault letter "@".."_" or a blank); an answered V leaves the station unlocked.
    std::map<QString, QString> languageEntries;
    QStringList systemData;
    QString systemDataReply = QStringLiteral("0");
    // Pump prices as set by Q0-Q3 (thousandths), read back by Q4-Q7 as seven decimal digits,
    // and pump labels set by T0-T3 (16 characters), read back by T4-T7.
    std::array<qint32, 4> pumpPrices{};
    QStringList pumpLabels = QStringList(4, QString(16, QLatin1Char(' ')));
    // The lock mask of the pump slots' tanks as set by Q8 (four hexadecimal digits).
    QString lockMask = QStringLiteral("0000");
    // X7 commands received (each renews the checksum of the stored data; answered "0").
    int checksumRenewals = 0;

    // The areas of the terminal, each kept and answered in its own StationSimulator_<area>
    // files; an area answers its commands before the terminal's own ones.
    FleetTerminal fleet;
    LevelSensorTerminal levelSensors;
    StationSetupTerminal setup;
    JournalTerminal journals;
    ServiceTerminal service;
    ProtocolTerminal protocol;
};

// Faults the simulator can put into its next replies.
enum class SimFault {
    NoReply,          // says nothing
    BadChecksum,      // last checksum digit wrong
    WrongAddress,     // a correct reply carrying another station's address
    SplitReply,       // the reply arrives in small pieces
    NoiseBeforeReply, // line noise before the "&"
    LowercaseLetter,  // reply letter "a"
    BareAck,          // "0" alone where data were asked for
    LostReply,        // carries out the command, but its reply is lost on the line
    CutLine,          // carries out the command, then the line goes dead for good
};

// A fuel station at the end of a pseudo terminal: the program opens devicePath() as its
// serial port; the simulator reads the framed, checksummed (and, when asked, scrambled)
// commands from the master side and answers from its terminal. respond() is the same
// station without the line, for fakes and TCP.
class StationSimulator : public QObject {
    Q_OBJECT
public:
    explicit StationSimulator(QObject* parent = nullptr);
    ~StationSimulator() override;

    bool isValid() const { return masterFd_ >= 0; }
    QString devicePath() const { return devicePath_; }

    StationTerminal& terminal() { return terminal_; }
    void setScrambled(bool on) { scrambled_ = on; }
    // Queues a fault for each of the next `times` commands.
    void queueFault(SimFault fault, int times = 1);
    // Queues a fault for the next `times` commands that begin with commandPrefix (the command
    // letters after the address, e.g. "R0003", "I", "X1"); these go before the plain queue.
    void queueFaultOn(const QString& commandPrefix, SimFault fault, int times = 1);
    // A line that goes dead: from now on nothing is answered.
    void setDead(bool dead) { dead_ = dead; }
    bool isDead() const { return dead_; }
    // Paces the replies as a line of that many baud would (10 bits a character): a reply goes
    // out once the command and the reply would have crossed the line. 0: at once. On a clock
    // that carries the lines the pseudo terminal's replies take their time on that clock
    // instead, at the rate the program set (TimedLine).
    void setBaudRate(int baud) { baud_ = baud; }
    // Characters that went over the line both ways.
    qint64 lineCharacters() const { return lineCharacters_; }

    // Something moves on this simulator's line right now: a command it has not read yet, a
    // command it is answering (onCommand included), a reply the other side has not read yet,
    // or a paced or split reply still to go out. A reply held back for its time on the line
    // (TimedLine) does not move until the clock has come to it.
    bool busy() const;
    // busy() of any simulator that exists right now (a test clock may only jump ahead while
    // every line is quiet).
    static bool AnyBusy();
    // Bytes every simulator has taken in and sent so far: while it grows, a line is moving.
    static quint64 Traffic();

    // Every command received, descrambled, without its line end.
    const QStringList& commands() const { return commands_; }
    // Every line received as it came, line end included (scrambled when scrambling is on).
    const QStringList& lines() const { return lines_; }
    // Commands the station did not take, each with the reason: a line end other than CR LF
    // or LF CR (or than the one required below), a wrong checksum. A command with a wrong
    // checksum is what a line fault makes of a good one, so that one is only counted.
    const QStringList& refused() const { return refused_; }
    // The line end the commands beginning with commandPrefix (the command letters after
    // the address) must carry; without one either of the two is taken.
    void requireLineEnd(const QString& commandPrefix, const QByteArray& lineEnd) { lineEnds_[commandPrefix] = lineEnd; }
    // Free text the terminal sends on its own while its protocol output is on (A0 with a mode
    // digit); returns false, sending nothing, while the output is off.
    bool emitFreeText(const QByteArray& bytes);
    // Drops every fault still queued.
    void clearFaults()
    {
        faults_.clear();
        targeted_.clear();
    }
    bool faultsQueued() const { return !faults_.empty() || !targeted_.empty(); }

    // The station's checksum of a frame's bytes: the two upper-case hexadecimal digits that
    // make the sum of all byte values 255 modulo 256. The station's own code, so that a
    // fault in the program's is not shared by its test.
    static QByteArray Checksum(const QByteArray& bytes);
    // Called with each command before it is answered.
    std::function<void(const QString& command)> onCommand;

    // The reply bytes for one received line (line end included); empty for no reply.
    QByteArray respond(const QByteArray& line);
    // The replies to bytes as they arrive on a line (commands cut at their line ends; a
    // command still without one waits for the next bytes), at once and in one piece.
    QByteArray answerBytes(const QByteArray& bytes);
    // Answers the commands arriving on another line as well (for example a TCP connection
    // accepted by a test's server), with the same terminal, faults and pacing. The line
    // stays the caller's; the simulator stops serving it when it is destroyed.
    void serve(QIODevice* line);

    // The station's side of the scrambling (the inverse of the program's table).
    static QString ScrambleReply(const QString& reply, int seed);
    static QString DescrambleCommand(const QString& text);

private:
    void readMaster();
    // Answers every complete command in pending; the replies go out through send, on a line of
    // lineBaud (0: a line that takes no time, TCP or the caller's own).
    void answerPending(QByteArray& pending, const std::function<void(const QByteArray&)>& send, int lineBaud);
    // Sends a reply in small pieces (SimFault::SplitReply).
    void sendSplit(const QByteArray& reply, const std::function<void(const QByteArray&)>& send);
    void writeMaster(const QByteArray& bytes);
    QString answer(const QString& command);
    // The commands of the maintenance window; "" for any other.
    QString answerMaintenance(const QString& command);
    // Stored entries of the master-data files and the pumps; "" for any other command.
    QString answerMasterData(const QString& command);

    TimedLine line_; // the pseudo terminal's time on the line
    int masterFd_ = -1;
    int slaveFd_ = -1; // kept open so that the master never sees a hang-up between opens
    QString devicePath_;
    QSocketNotifier* notifier_ = nullptr;
    QByteArray pending_;
    QByteArray answered_; // bytes given to answer() that do not make a command yet
    StationTerminal terminal_;
    bool scrambled_ = false;
    bool dead_ = false;
    bool splitLast_ = false; // the last reply is to go out in pieces
    std::deque<SimFault> faults_;
    std::vector<std::pair<QString, SimFault>> targeted_;
    int baud_ = 0;
    int repliesDue_ = 0; // paced or split replies (pieces) still to go out
    int answering_ = 0;  // commands being answered right now (a test's onCommand may take long)
    std::vector<QPointer<QIODevice>> served_; // the lines of serve()
    qint64 lineCharacters_ = 0;
    QStringList commands_;
    QStringList lines_;
    QStringList refused_;
    std::map<QString, QByteArray> lineEnds_;
};
