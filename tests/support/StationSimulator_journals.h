#pragma once
#include <QString>

struct StationTerminal;

// The terminal's journals and storage.
struct JournalTerminal {
};

// Answers the commands of this area; "" for any other, which the terminal then answers itself.
QString answerJournals(StationTerminal& terminal, const QString& command);
