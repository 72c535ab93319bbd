#pragma once
#include <QString>
#include <QStringList>
#include <QtGlobal>

class LinkProgress;

// The staff records the stations keep. A station knows a person by the ID8: the last five
// hexadecimal digits of Personal.Nr and the installation's three (Nr 26 of installation
// "123" is "0001A123").

// The highest Nr that still has an ID8 of its own.
constexpr qint32 kHighestStationStaffNr = 0xFFFFF;

QString StaffID8(qint32 nr);

// False, after a warning, for a person the stations cannot be told about: a Nr above
// FFFFF would reach them as the ID8 of another person, whose entry a change would
// overwrite and a delete remove.
bool StaffNrSendable(qint32 nr);

// The StaffRecordLine the station record is built from: "P", Nr in hexadecimal with the
// InstallationId, the code and the group bits in hexadecimal, "10" locked / "00", and the
// first six characters of the name padded with blanks (only the first word of them reaches
// the station).
QString StaffRecordLine(qint32 nr, qint64 code, int groups, bool locked, const QString& name);

// DeleteStaff: "%" + SystemID + "P2" + ID8, checksum, CR LF.
QString DeleteStaffFrame(qint32 nr, const QString& systemId);

// Sends a staff record to every active station: P0 (mode "N") or P1 (mode "E"), each taken
// record followed by X7. True when every active station took it, or the user chose to go on
// past a station that answered "2". The refusals are reported here.
bool StoreStaffAtStations(const QString& recordLine, const QString& mode, LinkProgress* progress);
// Deletes a person at every active station (P2, then X7); true as above.
bool DeleteStaffAtStations(qint32 nr, LinkProgress* progress);

// What the editor holds of the fields the stations keep, after its checks.
struct StaffStationFields {
    QString name;
    QString code;
    bool locked = false;
    int groups = 0;
    bool force = false; // "Aktualisieren erzwingen"
};
// Whether a change must go to the stations: forced, or Name, Code, Sperre or Gruppe differ
// from the handed-over row (a Null Sperre counts as 0). Other fields never reach them.
bool StaffChangeConcernsStations(const QStringList& names, const QStringList& values, const StaffStationFields& now);
