#pragma once
#include <QString>
#include <QtGlobal>
#include <optional>

class LinkProgress;
class ListModel;

// Tank content measured by hydrostatic level sensors on the sensor bus behind a station's
// terminal. A request to a sensor travels as a sensor frame (length digit, payload, CRC-16)
// inside two station commands: LW hands the frame to the bus, LR fetches the sensor's answer.

// The stored setting of a sensor, INI section "Quorvel", key "LevelSensor<n>": station index,
// bus address, tank name, shape, density, c, d, separated by ",".
struct LevelSensorSetting {
    int stationIndex = 0;    // entry of InterfaceTable (0 = the first station)
    int address = 0;         // 0 .. 255
    QString tankName;        // Lager.Bezeichnung of the measured tank
    bool horizontal = false; // shape "1": a horizontal cylinder, else an upright tank
    double density = 0;
    double c = 0;            // base area (upright) or length (cylinder)
    double d = 0;            // height (upright) or radius (cylinder)
};

// Cuts the seven fields (empty fields vanish, as NextToken cuts them). Station index,
// address and density are numbers in the regional format (index and address rounded to whole
// numbers); c and d are read with "." as far as they make a number. Throws
// std::invalid_argument "Typen unverträglich" for a field that is missing or no number, and
// std::out_of_range "Überlauf" for an address outside 0 .. 255.
LevelSensorSetting ParseLevelSensorSetting(QString value);

// A number read with "." as far as the text makes one ("2.5m" is 2.5); 0 when it starts
// with none.
double LeadingNumber(const QString& text);

// Arc cosine in radians for -1 < x <= 1, through the arc tangent; exactly 0 for x = 1.
double ArcCos(double x);

// The CRC-16 of the sensor bus (reflected polynomial A001, start FFFF, no final XOR) over the
// code page 1252 codes of the text: two characters, high byte first. Throws
// std::length_error for a text of more than 255 characters.
QString SensorCrc16(const QString& text);

// Replaces the payload by its whole sensor frame (length digit, payload, CRC) and returns it.
QString FrameSensorRequest(QString& payload);
// The frames of the two requests a reading takes: address "0", then address "J" 01.
QString FirstSensorRequest(int address);
QString SecondSensorRequest(int address);

// What a sensor's answer says (the data of the LR reply, hexadecimal text).
struct SensorReading {
    qint32 raw = 0;      // the measured value, two's complement
    bool crcRight = true; // false when the answer's CRC does not fit its bytes
};
// Decodes the answer: the CRC of the bytes at positions 3-16 against 17-20 (checked only when
// the answer is longer than 17 characters), the value at positions 7-14. Throws
// std::invalid_argument "Typen unverträglich" for characters that are no hexadecimal digits.
SensorReading DecodeSensorReply(const QString& data);

// The level for a raw value: raw / (density * 9.81); a negative raw value counts as 0.
// Throws std::domain_error "Division durch Null" for a density of 0.
double LevelFromRaw(qint32 raw, double density);

// The content in litres at level h as the row shows it: "0.00" in the regional format, or
// "Überfüllt" above the tank's limit.
QString TankContentText(const LevelSensorSetting& sensor, double h);

// Runs the exchange with one sensor over the link of InterfaceTable entry stationIndex: the
// link opened (in every connection mode), LW with the first request, a pause of 300 ms, LW
// with the second request, LR for the answer. Returns the first 32 characters of the answer,
// or "" after a failure, which has been reported. The status shows while it runs; the link
// stays open. Throws std::out_of_range for a station index without a link entry.
QString QuerySensor(int address, int stationIndex, LinkProgress* status);

// Why a take-over wrote nothing; nullopt when it wrote the stock.
enum class TakeOverRefusal { InvalidValue, NoTanks, NoMatchingTank };
QString TakeOverMessage(TakeOverRefusal refusal);

// Writes a shown content (litres, "," or "." as the decimal point) as the stock (Menge, in
// hundredths) of the first tank of the list named exactly name. Only the list's rows are
// searched; its current row stays where it was and the grid is told about the changed row.
// An empty text or "Überfüllt" is no value. Throws what the write throws (nothing written).
std::optional<TakeOverRefusal> TakeOverLevel(ListModel& list, const QString& name, const QString& text);
