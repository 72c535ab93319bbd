/*
 * Shows a message box, or hands the request to a replacement handler when one is set. The
 * shorthands pack their arguments into a Request and go through show(), which looks at the one
 * shared handler on each call and otherwise builds a QMessageBox with German captions. That box
 * blocks until it is answered, and the pressed button is then turned back into an Answer.
 */
#include "platform/Prompt.h"

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <vector>

namespace {

// A static inside the function is constructed on first use, so the handler is ready even for a
// caller that runs during static initialization.
Prompt::Handler& handler()
{
    static Prompt::Handler h;
    return h;
}

Prompt::Answer showMessageBox(const Prompt::Request& r)
{
    using Prompt::Answer;
    // With no active window the parent is null and the box stands on its own.
    QMessageBox box(QApplication::activeWindow());
    box.setWindowTitle(r.title);
    // The messages break their lines the old way, with a bare CR or CR LF; a Qt label
    // only breaks at LF.
    QString text = r.text;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    box.setText(text);
    switch (r.icon) {
    case Prompt::Icon::None: box.setIcon(QMessageBox::NoIcon); break;
    case Prompt::Icon::Information: box.setIcon(QMessageBox::Information); break;
    case Prompt::Icon::Warning: box.setIcon(QMessageBox::Warning); break;
    case Prompt::Icon::Critical: box.setIcon(QMessageBox::Critical); break;
    case Prompt::Icon::Question: box.setIcon(QMessageBox::Question); break;
    }
    // The order of the choices is the button order that defaultButton counts in.
    struct Choice { const char* caption; QMessageBox::ButtonRole role; Answer answer; };
    std::vector<Choice> choices;
    switch (r.buttons) {
    case Prompt::Buttons::Ok:
        choices = {{"OK", QMessageBox::AcceptRole, Answer::Ok}};
        break;
    case Prompt::Buttons::OkCancel:
        choices = {{"OK", QMessageBox::AcceptRole, Answer::Ok},
                   {"Abbrechen", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    case Prompt::Buttons::YesNo:
        choices = {{"&Ja", QMessageBox::YesRole, Answer::Yes},
                   {"&Nein", QMessageBox::NoRole, Answer::No}};
        break;
    case Prompt::Buttons::YesNoCancel:
        choices = {{"&Ja", QMessageBox::YesRole, Answer::Yes},
                   {"&Nein", QMessageBox::NoRole, Answer::No},
                   {"Abbrechen", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    case Prompt::Buttons::RetryCancel:
        choices = {{"&Wiederholen", QMessageBox::AcceptRole, Answer::Retry},
                   {"Abbrechen", QMessageBox::RejectRole, Answer::Cancel}};
        break;
    case Prompt::Buttons::AbortRetryIgnore:
        // Same caption as the cancel button of the other sets, but here the answer is Abort.
        choices = {{"&Abbrechen", QMessageBox::RejectRole, Answer::Abort},
                   {"&Wiederholen", QMessageBox::AcceptRole, Answer::Retry},
                   {"&Ignorieren", QMessageBox::ActionRole, Answer::Ignore}};
        break;
    }
    std::vector<QPushButton*> buttons;
    for (const Choice& c : choices)
        buttons.push_back(box.addButton(QString::fromUtf8(c.caption), c.role));
    // Keeps the index inside the list: for three buttons, 5 becomes 2 and -1 becomes 0.
    const auto def = static_cast<size_t>(std::clamp(r.defaultButton, 0, int(buttons.size()) - 1));
    box.setDefaultButton(buttons[def]);
    box.exec();
    // buttons and choices were filled in step, so one index serves both.
    for (size_t i = 0; i < buttons.size(); ++i)
        if (box.clickedButton() == buttons[i])
            return choices[i].answer;
    // closed with Escape or the title bar: the cancelling answer
    switch (r.buttons) {
    case Prompt::Buttons::Ok: return Answer::Ok;
    case Prompt::Buttons::YesNo: return Answer::No;
    case Prompt::Buttons::AbortRetryIgnore: return Answer::Abort;
    default: return Answer::Cancel;
    }
}

} // namespace

namespace Prompt {

Answer show(const Request& request)
{
    if (handler())
        return handler()(request);
    return showMessageBox(request);
}

Answer message(const QString& text, Icon icon, const QString& title)
{
    return show({text, title, icon, Buttons::Ok, 0});
}

Answer ask(const QString& text, Buttons buttons, Icon icon, const QString& title, int defaultButton)
{
    return show({text, title, icon, buttons, defaultButton});
}

Handler setHandler(Handler h)
{
    // The old handler is moved out before the new one takes its place, so a test can put it back
    // afterwards.
    Handler old = std::move(handler());
    handler() = std::move(h);
    return old;
}

} // namespace Prompt
