#pragma once
#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;

// The about window: the program's version and a button that starts the user's mail program
// with a support request to the address of "SupportMailAddress". Shown modal and centred by
// the main window; its caption and icon are the main window's at that moment.
class frmInfo : public QDialog {
    Q_OBJECT
public:
    explicit frmInfo(QWidget* mainWindow = nullptr);

private:
    void btnEmail_Click();

    QLabel* pctORBA;
    QLabel* lblVersion;
    QLabel* Label3;
    QPushButton* btnEmail;
    QPushButton* btnQuit;
};

// "Quorvel 3.0.0 10.01.2012": the product, its version and the date of the release.
QString AboutVersionLine();

// The maker's logo on a plain background, for the about and login windows.
QPixmap MakerLogo();

// The support request as a mail link to the address.
QString SupportMailLink(const QString& address);

// The text for a failed hand-over of the mail link, by the old shell's result codes;
// "" for success and for codes without a text.
QString ShellOpenErrorText(int shellResult);

// Starts the mail program with a support request, or tells why it cannot.
void SendSupportMail();
