#pragma once

// Holds back a close request to a window that a running modal dialog stands in front of.
//
// The window manager's close box and the keyboard cannot reach such a window: Qt blocks them
// while the dialog runs. A close that comes another way (an assistive tool's "close" action,
// a close() of the program) would still hide the window, and delete it when it is one that
// goes when closed, while the handler that opened the dialog waits in the dialog's exec()
// with the window's objects (the dialog among them) on its stack.
//
// While a DialogCloseHold lives, every such close is held back. It is carried out once no
// dialog stands in front of the window any more and the program waits for input again (the
// handler that opened the dialog has returned by then), unless the window has been hidden
// meanwhile, or a station exchange or a menu runs then: their own rules come first.
class DialogCloseHold {
public:
    DialogCloseHold();
    ~DialogCloseHold();
    DialogCloseHold(const DialogCloseHold&) = delete;
    DialogCloseHold& operator=(const DialogCloseHold&) = delete;

    // Closes held back and not carried out yet.
    static int Pending();
};
