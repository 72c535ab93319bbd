/*
 * Sends a file to a station line by line as link commands, and decides from a status text whether
 * a card-terminal station may take a file or a delete. In SendFileToStation the first letter of a
 * line selects the record builder, the accepted replies and the waiting time; the reply then leads
 * to the next line, a question or the end. The letter of the last line that was not blank outlives
 * the loop and decides on the closing checksum command. The two refusal functions use neither link
 * nor window: they return the text of the first test that fails, or an empty text.
 */
#include "maintenance/file_transfer.h"

#include "link/fuel_fetch.h"
#include "link/link_messages.h"
#include "link/master_data_pass.h"
#include "link/station_frame.h"
#include "link/station_records.h"
#include "link/transport.h"
#include "maintenance/station_replies.h"
#include "platform/Cp1252.h"
#include "platform/PlainFile.h"
#include "platform/Prompt.h"

#include <QFile>
#include <QFileInfo>

namespace {

// Blanks at both ends, as the old Trim: tabs and other spaces stay.
QString TrimBlanks(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin) == QLatin1Char(' '))
        ++begin;
    // For a text of nothing but blanks the first loop has already brought begin up to end, so this
    // one does not run and the result is empty.
    while (end > begin && text.at(end - 1) == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

const QString kNoReplyQuestion = QStringLiteral("Fehler bei der Datenübertragung\r  Ja: Abbrechen\r  Nein: Weiter\r"
                                                "  Abbrechen: Bei weiteren Fehlern nicht wieder fragen");

} // namespace

QString SystemDataReplyLetters()
{
    return QStringLiteral("@ABCDEFGHIJKLMNOP QRSTUVWXYZ[\\]^_012");
}

QString StationSystemFileName(const QString& configuredName, qint32 stationNr)
{
    return StationDataFileName(configuredName, stationNr);
}

FileTransferResult SendFileToStation(const QString& path, int entry, LinkProgress* progress,
                                     const FileTransferHooks& hooks, bool pickedByUser)
{
    FileTransferResult result;
    FileWrites::TargetFile file;
    bool opened = true;
    QString failure;
    if (pickedByUser) {
        file.setFileName(path);
        file.setTarget(path);
        opened = file.open(QIODevice::ReadOnly);
        failure = file.errorString();
    } else if (const PlainFile::Opened plain = PlainFile::open(file, path, PlainFile::Access::Read); !plain.ok()) {
        opened = false;
        failure = QStringLiteral("'%1': %2").arg(path, plain.reason());
    }
    if (!opened) {
        // Existence is looked at after the failed open, and merely chooses between the two
        // messages.
        if (!QFileInfo::exists(path))
            LinkWarning(QStringLiteral("Datei nicht gefunden"));
        else
            LinkWarning(QStringLiteral("Fehler beim Öffnen der Datei\rCode: ") + failure);
        return result;
    }
    result.opened = true;
    // Taken as a copy, so number, system ID and duplex mode stay the same for the whole transfer
    // although window events run between the lines.
    const StationLink link = Link::InterfaceTable.at(static_cast<size_t>(entry));
    const int linkIndex = entry + 1;
    const QString stationText = QString::number(link.Nr);

    // Turned off by the answer Cancel; from then on a record without a reply is skipped silently.
    bool asking = true;
    QChar letter;
    bool stop = false;
    while (!stop && !file.atEnd()) {
        if (hooks.processEvents)
            hooks.processEvents();
        QString line = Cp1252::decode(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = TrimBlanks(line);
        if (line.isEmpty())
            continue;
        // The line was trimmed before, so the builders receive it with exactly one blank at the
        // end.
        line += QLatin1Char(' ');
        // Set before the line is known to be a record. A file whose last line starts with another
        // letter than P, F or S therefore ends without the checksum command.
        letter = line.at(0);

        QString frame;
        QString accepted = QStringLiteral("0123");
        qint32 timeout = Link::WaitForResponse;
        const QString zero = QStringLiteral("0");
        switch (letter.unicode()) {
        case 'P': frame = BuildStationRecordP(line, link.SystemID, zero); break;
        case 'F': frame = BuildStationRecordF(line, link.SystemID, zero); break;
        case 'A': frame = BuildStationRecordA(line, link.SystemID, zero); break;
        case 'S':
            frame = BuildStationRecordS(line, link.SystemID);
            accepted = QStringLiteral("01");
            break;
        case 'V':
            frame = BuildStationRecordV(line, link.SystemID);
            accepted = SystemDataReplyLetters();
            timeout = Link::WaitForLongResponse;
            break;
        default: break;
        }
        // Empty both for an unknown first letter and for a line its builder rejected; neither
        // counts as sent.
        if (frame.isEmpty())
            continue;

        ++result.sent;
        const qint16 reply =
            SendCommand(linkIndex, link.SystemID, frame, accepted, timeout, progress, link.HalfDuplex, stationText);

        // System data has rules of its own: a missing reply ends the transfer without the
        // question, while an answered record, even a refused one, goes on to the next line.
        if (letter == QLatin1Char('V')) {
            if (reply == 0) {
                stop = true;
                break;
            }
            if (reply == '0')
                ++result.stored;
            else if (reply == '1')
                LinkWarning(QStringLiteral("Station nicht gesperrt oder in Benutzung, Datei kann nicht geladen werden"));
            else if (reply == '2')
                LinkWarning(QStringLiteral("Vor dem Laden der Systemdaten müssen die Tankdaten entleert werden"));
            else
                for (const QString& fault : ResetFaultMessages(reply))
                    LinkWarning(fault);
            // Runs after refusals and fault replies too, not just after a stored record.
            if (hooks.systemDataAnswered)
                hooks.systemDataAnswered();
            continue;
        }

        // Must come before the test for 0: SendCommand also returns 0 after an abort, and the user
        // would then be asked about an error they caused themselves.
        if (Link::AbortRequested) {
            stop = true;
            break;
        }
        if (reply == '0') {
            ++result.stored;
            continue;
        }
        // Yes ends the transfer, No goes on, and Cancel goes on without asking again. The record
        // that got no reply is not repeated.
        if (reply == 0) {
            if (!asking)
                continue;
            const Prompt::Answer answer =
                Prompt::ask(kNoReplyQuestion, Prompt::Buttons::YesNoCancel, Prompt::Icon::Question);
            if (answer == Prompt::Answer::Yes)
                stop = true;
            else if (answer == Prompt::Answer::Cancel)
                asking = false;
            continue;
        }
        // What remains is a refusal, "1" to "3", or just "1" for an S record. It ends the
        // transfer, and the last message below stands for "3".
        stop = true;
        if (letter == QLatin1Char('S'))
            LinkWarning(QStringLiteral("Station nicht gesperrt oder in Verwendung, Funktion nicht möglich"));
        else if (reply == '1')
            LinkWarning(QStringLiteral("Das Ändern des Eintrags ist derzeit nicht möglich"));
        else if (reply == '2')
            LinkWarning(QStringLiteral("Ein Code mit dieser ID ist bereits vorhanden/Der Eintrag kann nicht gefunden werden"));
        else
            LinkWarning(QStringLiteral("Es konnte kein freier Speicherplatz mehr gefunden werden"));
    }
    result.stopped = stop;

    // the station renews the checksum of its staff, vehicle and language entries
    if (letter == QLatin1Char('P') || letter == QLatin1Char('F') || letter == QLatin1Char('S')) {
        // The abort that may have ended the loop must not carry over into the checksum command.
        Link::AbortRequested = false;
        QString frame = ChecksumCommandFrame(link.SystemID);
        // The reply is not evaluated, so checksumSent does not tell whether the station confirmed.
        SendCommand(linkIndex, link.SystemID, frame, QStringLiteral("0"), Link::WaitForResponse, progress,
                    link.HalfDuplex, stationText);
        result.checksumSent = true;
    }
    return result;
}

QString AtmTransferRefusal(const QString& status)
{
    // Ensures that position 2 can be read below. "01E1" passes all tests, "01E0" is refused as not
    // locked.
    if (status.size() <= 2)
        return QStringLiteral("Keine oder falsche Antwort.");
    if (status.at(0) != QLatin1Char('0'))
        return QStringLiteral("Fehler bei der Statusabfrage");
    if (!QStringLiteral("EIL").contains(status.at(2)))
        return QStringLiteral("Station nicht bereit zur Datenübertragung (Status: ") + status
               + QStringLiteral("), Datei kann nicht geladen werden");
    if (status.size() < 4 || status.at(3) != QLatin1Char('1'))
        return QStringLiteral("Station nicht gesperrt, Datei kann nicht geladen werden");
    return {};
}

QString AtmDeleteRefusal(const QString& status)
{
    if (status.isEmpty())
        return QStringLiteral("Status nicht übertragen");
    if (status.at(0) != QLatin1Char('0'))
        return QStringLiteral("Fehler bei der Statusabfrage");
    // Stricter than the transfer, which also takes "E" and "L": "01E1" is refused here. A status
    // of one or two characters starting with "0" is reported as in use as well.
    if (status.size() < 3 || status.at(2) != QLatin1Char('I'))
        return QStringLiteral("Station in Benutzung, Datei kann nicht geladen werden");
    if (status.size() < 4 || status.at(3) != QLatin1Char('1'))
        return QStringLiteral("Station nicht gesperrt, Datei kann nicht geladen werden");
    return {};
}
