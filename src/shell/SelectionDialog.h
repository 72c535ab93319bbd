#pragma once
#include <QDialog>

class QFocusEvent;
class QKeyEvent;
class QLineEdit;
class QPushButton;

// What the selection dialogs share (the report's set-up, the invoice run's selection and the
// fuelling list's): a dialog of fixed size with its title and close box. A watched entry box
// turns yellow while it has the focus and back when it loses it; the dialog then looks at the
// entry (EntryLeft). Escape cancels as the dialog's cancel button does. From its closing on,
// Closed() is true: the box that had the focus loses it as the window goes, and an entry
// nobody wants any more is not checked.
class SelectionDialog : public QDialog {
    Q_OBJECT
public:
    void done(int result) override;
    // A number criterion's operator button to its next operator ("=", ">", "<").
    void SetOperator(QPushButton* button);

protected:
    explicit SelectionDialog(QWidget* parent);

    // Watches a box as above.
    void WatchEntry(QLineEdit* box);
    // A watched box lost the focus; its colour is back already.
    virtual void EntryLeft(QLineEdit* box, const QFocusEvent* event) = 0;
    // What Escape does: the dialog's cancel.
    virtual void Cancel() = 0;
    bool Closed() const { return closed_; }

    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool closed_ = false;
};
