#pragma once
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

#include "link/fuel_figures.h"

namespace jet { class Database; }

// Storing a fuelling entered or corrected by hand: the fuelling's row, the figures of the
// fuelling that follows it (same vehicle and grade) and the stock of the tanks that served
// them. Everything of one save is written in one transaction, so that a failed save leaves
// the database as it was and can simply be repeated.

// How the odometer reading of a fuelling is given.
enum class OdometerKind { NotChosen = -1, Normal = 0, Takeover = 1, NotGiven = 2 };

// The fuelling as the editor holds it, its texts already read as numbers.
struct FuellingEntry {
    double datum = 0;                 // day serial with the time as fraction
    QString sorte, station, status;   // names; empty is stored as Null
    QString personal, fahrzeug;       // driver's name, vehicle's licence plate
    qint32 menge = 0;                 // hundredths of a litre
    qint32 pptr = 0, fptr = 0;        // staff and vehicle numbers as shown (0 when empty)
    // Amount, price per litre and discount (hundredths of the currency per litre). None: a
    // changed fuelling keeps what it holds, as for a box left as the editor filled it, which
    // shows fewer decimals than the fetch stores.
    std::optional<double> preis = 0.0, preisL = 0.0;
    std::optional<qint32> rabatt = 0;
    qint32 km = 0;
    double verbrauch = 0, schnitt = 0;
    OdometerKind odometerKind = OdometerKind::NotChosen;
    std::optional<qint32> odometer;   // the reading typed, none for an empty box
    QString overflow;                 // ">", "<" or empty
};

// Where the mirror fields of a fuelling come from.
struct MirrorSource {
    bool copy = false;      // false: the stored mirror fields stay as they are
    qint32 nr = -1;         // the vehicle's or driver's number; -1 none (fields become Null)
    bool withNulls = false; // Null values are written too (a changed vehicle or driver)
};

// The new figures of the following fuelling.
struct FollowingFigures {
    qint32 nr = -1;                    // Tankdaten.Nr; -1 (or 0) none
    std::optional<double> verbrauch;   // none: Null
    std::optional<qint32> km;          // none: Null
    double schnitt = 0;                // 0 is stored as Null
    QString overflow;                  // empty is stored as Null
};

// A quantity booked against the tank that serves a grade at a station.
struct StockBooking {
    QString station;
    QString sorte;
    qint32 quantity = 0;   // hundredths of a litre
};

struct FuellingSave {
    qint32 editNr = -1;                // the row changed; -1 adds a new one
    FuellingEntry entry;
    MirrorSource vehicle;
    MirrorSource person;
    FollowingFigures following;
    std::optional<StockBooking> giveBack;   // the quantity as loaded, back to its tank
    StockBooking take;                      // the quantity as saved, off its tank
    // Operation mode ATM: no driver, odometer, kilometre, consumption or deviation figures
    // are written (a changed row keeps what it had), and the following fuelling only has to
    // exist; its figures stay as they are.
    bool atm = false;
};

struct SaveOutcome {
    bool ok = false;
    qint32 nr = -1;          // Tankdaten.Nr of the saved row
    QStringList warnings;    // shown after the save; the save itself succeeded
    QString error;           // the database's description when ok is false
};

// Writes the save in one transaction on db. Nothing is shown; the caller shows the warnings
// of a successful save and its own message with the error of a failed one.
SaveOutcome SaveFuelling(jet::Database& db, const FuellingSave& save);

// Adds delta (hundredths of a litre; negative takes fuel out) to the stock of tank nr. A tank
// whose stock is Null keeps Null: its stock is not kept. False when there is no such tank.
// Throws jet::Error.
bool BookTankStock(jet::Database& db, qint32 tank, qint64 delta);

// The tank that serves grade g at station s: the first pump slot, in the order A to D, of the
// station whose tank holds the grade. Names are compared as stored, without case.
std::optional<qint32> FindStationTank(jet::Database& db, const QString& station, const QString& grade);

