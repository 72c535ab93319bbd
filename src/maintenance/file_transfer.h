#pragma once
#include "link/link_state.h"

#include <QString>
#include <functional>

class LinkProgress;

// How a file transfer ended.
struct FileTransferResult {
    bool opened = false;   // the file could be read
    int sent = 0;          // records that went out (answered or not)
    int stored = 0;        // records the station answered "0"
    bool stopped = false;  // ended before the end of the file (refusal, no reply, abort)
    bool checksumSent = false; // X7 went out at the end
};

// What a transfer needs of the window it runs in.
struct FileTransferHooks {
    // A system-data record was answered: the station has left its locked state.
    std::function<void()> systemDataAnswered;
    // Lets pending window events run (the abort button) before each line.
    std::function<void()> processEvents;
};

// Sends a master-data file to the station of InterfaceTable entry `entry`, line by line: every
// line whose first character names a record ("P", "F", "A", "S", "V") becomes its station
// command through the record builders, other lines and lines a builder rejects (headers) are
// passed over. Replies, the no-reply question and the abort act as the transfer has always
// done; when the last line read was a staff, vehicle or language line the station is told to
// renew its checksum (X7) at the end, also after a stop. The messages are shown here.
// A file at a name the program makes (the settings name it) is read only when it is a plain
// file of its own (see PlainFile); one the user picked in a dialog is read as the user chose.
FileTransferResult SendFileToStation(const QString& path, int entry, LinkProgress* progress,
                                     const FileTransferHooks& hooks = {}, bool pickedByUser = false);

// The reply letters a system-data record accepts: the fault letters "@" to "_", a blank,
// and "0" to "2".
QString SystemDataReplyLetters();

// The per-station name of a file configured for all stations: "_" and the station number
// before the first "." of the file's own name ("Quorvel.sys" -> "Quorvel_3.sys"), appended to
// a name without one; the same rule as the fuel-data files.
QString StationSystemFileName(const QString& configuredName, qint32 stationNr);

// Why the account file may not go to a card-terminal station, from its U0 status (reply
// letter, then the status characters: 3 the automat state, 4 the lock flags); "" when it may.
QString AtmTransferRefusal(const QString& status);
// The same for a delete of the station's vehicle or language entries (the automat must be
// ready, "I").
QString AtmDeleteRefusal(const QString& status);
