#pragma once
#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

// The login dialog: name and password, optionally remembered (scrambled) in the INI file.
// It sets LoggedInUser and UserPassword; "&Abbrechen" closes it with Cancelled, after which
// the caller ends the program.
class frmPwd : public QDialog {
    Q_OBJECT
public:
    enum Outcome { Cancelled = 0, Confirmed = 1 };

    explicit frmPwd(QWidget* parent = nullptr);

    // The handlers, callable without showing the dialog.
    void LoadSavedLogin();        // fills the fields from the saved login
    void Weiter();                // takes name and password, saves or forgets them, closes
    void Abbrechen();             // closes with Cancelled
    void UsernameEnter();         // Enter in the name field
    void KennwortEnter();         // Enter in the password field: closes, the INI untouched

    QLabel* lblTitel = nullptr;
    QLabel* lblName = nullptr;
    QLabel* Label1 = nullptr;
    QLineEdit* txtUsername = nullptr;
    QLineEdit* txtKennwort = nullptr;
    QCheckBox* chkSave = nullptr;
    QPushButton* btnWeiter = nullptr;
    QPushButton* btnAbbrechen = nullptr;
    QLabel* pctORBA = nullptr;

    void done(int result) override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};
