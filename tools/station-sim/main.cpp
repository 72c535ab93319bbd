// station-sim: a fuel station on a pseudo terminal, to try the program against.
// Prints the device path; put it into the INI file as "Com<n>=<path>" in section "Ports".
//
// Usage: station-sim [scenario-file]
//
// Scenario file: one setting per line, "#" starts a comment, words separated by blanks.
//   address ABC123         the station's SystemID (six characters)
//   scramble on            scramble replies, expect scrambled commands
//   busy on                a driver is fuelling: the lock is refused
//   locked on              the station is already locked
//   record <46 characters> a stored fuel record (repeat for more)
//   fuelling <s> <46 characters>  a fuel record the station dates when it is first asked for
//                          its records: s seconds before that moment (repeat for more)
//   after <yyyyMMddhhmmss> no such fuelling is dated at or before this moment (they close up)
//   fault <kind> [count]   the next count replies (default 1) get a fault; kinds:
//                          noreply, checksum, address, split, noise, lowercase, bareack,
//                          lost (carried out, reply lost), cut (carried out, then the line dies)
//   dead on                answer nothing at all
//   usage <c>              the usage character of U (0 free, 8 locked, 9 operator mode ...)
//   atmstatus <text>       what U0 answers after its letter "0"
//   resetreply <letter>    the reply of X0 ("0", or "@".."_" with the hardware fault bits)
//   modeswitch off         XB0 and XB1 are answered "2" (not set up for it)
//   grandtotal <A-D> <digits>  the grand total of a pump (J1-J4), ten digits of hundredths
//   daytotal <A-D> <digits>    the day total of a pump (JA-JD)
//   cardtotals <local> <terminal>  the day totals of U3, ten characters each
//   clock <yyyyMMddhhmmss> the station's clock (D0, D1)
//   logo <text>            the logo text (XA, X9), the rest of the line
//   staff <ID8> [record]   a stored staff entry (Code, Gruppe, Sperre, Name; repeat for more)
//   staffcapacity <n>      staff entries the station can hold (P0 beyond: "3")
//   sensor <address> <raw> a level sensor on the bus behind the terminal (0x for hex)
//   vehicle <ID8> [record] a stored vehicle entry (the record after the ID8; its odometer
//                          is the one F5 updates; repeat for more)
//   vehiclecapacity <n>    vehicle entries the station can hold (F0 beyond: "3")
//   account <ID8> [value]  a stored account entry (operation mode "ATM")
//   accountcapacity <n>    account entries the station can hold (A0 beyond: "3")
// Each X7 (checksum renewal) is counted and the count printed after it.
#include "platform/RegionalSettings.h"
#include "support/StationSimulator.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <map>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    UseProgramRegionalSettings();
    StationSimulator sim;
    if (!sim.isValid()) {
        std::fprintf(stderr, "no pseudo terminal available\n");
        return 1;
    }
    const std::map<QString, SimFault> faults = {
        {QStringLiteral("noreply"), SimFault::NoReply},     {QStringLiteral("checksum"), SimFault::BadChecksum},
        {QStringLiteral("address"), SimFault::WrongAddress}, {QStringLiteral("split"), SimFault::SplitReply},
        {QStringLiteral("noise"), SimFault::NoiseBeforeReply}, {QStringLiteral("lowercase"), SimFault::LowercaseLetter},
        {QStringLiteral("bareack"), SimFault::BareAck},     {QStringLiteral("lost"), SimFault::LostReply},
        {QStringLiteral("cut"), SimFault::CutLine},
    };
    if (argc > 1) {
        QFile file(QString::fromLocal8Bit(argv[1]));
        if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
            std::fprintf(stderr, "cannot read %s\n", argv[1]);
            return 1;
        }
        QTextStream in(&file);
        int lineNo = 0;
        while (!in.atEnd()) {
            ++lineNo;
            const QString line = in.readLine().section(QLatin1Char('#'), 0, 0).trimmed();
            const QStringList w = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (w.isEmpty())
                continue;
            const QString key = w[0].toLower();
            const QString arg = w.value(1);
            const bool on = arg.toLower() == QLatin1String("on");
            if (key == QLatin1String("address"))
                sim.terminal().systemId = arg;
            else if (key == QLatin1String("scramble"))
                sim.setScrambled(on);
            else if (key == QLatin1String("busy"))
                sim.terminal().busy = on;
            else if (key == QLatin1String("locked"))
                sim.terminal().locked = on;
            else if (key == QLatin1String("dead"))
                sim.setDead(on);
            else if (key == QLatin1String("staff") && !arg.isEmpty())
                sim.terminal().staff[arg.toUpper()] = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
            else if (key == QLatin1String("staffcapacity"))
                sim.terminal().staffCapacity = size_t(std::max(0, arg.toInt()));
            else if (key == QLatin1String("vehicle") && !arg.isEmpty()) {
                const QString record = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
                sim.terminal().vehicles[arg.toUpper()] = record;
                sim.terminal().vehicleOdometers[arg.toUpper()] =
                    static_cast<qint32>(record.mid(12, 8).toUInt(nullptr, 16));
            } else if (key == QLatin1String("vehiclecapacity"))
                sim.terminal().vehicleCapacity = size_t(std::max(0, arg.toInt()));
            else if (key == QLatin1String("account") && !arg.isEmpty())
                sim.terminal().accounts[arg.toUpper()] = line.section(QLatin1Char(' '), 2, -1, QString::SectionSkipEmpty);
            else if (key == QLatin1String("accountcapacity"))
                sim.terminal().accountCapacity = size_t(std::max(0, arg.toInt()));
            else if (key == QLatin1String("record"))
                sim.terminal().records.push_back(arg);
            else if (key == QLatin1String("fuelling") && w.size() > 2)
                sim.terminal().undatedFuellings.push_back({w[2], arg.toInt()});
            else if (key == QLatin1String("after"))
                sim.terminal().undatedNotBefore = QDateTime::fromString(arg, QStringLiteral("yyyyMMddHHmmss"));
            else if (key == QLatin1String("usage"))
                sim.terminal().usage = arg.left(1);
            else if (key == QLatin1String("atmstatus"))
                sim.terminal().atmStatus = arg;
            else if (key == QLatin1String("resetreply"))
                sim.terminal().resetReply = arg.left(1);
            else if (key == QLatin1String("modeswitch"))
                sim.terminal().modeSwitchable = arg.toLower() != QLatin1String("off");
            else if ((key == QLatin1String("grandtotal") || key == QLatin1String("daytotal")) && w.size() > 2
                     && arg.size() == 1 && arg.toUpper() >= QLatin1String("A") && arg.toUpper() <= QLatin1String("D"))
                (key == QLatin1String("grandtotal") ? sim.terminal().grandTotals : sim.terminal().dayTotals)
                    [arg.toUpper().at(0).unicode() - 'A'] = w[2];
            else if (key == QLatin1String("cardtotals") && w.size() > 2)
                sim.terminal().cardDayTotals = w[1].leftJustified(10).left(10) + w[2].leftJustified(10).left(10);
            else if (key == QLatin1String("clock"))
                sim.terminal().clock = arg;
            else if (key == QLatin1String("logo"))
                sim.terminal().logo = line.section(QLatin1Char(' '), 1).leftJustified(20).left(20);
            else if (key == QLatin1String("fault") && faults.count(arg.toLower()))
                sim.queueFault(faults.at(arg.toLower()), w.size() > 2 ? w[2].toInt() : 1);
            else if (readLevelSensorScenario(sim.terminal(), w))
                continue;
            else
                std::fprintf(stderr, "line %d not understood: %s\n", lineNo, qPrintable(line));
        }
    }
    sim.onCommand = [&sim](const QString& command) {
        std::printf("<- %s\n", qPrintable(command));
        if (command.mid(7).startsWith(QLatin1String("X7")))
            std::printf("   checksum renewals so far: %d\n", sim.terminal().checksumRenewals + 1);
        std::fflush(stdout);
    };
    std::printf("%s\n", qPrintable(sim.devicePath()));
    std::fflush(stdout);
    return app.exec();
}
