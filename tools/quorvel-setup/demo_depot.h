#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>

// The demo depot: an installation filled with an invented fleet, so that a new user sees the
// program at work. Everything is drawn from one fixed seed, so the same depot comes out on
// every run; only the dates move with the day it is built for.

// Fills the new installation in folder (made by the set-up just before, database still
// empty) with stations, grades, tanks, vehicles, staff, deliveries and a year of fuellings
// ending the day before `today`, and writes the system file and the demo's settings. The
// station fuellings are booked through the program's import, the outside fuellings through
// the fuelling save with the program's figures, all in one transaction. Returns an error
// text, empty on success.
QString BuildDemoDepot(const QString& folder, const QDate& today);

// The INI section and key that mark an installation as the demo's and name the port number
// of its simulated station.
inline const QString kDemoSection = QStringLiteral("Demo");
inline const QString kDemoStationKey = QStringLiteral("Station");

// Writes the scenario file of the station simulator for the demo's simulated station: its
// address and a handful of new fuellings of the demo's vehicles, which the station dates
// minutes before it is first asked for them (never before the last fuelling stored), with
// odometers beyond the vehicles' current readings and the pumps' prices. `now` seeds the
// choice of vehicles and quantities.
// Refuses (returns an error text) when folder holds no demo installation or when its port
// has been pointed at a device that is not a pseudo terminal of an earlier demo run.
QString WriteDemoStationScenario(const QString& folder, const QString& scenarioPath, const QDateTime& now);

// Points the demo station's serial port (INI section "Ports") at device. Same refusals.
QString SetDemoStationPort(const QString& folder, const QString& device);
