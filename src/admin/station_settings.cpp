/*
 * Turns the choices of the station panel into the stored interface text and back, checks the
 * panel's input, writes it into a record, and builds the price, label and lock record for a pump
 * assignment. The functions keep no state between calls and show no messages: they return values
 * or set fields, and the caller does the rest. CheckStationInput belongs before
 * BuildSchnittstelle, which does not check its choices itself.
 */
#include "admin/station_settings.h"

#include "platform/JetRecordset.h"
#include "shell/ini_access.h"

#include <stdexcept>

namespace {
const QString kRequired = QStringLiteral("Eingabe erforderlich");
constexpr int kSystemIdLength = 6;
constexpr int kPumps = 4;

// The letters run parallel to ParityEntries: position 0 is none, 1 even, 2 odd. Both conversions
// go through the position, so a change to one list needs the same change in the other.
const QStringList& parityLetters()
{
    static const QStringList letters{QStringLiteral("n"), QStringLiteral("e"), QStringLiteral("o")};
    return letters;
}
} // namespace

// "Aus" comes first, so the position in the list equals the port number: entry 0 is off and entry
// 3 is "Com3".
QStringList ComportEntries()
{
    QStringList entries{QStringLiteral("Aus")};
    for (int n = 1; n <= 255; ++n)
        entries << QStringLiteral("Com%1").arg(n);
    return entries;
}

QStringList BaudrateEntries()
{
    return {QStringLiteral("300"),   QStringLiteral("1200"),  QStringLiteral("2400"),  QStringLiteral("4800"),
            QStringLiteral("9600"),  QStringLiteral("19200"), QStringLiteral("38400"), QStringLiteral("57600"),
            QStringLiteral("115200"), QStringLiteral("230400")};
}

QStringList ParityEntries()
{
    return {QStringLiteral("Keine"), QStringLiteral("Gerade"), QStringLiteral("Ungerade")};
}

// Dropping the first three characters of "Com12" leaves "12", so the port must be "Aus" or start
// with "Com". An unknown or empty parity is not found (-1) and is raised to 0, which gives "n".
QString BuildSchnittstelle(const InterfaceChoice& choice)
{
    const QString port = choice.port == QLatin1String("Aus") ? QStringLiteral("0") : choice.port.mid(3);
    const int parity = std::max<int>(0, ParityEntries().indexOf(choice.parity));
    return (choice.halfDuplex ? QStringLiteral("H,") : QStringLiteral("F,")) + port + QLatin1Char(',')
        + choice.baudRate + QLatin1Char(',') + parityLetters().at(parity) + QStringLiteral(",8,2");
}

// Takes the tokens off the front in the order BuildSchnittstelle wrote them. "H,3,115200,e,8,2"
// gives half duplex, "Com3", "115200" and, through position 1, "Gerade"; the trailing "8,2" is not
// read. Anything but "H" counts as full duplex, and an unknown parity letter leaves the parity
// empty.
InterfaceChoice ParseSchnittstelle(const QString& text)
{
    InterfaceChoice choice;
    QString rest = text;
    choice.halfDuplex = NextToken(rest, QLatin1Char(',')) == QLatin1String("H");
    const QString port = NextToken(rest, QLatin1Char(','));
    choice.port = port == QLatin1String("0") ? QStringLiteral("Aus") : QStringLiteral("Com") + port;
    choice.baudRate = NextToken(rest, QLatin1Char(','));
    const int parity = parityLetters().indexOf(NextToken(rest, QLatin1Char(',')));
    if (parity >= 0)
        choice.parity = ParityEntries().at(parity);
    return choice;
}

// Stops at the first problem, so the user gets one message and one field at a time. An identity
// "AB12" has four characters and is rejected as invalid, an empty one as missing. Short name,
// place and modem are optional and not checked.
StationInputCheck CheckStationInput(const StationInput& input)
{
    if (input.bezeichnung.isEmpty())
        return {StationField::Bezeichnung, kRequired};
    if (!input.portChosen)
        return {StationField::Comport, kRequired};
    if (input.systemId.isEmpty())
        return {StationField::SystemID, kRequired};
    if (input.systemId.size() != kSystemIdLength)
        return {StationField::SystemID, QStringLiteral("Ungültige Eingabe")};
    if (!input.baudChosen)
        return {StationField::Baudrate, kRequired};
    if (!input.parityChosen)
        return {StationField::Parity, kRequired};
    return {};
}

// The interface is compared as whole text, so a change of parity alone already counts. Name and
// place play no part.
bool LinkChanged(const StoredLink& stored, const QString& modem, const QString& schnittstelle,
                 const QString& systemId, bool aktiv)
{
    return modem != stored.modem || schnittstelle != stored.schnittstelle || systemId != stored.systemId
        || aktiv != stored.aktiv;
}

QVariant TextOrNull(const QString& text)
{
    return text.isEmpty() ? QVariant() : QVariant(text);
}

// Sets fields only: the caller must have begun the add or edit and must save the record
// afterwards.
void WriteStationFields(jet::Recordset& rs, const StationInput& input, const QString& schnittstelle, bool aktiv)
{
    rs.setValue(QStringLiteral("Bezeichnung"), TextOrNull(input.bezeichnung));
    rs.setValue(QStringLiteral("KurzBezeichnung"), TextOrNull(input.kurzBezeichnung));
    rs.setValue(QStringLiteral("Ort"), TextOrNull(input.ort));
    rs.setValue(QStringLiteral("SystemID"), TextOrNull(input.systemId));
    rs.setValue(QStringLiteral("Modem"), TextOrNull(input.modem));
    rs.setValue(QStringLiteral("Schnittstelle"), TextOrNull(schnittstelle));
    rs.setValue(QStringLiteral("Aktiv"), aktiv ? 1 : 0);
}

// Pump 2 gives "C". The number is not checked, so the caller keeps it within 0 to 3.
QString PumpName(int pump)
{
    return QString(QLatin1Char(char('A' + pump)));
}

// Negative numbers mean "no tank" and are turned away before the search. The result points into
// the cache, so it must not be used after the vector changes or is gone.
const TankTableEntry* FindTank(int tankNr, const std::vector<TankTableEntry>& cache)
{
    if (tankNr < 0)
        return nullptr;
    for (const TankTableEntry& tank : cache)
        if (tank.Nr == tankNr)
            return &tank;
    return nullptr;
}

// Every pump's label is marked for sending, even without a tank, so an old label does not stay
// behind. With tanks {5, -1, 7, -1} and only tank 7 locked, pump C (i = 2) adds 1 << 2, which is
// 4, to the lock mask.
StationConfigRecord PumpAssignmentRecord(const std::array<int, 4>& tanks, const std::vector<TankTableEntry>& cache)
{
    StationConfigRecord record;
    record.Nr = -1;
    record.SendLockMask = 1;
    for (int i = 0; i < kPumps; ++i) {
        record.Prices[size_t(i)] = 0;
        record.SendLabels[size_t(i)] = 1;
        if (const TankTableEntry* tank = FindTank(tanks[size_t(i)], cache)) {
            record.Prices[size_t(i)] = tank->VkPreis;
            record.Labels[size_t(i)] = tank->ZapfstellenBezeichnung;
            if (tank->Sperre != 0)
                record.LockMask = qint16(record.LockMask | (1 << i));
        }
    }
    return record;
}

// Lets PumpPriceHex decide by its exception and drops its result, so the limit is not repeated
// here. If pumps B and D both fail, the answer is 1.
int PumpWithPriceOutOfRange(const StationConfigRecord& record)
{
    for (int i = 0; i < kPumps; ++i) {
        try {
            PumpPriceHex(record.Prices[size_t(i)]);
        } catch (const std::out_of_range&) {
            return i;
        }
    }
    return -1;
}
