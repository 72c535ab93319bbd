#pragma once

class QWidget;

// Keeps the user out of a running station exchange.
//
// A station exchange waits in the event loop (the program stays single-threaded), so while
// it waits every window event would run: the close box, Esc, a second click on the same
// button, another command, an access key, the mouse wheel. Any of them would re-enter code
// that is halfway through (a second series on the same link, a second edit of the same
// record) or tear down the window whose handler is still on the stack.
//
// While at least one ExchangeGuard lives, an application-wide event filter
//  - holds back mouse clicks, keys, shortcuts (access keys), the wheel and context menus to
//    every widget but those marked KeepUsable (the abort buttons, the main window's status
//    line) and the modal windows opened during the exchange (its own questions and warnings);
//  - stops every close request to another window: refused when the guard of that window says
//    so, otherwise remembered and carried out once the handler that started the exchange has
//    returned to the event loop it was called from (as Qt's deleteLater is), so that no
//    window is closed, let alone deleted, under its own handler.
//
// Guards nest: every station wait takes one (link layer), and a command that spans several
// exchanges and its own clean-up takes one around all of it, naming its window.
class ExchangeGuard {
public:
    enum class Closing {
        Defer,  // a close of the window waits until the handler has returned
        Refuse, // a close of the window during the exchange is dropped
    };

    // window: the window whose command runs (nullptr for a wait of the link layer); closing
    // says what a close request to it does meanwhile.
    explicit ExchangeGuard(QWidget* window = nullptr, Closing closing = Closing::Defer);
    ~ExchangeGuard();
    ExchangeGuard(const ExchangeGuard&) = delete;
    ExchangeGuard& operator=(const ExchangeGuard&) = delete;

    // An exchange runs: input is held back.
    static bool Held();
    // Marks a control that stays usable while an exchange waits (an abort button, the status
    // line that asks a running operation to stop).
    static void KeepUsable(QWidget* control);
    // Close requests remembered while the guard is held.
    static int PendingCloses();
};
