#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The grade names of fuellings made outside the own stations (table FremdSorten): the
// fuelling editors pick one here for such a fuelling, and the list is kept in the same
// window (new name, changed name, deletion without a question).
class frmFremdSorten : public QDialog {
    Q_OBJECT
public:
    explicit frmFremdSorten(QWidget* parent = nullptr);

    // The picked name; "" when the window closed any other way than with "&Auswählen".
    QString Continue;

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
    QListWidget* lstSorten = nullptr;
    QWidget* pnlEdit = nullptr;
    QLineEdit* txtEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    // The close box and Escape: closed without a choice.
    void reject() override;

private:
    QString EditMode;   // "N" while a new name is entered, "E" while the selected one is changed
    void closeEditPanel();
};

// The outside grade chooser of the fuelling editors: the window shown modal in the middle of
// the screen; the picked name, or "" when none was picked.
QString PickForeignGradeName(QWidget* parent);
