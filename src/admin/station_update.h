#pragma once
#include "link/link_state.h"
#include "stock/pump_config.h"

#include <QString>
#include <functional>

class LinkProgress;

// Sends a station its pump assignment over link linkIndex (InterfaceTable entry + 1): for
// pumps A to D the price and then the label, then the lock mask, each once (the retries are
// the send routine's), and at last X7, whose reply is not weighed. showStep gets "Preis 1",
// "Sorte 1" ... "Sperren" before each message. A refusal ("1") is reported as "Station in
// Verwendung, Funktion nicht möglich" and ends the series, as does a failure the send
// routine has reported; what the station took before stays there. True when every price,
// label and the mask were taken.
bool SendPumpAssignment(const StationLink& station, int linkIndex, const StationConfigRecord& record,
                        LinkProgress* progress, const std::function<void(const QString&)>& showStep);
