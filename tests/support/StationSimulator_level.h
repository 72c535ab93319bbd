#pragma once
#include <QString>
#include <QStringList>
#include <map>

struct StationTerminal;

// The sensor bus behind the terminal: level sensors by their bus address, each with the raw
// value it measures. LW hands a sensor frame to the bus (answered "0" when the terminal took
// it); a sensor answers the second of its two requests, and LR then fetches that answer. A
// frame with a wrong length digit or CRC, or for an address no sensor has, leaves the bus
// silent, and LR then answers a bare "0".
struct LevelSensorTerminal {
    std::map<int, qint32> sensors; // address -> raw value
    // Faults of the bus: the answer's CRC wrong; the answer carrying this address instead of
    // the sensor's own (-1: none); LW refused with "1" as while a driver is fuelling (the
    // terminal's busy does the same).
    bool wrongReplyCrc = false;
    int replyAddress = -1;
    bool busy = false;

    QStringList requests; // every sensor frame LW carried, as hexadecimal bytes "34 41 30 F4 31"
    // How far the exchange with a sensor has come: the address whose first request came
    // (-1 none), and the answer waiting for LR (empty none).
    int firstFrom = -1;
    QString answer;
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerLevelSensors(StationTerminal& terminal, const QString& command);

// The sensor bus's CRC of the bytes (reflected polynomial A001, start FFFF), high byte first.
// The bus's own code, so that a fault in the program's is not shared by its test.
quint16 SensorBusCrc(const QByteArray& bytes);

// A scenario line of the station simulator for this area ("sensor <address> <raw>", numbers
// decimal or with "0x" hexadecimal); false for a line of another area or one not understood.
bool readLevelSensorScenario(StationTerminal& terminal, const QStringList& words);
