#pragma once
#include "link/link_state.h"

#include <QString>
#include <functional>

class LinkProgress;

// What one station's step made of its command.
enum class StationStepResult {
    Accepted,   // the station took it: it renews its checksum (X7) before the next station
    PassedOver, // the user chose to go on without this station: no X7 here
    Stop,       // refused or failed (reported by the step): the pass ends with false
};

// The step of one station: sends the station its command(s) over link linkIndex
// (InterfaceTable entry + 1) and reports what came of it, with its own messages.
using StationStep = std::function<StationStepResult(const StationLink& station, int linkIndex)>;

// Carries one master-data change to every active station, the same way for every kind of
// record (staff, vehicles, pump prices and labels): the status line shown, AbortRequested
// cleared, in connection mode 1 the links opened; every active station asked whether it is
// ready ("Funktion abgebrochen, da keine Station aktiviert ist" when none is active; a
// station not ready ends the pass with the transport's messages alone); then station after
// station in InterfaceTable order the step, and after each accepted step X7. The first stop
// ends the pass; the stations served before keep what they got. At the end, on every path,
// the links are closed again in connection mode 1 and the status line is emptied and hidden.
// True when every active station was served (or passed over by the user's choice).
bool RunMasterDataPass(LinkProgress* progress, const StationStep& step);

// The pass of a stored record (staff, vehicle, account) with the stations' reply table:
// "0" stored (then X7), "1" in use, "2" (a new record: the ID is there already; a change: the
// ID is missing) asks whether to go on without this station, "3" no free memory, anything
// else a failed transfer; each refusal with its message. frame builds the command for a
// station.
using StationFrame = std::function<QString(const StationLink& station)>;
bool StoreRecordAtStations(const StationFrame& frame, bool isNew, LinkProgress* progress);
// The pass of a delete ("0" deleted, then X7; "1" in use; "2" unknown there, go on?).
bool DeleteRecordAtStations(const StationFrame& frame, LinkProgress* progress);

// False, after a warning, for a Nr the stations cannot be told about: only five hexadecimal
// digits reach the ID8, so a Nr above FFFFF would reach them as the ID8 of another entry,
// which a change would overwrite and a delete remove.
bool StationNrSendable(qint64 nr);

// GenerateEepromChecksum: "%" + SystemID + "X7", checksum, LF CR.
QString ChecksumCommandFrame(const QString& systemId);
// Sends X7 to a station; true when it answered "0".
bool GenerateEepromChecksum(const StationLink& station, int linkIndex, LinkProgress* progress);
