/*
 * Provides the about window and the free functions behind it: the version line, a logo painted in
 * code and the support mail. A click on the mail button goes to SendSupportMail, which reads the
 * address from the INI file, builds a mailto link and hands it to the desktop; an empty address or
 * a failed hand-over ends in a warning. The functions keep no state and do not need the window, so
 * the login dialog can use the logo too.
 */
#include "shell/frmInfo.h"

#include "platform/Prompt.h"
#include "platform/Twips.h"
#include "shell/AppInfo.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/window_utils.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// The shell's result when the program for a link cannot be found.
constexpr int kShellFileNotFound = 2;
}

QString AboutVersionLine()
{
    return AppInfo::kProductName + QLatin1Char(' ') + AppInfo::versionText() + QStringLiteral(" 10.01.2012");
}

QPixmap MakerLogo()
{
    // Both discs share the centre of the 96 pixel square: the outer one starts at 4 and is 88
    // wide, the inner one starts at 28 and is 40 wide, so 4 + 44 and 28 + 20 both give 48.
    QImage image(96, 96, QImage::Format_RGB32);
    image.fill(Qt::white); // the background the logo is cut from
    QPainter p(&image);
    // Without antialiasing the pixels at the edge of the disc are either blue or pure white;
    // blended ones would no longer match the background colour.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 51, 153));
    p.drawEllipse(QRect(4, 4, 88, 88));
    p.setBrush(QColor(255, 204, 0));
    p.drawEllipse(QRect(28, 28, 40, 40));
    // Painting ends before the image is converted, so that the pixmap gets the finished picture.
    p.end();
    return QPixmap::fromImage(image);
}

QString SupportMailLink(const QString& address)
{
    // The blanks in the subject stay as they are; SendSupportMail parses the link in tolerant
    // mode, which encodes them.
    return QStringLiteral("mailto:") + address + QStringLiteral("?Subject=") + QStringLiteral("Quorvel Support Anfrage")
        + QStringLiteral("&Body=");
}

QString ShellOpenErrorText(int shellResult)
{
    switch (shellResult) {
    case 0:
    case 8: return QStringLiteral("Interner Fehler: Out of memory");
    case 2: return QStringLiteral("Email Programm nicht gefunden");
    case 3: return QStringLiteral("Pfad zum Email Programm nicht gefunden");
    case 5: return QStringLiteral("Zugang zum Email Programm verweigert");
    case 11: return QStringLiteral("Ungültiges Datenformat");
    case 26: return QStringLiteral("Abbruch wegen eines SHARE-Fehlers auf diesem Computer");
    case 27:
    case 31: return QStringLiteral("Verknüpfung zum Email Programm auf diesem Computer ungültig");
    case 28: return QStringLiteral("Abbruch wwegen Zeitüberlauf im Verbindungskanal (DDE)");
    case 29: return QStringLiteral("Erstellung des Verbindungskanals nicht möglich (DDE)");
    case 30: return QStringLiteral("Verbindung zum Email Programm wegen Überlastung des Verbindungskanals nicht möglich");
    case 32: return QStringLiteral("Eine erforderliche Bibliotheksdatei wurde auf diesem Computer nicht gefunden");
    // SendSupportMail takes an empty text as nothing to report and shows no message.
    default: return {};
    }
}

void SendSupportMail()
{
    const QString address = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("SupportMailAddress"), QString());
    if (address.isEmpty()) {
        Prompt::message(QStringLiteral("Keine Email Adresse angegeben"), Prompt::Icon::Warning);
        return;
    }
    // the desktop only says yes or no: no is "no mail program"
    const QUrl link(SupportMailLink(address), QUrl::TolerantMode);
    const QString error = OpenUrl(link) ? QString() : ShellOpenErrorText(kShellFileNotFound);
    if (!error.isEmpty())
        Prompt::message(QStringLiteral("Fehler beim Senden der Nachricht: ") + error, Prompt::Icon::Warning);
}

frmInfo::frmInfo(QWidget* mainWindow)
    : QDialog(mainWindow, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmInfo"));
    // Without a main window the caption falls back to the fixed one and the icon is left at its
    // default.
    setWindowTitle(mainWindow ? mainWindow->windowTitle() : AppInfo::kMainCaption);
    if (mainWindow)
        setWindowIcon(mainWindow->windowIcon());
    setFixedSize(Twips::toPixels(6150), Twips::toPixels(3120));

    pctORBA = new QLabel(this);
    pctORBA->setObjectName(QStringLiteral("pctORBA"));
    pctORBA->setPixmap(MakerLogo());
    // The label is held to the size of the picture, so the layout cannot stretch it.
    pctORBA->setFixedSize(pctORBA->pixmap().size());

    lblVersion = new QLabel(AboutVersionLine(), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->setAlignment(Qt::AlignCenter);

    Label3 = new QLabel(QStringLiteral("Unterstützung per Email anfordern:"), this);
    Label3->setObjectName(QStringLiteral("Label3"));

    btnEmail = new QPushButton(QStringLiteral("!"), this);
    btnEmail->setObjectName(QStringLiteral("btnEmail"));
    btnEmail->setToolTip(QStringLiteral("Email Programm starten"));
    QFont bold; // only the weight is set: the family follows the window
    bold.setBold(true);
    btnEmail->setFont(bold);
    // Auto default is off here and on the close button, so that QDialog does not make one of them
    // the target of Enter.
    btnEmail->setAutoDefault(false);

    btnQuit = new QPushButton(QStringLiteral("&Schließen"), this);
    btnQuit->setObjectName(QStringLiteral("btnQuit"));
    btnQuit->setToolTip(QStringLiteral("Fenster schließen"));
    btnQuit->setAutoDefault(false);

    auto* top = new QHBoxLayout;
    top->addWidget(pctORBA);
    top->addWidget(lblVersion, 1);
    auto* mail = new QHBoxLayout;
    mail->addWidget(Label3);
    mail->addWidget(btnEmail);
    mail->addStretch(1);
    mail->addWidget(btnQuit);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(mail);

    ShapePictureBox(pctORBA);
    ApplyGlobalFont(this);
    // The help topic is looked up by the object name, so the name set at the top has to be in
    // place by now.
    InstallHelpContext(this, HelpContextId(objectName()));

    connect(btnQuit, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnEmail, &QPushButton::clicked, this, &frmInfo::btnEmail_Click);
}

void frmInfo::btnEmail_Click()
{
    SendSupportMail();
}
