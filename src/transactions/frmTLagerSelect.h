#pragma once
#include <QDialog>

class QLabel;
class QListWidget;
class QPushButton;

// The chooser of the tank that gets back the fuel of a deleted fuelling. The opener fills
// lstLager (each line begins with the tank number) and selects a line; the chooser adds none.
class frmTLagerSelect : public QDialog {
    Q_OBJECT
public:
    explicit frmTLagerSelect(QWidget* parent = nullptr);

    // The chosen tank number (Lager.Nr); -1 when the window was left without a choice.
    qint32 Continue = -1;

    void btnQuit_Click();
    void btnAbbrechen_Click();

    QLabel* Label1 = nullptr;
    QListWidget* lstLager = nullptr;
    QPushButton* btnQuit = nullptr;
    QPushButton* btnAbbrechen = nullptr;

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    bool chosen_ = false;
};
