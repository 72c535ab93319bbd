#pragma once
#include <QDialog>
#include <QString>
#include <QStringList>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// A small modal list of names kept in one table: an editor picks one of them ("&Auswählen"),
// and the list is kept up in the same window: a new name or a changed one is typed into the
// edit panel that lies over the top of the list, a deletion goes without a question. The
// windows that use it name their table's calls and their own layout; the handlers and the
// rules of the panel are the same for all.
class ListPicker : public QDialog {
    Q_OBJECT
public:
    // The picked name; "" when the window closed any other way than with "&Auswählen".
    QString Continue;

    // Fills the list from the table and selects the first entry; a table that cannot be read
    // leaves the list empty with a warning, and the window stays usable.
    void CreateWindowContent();
    void EnableControls();
    void DisableControls();

    // The buttons' handlers.
    void btnQuit_Click();
    void btnSelect_Click();
    void btnNeu_Click();
    void btnEdit_Click();
    void btnDelete_Click();
    void btnOK_Click();
    void btnCancel_Click();

    QWidget* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnNeu = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QListWidget* lstEntries = nullptr;
    QWidget* pnlEdit = nullptr;
    QLineEdit* txtEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The close box and Escape: closed without a choice.
    void reject() override;

protected:
    // The controls are made here, named for the tests and the help; the window lays them out.
    // listName: the list's objectName; maxLength: the longest name the table takes.
    ListPicker(QWidget* parent, Qt::WindowFlags flags, const char* listName, int maxLength);

    // The window's caption, set when its content is made.
    virtual QString Caption() const = 0;
    // The table's calls (they throw on a failing read or write).
    virtual QStringList LoadEntries() = 0;
    virtual void AddEntry(const QString& name) = 0;
    virtual void RenameEntry(const QString& old, const QString& name) = 0;
    virtual void DeleteEntry(const QString& name) = 0;
    // The warning when an entry may not be changed (deleting false) or deleted; "" when it may.
    virtual QString Refusal(const QString& name, bool deleting) const;

private:
    // The current entry's text, or nothing after the warning of an invalid choice.
    bool currentEntry(QString& text);
    void openEditPanel(const QString& mode, const QString& text);
    void closeEditPanel();

    QString EditMode;   // "N" while a new name is entered, "E" while the selected one is changed
};
