#pragma once
#include "shell/shell_state.h"
#include "stock/pump_config.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <array>
#include <vector>

namespace jet { class Recordset; }

// The rules of the stations tab of the administration window, on plain values: the interface
// text of a station, the checks of the station panel, what a stored change does to the links,
// and what a pump assignment sends.

// The choices of the panel's interface boxes, as their entries read ("Com3", "115200",
// "Gerade"); an empty entry is a list without selection.
struct InterfaceChoice {
    bool halfDuplex = false;
    QString port;      // "Aus" or "Com1" .. "Com255"
    QString baudRate;  // one of BaudrateEntries(), or a stored rate that has no entry
    QString parity;    // "Keine", "Gerade", "Ungerade"
};

// The entries of the port, rate and parity lists, in their order.
QStringList ComportEntries();
QStringList BaudrateEntries();
QStringList ParityEntries();

// The Schnittstelle text of the choices: "F," or "H,", the port number (0 for "Aus"), the
// rate as chosen and the parity with 8 data and 2 stop bits, e.g. "H,3,115200,e,8,2".
QString BuildSchnittstelle(const InterfaceChoice& choice);
// The entries a stored text selects again; what the text does not name stays empty (a port
// "Com" + token is given even when the list has no such entry).
InterfaceChoice ParseSchnittstelle(const QString& text);

// The panel's texts and selections as the save sees them (texts already trimmed).
struct StationInput {
    QString bezeichnung;
    QString kurzBezeichnung;
    QString ort;
    QString systemId;
    QString modem;
    bool portChosen = false;
    bool baudChosen = false;
    bool parityChosen = false;
};

enum class StationField { None, Bezeichnung, Comport, SystemID, Baudrate, Parity };

struct StationInputCheck {
    StationField field = StationField::None;  // where the focus goes; None: all is well
    QString message;                          // the warning to show
};

// The required entries in the order the panel asks for them. A station identity must be six
// characters long: every reply carries the identity in six, so a station with another length
// could never be answered.
StationInputCheck CheckStationInput(const StationInput& input);

// What a row held of its link when the edit began.
struct StoredLink {
    QString modem;
    QString schnittstelle;
    QString systemId;
    bool aktiv = false;
};
// True when the stored row differs from the panel in anything its link is built from.
bool LinkChanged(const StoredLink& stored, const QString& modem, const QString& schnittstelle,
                 const QString& systemId, bool aktiv);

// Writes the panel's fields into the record being added or edited: every text as itself, an
// empty one as Null; Aktiv as 1 or 0.
void WriteStationFields(jet::Recordset& rs, const StationInput& input, const QString& schnittstelle, bool aktiv);

// An empty text as Null.
QVariant TextOrNull(const QString& text);

// "A" to "D" for the pumps 0 to 3.
QString PumpName(int pump);

// What a station gets for a pump assignment (tank numbers of pumps A to D, -1 none): every
// pump's price and label (0 and blanks without a tank or for a tank missing from the cache)
// and the lock mask of the locked tanks.
StationConfigRecord PumpAssignmentRecord(const std::array<int, 4>& tanks, const std::vector<TankTableEntry>& cache);
// The first pump whose price the four digits of a price message cannot carry; -1 none.
int PumpWithPriceOutOfRange(const StationConfigRecord& record);

// The tank of a cache entry for a tank number; nullptr when the cache has none.
const TankTableEntry* FindTank(int tankNr, const std::vector<TankTableEntry>& cache);
