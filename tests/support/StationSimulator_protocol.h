#pragma once
#include <QString>
#include <QStringList>

struct StationTerminal;

// The terminal's free-text protocol output: "A0" with a mode digit starts it ("1" or "2"),
// "A00" stops it; a terminal without the function answers "?".
struct ProtocolTerminal {
    bool offered = true;
    int mode = 0; // 0 off, else the mode digit it was started with
    QStringList startedModes;
};

QString answerProtocol(StationTerminal& terminal, const QString& command);
