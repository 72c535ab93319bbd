/*
 * Asks for user name and password and puts them into the shared Shell state. The constructor fills
 * the fields from the INI file, undoing the scrambling with the key used for saving. Weiter
 * confirms and also saves or clears the stored login; Enter in the password field confirms without
 * touching the INI file. The event filter handles Enter and the focus colours of the fields. A
 * cancelled dialog also copies the name to LoggedInUser on its way through done, so the caller has
 * to go by the result code.
 */
#include "shell/frmPwd.h"

#include "shell/frmInfo.h"
#include "shell/help_topics.h"
#include "shell/ini_access.h"
#include "shell/login.h"
#include "shell/shell_state.h"
#include "shell/window_utils.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The password field shows "*" for every character, as it always has.
class StarPasswordStyle : public QProxyStyle {
public:
    // Answers the one hint for the mask character and passes the others on to the underlying
    // style.
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Limit in characters for both text fields. QLineEdit also cuts text set by code, so a saved name
// of 40 characters would be loaded as its first 32.
constexpr int kMaxInput = 32;

} // namespace

frmPwd::frmPwd(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmPwd"));
    setWindowTitle(QStringLiteral("Anmelden"));
    setModal(true);

    pctORBA = new QLabel(this);
    pctORBA->setObjectName(QStringLiteral("pctORBA"));
    pctORBA->setPixmap(MakerLogo());
    pctORBA->setFixedSize(pctORBA->pixmap().size());
    lblTitel = new QLabel(QStringLiteral("Quorvel"), this);
    lblTitel->setObjectName(QStringLiteral("lblTitel"));
    lblTitel->setAlignment(Qt::AlignCenter);
    QFont big = lblTitel->font();
    big.setBold(true);
    big.setPointSizeF(big.pointSizeF() * 2);
    lblTitel->setFont(big);

    lblName = new QLabel(QStringLiteral("Name"), this);
    lblName->setObjectName(QStringLiteral("lblName"));
    Label1 = new QLabel(QStringLiteral("Kennwort"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtUsername = new QLineEdit(this);
    txtUsername->setObjectName(QStringLiteral("txtUsername"));
    txtUsername->setMaxLength(kMaxInput);
    txtKennwort = new QLineEdit(this);
    txtKennwort->setObjectName(QStringLiteral("txtKennwort"));
    txtKennwort->setMaxLength(kMaxInput);
    txtKennwort->setEchoMode(QLineEdit::Password);
    auto* star = new StarPasswordStyle;
    // QWidget::setStyle does not take ownership of the style, so the dialog becomes its parent and
    // deletes it.
    star->setParent(this);
    txtKennwort->setStyle(star);
    chkSave = new QCheckBox(QStringLiteral("Name und Kennwort speichern"), this);
    chkSave->setObjectName(QStringLiteral("chkSave"));

    btnWeiter = new QPushButton(QStringLiteral("&Weiter"), this);
    btnWeiter->setObjectName(QStringLiteral("btnWeiter"));
    btnWeiter->setToolTip(QStringLiteral("Eingaben prüfen, Fenster schließen"));
    btnAbbrechen = new QPushButton(QStringLiteral("&Abbrechen"), this);
    btnAbbrechen->setObjectName(QStringLiteral("btnAbbrechen"));
    btnAbbrechen->setToolTip(QStringLiteral("Eingaben verwerfen, Fenster schließen"));
    // Enter belongs to the text fields, never to a default button
    for (QPushButton* b : {btnWeiter, btnAbbrechen}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* fields = new QGridLayout;
    fields->addWidget(lblName, 0, 0);
    fields->addWidget(txtUsername, 0, 1);
    fields->addWidget(Label1, 1, 0);
    fields->addWidget(txtKennwort, 1, 1);
    fields->addWidget(chkSave, 2, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnWeiter);
    buttons->addWidget(btnAbbrechen);
    auto* right = new QVBoxLayout;
    right->addWidget(lblTitel);
    right->addLayout(fields);
    right->addLayout(buttons);
    auto* main = new QHBoxLayout(this);
    main->addWidget(pctORBA);
    main->addLayout(right);
    main->setSizeConstraint(QLayout::SetFixedSize);

    // The filter sees the events of these three before they do: the fields need it for focus and
    // Enter, the button only for focus.
    for (QWidget* w : {static_cast<QWidget*>(txtUsername), static_cast<QWidget*>(txtKennwort),
                       static_cast<QWidget*>(btnWeiter)})
        w->installEventFilter(this);
    connect(btnWeiter, &QPushButton::clicked, this, &frmPwd::Weiter);
    connect(btnAbbrechen, &QPushButton::clicked, this, &frmPwd::Abbrechen);

    ShapePictureBox(pctORBA);
    ApplyGlobalFont(this);
    InstallHelpContext(this, HelpContextId(objectName()));
    // Comes last, as it writes into the fields and the check box created above.
    LoadSavedLogin();
}

void frmPwd::LoadSavedLogin()
{
    const QString savedName = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("Username"), QString());
    const QString savedPassword = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("Password"), QString());
    // The name decides whether a login is saved: if it is empty, a stored password is ignored and
    // both fields start blank.
    if (savedName.isEmpty()) {
        txtUsername->clear();
        txtKennwort->clear();
        chkSave->setChecked(false);
        return;
    }
    txtUsername->setText(UnscrambleText(savedName, kLoginScrambleKey));
    txtKennwort->setText(UnscrambleText(savedPassword, kLoginScrambleKey));
    chkSave->setChecked(true);
}

void frmPwd::Weiter()
{
    // Blanks at both ends are dropped before anything is saved, so " user1 " is stored as the
    // scrambled "user1". Blanks inside the text stay.
    Shell::LoggedInUser = txtUsername->text().trimmed();
    Shell::UserPassword = txtKennwort->text().trimmed();
    {
        // the login goes on; that it will not be remembered is told
        IniWrites ini;
        // The surrounding block ends the life of ini before done closes the dialog.
        if (chkSave->isChecked()) {
            ini.write(QStringLiteral("Quorvel"), QStringLiteral("UserName"),
                      ScrambleText(Shell::LoggedInUser, kLoginScrambleKey));
            // the scrambling hides the password from a glance only: no other user may read the file
            ini.write(QStringLiteral("Quorvel"), QStringLiteral("Password"),
                      ScrambleText(Shell::UserPassword, kLoginScrambleKey), IniFile::Access::OwnerOnly);
        } else {
            // Without the tick both entries are overwritten with empty text, which LoadSavedLogin
            // reads as no saved login at the next start.
            ini.write(QStringLiteral("Quorvel"), QStringLiteral("Username"), QString());
            ini.write(QStringLiteral("Quorvel"), QStringLiteral("Password"), QString());
        }
    }
    done(Confirmed);
}

void frmPwd::Abbrechen()
{
    // UserPassword keeps its earlier value here, as only the two confirming ways set it.
    done(Cancelled);
}

void frmPwd::UsernameEnter()
{
    // The name is taken early; done takes it once more on closing, so a later correction in the
    // field still counts.
    Shell::LoggedInUser = txtUsername->text().trimmed();
    txtKennwort->setFocus();
}

void frmPwd::KennwortEnter()
{
    // Only the password has to be taken here, since done fetches the name itself.
    Shell::UserPassword = txtKennwort->text().trimmed();
    done(Confirmed);
}

// The accept and reject of QDialog also end in this virtual method, so closing by the window
// system passes through it too.
void frmPwd::done(int result)
{
    // whatever closes the dialog, the name in the field is the name of the login
    Shell::LoggedInUser = txtUsername->text().trimmed();
    QDialog::done(result);
}

bool frmPwd::eventFilter(QObject* watched, QEvent* event)
{
    // Null for the button, which is how the branches below tell it from the two text fields.
    auto* edit = qobject_cast<QLineEdit*>(watched);
    switch (event->type()) {
    case QEvent::FocusIn:
        if (edit) {
            QPalette p = edit->palette();
            p.setColor(QPalette::Base, QColor(255, 255, 0));
            edit->setPalette(p);
        } else if (watched == btnWeiter && txtUsername->text().trimmed().isEmpty()) {
            // Focus that reaches the button while the name is empty or only blanks goes back to
            // the name field.
            txtUsername->setFocus();
        }
        break;
    case QEvent::FocusOut:
        // An empty palette has no colours of its own, so the field loses the yellow and inherits
        // its colours again.
        if (edit)
            edit->setPalette(QPalette());
        break;
    case QEvent::KeyPress: {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Qt reports the main Enter key as Key_Return and the one on the number pad as Key_Enter;
        // both count.
        if (key != Qt::Key_Return && key != Qt::Key_Enter)
            break;
        if (watched == txtUsername) {
            UsernameEnter();
            // True ends the event here; otherwise the key would go on to the line edit and from
            // there to the dialog.
            return true;
        }
        if (watched == txtKennwort) {
            KennwortEnter();
            return true;
        }
        break;
    }
    default:
        break;
    }
    return QDialog::eventFilter(watched, event);
}

void frmPwd::keyPressEvent(QKeyEvent* event)
{
    // no control box: Escape does not close the dialog either
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
