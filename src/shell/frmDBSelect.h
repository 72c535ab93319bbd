#pragma once
#include <QDialog>

class QComboBox;
class QLabel;
class QPushButton;

// Choice of another database of the INI list ("Databases", "Database_1", "Database_2", ...).
// NewDB holds the chosen path after the dialog, or "" when nothing was chosen.
class frmDBSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmDBSelect(QWidget* owner = nullptr);

    QString NewDB;

    // The databases the INI file offers, numbered from 1 up to the first missing number.
    static QStringList OfferedDatabases();

    void btnQuit_Click();
    void btnAbbrechen_Click();

    QComboBox* lstDatabases;
    QLabel* Label1;
    QPushButton* btnQuit;
    QPushButton* btnAbbrechen;

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
