#pragma once
#include "platform/JetDatabase.h"
#include "shell/list_model.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// The rules of the tank list's grid and of its commands that read the database.

// The eleven fixed columns, bound by index: "Lager.Nr", "Lager.Bezeichnung", "Sorte",
// "Sorten.Bezeichnung", "Kapazität", "Meldestand", "Menge", "VK-Preis", "EK-Preis", "Wert",
// "Sperre"; columns 4 to 10 show a text of their own.
std::vector<ListColumn> LagerListColumns();

// The shown text of a cell: quantities (stored in hundredths) as litres "0.00", prices
// "0.000", the value "0.00", Sperre "Sperre" for -1; an empty value stays empty.
QString LagerCellText(const QString& field, const QVariant& value);

// The field as the sort clause names it, by the rule of every field name in SQL ([VK-Preis],
// Sorten.Bezeichnung).
QString LagerSortField(const QString& field);
// Ascending " ORDER BY f", descending " ORDER BY f DESC ": no tie-break.
QString LagerAscending(const QString& field);
QString LagerDescending(const QString& field);

// Default width of a column in twips, by its header text.
int LagerDefaultWidth(const QString& caption);

// The names of the stations (active or not) whose pump slots draw from the tank, in the
// order the table returns them.
QStringList StationsUsingTank(jet::Database& db, qint32 tankNr);
// The text of "&Zuordnung": the heading, an empty line, then a line per station.
QString TankUsageText(const QStringList& stations);

// A row of the level window: the sensor number and its caption (field 3 of its key).
struct LevelSensorRow {
    int sensor = 0;
    QString caption;
};
// The number of level sensors (INI section "Quorvel", LevelSensors), checked before a single
// sensor key is read: std::invalid_argument when it is not a whole number, std::overflow_error
// beyond the 16-bit number it always was (a typo far beyond it would read keys for ever).
int LevelSensorCount();
// The rows of the configured level sensors (LevelSensor<n> for n up to LevelSensorCount); a
// sensor whose key has no third field gives no row. Throws as LevelSensorCount.
std::vector<LevelSensorRow> LevelSensorRows();
// True when LevelSensors has a value (also "0").
bool LevelSensorsConfigured();
