#pragma once
#include <QString>
#include <QStringList>
#include <array>

struct StationTableEntry;
namespace jet {
class Database;
}

// The selling prices and pump labels behind the four pumps (A to D) of a station: the tank
// of each pump from the station, the tank's price and grade, the grade's pump label.
struct PumpGrades {
    bool ok = false;                   // false after a database error (error says which)
    std::array<double, 4> prices{-1, -1, -1, -1}; // Lager.VK-Preis; -1 for a pump without a usable tank
    std::array<QString, 4> names;      // Sorten.ZapfstellenBezeichnung; "" when there is none
    QStringList warnings;              // tanks and grades not found, in the order of the pumps
    QString error;                     // "Fehler beim Laden der Preise und Sorten, Code: " ...
};

// Looks the station's tanks up in Lager and their grades in Sorten. Every pump starts from
// no price and no label, so that nothing of a station looked at earlier is carried over.
PumpGrades LoadPumpGrades(jet::Database& db, const StationTableEntry& station);
