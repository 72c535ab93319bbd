#pragma once
#include <QString>

// Where a long operation (a station exchange, a file job) reports how far it has come: the
// progress caption of the window that started it ("3, Wiederversuch 1", "Tankung 4"). Windows
// implement it over their own controls; the code that reports knows no widget. A procedure
// given none reports nothing.
class LinkProgress {
public:
    virtual ~LinkProgress() = default;
    // The caption; an empty text clears it.
    virtual void SetStatus(const QString& text) = 0;
    // Shows or hides the caption (the modem shows it while it dials).
    virtual void ShowStatus(bool visible) = 0;
};
