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

qint16 Send(const StationLink& station, int linkIndex, QString frame, const QString& accepted, LinkProgress* progress)
{
    return SendCommand(linkIndex, station.SystemID, frame, accepted, Link::WaitForResponse, progress,
                       station.HalfDuplex, QString::number(station.Nr));
}

bool GoOnPast(const QString& question) { return Prompt::askYesNo(question); }

} // namespace

QString StaffID8(qint32 nr)
{
    return ID8(nr);
}

bool StaffNrSendable(qint32 nr)
{
    if (nr >= 0 && nr <= kHighestStationStaffNr)
        return true;
    LinkWarning(QStringLiteral("Die Nr %1 ist für die Stationen zu groß, der Eintrag wird nicht an die "
                               "Stationen übertragen")
                    .arg(nr));
    return false;
}

QString StaffRecordLine(qint32 nr, qint64 code, int groups, bool locked, const QString& name)
{
    const QString name6 = (name.trimmed() + QString(6, QLatin1Char(' '))).left(6);
    return QStringLiteral("P ") + Hex(nr) + Shell::InstallationId + QLatin1Char(' ') + Hex(code) + QLatin1Char(' ')
           + Hex(groups) + QLatin1Char(' ') + (locked ? QStringLiteral("10") : QStringLiteral("00"))
           + QLatin1Char(' ') + name6;
}

QString DeleteStaffFrame(qint32 nr, const QString& systemId)
{
    return AppendChecksum(QLatin1Char('%') + systemId + QStringLiteral("P2") + StaffID8(nr)) + QStringLiteral("\r\n");
}

bool StoreStaffAtStations(const QString& recordLine, const QString& mode, LinkProgress* progress)
{
    const bool isNew = mode == QLatin1String("N");
    return RunMasterDataPass(progress, [&](const StationLink& station, int linkIndex) {
        const QString frame =
            BuildStationRecordP(recordLine, station.SystemID, isNew ? QStringLiteral("0") : QStringLiteral("1"));
        switch (Send(station, linkIndex, frame, QStringLiteral("0123"), progress)) {
        case '0':
            return StationStepResult::Accepted;
        case '1':
            LinkWarning(QStringLiteral("Die Station ist in Verwendung, Funktion nicht durchgeführt"));
            return StationStepResult::Stop;
        case '2':
            return GoOnPast(isNew ? QStringLiteral("Ein Eintrag mit dieser ID ist in der Station bereits vorhanden. "
                                                   "Trotzdem Weiter?")
                                  : QStringLiteral("Dieser Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?"))
                       ? StationStepResult::PassedOver
                       : StationStepResult::Stop;
        case '3':
            LinkWarning(QStringLiteral("Im Gerät ist kein freier Speicherplatz mehr verfügbar"));
            return StationStepResult::Stop;
        default:
            LinkWarning(QStringLiteral("Im Gerät ist bei der Datenübertragung ein Fehler aufgetreten"));
            return StationStepResult::Stop;
        }
    });
}

bool DeleteStaffAtStations(qint32 nr, LinkProgress* progress)
{
    return RunMasterDataPass(progress, [&](const StationLink& station, int linkIndex) {
        switch (Send(station, linkIndex, DeleteStaffFrame(nr, station.SystemID), QStringLiteral("012"), progress)) {
        case '0':
            return StationStepResult::Accepted;
        case '1':
            LinkWarning(QStringLiteral("Station in Verwendung, Funktion nicht durchgeführt"));
            return StationStepResult::Stop;
        case '2':
            return GoOnPast(QStringLiteral("Der Eintrag konnte im Gerät nicht gefunden werden. Trotzdem Weiter?"))
                       ? StationStepResult::PassedOver
                       : StationStepResult::Stop;
        default:
            return StationStepResult::Stop;
        }
    });
}

bool StaffChangeConcernsStations(const QStringList& names, const QStringList& values, const StaffStationFields& now)
{
    bool send = now.force;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names.at(i);
        const QString value = values.value(i);
        if (name == QLatin1String("Name")) {
            if (now.name != value)
                send = true;
        } else if (name == QLatin1String("Code")) {
            if (now.code != value)
                send = true;
        } else if (name == QLatin1String("Sperre")) {
            // a Null Sperre is handed over as "" and counts as not locked
            const qint64 stored = value.trimmed().toLongLong();
            if ((stored == 0 && now.locked) || (stored == -1 && !now.locked))
                send = true;
        } else if (name == QLatin1String("Gruppe")) {
            if (value.trimmed().toLongLong() != now.groups)
                send = true;
        }
    }
    return send;
}
