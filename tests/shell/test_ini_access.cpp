#include "platform/Cp1252.h"
#include "platform/ExclusiveLock.h"
#include "shell/ini_access.h"
#include "shell_test_support.h"
#include "support/FileSizeLimit.h"
#include "support/ScriptedLockPause.h"
#include "support/ScriptedPrompt.h"

#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <sys/stat.h>

TEST(ReadIniValue, MissingEmptyCaseAndLength)
{
    ScratchIni ini;
    ini.write("[Quorvel]\r\nDBName=\r\nUserName=  hans\r\nLong=" + QByteArray(100, 'x') + "\r\n"
              "[FormParameters]\r\nStart=1 2 3 4 0\r\n");
    // an empty value reads exactly like a missing key: the caller's default
    EXPECT_EQ(ReadIniValue("Quorvel", "DBName", "Quorvel.MDB"), "Quorvel.MDB");
    EXPECT_EQ(ReadIniValue("Quorvel", "Nothing", "4"), "4");
    EXPECT_EQ(ReadIniValue("Quorvel", "Username", ""), "hans");
    EXPECT_EQ(ReadIniValue("Formparameters", "START", ""), "1 2 3 4 0");
    EXPECT_EQ(ReadIniValue("Quorvel", "Long", ""), QString(79, 'x'));
}

// A name of a file or a folder comes back whole up to the longest path the system takes; one
// beyond it comes back still too long to name a file. Any other setting is cut at 79.
TEST(ReadIniPath, ReadsANameWholeUpToTheLongestPathTheSystemTakes)
{
    struct Case { int length; int path; int other; };
    const Case cases[] = {
        {79, 79, 79},
        {80, 80, 79},
        {256, 256, 79},
        {PATH_MAX - 1, PATH_MAX - 1, 79},   // the longest path the system opens
        {PATH_MAX, PATH_MAX, 79},
        {PATH_MAX + 1, PATH_MAX, 79},
        {3 * PATH_MAX, PATH_MAX, 79},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        ScratchIni ini;
        // a stored Windows path with an umlaut, a blank in front (dropped) and one inside
        QString name = QStringLiteral("C:\\Eigene Dateien\\Depot Süd\\");
        name += QString(c.length - name.size() - 4, QLatin1Char('x')) + QStringLiteral(".rtf");
        ini.write("[Quorvel]\r\nRFilename=  " + Cp1252::encode(name) + "\r\n");
        EXPECT_EQ(ReadIniPath("quorvel", "rfilename", "leer"), name.left(c.path));
        EXPECT_EQ(ReadIniValue("Quorvel", "RFilename", "leer"), name.left(c.other));
    }
    ScratchIni ini;
    ini.write("[Quorvel]\r\nRFilename=\r\n");
    EXPECT_EQ(ReadIniPath("Quorvel", "RFilename", "Vorlage.rtf"), "Vorlage.rtf");
    EXPECT_EQ(ReadIniPath("Quorvel", "DBName", "Quorvel.MDB"), "Quorvel.MDB");
}

TEST(ReadIniValue, WrittenValueIsSeenByTheNextRead)
{
    ScratchIni ini;
    WriteIniValue("Quorvel", "AutoTime", "5");
    EXPECT_EQ(ReadIniValue("quorvel", "autotime", "0"), "5");
}

TEST(NextToken, CutsBlankSeparatedValues)
{
    struct Case { QString text; QStringList tokens; };
    const Case cases[] = {
        {"  10 20", {"10", "20", ""}},
        {" 5 7", {"5", "7", ""}},
        {"", {"", ""}},
        {"   ", {""}},
        {"a", {"a", ""}},
        {"1  2 ", {"1", "2", ""}},
    };
    for (const Case& c : cases) {
        QString text = c.text;
        for (const QString& expected : c.tokens)
            EXPECT_EQ(NextToken(text, ' '), expected) << c.text.toStdString();
        EXPECT_TRUE(text.isEmpty()) << c.text.toStdString();
    }
}

TEST(NextToken, LeavesTheEndingSeparatorInFront)
{
    QString text = "  10 20";
    EXPECT_EQ(NextToken(text, ' '), "10");
    EXPECT_EQ(text, " 20");
    QString other = "a;b;c";
    EXPECT_EQ(NextToken(other, ';'), "a");
    EXPECT_EQ(other, ";b;c");
}

TEST(NextQuotedToken, KeepsQuotedTextWhole)
{
    QString text = "'a b' c";
    EXPECT_EQ(NextQuotedToken(text, ' '), "'a b'");
    EXPECT_EQ(text, " c");
    EXPECT_EQ(NextQuotedToken(text, ' '), "c");
    EXPECT_EQ(text, "");

    QString condition = "[Station] = 'Werk Nord' AND x";
    QStringList words;
    while (!condition.isEmpty())
        words << NextQuotedToken(condition, ' ');
    EXPECT_EQ(words, (QStringList{"[Station]", "=", "'Werk Nord'", "AND", "x"}));

    // neither runs past the end of the text
    QString unclosed = " 'ab c";
    EXPECT_EQ(NextQuotedToken(unclosed, ' '), "'ab c");
    EXPECT_EQ(unclosed, "");
    QString blanks = "   ";
    EXPECT_EQ(NextQuotedToken(blanks, ' '), "");
}

TEST(WindowPlacement, ReadFromStoredText)
{
    struct Case { QString stored; WindowPlacement expected; };
    const Case cases[] = {
        {"1200 900 9600 7200 0", {1200, 900, 9600, 7200, 0}},
        {"100 200", {100, 200, 1000, 1000, 0}},          // missing size: 1000 twips
        {"-300 -15 5000 4000 2", {-300, -15, 5000, 4000, 2}}, // not clamped
        {"10 20 30 40 1", {10, 20, 30, 40, 0}},          // minimised opens normal
        {"x 20 abc 40 2", {0, 20, 1000, 40, 2}},         // unreadable numbers are 0
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementFromText(c.stored), c.expected) << c.stored.toStdString();
}

TEST(WindowPlacement, TextToStore)
{
    const WindowPlacement normal{1200, 900, 9600, 7200, 0};
    const WindowPlacement maximised{0, 0, 19200, 14400, 2};
    const WindowPlacement minimised{-32000, -32000, 2400, 400, 1};
    struct Case { WindowPlacement current; bool keepState; QString stored; QString expected; };
    const Case cases[] = {
        {normal, true, "", "1200 900 9600 7200 0"},
        {normal, true, "1 2 3 4 2", "1200 900 9600 7200 0"},
        // a maximised window keeps its stored normal bounds and, with keepState, its state
        {maximised, true, "1200 900 9600 7200 0", "1200 900 9600 7200 2"},
        // the main window never reopens minimised or maximised
        {minimised, false, "1200 900 9600 7200 0", "1200 900 9600 7200 0"},
        // nothing stored yet: the current bounds, whatever the state
        {minimised, true, "", "-32000 -32000 2400 400 1"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlacementText(c.current, c.keepState, c.stored), c.expected) << c.expected.toStdString();
    // a never-stored minimised window opens normal at those bounds next time
    EXPECT_EQ(PlacementFromText("-32000 -32000 2400 400 1"), (WindowPlacement{-32000, -32000, 2400, 400, 0}));
}

TEST(WindowPlacement, RoundTripThroughARealWindow)
{
    ScratchIni ini;
    WriteIniValue("FormParameters", "Tankdaten", "1500 900 9000 6000 0");
    QWidget window;
    PlaceFormAtSavedPosition(&window, "tankdaten");
    EXPECT_EQ(window.pos(), QPoint(100, 60));
    EXPECT_EQ(window.size(), QSize(600, 400));
    window.move(30, 45);
    SaveFormParameters(&window, "Tankdaten", true);
    EXPECT_EQ(ReadIniValue("FormParameters", "Tankdaten", ""), "450 675 9000 6000 0");

    // closed maximised: stored normal bounds stay, state 2; reopened maximised
    window.setWindowState(Qt::WindowMaximized);
    SaveFormParameters(&window, "Tankdaten", true);
    EXPECT_EQ(ReadIniValue("FormParameters", "Tankdaten", ""), "450 675 9000 6000 2");
    QWidget again;
    PlaceFormAtSavedPosition(&again, "Tankdaten");
    EXPECT_TRUE(again.windowState() & Qt::WindowMaximized);
    // the main window stores the normal state
    WriteIniValue("FormParameters", "Start", "450 675 9000 6000 0");
    SaveFormParameters(&window, "Start", false);
    EXPECT_EQ(ReadIniValue("FormParameters", "Start", ""), "450 675 9000 6000 0");
}

TEST(WindowPlacement, NothingStoredCentres)
{
    ScratchIni ini;
    QWidget window;
    window.resize(200, 100);
    PlaceFormAtSavedPosition(&window, "Lager");
    const QRect screen = window.screen()->geometry();
    EXPECT_EQ(window.pos(), QPoint(screen.x() + (screen.width() - 200) / 2, screen.y() + (screen.height() - 100) / 2));
}

TEST(WindowPlacement, ShowsAModalWindowUntilItCloses)
{
    ScratchIni ini;
    QWidget window;
    QTimer::singleShot(0, &window, [&] {
        EXPECT_TRUE(window.isVisible());
        EXPECT_EQ(window.windowModality(), Qt::ApplicationModal);
        window.close();
    });
    ShowFormAtSavedPosition(&window, "Konfig", true);
    EXPECT_FALSE(window.isVisible());
}

// A dialog built from a layout and never resized opens with the size its layout asks for;
// that is the size to centre, whatever size the window had before it was shown.
TEST(WindowPlacement, CentresTheSizeTheWindowOpensWith)
{
    ScratchIni ini;
    QDialog dialog;
    auto* rows = new QVBoxLayout(&dialog);
    for (int i = 0; i < 4; ++i)
        rows->addWidget(new QLineEdit(&dialog));
    rows->addWidget(new QPushButton(QStringLiteral("&Weiter"), &dialog));
    QRect shownAt, inner;
    QTimer::singleShot(0, &dialog, [&] {
        shownAt = dialog.frameGeometry();
        inner = dialog.geometry();
        dialog.reject();
    });
    CenterAndShowForm(&dialog, true);
    ASSERT_TRUE(shownAt.isValid());
    const QRect screen = dialog.screen()->geometry();
    // not the size a window has before it is first laid out
    EXPECT_NE(inner.size(), QSize(640, 480));
    // the system adds its frame when the window is shown: off by that much, never more
    const int frame = std::max(inner.left() - shownAt.left(), inner.top() - shownAt.top());
    EXPECT_LE(std::abs(shownAt.center().x() - screen.center().x()), frame + 1);
    EXPECT_LE(std::abs(shownAt.center().y() - screen.center().y()), frame + 1);
}

namespace {

QByteArray iniBytes()
{
    QFile f(Shell::IniFilePath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

// Another copy keeps the settings file while an action stores eleven keys: one wait under the
// hourglass, nothing written, the user told once that another copy has the settings.
TEST(IniWrites, AnotherCopyHoldingTheSettingsCostsOneWaitAndIsToldOnce)
{
    ScratchIni ini;
    ASSERT_TRUE(WriteIniValue("Quorvel", "InvoiceNr", "7"));
    const QByteArray before = iniBytes();
    ExclusiveLock other(ini.path());
    ASSERT_TRUE(other.tryExclusive());
    ScriptedPrompt prompt;
    prompt.ok(kSettingsHeldElsewhere);
    {
        ScriptedLockPause pause(1);
        {
            IniWrites writes;
            for (int k = 1; k <= 11; ++k)
                EXPECT_FALSE(writes.write("FormParameters", QStringLiteral("Key%1").arg(k), "1 2 3 4 0"));
            EXPECT_FALSE(writes.ok());
        }
        EXPECT_TRUE(pause.hourglassEachTime());
    }
    EXPECT_EQ(prompt.texts(), QStringList{kSettingsHeldElsewhere});
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(iniBytes(), before);
}

// A folder where no file can be made, the settings file itself writable (as a second user of
// an installation may find it): the message names the reason and the folder, whether or not
// the lock file was made before.
TEST(IniWrites, AFolderWhereNoFileCanBeMadeIsNamedWithTheReason)
{
    for (const bool lockFileMade : {true, false}) {
        SCOPED_TRACE(lockFileMade ? "lock file made before" : "no lock file yet");
        ScratchIni ini(TempDir::For::OtherUsersToo);
        if (!ini.othersCanReach())
            GTEST_SKIP() << TempDir::kNoFolderForOthers;
        ini.write("[Quorvel]\r\nInvoiceNr=7\r\n");
        if (lockFileMade) {
            ASSERT_TRUE(WriteIniValue("Quorvel", "InvoiceNr", "7"));
        }
        const QByteArray before = iniBytes();
        const QString folder = QFileInfo(ini.path()).canonicalPath();
        OpenFileToAll(ini.path());
        MakeFolderReadOnly(folder);
        const QString told = RunWithFileSizeLimit(0, [] {
            ScriptedPrompt prompt;
            prompt.ok();
            {
                IniWrites writes;
                writes.write("Quorvel", "InvoiceNr", "8");
                writes.write("FormParameters", "Start", "1 2 3 4 0");
            }
            return prompt.texts().join(QLatin1Char('|'));
        });
        OpenFolderToAll(folder);
        EXPECT_EQ(told, kSettingsNotSaved + "\rKeine Berechtigung zum Schreiben: " + folder);
        EXPECT_EQ(iniBytes(), before);
        EXPECT_EQ(QFile::exists(ini.path() + ".lck"), lockFileMade);
    }
}

// A lock file that is no file to lock (a link, a FIFO, a folder put under its name) and a
// settings file that cannot be read: the message names the file once, with what is wrong
// with it, and nothing is written.
TEST(IniWrites, ALockFileOrSettingsFileInTheWayIsNamedOnce)
{
    enum class Planted { LinkAsLockFile, FifoAsLockFile, FolderAsLockFile, FolderAsSettingsFile };
    struct Case {
        const char* name;
        Planted planted;
        QString text;   // after the path
    };
    const Case cases[] = {
        {"a link as lock file", Planted::LinkAsLockFile, ".lck kann nicht geöffnet werden: Die Datei ist eine Verknüpfung"},
        {"a FIFO as lock file", Planted::FifoAsLockFile,
         ".lck kann nicht geöffnet werden: Die Datei ist keine gewöhnliche Datei"},
        {"a folder as lock file", Planted::FolderAsLockFile, ".lck kann nicht geöffnet werden: Die Datei ist ein Ordner"},
        {"a folder as settings file", Planted::FolderAsSettingsFile, " kann nicht gelesen werden: Die Datei ist ein Ordner"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchIni ini;
        const QString lockFile = ini.path() + ".lck";
        const QString elsewhere = QFileInfo(ini.path()).absolutePath() + "/woanders.txt";
        QFile(elsewhere).open(QIODevice::WriteOnly);
        switch (c.planted) {
        case Planted::LinkAsLockFile:
            ASSERT_TRUE(QFile::link(elsewhere, lockFile));
            break;
        case Planted::FifoAsLockFile:
            ASSERT_EQ(::mkfifo(QFile::encodeName(lockFile).constData(), 0666), 0);
            break;
        case Planted::FolderAsLockFile:
            ASSERT_TRUE(QDir().mkdir(lockFile));
            break;
        case Planted::FolderAsSettingsFile:
            ASSERT_TRUE(QDir().mkdir(ini.path()));
            break;
        }
        if (c.planted != Planted::FolderAsSettingsFile)
            ini.write("[Quorvel]\r\nInvoiceNr=7\r\n");
        const QByteArray before = iniBytes();
        ScriptedPrompt prompt;
        prompt.ok();
        {
            IniWrites writes;
            EXPECT_FALSE(writes.write("Quorvel", "InvoiceNr", "8"));
        }
        const QString file = c.planted == Planted::FolderAsSettingsFile ? "Die Datei " : "Die Sperrdatei ";
        EXPECT_EQ(prompt.texts(), QStringList{kSettingsNotSaved + "\r" + file + ini.path() + c.text});
        EXPECT_EQ(iniBytes(), before);
        EXPECT_EQ(QFileInfo(elsewhere).size(), 0);
    }
}
