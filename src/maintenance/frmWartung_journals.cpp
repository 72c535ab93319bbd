// The maintenance window's station journals: the TDS journal of the fuellings fetched into a
// TDJNL_ file for the journal viewer, and the card terminal's journal fetched into a BKJNL_
// file, counted, cleared in the station and its terminal reset.
#include "maintenance/frmWartung.h"

#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_records.h"
#include "maintenance/station_journals.h"
#include "maintenance/station_replies.h"
#include "maintenance/storage_diagnostics.h"
#include "platform/Prompt.h"
#include "shell/conversions.h"
#include "shell/frmStart.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <exception>

namespace {
const QString kSection = QStringLiteral("Quorvel");
const QString kNotLocked =
    QStringLiteral("Die Station ist nicht gesperrt oder derzeit in Verwendung, Funktion nicht möglich");
const QString kFetchFailed = QStringLiteral("Fehler beim Holen der Daten");
const QString kUnexpected = QStringLiteral("Fehler beim Holen der Journaldaten, Code: ");

// The folder of the journal files; "" after its message.
QString JournalFolder()
{
    // There is no default folder. Callers must stop on an empty result and need no message of
    // their own, since the user has already been told.
    const QString folder = ReadIniPath(kSection, QStringLiteral("JrnlDirectory"), QString());
    if (folder.isEmpty())
        Prompt::message(QStringLiteral("Dateiname für Journaldatei fehlt"), Prompt::Icon::Critical);
    return folder;
}

// Callers that need no special length or time leave both at 0. The busy answer is not set here, so
// a command that needs a particular one, like the terminal reset, sets it afterwards.
StationCommand FetchCommand(const QString& letters, ReplyRoutine routine, const QString& accepted,
                            qint16 minLength = 0, qint32 timeoutMs = 0)
{
    StationCommand command;
    command.letters = letters;
    command.routine = routine;
    command.accepted = accepted;
    command.minLength = minLength;
    command.timeoutMs = timeoutMs;
    return command;
}

// Closes a journal whose status line is written: one that did not reach the disk whole (a
// full disk) is said to be so, never left as if it had been fetched.
void FinishTdsJournal(JournalFile& file)
{
    if (!file.finish())
        Warn(kUnexpected + QStringLiteral("Die Journaldatei '%1' konnte nicht vollständig geschrieben werden")
                               .arg(file.fileName()));
}

// The message on a reply of the card journal's pointer read and clear; "" when it is none.
QString CardReplyMessage(const QString& reply)
{
    // The empty case comes first because it means no answer at all. Otherwise only the leading
    // status character is judged, and an empty text tells the caller that the rest of the reply
    // can be used as data.
    if (reply.isEmpty())
        return QStringLiteral("Keine Antwort vom Ziel");
    return CardRefusalText(reply.left(1));
}
} // namespace

// ---- The TDS journal -------------------------------------------------------------------

void frmWartung::btnGetJournal_Click()
{
    // An index below 0 means no range is chosen. The filter is built from the range text, so the
    // fetch cannot start without one.
    if (cmbJrnlRange->currentIndex() < 0) {
        Warn(QStringLiteral("Eingabe erforderlich"));
        cmbJrnlRange->setFocus();
        return;
    }
    QLineEdit* vehicle = box(QStringLiteral("txtJrnlFID"));
    // the staff box is hidden in mode "ATM": the fetch does not read it there
    if (!(Shell::IsAtm() ? FieldsAccepted({vehicle}) : FieldsAccepted({vehicle, box(QStringLiteral("txtJrnlPID"))})))
        return;
    if (Shell::IsAtm())
        GetTDSJournalBK();
    else
        GetTDSJournalSTD();
}

// Opens the journal file, shows the monitor, builds the filter and writes the header. On false the
// caller just returns: either nothing was opened yet, or the failed create has already been
// cleaned up here.
bool frmWartung::BeginTdsJournal(JournalFile& file)
{
    if (BeginStationCommand(*this, BusyAnswer::NoLeaves, true) != FrameEnd::Exchanged)
        return false;
    const QString folder = JournalFolder();
    if (folder.isEmpty())
        return false;
    const int station = GetStationIndexFromList();
    // The file name carries the station's designation and the current time, so later fetches from
    // one station can be told apart by name.
    const QString name = JournalFileName(folder, QStringLiteral("TDJNL_"),
                                         Shell::StationTable.at(size_t(station)).Bezeichnung, Journals::Now());
    const QString path = LocalFilePath(name);
    if (!file.create(path)) {
        Warn(kUnexpected + file.errorString());
        EndTdsJournal(file);
        return false;
    }
    ShowStatusControls(true);
    Link::MonitorClear();
    Link::MonitorShowAt(MonitorPosition());
    Link::CommBusy = true;

    const bool atm = Shell::IsAtm();
    // Local copies, because the boxes and the header are filled from these strings after
    // JournalFilter has had them. What the user sees and what the file records is therefore the
    // same text.
    QString staff = box(QStringLiteral("txtJrnlPID"))->text();
    QString vehicle = box(QStringLiteral("txtJrnlFID"))->text();
    // One time value serves both the filter and the header, so the two cannot disagree when the
    // clock moves on between them.
    const QDateTime now = Journals::Now();
    const QString range = cmbJrnlRange->currentText();
    // Kept as a member because the fetch routines append it to their MJR command after this method
    // has returned.
    journalFilter_ = JournalFilter(atm, staff, vehicle, range, now);
    box(QStringLiteral("txtJrnlFID"))->setText(vehicle);
    if (!atm)
        box(QStringLiteral("txtJrnlPID"))->setText(staff);
    file.writeLine(TdsJournalHeader(atm, path, now, range, staff, vehicle));
    return true;
}

// Common way out for both TDS fetches, for success, failure and abort alike. If it were skipped,
// Link::CommBusy would stay set and the monitor would stay open.
void frmWartung::EndTdsJournal(JournalFile& file)
{
    file.close();
    Link::CommBusy = false;
    ShowStatusControls(false);
    Link::MonitorHide();
}

// MJR with the filter starts the search, MJ0 and MJ1 bring the two parts of the current entry, and
// MJS moves on to the next one. A letter of 0 means an entry is ready; any other ends the loop.
void frmWartung::GetTDSJournalSTD()
{
    // Reset before the fetch, otherwise a stop requested during an earlier one would mark this
    // journal as aborted.
    Link::AbortRequested = false;
    JournalFile file;
    if (!BeginTdsJournal(file))
        return;
    try {
        // The extra time is added to the normal waiting time: 40000 ms for starting the search,
        // 20000 ms for each step to the next entry.
        const auto letterOf = [this](const QString& letters, qint32 extraMs) {
            return SendStationFrame(*this, FetchCommand(letters, ReplyRoutine::SendCommand, QStringLiteral("0123456"), 0,
                                                        Link::WaitForResponse + extraMs))
                .letter();
        };
        QString letter = letterOf(QStringLiteral("MJR") + journalFilter_, 40000);
        // an entry that could not be read whole: the file is not complete, whatever follows
        bool partMissing = false;
        if (letter == QLatin1String("1")) {
            Warn(kNotLocked);
        } else if (letter == QLatin1String("2")) {
            Warn(QStringLiteral("Keine passenden Einträge gefunden"));
        } else {
            int entries = 0;
            bool stopped = false;
            bool reported = false;
            while (letter == QLatin1String("0") && !stopped) {
                QString entry;
                // Both replies lose their leading status character and are joined. With "0AB" and
                // "0CD" as the first entry, the file gets the line "1 ABCD".
                for (const char* part : {"MJ0", "MJ1"}) {
                    const QString reply =
                        SendStationFrame(*this,
                                         FetchCommand(QString::fromLatin1(part), ReplyRoutine::RequestData,
                                                      QStringLiteral("0"), 42),
                                         true)
                            .data;
                    // A missing part has three outcomes. In the first entry it is reported and
                    // ends the fetch. After an abort it ends the fetch silently. Otherwise it is
                    // reported once for the whole run, and reading goes on with a gap.
                    if (reply.isEmpty()) {
                        partMissing = true;
                        // The count rises only when an entry is written, so 0 here covers both
                        // parts of the first entry.
                        if (entries == 0) {
                            Warn(kFetchFailed);
                            stopped = true;
                        } else if (Link::AbortRequested) {
                            stopped = true;
                        } else if (!reported) {
                            Warn(kFetchFailed);
                            reported = true;
                        }
                        // This break leaves only the loop over the two parts; the same test after
                        // that loop ends the fetch before the incomplete entry is written.
                        if (stopped)
                            break;
                        continue;
                    }
                    // A refused part still adds whatever follows its status character, but
                    // partMissing makes sure the journal is not taken for complete. After an abort
                    // the warning is left out.
                    if (reply.at(0) != QLatin1Char('0')) {
                        partMissing = true;
                        if (!Link::AbortRequested)
                            Warn(kFetchFailed);
                    } else if (reply.size() == 1) {
                        // a bare acknowledgement brought no data
                        partMissing = true;
                    }
                    entry += reply.mid(1);
                }
                if (stopped)
                    break;
                file.writeLine(QString::number(++entries) + QLatin1Char(' ') + entry);
                letter = letterOf(QStringLiteral("MJS"), 20000);
            }
            // After a stop the letter is still the 0 of the last step, so it says nothing about
            // how the journal ended. Letter 2 has no text in the table, so running out of entries
            // brings no message.
            if (!stopped) {
                static const std::map<QString, QString> endMessages = {
                    {QStringLiteral("1"), QStringLiteral("Station nicht gesperrt oder in Verwendung")},
                    {QStringLiteral("3"), QStringLiteral("Einrichtung fehlt")},
                    {QStringLiteral("4"), QStringLiteral("Station in Verwendung")},
                    {QStringLiteral("5"), QStringLiteral("Journalzeiger fehlerhaft")},
                    {QStringLiteral("6"), QStringLiteral("Lesefehler von Einrichtung")},
                };
                if (const auto found = endMessages.find(letter); found != endMessages.end())
                    Warn(found->second);
            }
        }
        // Written even when no entry was found, so the file tells how the fetch ended. The gap
        // flag goes along with the last letter, because a regular ending alone would hide a part
        // lost earlier.
        file.writeLine(JournalStatusLine(Link::AbortRequested, TdsStandardResult(letter, partMissing)));
        FinishTdsJournal(file);
    } catch (const std::exception& e) {
        // Catching here lets control reach EndTdsJournal below, which releases the link after an
        // exception too.
        Warn(kUnexpected + QString::fromUtf8(e.what()));
    }
    EndTdsJournal(file);
}

// In this mode one reply holds the status character and the whole entry, so MJR and MJS deliver
// the data themselves and no second command is needed to read it.
void frmWartung::GetTDSJournalBK()
{
    Link::AbortRequested = false;
    JournalFile file;
    if (!BeginTdsJournal(file))
        return;
    try {
        const auto entryOf = [this](const QString& letters) {
            return SendStationFrame(*this,
                                    FetchCommand(letters, ReplyRoutine::RequestData, QStringLiteral("0123456"), 75, 60000),
                                    true)
                .data;
        };
        const auto isEntry = [](const QString& reply) { return reply.startsWith(QLatin1Char('0')); };
        // The text for letter 2 depends on when it comes. As the first answer it means nothing
        // matched; after at least one entry it marks the regular end, so the message is replaced
        // below.
        QString message = QStringLiteral("Keine passenden Einträge gefunden");
        QString reply = entryOf(QStringLiteral("MJR") + journalFilter_);
        if (isEntry(reply)) {
            int entries = 1;
            file.writeLine(QStringLiteral("1 ") + reply.mid(1));
            message = QStringLiteral("Journaldaten abgeholt");
            while (isEntry(reply)) {
                reply = entryOf(QStringLiteral("MJS"));
                // Looked at after the exchange and before the write, so a reply that came in while
                // the user stopped is dropped.
                if (Link::AbortRequested) {
                    // stopped between two entries: the file ends with the last one read
                    EndTdsJournal(file);
                    return;
                }
                if (!isEntry(reply))
                    break;
                file.writeLine(QString::number(++entries) + QLatin1Char(' ') + reply.mid(1));
            }
        }
        // Taking the first character of an empty string is not allowed, so no answer is replaced
        // by a null character and handled by the first branch.
        const QChar first = reply.isEmpty() ? QChar() : reply.at(0);
        if (reply.isEmpty())
            Warn(QStringLiteral("Fehler beim Holen der Daten, Keine Antwort"));
        else if (first == QLatin1Char('1') || first == QLatin1Char('4'))
            Warn(QStringLiteral("Station in Verwendung oder nicht gesperrt"));
        else if (first == QLatin1Char('2'))
            Warn(message);
        else if (first == QLatin1Char('3'))
            Warn(QStringLiteral("Einrichtung fehlt"));
        else if (first == QLatin1Char('5'))
            Warn(QStringLiteral("Journalzeiger fehlerhaft"));
        else if (first == QLatin1Char('6'))
            Warn(QStringLiteral("Lesefehler von Einrichtung"));
        file.writeLine(JournalStatusLine(Link::AbortRequested, TdsAtmResult(reply)));
        FinishTdsJournal(file);
    } catch (const std::exception& e) {
        Warn(kUnexpected + QString::fromUtf8(e.what()));
    }
    EndTdsJournal(file);
}

// ---- The card terminal's journal -------------------------------------------------------

void frmWartung::EndCardJournalFetch(JournalFile& file)
{
    // Puts the watchdog back to the maintenance timeout, since the fetch may have raised it for a
    // long read. The pointer is tested because the window can be without a start form.
    if (start_)
        start_->StartOnlineWatchdog(Link::MaintenanceOnlineTimeout);
    file.close();
    Link::MonitorHide();
    Link::MonitorClear();
    Link::CommBusy = false;
    ShowStatusControls(false);
}

void frmWartung::btnATMGetJournal_Click()
{
    JournalFile file;
    // Left needs no tidying, whereas CleanedUp still has to go through EndCardJournalFetch, here
    // with a file that was never created.
    switch (BeginStationCommand(*this, BusyAnswer::NoLeaves, true)) {
    case FrameEnd::Left:
        return;
    case FrameEnd::CleanedUp:
        EndCardJournalFetch(file);
        return;
    case FrameEnd::Exchanged:
        break;
    }
    // whatever this fetch brings, the journal counts as fetched only once it has read it whole
    const qint32 stationNr = Link::InterfaceTable.at(size_t(CommPtr)).Nr;
    // Removed before the first way out, so if a repeated fetch fails, btnATMClear_Click asks its
    // extra question again for this station.
    BKJournalFetched.erase(stationNr);
    const QString folder = JournalFolder();
    if (folder.isEmpty())
        return;
    try {
        const int station = GetStationIndexFromList();
        const QString path = LocalFilePath(JournalFileName(folder, QStringLiteral("BKJNL_"),
                                                           Shell::StationTable.at(size_t(station)).Bezeichnung,
                                                           Journals::Now()));
        if (!file.create(path)) {
            Warn(kUnexpected + file.errorString());
            EndCardJournalFetch(file);
            return;
        }
        ShowStatusControls(true);
        Link::MonitorClear();
        Link::MonitorShowAt(MonitorPosition());
        Link::CommBusy = true;

        const QString reply =
            SendStationFrame(*this, FetchCommand(QStringLiteral("MPR1"), ReplyRoutine::RequestData,
                                                 QStringLiteral("0123"), 18),
                             true)
                .data;
        if (const QString message = CardReplyMessage(reply); !message.isEmpty()) {
            Warn(message);
            EndCardJournalFetch(file);
            return;
        }
        // The pointer is the eight hex digits after the status character. A reply beginning
        // "000001000" gives "00001000", which is 4096.
        QString digits = reply.mid(1, 8);
        const qint32 pointer = HexToLong(digits);
        if (pointer < 0) {
            // no card terminal counts that far: a pointer of 80000000 or more is no journal
            Warn(QStringLiteral("Journalzeiger fehlerhaft"));
            EndCardJournalFetch(file);
            return;
        }
        const CardGeometry g = CardJournalGeometry(pointer);

        // reading a long journal takes its time: the link may stay open that long
        QString limit = ReadIniValue(kSection, QStringLiteral("BKJnlReadTimeout"), QStringLiteral("1800"));
        // The watchdog gets the time set in BKJnlReadTimeout, or 1800 if that is not a usable
        // number. EndCardJournalFetch takes it back on every way out from here.
        if (start_)
            start_->StartOnlineWatchdog(ParseInt16OrDefault(limit, 1800));
        Link::AbortRequested = false;

        // The upper bound is included: with g.L equal to 2, the sectors 0, 1 and 2 are loaded.
        for (qint64 k = 0; k <= g.L; ++k) {
            // The sector number is sent as eight upper-case hex digits with leading zeros, so a
            // sum of 255 becomes 000000FF.
            const QString sector =
                QStringLiteral("%1").arg(kCardJournalSector + k, 8, 16, QLatin1Char('0')).toUpper();
            // Reading takes two stages: MTR has the station load a sector, then MR fetches it
            // paragraph by paragraph. The order matters, because MR names only a paragraph and not
            // the sector.
            const QString letter = SendStationFrame(*this, FetchCommand(QStringLiteral("MTR") + sector,
                                                                        ReplyRoutine::SendCommand,
                                                                        QStringLiteral("0123")))
                                       .letter();
            if (letter != QLatin1String("0")) {
                // a sector that was not loaded cannot be read: the fetch stops as on a refusal
                if (letter == QLatin1String("1"))
                    Warn(QStringLiteral(
                        "Die Station ist derzeit in Verwendung oder nicht gesperrt, Funktion nicht möglich"));
                else if (!letter.isEmpty())
                    Warn(CardRefusalText(letter));
                EndCardJournalFetch(file);
                return;
            }
            QByteArray text;
            // The range depends on the sector, as the journal need not fill each one. Both ends
            // are included, and the paragraph number goes out in hex, so 10 is sent as A.
            const ParagraphRange range = CardParagraphs(g, k);
            for (int p = range.first; p <= range.last; ++p) {
                const QString data =
                    SendStationFrame(*this,
                                     FetchCommand(QStringLiteral("MR") + BufferParagraphField(QString::number(p, 16).toUpper()),
                                                  ReplyRoutine::RequestData, QStringLiteral("0"), 42),
                                     true)
                        .data;
                // The empty test must come first, because the next one reads the first character.
                // A lone 0 is an acknowledgement without data and counts as not read.
                if (data.isEmpty() || data.at(0) != QLatin1Char('0') || data.size() == 1) {
                    // a paragraph that was not read leaves a gap: the journal is not complete
                    if (!data.isEmpty())
                        Warn(kFetchFailed);
                    EndCardJournalFetch(file);
                    return;
                }
                text += JournalBytes(data.mid(1));
                // Tested after every paragraph. The current sector is not yet written at this
                // point, so an abort leaves only whole sectors in the file.
                if (Link::AbortRequested) {
                    EndCardJournalFetch(file);
                    return;
                }
            }
            file.writeBytes(text);
        }
        // the journal counts as fetched only once it is on the disk
        if (!file.finish()) {
            Warn(kUnexpected + file.errorString());
            EndCardJournalFetch(file);
            return;
        }
        // The only place that marks a station as fetched, reached after all sectors were read and
        // finish succeeded. btnATMClear_Click uses this mark to decide whether to warn.
        BKJournalFetched.insert(stationNr);
        Warn(QStringLiteral("Funktion ausgeführt"));
    } catch (const std::exception& e) {
        file.close();
        Warn(kUnexpected + QString::fromUtf8(e.what()));
    }
    EndCardJournalFetch(file);
}

void frmWartung::btnATMCount_Click()
{
    // The same pointer read as at the start of the fetch, but only the count is shown. No file is
    // written, and the station is not marked as fetched.
    StationCommand command = FetchCommand(QStringLiteral("MPR1"), ReplyRoutine::RequestData, QStringLiteral("0123"), 18);
    Exchange(command, [](const CommandOutcome& outcome) {
        if (const QString message = CardReplyMessage(outcome.data); !message.isEmpty()) {
            Warn(message);
            return;
        }
        QString digits = outcome.data.mid(1, 8);
        Warn(CardJournalCountText(HexToLong(digits)));
    });
}

void frmWartung::btnATMClear_Click()
{
    // the journal of the station chosen now, not of the one fetched last
    const EntryStation chosen = StationNumberOfEntry(lstSysteme->currentText());
    // An entry without a recognisable station number counts as not fetched, so the user gets the
    // stronger warning instead of skipping it.
    const bool fetched = chosen.kind == EntryNumber::Found && BKJournalFetched.count(chosen.nr) > 0;
    if (!fetched
        && !Prompt::askYesNo(QStringLiteral("Die Journaldaten wurden nicht abgeholt. Sollen diese trotzdem gelöscht "
                                            "werden (NICHT EMPFOHLEN)?")))
        return;
    // Asked in either case, so even a fetched journal is not cleared without a confirmation.
    if (!Prompt::askYesNo(QStringLiteral("Diese Funktion kann bis zu 10 Minuten dauern. Weiter?")))
        return;
    StationCommand command = FetchCommand(QStringLiteral("MJC"), ReplyRoutine::RequestData, QStringLiteral("0123"), 11);
    Exchange(command, [](const CommandOutcome& outcome) {
        const QString message = CardReplyMessage(outcome.data);
        Warn(message.isEmpty() ? QStringLiteral("Funktion ausgeführt") : message);
    });
}

void frmWartung::btnATMReset_Click()
{
    StationCommand command = FetchCommand(QStringLiteral("U1"), ReplyRoutine::SendCommand, QStringLiteral("0"));
    // Set after FetchCommand, which has no parameter for it; the count and clear commands keep the
    // default.
    command.busy = BusyAnswer::NoLeaves;
    Exchange(command, [](const CommandOutcome& outcome) {
        // Only 0 is success. A missing answer gives a different letter and is reported with the
        // same message as a refusal.
        if (outcome.letter() != QLatin1String("0"))
            Warn(QStringLiteral("Fehler beim Übertragen des Befehls"));
    });
}
