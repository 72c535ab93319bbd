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
    // the text is put together as a QString: gcc 12 warns falsely of an overflow (in its own
    // string header) when a literal is added to a std::string here and inlined at -O2
    for (const Scripted& s : queue_) {
        const QString expected =
            s.expected.isEmpty() ? QStringLiteral("(any text)") : QLatin1Char('"') + s.expected + QLatin1Char('"');
        ADD_FAILURE() << "message box never shown: " << expected.toStdString();
    }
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
