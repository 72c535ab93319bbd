#pragma once
#include "link/fuel_records.h"

#include <QString>

// v in upper-case hex, width digits, as a station writes its numbers.
inline QString StationHex(quint32 v, int width)
{
    return QStringLiteral("%1").arg(v, width, 16, QLatin1Char('0')).toUpper();
}

// A fuelling as a station of installation `installation` stores it: vehicle `vehicle`, driver
// 42, litres in hundredths, the odometer and the pump slot, at minute `minute` after 11 o'clock
// on 10.03.2010.
inline QString StationRecord(int vehicle, int minute, int litresHundredths = 4800, int odometer = 0,
                             const QString& slot = QStringLiteral("A"),
                             const QString& installation = QStringLiteral("1F3"))
{
    StationFuelRecord r;
    r.Status = QStringLiteral("+");
    r.PumpSlot = slot;
    r.Quantity = StationHex(quint32(litresHundredths), 8);
    r.Odometer = StationHex(quint32(odometer), 8);
    r.StaffId = StationHex(42, 5) + installation;
    r.VehicleId = StationHex(quint32(vehicle), 5) + installation;
    PackedDateTime t;
    t.YearOffset = 30;
    t.Month = 3;
    t.Day = 10;
    t.Hour = 11 + minute / 60;
    t.Minute = minute % 60;
    r.DateTime = StationHex(t.Pack(), 8);
    r.Price = QStringLiteral("11D6");
    return r.Raw(false);
}
