#include "link/link_fixture.h"
#include "link/station_port.h"
#include "service/frmProtokoll.h"
#include "shell/ini_access.h"
#include "support/PlantedNames.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace {

// Lets the line and the window's read timer work until `done` holds. The window reads on a
// timer of its own: how many turns of the event loop that takes depends on the machine, so the
// wait is for the condition, bounded only for a line that never delivers.
bool pumpUntil(const std::function<bool()>& done)
{
    return QTest::qWaitFor(done, 60000);
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<fehlt>");
}

class ProtocolWindowTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        ASSERT_TRUE(sim.isValid());
        StationRow row;
        row.Nr = 7;
        row.SystemID = sim.terminal().systemId;
        row.Aktiv = true;
        openSimulatedStations({row}, {&sim});
        logPath = dir.file("station.log");
    }
    // A window for the station with the protocol file chosen and a fixed clock.
    std::unique_ptr<frmProtokoll> openWindow()
    {
        auto w = std::make_unique<frmProtokoll>();
        w->CommPtr = 0;
        w->ChooseFile = [this](const QString&) { return logPath; };
        w->Now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 45, 7)); };
        w->btnFile->click();
        return w;
    }
    // Starts the recording and the station's output.
    void startReading(frmProtokoll& w)
    {
        w.btnStart->click();
        ASSERT_EQ(w.LogMode, "Run");
        w.btnPause->click();
        ASSERT_TRUE(w.OutputRunning());
    }
    void stopReading(frmProtokoll& w)
    {
        w.btnPause->click();
        ASSERT_FALSE(w.OutputRunning());
        w.btnStart->click();
        ASSERT_EQ(w.LogMode, "Stop");
    }

    StationSimulator sim;
    QString logPath;
};

const QByteArray kStamp = "2024.03.15 09:45:07 ";

} // namespace

TEST_F(ProtocolWindowTest, EveryLineReachesTheBoxAndTheFile)
{
    auto w = openWindow();
    startReading(*w);
    EXPECT_EQ(sim.lines().last(), frame(sim.terminal().systemId, "A01", "\n\r"));
    EXPECT_EQ(sim.terminal().protocol.mode, 1);

    // two lines in one burst, then a line whose LF comes with the next burst
    ASSERT_TRUE(sim.emitFreeText("Pumpe A frei\r\nKarte gelesen\r\nTank"));
    ASSERT_TRUE(pumpUntil([&] { return w->Log.lineCount == 2; }));
    ASSERT_TRUE(sim.emitFreeText("ung Ende\r"));
    ASSERT_TRUE(pumpUntil([&] { return w->Log.lineCount == 3; }));
    ASSERT_TRUE(sim.emitFreeText("\nX\r\n"));
    ASSERT_TRUE(pumpUntil([&] { return w->Log.lineCount == 4; }));
    EXPECT_EQ(w->Log.text, QString::fromLatin1(kStamp + "Pumpe A frei\r\n" + kStamp + "Karte gelesen\r\n" + kStamp
                                               + "Tankung Ende\r" + kStamp + "\nX\r\n"));

    // lines the station sent before it is told to stop are recorded, not discarded
    w->tmrRead->stop();
    ASSERT_TRUE(sim.emitFreeText("letzte\r\nZeilen\r\n"));
    StationPort* port = Link::Comm(1);
    ASSERT_TRUE(pumpUntil([&] { return port->bytesAvailable() >= 16; }));
    stopReading(*w);
    EXPECT_TRUE(sim.commands().last().chopped(2).endsWith("A00"));
    EXPECT_EQ(sim.terminal().protocol.mode, 0);
    EXPECT_EQ(fileBytes(logPath), kStamp + "Pumpe A frei\r\n" + kStamp + "Karte gelesen\r\n" + kStamp + "Tankung Ende\r"
                                      + kStamp + "\nX\r\n" + kStamp + "letzte\r\n" + kStamp + "Zeilen\r\n");
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(w->btnAbbrechen->isVisible());
}

TEST_F(ProtocolWindowTest, TheBoxKeeps101LinesTheFileAllAndDeleteEmptiesTheBox)
{
    auto w = openWindow();
    w->btnMode->click();
    EXPECT_EQ(w->btnMode->text(), "2");
    startReading(*w);
    EXPECT_TRUE(sim.commands().last().chopped(2).endsWith("A02"));
    QByteArray burst;
    for (int i = 1; i <= 102; ++i)
        burst += QByteArray("Zeile ") + QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(sim.emitFreeText(burst));
    ASSERT_TRUE(pumpUntil([&] { return w->Log.text.endsWith("Zeile 102\r\n"); }));
    EXPECT_EQ(w->Log.text.count('\r'), 101);
    EXPECT_TRUE(w->Log.text.startsWith(QString::fromLatin1(kStamp) + "Zeile 2\r\n"));

    QTest::keyClick(w->txtLog, Qt::Key_Delete);
    EXPECT_EQ(w->Log.lineCount, 0);
    EXPECT_TRUE(w->txtLog->toPlainText().isEmpty());
    stopReading(*w);
    EXPECT_EQ(fileBytes(logPath).count('\n'), 102);

    // a second recording empties the file it names
    w->btnStart->click();
    w->btnStart->click();
    EXPECT_EQ(fileBytes(logPath), QByteArray());
}

TEST_F(ProtocolWindowTest, EachStepRefusesWithoutTheStepBeforeIt)
{
    auto w = openWindow();
    ScriptedPrompt prompt;
    prompt.ok("Protokolldatei nicht bereit");
    w->btnPause->click();
    w->btnStart->click();
    prompt.ok("Die Protokollierung ist noch aktiv");
    prompt.ok("Vor dem Trennen muss die Protokollierung beended werden");
    w->btnPause->click();
    w->btnStart->click();
    w->btnDelVerbindung->click();
    EXPECT_EQ(w->LogMode, "Run");
    prompt.ok("Vor dem Schließen des Fensters muß die Verbindung deaktiviert werden");
    w->btnQuit->click();
    EXPECT_EQ(ReadIniValue("Quorvel", "Protocolfile", ""), logPath); // saved even though the close was refused
    stopReading(*w);

    // without an open serial port neither the recording nor the output starts
    w->btnDelVerbindung->click();
    EXPECT_FALSE(w->LinkShownOpen());
    prompt.ok("Verbindung nicht bereit");
    w->btnStart->click();
    EXPECT_EQ(w->LogMode, "Stop");
    w->btnVerbindung->click();
    EXPECT_TRUE(w->LinkShownOpen());

    w->ChooseFile = [](const QString&) { return QString(); }; // cancelled: the name stays
    w->btnFile->click();
    EXPECT_EQ(w->lblFile->text(), logPath);
    w->lblFile->clear();
    prompt.ok("Kein Name für Protokolldatei angegeben");
    w->btnStart->click();
    EXPECT_EQ(prompt.pending(), 0u);
    EXPECT_EQ(sim.commands().size(), 2); // A01 and A00, nothing else
}

TEST_F(ProtocolWindowTest, AStationWithoutTheFunctionAnswersQuestionMark)
{
    sim.terminal().protocol.offered = false;
    auto w = openWindow();
    w->btnStart->click();
    ScriptedPrompt prompt;
    prompt.ok("Funktion steht im Gerät nicht zur Verfügung");
    w->btnPause->click();
    EXPECT_FALSE(w->OutputRunning());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(sim.emitFreeText("nichts\r\n"));
}

TEST_F(ProtocolWindowTest, TheCloseBoxSavesNoFileName)
{
    WriteIniValue("Quorvel", "Protocolfile", "alt.log");
    auto w = openWindow();
    EXPECT_EQ(w->lblFile->text(), logPath);
    w->close();
    EXPECT_EQ(ReadIniValue("Quorvel", "Protocolfile", ""), "alt.log");
}

// A file name stored as on Windows: the file goes where that path lies beside the INI file,
// the dialog starts there, and the stored name stays as it was written.
TEST_F(ProtocolWindowTest, AStoredWindowsFileNameIsTheFileBesideTheIniFile)
{
    const QString stored = QStringLiteral("C:\\Protokoll\\station.log");
    WriteIniValue("Quorvel", "Protocolfile", stored);
    ASSERT_TRUE(QDir(dir.path()).mkpath("Protokoll"));
    const QString local = dir.file("Protokoll/station.log");
    auto w = std::make_unique<frmProtokoll>();
    w->CommPtr = 0;
    w->Now = [] { return QDateTime(QDate(2024, 3, 15), QTime(9, 45, 7)); };
    EXPECT_EQ(w->lblFile->text(), stored);
    QStringList asked;
    w->ChooseFile = [&](const QString& start) {
        asked << start;
        return QString();
    };
    w->btnFile->click();
    EXPECT_EQ(asked, QStringList({local}));
    startReading(*w);
    ASSERT_TRUE(sim.emitFreeText("Pumpe A frei\r\n"));
    ASSERT_TRUE(pumpUntil([&] { return w->Log.lineCount == 1; }));
    stopReading(*w);
    EXPECT_EQ(fileBytes(local), kStamp + "Pumpe A frei\r\n");
    EXPECT_FALSE(QFile::exists(stored));
    EXPECT_FALSE(QFile::exists(dir.file(stored)));
    w->btnQuit->click();
    EXPECT_EQ(ReadIniValue("Quorvel", "Protocolfile", ""), stored);
}

TEST_F(ProtocolWindowTest, ALinkClosedUnderTheReadingStopsIt)
{
    auto w = openWindow();
    startReading(*w);
    CloseConnection(0);
    ASSERT_TRUE(pumpUntil([&] { return !w->OutputRunning(); }));
    EXPECT_FALSE(w->LinkShownOpen());
}

// The protocol file's name, planted by another user of the installation: the recording does
// not start, and neither the planted name nor the file it leads to is written.
TEST_F(ProtocolWindowTest, APlantedProtocolFileIsRefusedAndLeftAsItWas)
{
    for (const PlantedKind& kind : PlantedKinds()) {
        SCOPED_TRACE(kind.what);
        const PlantedName planted(logPath, kind.kind, dir.file("privat/schluessel"));
        const QMap<QString, QByteArray> before = FolderContents(dir.path());
        auto w = openWindow();
        ScriptedPrompt prompt;
        prompt.ok(QStringLiteral("Fehler beim Öffnen oder Schließen einer Datei, Code: '%1': %2")
                      .arg(logPath, QString::fromUtf8(kind.reason)));
        w->btnStart->click();
        EXPECT_EQ(prompt.pending(), 0u);
        EXPECT_NE(w->LogMode, "Run");
        planted.expectUntouched();
        EXPECT_EQ(FolderContents(dir.path()), before);
    }
}
