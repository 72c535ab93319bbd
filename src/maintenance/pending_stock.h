#pragma once
#include "maintenance/database_repairs.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

class QIODevice;

// The quantities of a stock reconciliation between the station's reading and their booking.
//
// The station forgets what its pumps dispensed once it has confirmed the reconciliation, so
// the quantities are written to a file beside the database before the confirmation is sent,
// and booked in one short transaction after it; no transaction waits on the station. A
// failure after the confirmation (a database error, a full disk, the program ended) leaves
// the file, and the next reconciliation books it before it asks the station again.
//
// The file holds one line per booking, "tank;hundredths", and "Ende" as its last line, CR LF
// after each; it is written whole or not at all.

// "<database>.lagerabgleich", beside the database file.
QString PendingStockPath(const QString& databasePath);

QByteArray PendingStockText(const std::vector<TankBooking>& bookings);
// The bookings of a file's text; none for a text that is not whole (no "Ende", a line that
// is no booking).
std::optional<std::vector<TankBooking>> ParsePendingStock(const QByteArray& text);

// The write of the file's bytes; tests put one here that fails (a full disk).
using PendingStockWriter = std::function<bool(QIODevice& file, const QByteArray& data)>;
// Installs writer (the plain write for an empty one) and returns the one it replaces.
PendingStockWriter SetPendingStockWriter(PendingStockWriter writer);

// Writes the file whole and through to the disk; the failure's text, "" when written.
QString WritePendingStock(const QString& path, const std::vector<TankBooking>& bookings);

// Books the file found at path in one transaction, makes it durable and removes the file.
struct PendingStockBooking {
    bool found = false;     // there was a file
    bool booked = false;    // its bookings are committed
    bool fileFault = false; // the file could not be read or is not whole: nothing booked
    QString error;          // "" when booked (or nothing to book) and the file is gone
};
PendingStockBooking BookPendingStock(jet::Database& db, const QString& path);
