/*
 * Builds the record lines and frames that store or delete a person at the stations, and decides
 * whether a change has to be sent at all. The two station calls pass a callback that builds the
 * frame from a StationLink, because each frame carries the SystemID of its station; the sending
 * itself is left to the shared record functions. StaffChangeConcernsStations only compares values
 * and sends nothing.
 */
#include "staff/staff_stations.h"

#include "link/link_messages.h"
#include "link/link_state.h"
#include "link/master_data_pass.h"
#include "link/station_frame.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "platform/Prompt.h"
#include "shell/shell_state.h"

namespace {

QString Hex(qint64 value) { return QString::number(value, 16).toUpper(); }

} // namespace

QString StaffID8(qint32 nr)
{
    return ID8(nr);
}

bool StaffNrSendable(qint32 nr)
{
    return StationNrSendable(nr);
}

QString StaffRecordLine(qint32 nr, qint64 code, int groups, bool locked, const QString& name)
{
    // Padding before cutting gives exactly six characters for any name: "Berg" gets two blanks,
    // "Bergmann" becomes "Bergma".
    const QString name6 = (name.trimmed() + QString(6, QLatin1Char(' '))).left(6);
    // Nr 26 at installation "123" with code 4711, groups 5, locked, name "Berg" gives "P 1A123
    // 1267 5 10 Berg" and two blanks; Nr is not padded with zeros here.
    return QStringLiteral("P ") + Hex(nr) + Shell::InstallationId + QLatin1Char(' ') + Hex(code) + QLatin1Char(' ')
           + Hex(groups) + QLatin1Char(' ') + (locked ? QStringLiteral("10") : QStringLiteral("00"))
           + QLatin1Char(' ') + name6;
}

QString DeleteStaffFrame(qint32 nr, const QString& systemId)
{
    // The CR LF is added after AppendChecksum, so it is not part of the text handed over for the
    // checksum.
    return AppendChecksum(QLatin1Char('%') + systemId + QStringLiteral("P2") + StaffID8(nr)) + QStringLiteral("\r\n");
}

bool StoreStaffAtStations(const QString& recordLine, const QString& mode, LinkProgress* progress)
{
    // Any mode other than "N" is sent as a change.
    const bool isNew = mode == QLatin1String("N");
    return StoreRecordAtStations(
        [&](const StationLink& station) {
            return BuildStationRecordP(recordLine, station.SystemID, isNew ? QStringLiteral("0") : QStringLiteral("1"));
        },
        isNew, progress);
}

bool DeleteStaffAtStations(qint32 nr, LinkProgress* progress)
{
    return DeleteRecordAtStations([nr](const StationLink& station) { return DeleteStaffFrame(nr, station.SystemID); },
                                  progress);
}

bool StaffChangeConcernsStations(const QStringList& names, const QStringList& values, const StaffStationFields& now)
{
    // The flag is only ever raised, so a forced send stays in force whatever the comparison finds.
    bool send = now.force;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        // value() yields an empty text when values is shorter than names, where at() would be out
        // of range.
        const QString value = values.value(i);
        if (name == QLatin1String("Name")) {
            if (now.name != value)
                send = true;
        } else if (name == QLatin1String("Code")) {
            // Codes are compared as text, so "007" against "7" counts as a change.
            if (now.code != value)
                send = true;
        } else if (name == QLatin1String("Sperre")) {
            // a Null Sperre is handed over as "" and counts as not locked
            const qint64 stored = value.trimmed().toLongLong();
            if ((stored == 0 && now.locked) || (stored == -1 && !now.locked))
                send = true;
        } else if (name == QLatin1String("Gruppe")) {
            // An empty Gruppe reads as 0 and so equals a person without groups.
            if (value.trimmed().toLongLong() != now.groups)
                send = true;
        }
    }
    return send;
}
