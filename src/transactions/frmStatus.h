#pragma once
#include <QDialog>
#include <QString>

class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

// The status texts of hand-made fuellings (table Status): pick one for the editor, add,
// change and delete the user's own. "Fremdtankung", "Eigentankung" and every text that
// begins with "System" are fixed; "System" is offered once plainly and once per station
// with the station's short name after it.
class frmStatus : public QDialog {
    Q_OBJECT
public:
    explicit frmStatus(QWidget* parent = nullptr);

    // The chosen text; "" when the window closed without a choice.
    QString Continue;

    void CreateWindowContent();
    void EnableControls();
    void DisableControls();

    // The buttons' handlers.
    void Neu();
    void Bearbeiten();
    void Loeschen();
    void Auswaehlen();
    void Schliessen();
    void EditWeiter();
    void EditAbbrechen();

    // Texts that can be neither changed nor deleted here.
    static bool IsProtected(const QString& text);

    QWidget* pnlButtons = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnSelect = nullptr;
    QPushButton* btnHelp = nullptr;
    QPushButton* btnNeu = nullptr;
    QPushButton* btnEdit = nullptr;
    QPushButton* btnDelete = nullptr;
    QListWidget* lstStatus = nullptr;
    QWidget* pnlEdit = nullptr;
    QLineEdit* txtEdit = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QString EditMode;   // "N" while a new text is entered, "E" while one is changed
    void closeEditPanel();
};
