#pragma once
#include "platform/Prompt.h"

#include <QString>
#include <deque>
#include <vector>

// Answers message boxes from a queue and records every box shown while it lives.
// A box with no queued answer fails the test and is answered Cancel; an answer still queued
// when the prompt goes away fails the test too: the box it was meant for never came.
class ScriptedPrompt {
public:
    ScriptedPrompt();
    ~ScriptedPrompt();
    ScriptedPrompt(const ScriptedPrompt&) = delete;
    ScriptedPrompt& operator=(const ScriptedPrompt&) = delete;

    // Queues an answer; when expectedText is given, the box's text must contain it.
    ScriptedPrompt& answer(Prompt::Answer a, const QString& expectedText = {});
    // Queues an OK for a plain message box.
    ScriptedPrompt& ok(const QString& expectedText = {}) { return answer(Prompt::Answer::Ok, expectedText); }

    const std::vector<Prompt::Request>& shown() const { return shown_; }
    QStringList texts() const;
    size_t pending() const { return queue_.size(); }

private:
    struct Scripted { Prompt::Answer answer; QString expected; };
    std::deque<Scripted> queue_;
    std::vector<Prompt::Request> shown_;
    Prompt::Handler previous_;
};
