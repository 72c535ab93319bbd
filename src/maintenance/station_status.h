#pragma once
#include "platform/Prompt.h"

#include <QString>

// What the status button of the maintenance window shows for a station's answer: the usage
// marks of U in the standard mode, the decoded status of U0 in the mode "ATM". Plain
// functions from the reply to the message box.

struct StatusMessage {
    QString text;
    Prompt::Icon icon = Prompt::Icon::Warning;
    QString title = Prompt::kTitle;
};

// The usage value of U (-1 not known, 0 free, 8 locked, 9 operator mode, else usage bits
// 0 to 3) as its message; every one a warning titled "Quorvel 3".
StatusMessage UsageStatusMessage(int usage);

// The status reply of U0 (reply letter first, "-1" when not asked, "" when not answered) as
// its message. The decoded report and the texts of a reply letter other than "0" show in a
// plain box that names no title of its own; its lines are joined by a line feed alone. A
// lock digit that is no digit ends the decode with the type error's message.
StatusMessage AtmStatusMessage(const QString& reply);
