#include "stock/level_sensors.h"

#include "link/link_progress.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "link/transport.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"
#include "shell/window_utils.h"

#include <QCoreApplication>
#include <QLocale>
#include <cmath>
#include <stdexcept>

namespace {
const char* const kTypeMismatch = "Typen unverträglich";
constexpr double kGravity = 9.81;

// A field in the regional format (the form the user's settings write numbers in).
double RegionalNumber(const QString& field)
{
    bool ok = false;
    const double v = QLocale().toDouble(field.trimmed(), &ok);
    if (!ok)
        throw std::invalid_argument(kTypeMismatch);
    return v;
}

// A regional number rounded to a whole number as the conversion to an integer rounds: halves
// to the even neighbour.
int RegionalWholeNumber(const QString& field)
{
    const double v = std::nearbyint(RegionalNumber(field));
    if (v > 2147483647.0 || v < -2147483648.0)
        throw std::out_of_range("Überlauf");
    return static_cast<int>(v);
}

int HexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    throw std::invalid_argument(kTypeMismatch);
}

// The byte of the two hexadecimal digits at a position (0-based).
int HexByte(const QString& text, qsizetype at)
{
    // a reply cut short must never be read past its end, in whatever build
    if (at < 0 || at + 2 > text.size())
        throw std::out_of_range("Die Antwort des Sensors ist zu kurz");
    return HexDigit(text.at(at)) * 16 + HexDigit(text.at(at + 1));
}

QString TwoHexDigits(int value) { return QStringLiteral("%1").arg(value, 2, 16, QLatin1Char('0')).toUpper(); }

// One LW of a reading, answered "0" when the bus took the request; the reply letter's code
// (0 after a failure the transport has reported).
qint16 WriteSensorBus(int stationIndex, const QString& request, LinkProgress* status)
{
    const StationLink& e = Link::InterfaceTable[size_t(stationIndex)];
    QString frame = AppendChecksum(QLatin1Char('%') + e.SystemID + QStringLiteral("LW") + request) + QStringLiteral("\n\r");
    return SendCommand(stationIndex + 1, e.SystemID, frame, QStringLiteral("01"), Link::WaitForResponse, status,
                       e.HalfDuplex, QString::number(e.Nr));
}

void HideStatus(LinkProgress* status)
{
    if (status)
        status->ShowStatus(false);
}
}

LevelSensorSetting ParseLevelSensorSetting(QString value)
{
    QString fields[7];
    for (QString& f : fields) {
        f = NextToken(value, QLatin1Char(','));
        if (f.isEmpty())
            throw std::invalid_argument(kTypeMismatch);
    }
    LevelSensorSetting s;
    s.stationIndex = RegionalWholeNumber(fields[0]);
    s.address = RegionalWholeNumber(fields[1]);
    if (s.address < 0 || s.address > 255)
        throw std::out_of_range("Überlauf");
    s.tankName = fields[2];
    s.horizontal = fields[3] == QLatin1String("1");
    s.density = RegionalNumber(fields[4]);
    s.c = LeadingNumber(fields[5]);
    s.d = LeadingNumber(fields[6]);
    return s;
}

double LeadingNumber(const QString& text)
{
    qsizetype i = 0;
    while (i < text.size() && (text.at(i) == QLatin1Char(' ') || text.at(i) == QLatin1Char('\t')))
        ++i;
    const qsizetype start = i;
    if (i < text.size() && (text.at(i) == QLatin1Char('-') || text.at(i) == QLatin1Char('+')))
        ++i;
    qsizetype digits = 0;
    while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text.at(i) == QLatin1Char('.')) {
        ++i;
        while (i < text.size() && text.at(i).isDigit() && text.at(i).unicode() < 128) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    return text.mid(start, i - start).toDouble();
}

double ArcCos(double x)
{
    if (x == 1.0)
        return 0;
    return std::atan(-x / std::sqrt(1 - x * x)) + 2 * std::atan(1.0);
}

QString SensorCrc16(const QString& text)
{
    if (text.size() > 255)
        throw std::length_error("Überlauf");
    quint16 crc = 0xFFFF;
    for (QChar c : text) {
        crc ^= static_cast<quint16>(AnsiCode(c));
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 1) ? static_cast<quint16>((crc >> 1) ^ 0xA001) : static_cast<quint16>(crc >> 1);
    }
    return QString(AnsiChar(crc >> 8)) + AnsiChar(crc & 0xFF);
}

QString FrameSensorRequest(QString& payload)
{
    const int length = int(payload.size()) + 2;
    // the length digit is one byte: "0".."9", then "A" for 10 and on
    if (length > 200)
        throw std::length_error("Überlauf");
    const QChar digit = length <= 9 ? QChar(char16_t('0' + length)) : AnsiChar(55 + length);
    payload = digit + payload + SensorCrc16(payload);
    return payload;
}

QString FirstSensorRequest(int address)
{
    QString payload = QString(AnsiChar(address)) + QLatin1Char('0');
    return FrameSensorRequest(payload);
}

QString SecondSensorRequest(int address)
{
    QString payload = QString(AnsiChar(address)) + QLatin1Char('J') + AnsiChar(1);
    return FrameSensorRequest(payload);
}

SensorReading DecodeSensorReply(const QString& data)
{
    SensorReading r;
    if (data.size() > 17 && data.size() < 20) {
        // a CRC begun but cut short is a wrong CRC, not a value to read past the end
        r.crcRight = false;
    } else if (data.size() >= 20) {
        QString bytes;
        for (qsizetype at = 2; at < 16; at += 2)
            bytes += AnsiChar(HexByte(data, at));
        const QString crc = SensorCrc16(bytes);
        r.crcRight = AnsiCode(crc.at(0)) == HexByte(data, 16) && AnsiCode(crc.at(1)) == HexByte(data, 18);
    }
    quint32 raw = 0;
    for (QChar c : data.mid(6, 8))
        raw = raw * 16 + quint32(HexDigit(c));
    r.raw = static_cast<qint32>(raw);
    return r;
}

double LevelFromRaw(qint32 raw, double density)
{
    if (density == 0)
        throw std::domain_error("Division durch Null");
    return (raw < 0 ? 0.0 : double(raw)) / (density * kGravity);
}

QString TankContentText(const LevelSensorSetting& sensor, double h)
{
    const QString overfilled = QStringLiteral("Überfüllt");
    const double c = sensor.c;
    const double d = sensor.d;
    double litres = 0;
    if (!sensor.horizontal) {
        if (!(h < 1.01 * d))
            return overfilled;
        litres = h * c * 1000;
    } else if (h <= 0 && d > 0) {
        // a level at or below the bottom (a reading under the sensor's zero, a stored density
        // below 0): the lying tank is empty, the segment formula has no value there
        litres = 0;
    } else if (h < 2 * d) {
        // the circle segment of height h times the length
        litres = (ArcCos((d - h) / d) - (d - h) * std::sqrt(2 * d * h - h * h) / (d * d)) * c * d * d * 1000;
    } else if (h < 2.02 * d) {
        // a full cylinder counts with 3.14, as the tank tables it is checked against do
        litres = c * d * d * 3.14 * 1000;
    } else {
        return overfilled;
    }
    // a content beyond any number (stored dimensions at the limits of a double) is no content
    if (!std::isfinite(litres))
        return overfilled;
    return FormatNumber(litres, QStringLiteral("0.00"));
}

QString QuerySensor(int address, int stationIndex, LinkProgress* status)
{
    if (stationIndex < 0 || size_t(stationIndex) >= Link::InterfaceTable.size())
        throw std::out_of_range("Index außerhalb des gültigen Bereichs");
    if (!Link::InterfaceTable[size_t(stationIndex)].Aktiv) {
        Warn(QStringLiteral("Die Funktion kann nicht ausgeführt werden, da die Station, an den der Inhaltssensor "
                            "angeschlossen ist, nicht aktiv ist. Aktivieren Sie die Station im Verwaltungsfenster."));
        return {};
    }
    if (status)
        status->ShowStatus(true);
    QCoreApplication::processEvents();
    if (!OpenConnection(stationIndex, status)) {
        HideStatus(status);
        return {};
    }

    const qint16 first = WriteSensorBus(stationIndex, FirstSensorRequest(address), status);
    if (first != '0') {
        HideStatus(status);
        Warn(first == '1' ? QStringLiteral("Station in Verwendung, Funktion nicht ausgeführt")
                          : QStringLiteral("Funktion konnte nicht ausgeführt werden"));
        return {};
    }
    // the sensor needs the time to take the first request in
    Pause(300);
    if (WriteSensorBus(stationIndex, SecondSensorRequest(address), status) != '0') {
        Warn(QStringLiteral("Funktion konnte nicht ausgeführt werden"));
        HideStatus(status);
        return {};
    }

    const StationLink& e = Link::InterfaceTable[size_t(stationIndex)];
    QString frame = AppendChecksum(QLatin1Char('%') + e.SystemID + QStringLiteral("LR")) + QStringLiteral("\r\n");
    const QString answer = RequestData(stationIndex + 1, e.SystemID, frame, QStringLiteral("0"), 40, status, e.HalfDuplex,
                                       false, Link::CommAttempts, Link::WaitForResponse, QString::number(e.Nr));
    if (answer.startsWith(QLatin1Char('0')) && answer.mid(3, 2) == TwoHexDigits(address)) {
        if (status) {
            status->SetStatus(QString());
            status->ShowStatus(false);
        }
        return answer.mid(1, 32);
    }
    HideStatus(status);
    return {};
}

QString TakeOverMessage(TakeOverRefusal refusal)
{
    switch (refusal) {
    case TakeOverRefusal::InvalidValue:
        return QStringLiteral("Lagerwert ungültig");
    case TakeOverRefusal::NoTanks:
        return QStringLiteral("Keinen Lagereintrag gefunden");
    case TakeOverRefusal::NoMatchingTank:
        break;
    }
    return QStringLiteral("Keinen passenden Lagereintrag gefunden");
}

std::optional<TakeOverRefusal> TakeOverLevel(ListModel& list, const QString& name, const QString& text)
{
    // "Überfüllt" is no content: writing it as a stock of 0 would empty a full tank
    if (text.isEmpty() || text == QStringLiteral("Überfüllt"))
        return TakeOverRefusal::InvalidValue;
    QString decimal = text;
    if (const qsizetype comma = decimal.indexOf(QLatin1Char(',')); comma >= 0)
        decimal[comma] = QLatin1Char('.');
    const double hundredths = std::nearbyint(LeadingNumber(decimal) * 100);

    if (!list.hasRecordset() || list.recordset().RecordCount() == 0)
        return TakeOverRefusal::NoTanks;
    jet::Recordset& rs = list.recordset();
    // searched by position, as a copy of the list would be, so the user's row stays current
    const int nameField = rs.fieldIndex(QStringLiteral("Lager.Bezeichnung"));
    const int count = rs.RecordCount();
    int found = -1;
    for (int pos = 0; pos < count && found < 0; ++pos) {
        const QVariant v = rs.valueAt(pos, nameField);
        if (!v.isNull() && v.toString() == name)
            found = pos;
    }
    if (found < 0)
        return TakeOverRefusal::NoMatchingTank;

    const int current = rs.AbsolutePosition();
    rs.setAbsolutePosition(found);
    try {
        rs.Edit();
        rs.setValue(QStringLiteral("Menge"), hundredths);
        rs.Update();
    } catch (...) {
        if (rs.editMode() != jet::Recordset::EditMode::None)
            rs.CancelUpdate();
        if (current >= 0)
            rs.setAbsolutePosition(current);
        throw;
    }
    if (current >= 0)
        rs.setAbsolutePosition(current);
    list.RowChanged(found);
    return std::nullopt;
}
