#pragma once
#include "platform/JetDatabase.h"

#include <QString>
#include <QStringList>
#include <functional>

class ListModel;

// Deleting a fuelling: the following fuelling of the same vehicle and grade is measured
// again as if the deleted one had never been, and the fuel of an own fuelling may be given
// back to a tank of its grade. The three writes are one transaction.

// The following fuelling's values measured against the fuelling before the deleted one.
struct NeighbourConsumption {
    enum Result { Error = 0, Done = -1, NoKilometres = 1 };
    short result = Error;
    qint32 km = 0;
    double consumption = 0;   // litres per 100 km, two decimals
    double deviation = 0;     // per cent against the vehicle's nominal consumption
    QString overflowMark;     // ">", "<" or empty
    qint32 nextNr = -1;       // Tankdaten.Nr of the following fuelling, -1 none
};
NeighbourConsumption ComputeNeighbourConsumption(jet::Database& db, double date, qint32 vehicle, const QString& grade);

// Asks which tank gets the fuel back: the lines of the tank chooser -> Lager.Nr, or a
// negative number for none.
using TankChooser = std::function<qint32(const QStringList& lines)>;
// The chooser window.
qint32 ChooseTankForReturn(const QStringList& lines);

// Deletes the list's current fuelling. False when the user stopped it or it was refused (the
// reason has been shown); throws jet::Error after rolling everything back.
bool DeleteTankEntry(jet::Database& db, ListModel& list, const TankChooser& chooser = ChooseTankForReturn);
