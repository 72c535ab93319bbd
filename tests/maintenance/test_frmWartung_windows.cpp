/*
 * Presses the buttons of the maintenance window that lead to another window or to a file on the
 * desktop, and checks what was opened and with which data. A test opens the window, chooses a
 * station by its index from 0 and calls the button's handler directly. Windows that stay open
 * after the handler returns are looked up among the application's top-level widgets; the modal
 * journal viewer is read through a callback while it is up. For files, replaced chooser and opener
 * functions record their calls, so no dialog or desktop program starts.
 */
#include "maintenance_fixture.h"
#include "platform/Paths.h"
#include "service/frmJournal.h"
#include "service/frmProtokoll.h"
#include "service/frmSchalter.h"
#include "shell/help_topics.h"
#include "support/ModalCloser.h"

#include <QApplication>
#include <QFile>

namespace {

// Returns the first visible top-level window of the wanted type, or nullptr. Hidden ones are
// skipped, because a closed window can stay in the widget list; callers assert on the result
// before they use it.
template <typename Window>
Window* openWindowOf()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* found = qobject_cast<Window*>(w); found && !found->isHidden())
            return found;
    return nullptr;
}

class WindowOpenersTest : public MaintenanceTest {
protected:
    void SetUp() override
    {
        MaintenanceTest::SetUp();
        // The blanks around the list are there to be trimmed: the switch window must show
        // "Licht,Pumpe". Nr 2 is the station that choose(1) picks, as the index starts at 0.
        exec("UPDATE Stationen SET Schalter = ' Licht,Pumpe ' WHERE Nr = 2");
    }
};

} // namespace

// Each button that opens a window or a file says so in its tool tip.
TEST_F(WindowOpenersTest, OpenersSayWhatTheyOpen)
{
    open();
    expectButtonTexts({
        {"btnProtokoll", "&Protokollierung", "Protokollierung konfigurieren"},
        {"btnSwitches", "Schalter", "Geräteschalter verwalten"},
        {"btnSysConfig", "Konfiguration", "Systemkonfiguration einstellen"},
        {"btnViewJournal", "Journal Anzeigen", "TDS Journaldaten anzeigen"},
        {"btnViewATMJournal", "BK Journal Anzeigen", "BK-Journaldaten anzeigen"},
    });
}

TEST_F(WindowOpenersTest, ServiceWindowsOpenForTheChosenStationOverTheHiddenMaintenanceWindow)
{
    frmWartung& w = open();
    w.show();
    choose(1);
    w.btnSwitches_Click();
    auto* relays = openWindowOf<frmSchalter>();
    ASSERT_NE(relays, nullptr);
    EXPECT_EQ(relays->CommPtr, 1);
    EXPECT_EQ(relays->SchalterString, "Licht,Pumpe");
    EXPECT_TRUE(w.isHidden());
    relays->close();
    EXPECT_FALSE(w.isHidden());

    choose(0);
    w.btnProtokoll_Click();
    auto* protocol = openWindowOf<frmProtokoll>();
    ASSERT_NE(protocol, nullptr);
    EXPECT_EQ(protocol->CommPtr, 0);
    EXPECT_TRUE(w.isHidden());
    protocol->close();
    EXPECT_FALSE(w.isHidden());
    EXPECT_TRUE(sims[0].commands().isEmpty()); // opening sends nothing
}

TEST_F(WindowOpenersTest, TheJournalViewerGetsTheGradeNamesOfTheChosenStation)
{
    exec("UPDATE Sorten SET ZapfstellenBezeichnung = 'DIESEL' WHERE Nr = 1");
    exec("UPDATE Lager SET [VK-Preis] = 1.239 WHERE Nr = 1");
    frmWartung& w = open();
    choose(0);
    QStringList names;
    ModalCloser closer([&](QWidget& modal) {
        // The four names are copied while the viewer is up, since the checks run after the handler
        // has returned and must not depend on the viewer still existing.
        if (auto* viewer = qobject_cast<frmJournal*>(&modal))
            names = {viewer->SortNameA, viewer->SortNameB, viewer->SortNameC, viewer->SortNameD};
    });
    w.btnViewJournal_Click();
    ASSERT_EQ(closer.count(), 1);
    ASSERT_EQ(names.size(), 4);
    EXPECT_EQ(names[0], "DIESEL");
    EXPECT_EQ(names.mid(1), QStringList({"", "", ""})); // pumps without a tank
}

TEST_F(WindowOpenersTest, ACardJournalFileGoesToTheDesktopsProgram)
{
    frmWartung& w = open();
    QList<QUrl> opened;
    // The opener is global and the lambda refers to the local list, so the previous one is put
    // back at the end of the test.
    const UrlOpener previous = SetUrlOpener([&](const QUrl& url) {
        opened << url;
        return true;
    });
    IniFile::writeString("Quorvel", "JrnlDirectory", dir.path(), Shell::IniFilePath);
    QStringList asked;
    QString answer;
    w.ChooseCardJournalFile = [&](const QString& folder) {
        asked << folder;
        return answer;
    };
    w.btnViewATMJournal_Click(); // cancelled
    // A name with a wildcard counts as no choice, so neither the opener nor a message box is
    // expected.
    answer = dir.path() + "/*.jnl";
    w.btnViewATMJournal_Click(); // cancelled as the old dialog did it
    EXPECT_TRUE(opened.isEmpty());
    {
        ScriptedPrompt prompt;
        prompt.ok("Datei nicht gefunden");
        answer = dir.file("BKJNL_Nord_2403150945.jnl");
        w.btnViewATMJournal_Click();
    }
    EXPECT_TRUE(opened.isEmpty());
    QFile file(answer);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    w.btnViewATMJournal_Click();
    EXPECT_EQ(opened, QList<QUrl>({QUrl::fromLocalFile(answer)}));
    // Four calls so far, each starting in the configured folder: the two cancelled ones, the
    // missing file and the existing one.
    EXPECT_EQ(asked, QStringList(4, dir.path()));
    // a folder stored as on Windows: the dialog starts where the card journal's fetch writes
    IniFile::writeString("Quorvel", "JrnlDirectory", "C:\\Journale", Shell::IniFilePath);
    answer.clear();
    w.btnViewATMJournal_Click();
    EXPECT_EQ(asked.last(), Paths::folderOf(Shell::IniFilePath) + "Journale");
    SetUrlOpener(previous);
}
