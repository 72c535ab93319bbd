#include "support/ScriptedPrompt.h"

#include <gtest/gtest.h>

ScriptedPrompt::ScriptedPrompt()
{
    previous_ = Prompt::setHandler([this](const Prompt::Request& r) {
        shown_.push_back(r);
        if (queue_.empty()) {
            ADD_FAILURE() << "unexpected message box: " << r.text.toStdString();
            return Prompt::Answer::Cancel;
        }
        Scripted s = queue_.front();
        queue_.pop_front();
        if (!s.expected.isEmpty()) {
            EXPECT_TRUE(r.text.contains(s.expected))
                << "box text \"" << r.text.toStdString() << "\" lacks \"" << s.expected.toStdString() << "\"";
        }
        return s.answer;
    });
}

ScriptedPrompt::~ScriptedPrompt()
{
    Prompt::setHandler(std::move(previous_));
    for (const Scripted& s : queue_)
        ADD_FAILURE() << "message box never shown: "
                      << (s.expected.isEmpty() ? std::string("(any text)") : "\"" + s.expected.toStdString() + "\"");
}

ScriptedPrompt& ScriptedPrompt::answer(Prompt::Answer a, const QString& expectedText)
{
    queue_.push_back({a, expectedText});
    return *this;
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto& r : shown_)
        out << r.text;
    return out;
}
