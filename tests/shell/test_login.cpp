/*
 * Checks the login from the scrambling of a saved name and password, through the dialog that keeps
 * them in the INI file, to the opening of the workgroup file they are checked against. Each
 * fixture test has a temporary folder of its own and talks to the code through the shell's global
 * variables: the INI path goes in, the user, password and workspace come out. Some tests build the
 * dialog and call its handlers directly. Those that run the whole login block in the dialog's
 * event loop, so the user's actions must be queued before it starts. Expected messages are
 * scripted ahead of the call that shows them.
 */
#include "platform/IniFile.h"
#include "platform/Terminate.h"
#include "platform/Workgroup.h"
#include "shell/frmPwd.h"
#include "shell/BusyCursor.h"
#include "shell/login.h"
#include "shell/shell_state.h"
#include "support/ScriptedPrompt.h"
#include "support/TempDir.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// An installation folder with its INI file; the shell's login state is reset around each test.
class LoginTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The old path must be kept before it is replaced, as TearDown puts it back for tests
        // outside this fixture.
        savedIni = Shell::IniFilePath;
        Shell::IniFilePath = dir.file("Quorvel.INI");
        Shell::LoggedInUser.clear();
        Shell::UserPassword.clear();
        // A fresh workspace has no user name, which lets a refused login be told from one that a
        // former test had opened.
        Shell::WorkgroupWorkspace = jet::Workspace(QString());
    }
    // Only the path is restored here; user, password and workspace keep the test's values until
    // the next SetUp clears them.
    void TearDown() override { Shell::IniFilePath = savedIni; }

    QString ini(const QString& key) const
    {
        return IniFile::getString("Quorvel", key, "<none>", Shell::IniFilePath);
    }
    // A workgroup file with user Admin, named in the INI file.
    QString makeWorkgroup(const QString& name = "orba.mdw")
    {
        const QString path = dir.file(name);
        // EXPECT rather than ASSERT: gtest's fatal checks cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(Workgroup::create(path, "Admin", "Tank 24"));
        IniFile::writeString("Options", "SystemDB", path, Shell::IniFilePath);
        return path;
    }
    // Runs the login; the dialog is filled and closed by act as soon as it shows.
    int login(std::function<void(frmPwd&)> act)
    {
        // Queued before the login starts, since LoginToWorkgroup returns only after the dialog is
        // closed; the timer fires once the dialog's own event loop turns. It fires a single time,
        // so act can answer one dialog and no second one.
        QTimer::singleShot(0, [act] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<frmPwd*>(w); d && d->isVisible()) {
                    act(*d);
                    return;
                }
            ADD_FAILURE() << "login dialog not shown";
        });
        return LoginToWorkgroup();
    }

    TempDir dir;
    QString savedIni;
};

} // namespace

TEST(ScrambleText, GivesTwoUpperCaseHexDigitsPerCharacterAndRoundTrips)
{
    // Three characters give three pairs of digits: 10, 17 and 01. Cut to "10170" below, the third
    // pair is incomplete and "ab" remains.
    EXPECT_EQ(ScrambleText("abc", kLoginScrambleKey), "101701");
    // The plain texts cover the empty string, umlauts and the euro sign, whose code U+20AC does
    // not fit in one byte and must still come out as two digits. "ÄÖÜß€" is five characters and so
    // gives ten digits.
    for (const char* plain : {"", "Admin", "längerAlsDerSchlüssel 123", "ÄÖÜß€"}) {
        const QString text = QString::fromUtf8(plain);
        const QString scrambled = ScrambleText(text, kLoginScrambleKey);
        EXPECT_EQ(scrambled.size(), 2 * text.size()) << plain;
        EXPECT_EQ(scrambled, scrambled.toUpper()) << plain;
        EXPECT_EQ(UnscrambleText(scrambled, kLoginScrambleKey), text) << plain;
    }
    // an odd length gets a blank: the last, broken pair is dropped
    EXPECT_EQ(UnscrambleText("10170", kLoginScrambleKey), "ab");
}

TEST_F(LoginTest, SavedLoginIsRestoredScrambledAndForgottenWhenUnticked)
{
    {
        frmPwd d;
        EXPECT_TRUE(d.txtUsername->text().isEmpty());
        EXPECT_FALSE(d.chkSave->isChecked());
        // The blanks around name and password are cut off before they are stored; the one inside
        // "Tank 24" stays.
        d.txtUsername->setText("  Admin ");
        d.txtKennwort->setText("Tank 24 ");
        d.chkSave->setChecked(true);
        d.Weiter();
        EXPECT_EQ(d.result(), frmPwd::Confirmed);
    }
    EXPECT_EQ(Shell::LoggedInUser, "Admin");
    EXPECT_EQ(Shell::UserPassword, "Tank 24");
    EXPECT_EQ(ini("UserName"), ScrambleText("Admin", kLoginScrambleKey));
    EXPECT_EQ(ini("Password"), ScrambleText("Tank 24", kLoginScrambleKey));
    {
        // A new dialog reads the saved login while it is being built, so the first one has to have
        // written it by then.
        frmPwd d;
        EXPECT_EQ(d.txtUsername->text(), "Admin");
        EXPECT_EQ(d.txtKennwort->text(), "Tank 24");
        EXPECT_TRUE(d.chkSave->isChecked());
        // Enter in the password field logs in without touching what is saved
        d.chkSave->setChecked(false);
        // Unticking alone removes nothing. This handler logs in and leaves both keys as they are,
        // while Weiter below acts on the tick.
        d.KennwortEnter();
    }
    EXPECT_EQ(ini("UserName"), ScrambleText("Admin", kLoginScrambleKey));
    {
        frmPwd d;
        d.chkSave->setChecked(false);
        d.Weiter();
    }
    // Both keys must be gone, not just emptied, or the default would not come back.
    EXPECT_EQ(ini("Username"), "<none>");
    EXPECT_EQ(ini("Password"), "<none>");
}

// The saved password is only scrambled: an INI file that holds it is for its owner alone,
// whatever mode the file had before; its other settings stay.
TEST_F(LoginTest, AnIniFileWithASavedPasswordIsReadableByItsOwnerOnly)
{
    // This write also creates the file, which chmod needs to find.
    IniFile::writeString("Quorvel", "Sprache", "Deutsch", Shell::IniFilePath);
    const QByteArray path = QFile::encodeName(Shell::IniFilePath);
    ASSERT_EQ(::chmod(path.constData(), 0644), 0);
    // The mask drops the file type bits, so a regular file of mode 0100600 gives 0600. A failed
    // stat gives -1, which equals no mode.
    const auto mode = [&] {
        struct stat st {};
        return ::stat(path.constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
    };
    const int ownerOnly = 0600;
    {
        frmPwd d;
        d.txtUsername->setText("Admin");
        d.txtKennwort->setText("Tank 24");
        d.chkSave->setChecked(true);
        d.Weiter();
    }
    EXPECT_EQ(mode(), ownerOnly);
    EXPECT_EQ(ini("Password"), ScrambleText("Tank 24", kLoginScrambleKey));
    EXPECT_EQ(ini("Sprache"), "Deutsch");
    // later writes of other settings keep it so
    IniFile::writeString("Quorvel", "Sprache", "Englisch", Shell::IniFilePath);
    // A write that replaced the file without carrying its mode over would fail here.
    EXPECT_EQ(mode(), ownerOnly);
}

TEST_F(LoginTest, SavedNameWithoutPasswordRestoresTheNameOnly)
{
    // The name is stored scrambled, as the dialog would write it; the password key exists but is
    // empty. A saved name is enough to set the tick.
    IniFile::writeString("Quorvel", "UserName", ScrambleText("Otto", kLoginScrambleKey), Shell::IniFilePath);
    IniFile::writeString("Quorvel", "Password", "", Shell::IniFilePath);
    frmPwd d;
    EXPECT_EQ(d.txtUsername->text(), "Otto");
    EXPECT_TRUE(d.txtKennwort->text().isEmpty());
    EXPECT_TRUE(d.chkSave->isChecked());
}

TEST_F(LoginTest, DialogControlsCarryTheirNamesAndCaptions)
{
    frmPwd d;
    EXPECT_EQ(d.windowTitle(), "Anmelden");
    EXPECT_EQ(d.findChild<QPushButton*>("btnWeiter")->text(), "&Weiter");
    EXPECT_EQ(d.findChild<QPushButton*>("btnAbbrechen")->text(), "&Abbrechen");
    EXPECT_EQ(d.findChild<QCheckBox*>("chkSave")->text(), "Name und Kennwort speichern");
    EXPECT_EQ(d.txtKennwort->echoMode(), QLineEdit::Password);
    EXPECT_EQ(d.txtUsername->maxLength(), 32);
    EXPECT_FALSE(d.windowFlags() & Qt::WindowCloseButtonHint);
}

TEST_F(LoginTest, DialogShowsTheShapedLogoInTheGlobalFont)
{
    const QString savedFont = Shell::GlobalFontName;
    Shell::GlobalFontName = "Liberation Sans";
    frmPwd d;
    // The global font is put back before the checks, so they show that the dialog took it while it
    // was being built.
    Shell::GlobalFontName = savedFont;
    EXPECT_FALSE(d.pctORBA->pixmap().isNull());
    // cut to the logo's outline: the corner of the picture is background
    EXPECT_FALSE(d.pctORBA->mask().isEmpty());
    // An empty mask contains no point either, so this check means something only together with the
    // one before it.
    EXPECT_FALSE(d.pctORBA->mask().contains(QPoint(0, 0)));
    EXPECT_EQ(d.font().family(), "Liberation Sans");
    EXPECT_EQ(d.txtUsername->font().family(), "Liberation Sans");
}

TEST_F(LoginTest, EnterLeadsFromNameToPasswordToClosingAndTheFieldWithFocusIsYellow)
{
    IniFile::writeString("Quorvel", "UserName", ScrambleText("Otto", kLoginScrambleKey), Shell::IniFilePath);
    frmPwd d;
    // The saved name was filled in by the constructor; it must go for the button to refuse the
    // focus.
    d.txtUsername->clear();
    d.show();
    d.activateWindow();
    // Without an active window no widget reports the focus, and the checks below would fail for
    // that reason alone.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));
    const QColor yellow(255, 255, 0);

    // the button does not take the focus while no name is given
    d.btnWeiter->setFocus();
    EXPECT_TRUE(d.txtUsername->hasFocus());
    EXPECT_EQ(d.txtUsername->palette().color(QPalette::Base), yellow);

    QTest::keyClicks(d.txtUsername, " Hans ");
    // Enter in the name field already stores the trimmed name in the shell's state, while the
    // dialog stays open for the password.
    QTest::keyClick(d.txtUsername, Qt::Key_Return);
    EXPECT_EQ(Shell::LoggedInUser, "Hans");
    EXPECT_TRUE(d.txtKennwort->hasFocus());
    EXPECT_EQ(d.txtKennwort->palette().color(QPalette::Base), yellow);
    EXPECT_NE(d.txtUsername->palette().color(QPalette::Base), yellow);
    EXPECT_TRUE(d.isVisible());

    QTest::keyClicks(d.txtKennwort, "Tank 24 ");
    QTest::keyClick(d.txtKennwort, Qt::Key_Return);
    EXPECT_FALSE(d.isVisible());
    EXPECT_EQ(d.result(), frmPwd::Confirmed);
    EXPECT_EQ(Shell::UserPassword, "Tank 24");
    // Enter leaves the saved login as it was
    EXPECT_EQ(ini("UserName"), ScrambleText("Otto", kLoginScrambleKey));
}

TEST_F(LoginTest, WorkgroupFileIsFoundRegardlessOfCaseButMustBeNamedOrba)
{
    // The copy has valid contents, so it can be refused for its name alone.
    QFile::copy(makeWorkgroup("Orba.Mdw"), dir.file("kopie.mdw"));
    // An empty regular file that stands where the last case expects a folder.
    QFile(dir.file("datei")).open(QIODevice::WriteOnly);
    const QString missing = "Die Arbeitsgruppendatei 'orba.mdw' kann nicht im angegebenen Verzeichnis ";
    // An empty found means that no path is returned, an empty message that no prompt may appear.
    struct Case { QString stored; QString found; QString message; };
    // The drive letter path does not exist here, yet leads to the file in the test's folder, where
    // the INI file lies too. A folder that does not exist gives the message about the file; a
    // plain file in the folder's place gives the one about the directory.
    const Case cases[] = {
        {dir.file("ORBA.MDW"), dir.file("Orba.Mdw"), {}},
        {dir.file("Orba.Mdw"), dir.file("Orba.Mdw"), {}},
        {"C:\\Programme\\Quorvel\\orba.mdw", QDir(dir.path()).filePath("Orba.Mdw"), {}},
        {dir.file("kopie.mdw"), {}, missing + dir.file("kopie.mdw") + " gefunden werden"},
        {dir.file("nirgends/orba.mdw"), {}, missing},
        {dir.file("datei/orba.mdw"), {},
         "Das Verzeichnis für die Arbeitsgruppendatei " + dir.file("datei/orba.mdw") + " kann nicht gefunden werden"},
    };
    for (const Case& c : cases) {
        ScriptedPrompt prompt;
        if (!c.message.isEmpty())
            prompt.ok(c.message);
        const std::optional<QString> found = FindWorkgroupFile(c.stored);
        EXPECT_EQ(found.value_or(QString()), c.found) << c.stored.toStdString();
        if (!c.message.isEmpty()) {
            // Stops the test before the index below could reach into an empty list.
            ASSERT_EQ(prompt.shown().size(), 1u);
            EXPECT_EQ(prompt.shown()[0].icon, Prompt::Icon::Critical);
        }
    }
}

TEST_F(LoginTest, RightPasswordOpensTheWorkspace)
{
    const QString wg = makeWorkgroup();
    const int result = login([](frmPwd& d) {
        // The name is trimmed and matches the account "Admin" whatever its case, but the workspace
        // keeps it as typed: "admin".
        d.txtUsername->setText(" admin ");
        d.txtKennwort->setText("Tank 24");
        d.btnWeiter->click();
    });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Shell::LoggedInUser, "admin");
    EXPECT_EQ(Shell::WorkgroupWorkspace.userName(), "admin");
    EXPECT_EQ(Shell::WorkgroupFilePath, wg);
}

TEST_F(LoginTest, WrongPasswordIsRefusedWithoutASecondAttempt)
{
    makeWorkgroup();
    ScriptedPrompt prompt;
    prompt.ok("Ungültiger Name oder ungültiges Kennwort");
    const int result = login([](frmPwd& d) {
        d.txtUsername->setText("Admin");
        // Differs from the real password in the case of one letter, which is enough to be refused.
        d.txtKennwort->setText("tank 24");
        d.btnWeiter->click();
    });
    EXPECT_EQ(result, -1);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Critical);
    EXPECT_TRUE(Shell::WorkgroupWorkspace.userName().isEmpty());
}

TEST_F(LoginTest, AFileNamedOrbaThatIsNoWorkgroupFileFailsToOpen)
{
    QFile f(dir.file("orba.mdw"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("kein Arbeitsgruppenformat");
    f.close();
    // The file is named as required, so the search accepts it and the failure comes from opening
    // it.
    IniFile::writeString("Options", "SystemDB", f.fileName(), Shell::IniFilePath);
    ScriptedPrompt prompt;
    prompt.ok("Fehler beim Öffnen der Systemdatenbank, Code: 3028");
    {
        // the login sets no busy pointer, so it takes away none of its caller's
        BusyCursor caller;
        // The caller's pointer must still be there after the failed login and go only when its own
        // scope ends.
        EXPECT_EQ(login([](frmPwd& d) { d.btnWeiter->click(); }), -1);
        EXPECT_NE(QApplication::overrideCursor(), nullptr);
    }
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(prompt.shown().at(0).icon, Prompt::Icon::Warning);
}

TEST_F(LoginTest, CancellingTheDialogEndsTheProgram)
{
    makeWorkgroup();
    // Cancelling gives no result code: the login is left by an exception, unlike the -1 of a
    // refused one.
    EXPECT_THROW(login([](frmPwd& d) { d.btnAbbrechen->click(); }), Terminate::ProgramTerminated);
}
