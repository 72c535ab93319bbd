#pragma once
#include <QString>
#include <functional>

// Every message box of the program goes through here, so that tests can answer them.
namespace Prompt {

enum class Icon { None, Information, Warning, Critical, Question };
enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel, RetryCancel, AbortRetryIgnore };
enum class Answer { Ok, Cancel, Yes, No, Retry, Abort, Ignore };

// The title of the program's boxes, and the application title shown by a box that names none.
inline const QString kTitle = QStringLiteral("Quorvel 3");
inline const QString kAppTitle = QStringLiteral("Quorvel");

struct Request {
    QString text;
    QString title = kTitle;
    Icon icon = Icon::None;
    Buttons buttons = Buttons::Ok;
    int defaultButton = 0; // index of the default button, 0 = the first
};

using Handler = std::function<Answer(const Request&)>;

Answer show(const Request& request);

// Shorthands for the common boxes.
Answer message(const QString& text, Icon icon = Icon::None, const QString& title = kTitle);
Answer ask(const QString& text, Buttons buttons = Buttons::YesNo, Icon icon = Icon::Question,
           const QString& title = kTitle, int defaultButton = 0);
inline bool askYesNo(const QString& text, Icon icon = Icon::Question, const QString& title = kTitle,
                     int defaultButton = 0)
{
    return ask(text, Buttons::YesNo, icon, title, defaultButton) == Answer::Yes;
}

// Replaces the handler (tests); an empty handler restores the real message box.
// Returns the previous handler.
Handler setHandler(Handler handler);

} // namespace Prompt
