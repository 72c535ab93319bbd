// The stations page of the administration window against two simulated stations on ptys:
// the station table, the links it rebuilds, and the pump update it sends.
#include "admin/StationsPage.h"
#include "app/wiring.h"
#include "admin/frmKonfig.h"
#include "admin/station_settings.h"
#include "link/link_fixture.h"
#include "link/station_port.h"
#include "shell/caches.h"
#include "shell/list_model.h"
#include "support/FakeStationPort.h"
#include "support/ScriptedPrompt.h"
#include "support/Screenshot.h"
#include "support/VisibleText.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <map>
#include <memory>

using Prompt::Answer;

namespace {

// A pump label travels as exactly 16 characters, so a pump without a tank is sent this blank
// label, and shorter names are padded to the same width.
const QString kBlanks16(16, QLatin1Char(' '));

// A link item that writes down when its line is opened, closed or connected: what a rebuild
// of the links did shows in the log.
class LoggingPort : public StationPort {
public:
    // Takes over the wrapped port but only points at the log and the name map, so both must
    // outlive it; StationsTab keeps them as members and calls UnloadLinkControls in TearDown. The
    // signals are passed on from inner_, because the parameter inner is empty once moved, and
    // listeners connect to this wrapper, not to the port behind it.
    LoggingPort(std::unique_ptr<StationPort> inner, QStringList* log, const std::map<QString, QString>* names)
        : inner_(std::move(inner)), log_(log), names_(names)
    {
        connect(inner_.get(), &StationPort::readyRead, this, &StationPort::readyRead);
        connect(inner_.get(), &StationPort::bytesWritten, this, &StationPort::bytesWritten);
        connect(inner_.get(), &StationPort::lineChanged, this, &StationPort::lineChanged);
    }
    // Writes its line only after the wrapped port reports Opened, so a failed attempt leaves no
    // trace. The path of a simulated line can differ from run to run, hence the lookup: the first
    // simulator's path is logged as S1, for example "open S1 9600n". A device missing from the map
    // is logged by its path.
    OpenResult openSerial(const SerialSettings& s, QString* errorText) override
    {
        const OpenResult r = inner_->openSerial(s, errorText);
        if (r == OpenResult::Opened) {
            name_ = names_->count(s.device) ? names_->at(s.device) : s.device;
            *log_ << QStringLiteral("open %1 %2%3").arg(name_).arg(s.baudRate).arg(s.parity);
        }
        return r;
    }
    // The attempt is logged before it is made, whatever comes of it, unlike in openSerial. name_
    // is not set here, so closing a TCP item later is logged as "close tcp".
    void connectToHost(const QString& host, quint16 port) override
    {
        *log_ << QStringLiteral("connect %1:%2").arg(host).arg(port);
        inner_->connectToHost(host, port);
    }
    bool setBaudRate(qint32 rate) override
    {
        *log_ << QStringLiteral("rate %1 %2").arg(name_).arg(rate);
        return inner_->setBaudRate(rate);
    }
    bool isOpen() const override { return inner_->isOpen(); }
    void close() override
    {
        // Asked before the wrapped port is closed, because afterwards it would no longer count as
        // open. Closing an item that is already closed writes nothing, so the tests can compare
        // the whole log and find only lines that really went down.
        if (inner_->isOpen())
            *log_ << QStringLiteral("close ") + name_;
        inner_->close();
    }
    // From here on calls go straight to the wrapped port without a log line, so ordinary traffic
    // does not disturb the lists the tests compare.
    qint64 bytesAvailable() const override { return inner_->bytesAvailable(); }
    qint64 bytesToWrite() const override { return inner_->bytesToWrite(); }
    QByteArray readAll() override { return inner_->readAll(); }
    void clearInput() override { inner_->clearInput(); }
    bool write(const QByteArray& data) override { return inner_->write(data); }
    void setDataTerminalReady(bool on) override { inner_->setDataTerminalReady(on); }
    bool carrierDetect() const override { return inner_->carrierDetect(); }

private:
    std::unique_ptr<StationPort> inner_;
    QStringList* log_;
    const std::map<QString, QString>* names_;
    QString name_ = QStringLiteral("tcp");
};

// Two stations "000001" (Com1, also reachable as Com3) and "000002" (Com2), rows 1 and 2 of
// Stationen, active; grades Diesel and Super; tanks 5 (Diesel, 1,249), 6 (Super, locked,
// a pump label of 22 characters) and 7 (Diesel, locked). start() opens the window on its
// stations tab with the links as the main window leaves them in the connection mode.
class StationsTab : public LinkTest, protected TestDatabase {
protected:
    // Each program-wide value is saved before it is replaced, so that TearDown can put it back for
    // tests that run later in the same process. The factories, rows and port entries must be in
    // place before start() builds the links from them.
    void SetUp() override
    {
        LinkTest::SetUp();
        openMainDatabase(dir.path());
        savedUser = Shell::LoggedInUser;
        savedMode = Shell::LinkSetup.ConnectionMode;
        Shell::LoggedInUser = QStringLiteral("ORBA");
        Link::WaitForResponse = 2000;
        savedRows = Link::LoadStationRows;
        // as the program's wiring reads them
        Link::LoadStationRows = &StationRowsFromDatabase;
        // Setting a factory returns the one before it, which is kept for TearDown. A serial item
        // wraps a real SerialStationPort that talks to a simulator's device, while a TCP item
        // wraps a FakeStationPort; both write to the same log, so the order of events across the
        // two kinds can be checked.
        savedSerial = Link::SetSerialPortFactory([this] {
            return std::make_unique<LoggingPort>(std::make_unique<SerialStationPort>(), &log, &deviceNames);
        });
        savedTcp = Link::SetTcpPortFactory([this] {
            return std::make_unique<LoggingPort>(std::make_unique<FakeStationPort>(), &log, &deviceNames);
        });
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(2, QStringLiteral("Super"));
        exec(QStringLiteral("UPDATE Sorten SET ZapfstellenBezeichnung = 'Diesel' WHERE Nr = 1"));
        // The stations get ZapfstellenBezeichnung, not the grade's name: grade 2 reads "Super" in
        // the window, while its label is cut from these 22 characters.
        exec(QStringLiteral("UPDATE Sorten SET ZapfstellenBezeichnung = 'SUPER PLUS BLEIFREI 98' WHERE Nr = 2"));
        // Prices go out in thousandths as four hexadecimal digits: 1.249 becomes 1249 or 04E1,
        // 1.899 becomes 1899 or 076B, and 1.1 becomes 1100 or 044C. Sperre -1 marks a locked tank,
        // which shows in the lock mask sent at the end and leaves the price as it is.
        addTank(5, QStringLiteral("Tank 5"), 1, 0, {{"VK-Preis", 1.249}, {"Sperre", 0}});
        addTank(6, QStringLiteral("Tank 6"), 2, 0, {{"VK-Preis", 1.899}, {"Sperre", -1}});
        addTank(7, QStringLiteral("Tank 7"), 1, 0, {{"VK-Preis", 1.1}, {"Sperre", -1}});
        for (int i = 0; i < 2; ++i) {
            StationSimulator& sim = station[size_t(i)];
            sim.terminal().systemId = QStringLiteral("00000%1").arg(i + 1);
            deviceNames[sim.devicePath()] = QStringLiteral("S%1").arg(i + 1);
            // The program finds the device of Com1 and Com2 through these entries. The same path
            // is the key in deviceNames, which is how an opened line gets its short name in the
            // log.
            setIni(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(i + 1), sim.devicePath());
            // A command begins with "%" and the six characters of the identity and ends with two
            // of checksum; cutting off seven and two leaves the body, such as Q104E1. The handler
            // also reads a label of the window, so a window must exist whenever a command arrives.
            sim.onCommand = [this, i](const QString& c) {
                sent << QStringLiteral("S%1:").arg(i + 1) + c.mid(7).chopped(2);
                steps << window->lblMessage1->text();
            };
            addStation(i + 1, QStringLiteral("Station %1").arg(i + 1), QStringLiteral("S%1").arg(i + 1),
                       {{"SystemID", sim.terminal().systemId},
                        {"Schnittstelle", QStringLiteral("F,%1,9600,n,8,2").arg(i + 1)},
                        {"Aktiv", 1}});
        }
        // Com3 leads to the same device as Com1, so station 1 can be moved to another port and
        // still be reached; the log then names S1 again.
        setIni(QStringLiteral("Ports"), QStringLiteral("Com3"), station[0].devicePath());
    }
    void TearDown() override
    {
        // The window goes first, while the links and the database it works with still exist. The
        // links are unloaded next, and the database is closed only after the lock has been
        // dropped.
        window.reset();
        Link::CommBusy = false;
        Link::SetSerialPortFactory(savedSerial);
        Link::SetTcpPortFactory(savedTcp);
        Link::LoadStationRows = savedRows;
        UnloadLinkControls();
        // the archive reopens the database under the program's lock
        Shell::DatabaseLock = ExclusiveLock();
        Shell::LoggedInUser = savedUser;
        setMode(savedMode);
        closeMainDatabase();
        LinkTest::TearDown();
    }
    static void setMode(short mode)
    {
        Shell::LinkSetup.ConnectionMode = mode;
    }
    // What the main window has done before the administration window opens.
    void start()
    {
        // The names, the interface list and, in mode 0, the open lines must stand before the
        // window is built. The log is cleared after that, so it holds only what happens from the
        // window's opening on. A failed ASSERT leaves only start(), and the test goes on with its
        // own steps.
        LoadGradeAndTankNames(db);
        ASSERT_TRUE(BuildInterfaceList(true));
        if (Shell::LinkSetup.ConnectionMode == 0) {
            ASSERT_TRUE(OpenAllConnections(&label));
        }
        log.clear();
        window = std::make_unique<frmKonfig>();
        window->show();
        window->TabStrip1->setCurrentIndex(1);
    }
    // The page, and the window that holds it.
    StationsPage& w() { return *window->Stations(); }
    // Moves the grid by index and calls HiliteGrid itself, so the page follows at once; after a
    // key press a test has to process events first.
    void selectRow(int row)
    {
        w().grdStationen->setCurrentIndex(w().datStationen->index(row, 0));
        w().HiliteGrid();
    }
    int currentNr() { return w().datStationen->recordset().value(QStringLiteral("Nr")).toInt(); }
    // Opens the row of station nr in the panel.
    void edit(int nr)
    {
        // The row is looked up by Nr, because its position depends on what the table holds. The
        // button acts on the current row, so currentNr is checked before the click: with an
        // unknown nr the panel would otherwise open on whatever row was current.
        for (int row = 0; row < w().datStationen->recordCount(); ++row)
            if (w().datStationen->fieldValue(row, QStringLiteral("Nr")).toInt() == nr)
                selectRow(row);
        ASSERT_EQ(currentNr(), nr);
        w().btnEdit->click();
        ASSERT_TRUE(w().pnlStation->isVisibleTo(window.get()));
    }
    // Pumps count from 0 (A) to 3 (D). Row 0 of the chooser is its header, so the search starts at
    // 1. With a tank number that is not listed, the current row stays where the chooser put it;
    // for a pump without a tank that is the header, which is refused with a message the test has
    // not queued.
    void chooseTank(int pump, int tankNr)
    {
        w().btnELager[size_t(pump)]->click();
        ASSERT_TRUE(w().pnlLager->isVisibleTo(window.get()));
        for (int row = 1; row < w().grdLager->rowCount(); ++row)
            if (w().grdLager->item(row, 0)->text().toInt() == tankNr)
                w().grdLager->setCurrentCell(row, 0);
        w().btnLWeiter->click();
    }
    static QVariant field(int nr, const char* name)
    {
        // The column name is put into the text because SQL takes bound parameters for values only,
        // not for names.
        return scalar(QStringLiteral("SELECT \"%1\" FROM Stationen WHERE Nr = ?").arg(QLatin1String(name)), {nr});
    }
    // NULL and -1 differ here: NULL is a column no assignment was stored in, -1 a pump stored
    // without a tank. A test that expects NULL therefore shows that the assignment was not written
    // at all.
    static QVariantList pumpsOf(int nr)
    {
        return {field(nr, "LagerA"), field(nr, "LagerB"), field(nr, "LagerC"), field(nr, "LagerD")};
    }
    static QStringList series(const QString& s, const QStringList& bodies)
    {
        QStringList out;
        for (const QString& b : bodies)
            out << s + QLatin1Char(':') + b;
        return out;
    }
    // InterfaceTable counts from 0 and Link::Comm from 1, hence the added one. An item that does
    // not exist counts as closed.
    bool linkOpen(int entry) const
    {
        StationPort* port = Link::Comm(entry + 1);
        return port && port->isOpen();
    }

    std::array<StationSimulator, 2> station;
    std::map<QString, QString> deviceNames;
    std::unique_ptr<frmKonfig> window;
    ScriptedPrompt prompt;
    QStringList log;    // opens and closes of the links
    QStringList sent;   // "S1:Q104E1": what the stations got, in order
    QStringList steps;  // lblMessage1 as each command went out
    QString savedUser;
    short savedMode = 0;
    Link::PortFactory savedSerial, savedTcp;
    std::function<std::vector<StationRow>()> savedRows;
};

// ---- The pump update ------------------------------------------------------------------

TEST_F(StationsTab, ChangedPumpsAreSentInTheirSeriesBeforeTheyAreStored)
{
    start();
    edit(1);
    chooseTank(1, 5);
    EXPECT_EQ(w().txtElager[1]->text(), "Tank 5");
    EXPECT_EQ(w().txtESorte[1]->text(), "Diesel");
    w().btnSWeiter->click();

    // The series covers all four pumps, a price and a label for each, though only pump B was
    // changed; pumps without a tank get price 0000 and the blank label. Q8 with the lock mask and
    // then X7 end it, which makes 2 x 4 + 2 = 10 commands.
    EXPECT_EQ(sent, series("S1", {"Q00000", "T0" + kBlanks16, "Q104E1", "T1Diesel          ", "Q20000",
                                  "T2" + kBlanks16, "Q30000", "T3" + kBlanks16, "Q80000", "X7"}));
    // One text for each command: the lock mask and the X7 after it go out under the same text, so
    // "Sperren" stands there twice.
    EXPECT_EQ(steps, QStringList({"Preis 1", "Sorte 1", "Preis 2", "Sorte 2", "Preis 3", "Sorte 3", "Preis 4",
                                  "Sorte 4", "Sperren", "Sperren"}));
    const StationTerminal& t = station[0].terminal();
    EXPECT_EQ(t.pumpPrices, (std::array<qint32, 4>{0, 1249, 0, 0}));
    EXPECT_EQ(t.pumpLabels, QStringList({kBlanks16, "Diesel          ", kBlanks16, kBlanks16}));
    EXPECT_EQ(t.lockMask, "0000");
    EXPECT_EQ(t.checksumRenewals, 1);
    // Storing fills all four pump columns, with -1 for a pump without a tank, but in the edited
    // row only; station 2 keeps its NULL.
    EXPECT_EQ(pumpsOf(1), QVariantList({-1, 5, -1, -1}));
    EXPECT_TRUE(pumpsOf(2)[1].isNull());
    // the panel closed, the pumps of the row show the new tank, the progress is gone
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(w().txtLager[1]->text(), "Tank 5");
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(window->btnAbbrechen->isVisibleTo(window.get()));
    EXPECT_TRUE(window->lblMessage1->text().isEmpty());
    // the link stays open, nothing was rebuilt
    EXPECT_TRUE(linkOpen(0));
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

TEST_F(StationsTab, LockedTanksMakeTheMaskAndLongLabelsAreCut)
{
    start();
    edit(1);
    chooseTank(0, 6);
    chooseTank(2, 7);
    w().btnSWeiter->click();
    // Pumps A and C have locked tanks, so the mask is 1 + 4 = 0005. Locked tanks still send their
    // price and label, and the long label ends after its 16th character, in the middle of a word.
    EXPECT_EQ(sent, series("S1", {"Q0076B", "T0SUPER PLUS BLEIF", "Q10000", "T1" + kBlanks16, "Q2044C",
                                  "T2Diesel          ", "Q30000", "T3" + kBlanks16, "Q80005", "X7"}));
    EXPECT_EQ(station[0].terminal().lockMask, "0005");
    EXPECT_EQ(pumpsOf(1), QVariantList({6, -1, 7, -1}));
}

TEST_F(StationsTab, ClearingAPumpSendsNoPriceAndABlankLabel)
{
    exec(QStringLiteral("UPDATE Stationen SET LagerA = 5, LagerD = 5 WHERE Nr = 1"));
    // The simulator starts with prices that match the row. Pump D's price being 0 at the end can
    // therefore only come from the update, not from a terminal that had none to begin with.
    station[0].terminal().pumpPrices = {1249, 0, 0, 1249};
    start();
    EXPECT_EQ(w().txtLager[3]->text(), "Tank 5");
    edit(1);
    w().btnELagerX[3]->click();
    EXPECT_TRUE(w().txtElager[3]->text().isEmpty());
    EXPECT_TRUE(w().txtESorte[3]->text().isEmpty());
    w().btnSWeiter->click();
    ASSERT_EQ(sent.size(), 10);
    EXPECT_EQ(sent[0], "S1:Q004E1");
    // Each pump takes two places in the list, so pump D, the fourth, has the entries 6 and 7. Pump
    // A, which was not touched, is sent its tank's price again as entry 0.
    EXPECT_EQ(sent.mid(6, 2), series("S1", {"Q30000", "T3" + kBlanks16}));
    EXPECT_EQ(station[0].terminal().pumpPrices, (std::array<qint32, 4>{1249, 0, 0, 0}));
    EXPECT_EQ(pumpsOf(1), QVariantList({5, -1, -1, -1}));
    EXPECT_TRUE(w().txtLager[3]->text().isEmpty());
}

TEST_F(StationsTab, AStationInUseKeepsTheStoredPumpsButTheOtherFields)
{
    // The refusal comes at pump C's price, after pumps A and B have gone through, so the series
    // breaks off in the middle: neither C's label nor pump D, the lock mask or X7 follows.
    station[0].terminal().refusals[QStringLiteral("Q2")] = QStringLiteral("1");
    start();
    edit(1);
    w().txtOrt->setText(QStringLiteral("Werkhof"));
    chooseTank(0, 5);
    chooseTank(1, 5);
    chooseTank(2, 7);
    prompt.ok(QStringLiteral("Station in Verwendung, Funktion nicht möglich"));
    w().btnSWeiter->click();
    EXPECT_EQ(sent, series("S1", {"Q004E1", "T0Diesel          ", "Q104E1", "T1Diesel          ", "Q2044C"}));
    // what the station took stays there; the table keeps the old assignment
    EXPECT_EQ(station[0].terminal().pumpPrices, (std::array<qint32, 4>{1249, 1249, 0, 0}));
    EXPECT_EQ(station[0].terminal().pumpLabels[1], "Diesel          ");
    for (const QVariant& v : pumpsOf(1))
        EXPECT_TRUE(v.isNull());
    // Only the pump columns depend on the whole series being taken. The other fields of the panel
    // are stored even after a refusal, and the panel closes as after a full success.
    EXPECT_EQ(field(1, "Ort").toString(), "Werkhof");
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_TRUE(w().txtLager[0]->text().isEmpty());
}

TEST_F(StationsTab, AStationWithoutPortOrInactiveGetsNothingAndStoresTheAssignment)
{
    // Port 0 in Schnittstelle is the entry "Aus" of the port list; such a station has no line the
    // update could use.
    addStation(3, QStringLiteral("Station 3"), QStringLiteral("S3"),
               {{"SystemID", "000003"}, {"Schnittstelle", "F,0,9600,n,8,2"}, {"Aktiv", 0}});
    start();
    // port "Aus": the active box is off and disabled, the tank buttons work
    edit(3);
    EXPECT_FALSE(w().chkAktiv->isEnabled());
    chooseTank(0, 5);
    w().btnSWeiter->click();
    EXPECT_EQ(pumpsOf(3), QVariantList({5, -1, -1, -1}));

    // an inactive link
    Link::InterfaceTable[1].Aktiv = false;
    // Only the entry in memory was switched off, while the row of station 2 still says active. The
    // assignment is stored without a command all the same, so the update goes by the link's entry
    // here.
    edit(2);
    chooseTank(3, 7);
    w().btnSWeiter->click();
    EXPECT_EQ(pumpsOf(2), QVariantList({-1, -1, -1, 7}));
    EXPECT_TRUE(sent.isEmpty()) << sent.join(" ").toStdString();
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
}

TEST_F(StationsTab, TankButtonsAreRefusedForAnInactiveStationWithAPort)
{
    start();
    edit(1);
    w().chkAktiv->setChecked(false);
    // Queued twice, because the button that opens the chooser and the one that clears a pump each
    // give this message. The state of the check box on the panel decides, before anything has been
    // stored.
    prompt.ok(QStringLiteral("Bei inaktiver Station kann das Lager nicht aktualisiert werden"));
    prompt.ok(QStringLiteral("Bei inaktiver Station kann das Lager nicht aktualisiert werden"));
    w().btnELager[0]->click();
    EXPECT_FALSE(w().pnlLager->isVisibleTo(window.get()));
    w().btnELagerX[0]->click();
    EXPECT_EQ(w().EditedTanks(), (std::array<int, 4>{-1, -1, -1, -1}));

    // with port "Aus" they work; Esc closes the chooser first, then the panel
    w().lstComport->setCurrentIndex(0);
    w().btnELager[1]->click();
    EXPECT_TRUE(w().pnlLager->isVisibleTo(window.get()));
    // The panel cannot be stored while the chooser is open, since the choice for the pump is not
    // settled yet; closing the chooser gives the button back.
    EXPECT_FALSE(w().btnSWeiter->isEnabled());
    // Handed straight to the window with sendEvent, so the test needs neither the keyboard focus
    // nor an active window.
    QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(w().pnlLager->isVisibleTo(window.get()));
    EXPECT_TRUE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_TRUE(w().btnSWeiter->isEnabled());
    QApplication::sendEvent(window.get(), &esc);
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_TRUE(w().btnNeu->isEnabled());
}

TEST_F(StationsTab, TheChooserShowsTheTanksAndRefusesItsHeaderRow)
{
    start();
    edit(1);
    w().btnELager[2]->click();
    // Three tanks and the header, which is a row of the table like the others; this is why it can
    // be the current row and has to be refused.
    ASSERT_EQ(w().grdLager->rowCount(), 4);
    EXPECT_EQ(w().grdLager->item(0, 1)->text(), "Lager");
    EXPECT_EQ(w().grdLager->item(2, 1)->text(), "Tank 6");
    EXPECT_EQ(w().grdLager->item(2, 2)->text(), "Super");
    EXPECT_EQ(w().grdLager->currentRow(), 0);
    prompt.ok(QStringLiteral("Ungültige Auswahl"));
    w().btnLWeiter->click();
    EXPECT_FALSE(w().pnlLager->isVisibleTo(window.get()));
    // The refusal closes the chooser and leaves the pump as it was, here without a tank.
    EXPECT_EQ(w().EditedTanks()[2], -1);
    // a pump with a tank opens the chooser on it
    chooseTank(2, 7);
    w().btnELager[2]->click();
    // Tank 7 is the third tank and so stands in row 3 below the header. Cancelling afterwards
    // keeps it: only btnLWeiter changes the panel's assignment.
    EXPECT_EQ(w().grdLager->currentRow(), 3);
    w().btnLAbbrechen->click();
    EXPECT_EQ(w().EditedTanks()[2], 7);
}

TEST_F(StationsTab, AbortEndsTheSeriesAndKeepsTheStoredPumps)
{
    start();
    station[0].queueFaultOn(QStringLiteral("Q1"), SimFault::NoReply, 100);
    // The fixture's handler is copied and called first, so sent and steps go on being filled. The
    // abort is clicked from inside the simulator's callback, while btnSWeiter->click() further
    // down is still waiting for the reply to Q1; the button must be visible by then.
    const auto answer = station[0].onCommand;
    station[0].onCommand = [&](const QString& c) {
        answer(c);
        if (c.mid(7, 2) == QLatin1String("Q1")) {
            EXPECT_TRUE(window->btnAbbrechen->isVisible());
            window->btnAbbrechen->click();
        }
    };
    edit(1);
    chooseTank(1, 5);
    prompt.ok(QStringLiteral("Abgebrochen"));
    w().btnSWeiter->click();
    // Q1 stands there once: the abort ends the waiting before any second try, and nothing is sent
    // after it. Pump A's two commands had been taken, yet none of the assignment is stored.
    EXPECT_EQ(sent, series("S1", {"Q00000", "T0" + kBlanks16, "Q104E1"}));
    EXPECT_TRUE(pumpsOf(1)[1].isNull());
    EXPECT_FALSE(Link::CommBusy);
    EXPECT_FALSE(window->btnAbbrechen->isVisibleTo(window.get()));
}

TEST_F(StationsTab, AnotherExchangeRunningAsksWhetherToCancel)
{
    struct Case {
        Answer answer;
        bool stored;
        bool busyAfter;
    };
    // No leaves the row and the running exchange alone, so CommBusy stays set. Yes clears CommBusy
    // and stores the tank, but in both cases nothing is sent to the station.
    for (const Case& c : {Case{Answer::No, false, true}, Case{Answer::Yes, true, false}}) {
        SCOPED_TRACE(c.stored);
        exec(QStringLiteral("UPDATE Stationen SET LagerA = NULL WHERE Nr = 1"));
        start();
        edit(1);
        chooseTank(0, 5);
        Link::CommBusy = true;
        prompt.answer(c.answer, QStringLiteral("Abbrechen?"));
        w().btnSWeiter->click();
        EXPECT_EQ(field(1, "LagerA").isNull(), !c.stored);
        EXPECT_EQ(Link::CommBusy, c.busyAfter);
        EXPECT_TRUE(sent.isEmpty());
        // After No the flag is still set, and the next round has to begin without a running
        // exchange.
        Link::CommBusy = false;
    }
}

TEST_F(StationsTab, APriceTheStationCannotTakeStopsTheUpdateBeforeAnythingIsSent)
{
    // In thousandths this is 70000, more than the 65535 (FFFF) that four hexadecimal digits hold.
    // Pump A gets a price that fits and pump D this one, so the empty list of commands shows that
    // all prices are checked before the first one goes out.
    exec(QStringLiteral("UPDATE Lager SET [VK-Preis] = 70 WHERE Nr = 7"));
    start();
    edit(1);
    chooseTank(0, 5);
    chooseTank(3, 7);
    prompt.ok(QStringLiteral("Der Preis für Zapfpunkt D liegt außerhalb von 0 bis 65,535 je Liter"));
    w().btnSWeiter->click();
    EXPECT_TRUE(sent.isEmpty());
    for (const QVariant& v : pumpsOf(1))
        EXPECT_TRUE(v.isNull());
}

TEST_F(StationsTab, InConnectionModeOneTheUpdateOpensTheLinkAndLeavesItOpen)
{
    // In mode 1 start() opens no line, so the opening in the log comes from the update itself. No
    // closing follows it, and the link is still open when the update has ended.
    setMode(1);
    start();
    EXPECT_FALSE(linkOpen(0));
    edit(1);
    chooseTank(1, 5);
    w().btnSWeiter->click();
    EXPECT_EQ(sent.size(), 10);
    EXPECT_EQ(pumpsOf(1)[1].toInt(), 5);
    EXPECT_EQ(log, QStringList({"open S1 9600n"}));
    EXPECT_TRUE(linkOpen(0));
}

// ---- Storing rows and rebuilding links ------------------------------------------------

TEST_F(StationsTab, AnEditRebuildsOnlyTheEditedStationsLinkAndOnlyWhenItsLinkChanged)
{
    // Each case changes one entry of station 1. It names the log expected in both modes and the
    // Schnittstelle stored afterwards, which stays the same where the changed entry is kept in
    // another column.
    struct Case {
        const char* what;
        std::function<void(StationsPage&)> change;
        QStringList mode0; // the links' log in connection mode 0
        QStringList mode1;
        const char* schnittstelle;
    };
    // In mode 0 a changed link is closed and opened again at once with its new settings. In mode 1
    // it is only closed, since lines are opened there when a command needs them. A new SystemID
    // counts as a change of the link, though the line's settings stay the same.
    const QStringList reopen{"close S1", "open S1 9600n"};
    const QStringList closed{"close S1"};
    const Case cases[] = {
        {"Ort", [](StationsPage& k) { k.txtOrt->setText("Werkhof"); }, {}, {}, "F,1,9600,n,8,2"},
        {"SystemID", [](StationsPage& k) { k.txtSystemID->setText("000009"); }, reopen, closed, "F,1,9600,n,8,2"},
        {"Modem", [](StationsPage& k) { k.txtModem->setText("TCP,127.0.0.1,4001"); }, {"close S1", "connect 127.0.0.1:4001"},
         closed, "F,1,9600,n,8,2"},
        {"port", [](StationsPage& k) { k.lstComport->setCurrentIndex(3); }, reopen, closed, "F,3,9600,n,8,2"},
        {"baud", [](StationsPage& k) { k.lstBaudrate->setCurrentText("19200"); }, {"close S1", "open S1 19200n"}, closed,
         "F,1,19200,n,8,2"},
        {"parity", [](StationsPage& k) { k.lstParity->setCurrentText("Gerade"); }, {"close S1", "open S1 9600e"}, closed,
         "F,1,9600,e,8,2"},
        {"HalfDuplex", [](StationsPage& k) { k.chkHDuplex->setChecked(true); }, reopen, closed, "H,1,9600,n,8,2"},
        // an inactive station is not opened again
        {"Aktiv", [](StationsPage& k) { k.chkAktiv->setChecked(false); }, closed, closed, "F,1,9600,n,8,2"},
    };
    for (short mode : {0, 1}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(QStringLiteral("%1, mode %2").arg(c.what).arg(mode).toStdString());
            // Each round stores its change, so the row is put back first; otherwise the next case
            // would begin with the last one's port, rate or identity.
            exec(QStringLiteral("UPDATE Stationen SET SystemID = '000001', Schnittstelle = 'F,1,9600,n,8,2', "
                                "Modem = NULL, Aktiv = 1, Ort = NULL WHERE Nr = 1"));
            setMode(mode);
            start();
            // Mode 1 leaves the lines closed after start(), so one is opened here. Without it
            // there would be nothing to close, and the logs expected for mode 1 could not come
            // about.
            if (mode == 1) {
                ASSERT_TRUE(OpenConnection(0, &label));
            }
            log.clear();
            // A copy and not a reference: the edit works on the table, and the values from before
            // are needed for the comparison at the end of the round.
            const StationLink other = Link::InterfaceTable[1];
            edit(1);
            c.change(w());
            w().btnSWeiter->click();
            EXPECT_EQ(log, mode == 0 ? c.mode0 : c.mode1);
            EXPECT_EQ(field(1, "Schnittstelle").toString(), QString::fromLatin1(c.schnittstelle));
            EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
            // the station's entry follows the row; the other station's link was not touched
            EXPECT_EQ(Link::InterfaceTable[0].SystemID, field(1, "SystemID").toString());
            EXPECT_EQ(Link::InterfaceTable[0].Aktiv, field(1, "Aktiv").toInt() == 1);
            EXPECT_EQ(linkOpen(1), mode == 0);
            EXPECT_EQ(Link::InterfaceTable[1].Nr, other.Nr);
            EXPECT_EQ(Link::InterfaceTable[1].IsOpen, other.IsOpen);
            // The next round calls start() again, so the window and then the links are taken down
            // here, in the order TearDown uses.
            window.reset();
            UnloadLinkControls();
        }
    }
}

// The other station on a TCP link: its entry still names the open TCP item after the edit,
// so the next command to it goes out over that item and not over the closed serial one.
TEST_F(StationsTab, AnEditKeepsTheOtherStationsTcpLink)
{
    exec(QStringLiteral("UPDATE Stationen SET Modem = 'TCP,127.0.0.1,4002' WHERE Nr = 2"));
    start();
    ASSERT_TRUE(Link::InterfaceTable[1].IsTcp);
    ASSERT_TRUE(Link::InterfaceTable[1].IsOpen);
    // The item's address is kept to compare it after the edit. An entry opened again over a new
    // item would also say IsOpen, but it would no longer lead to this one.
    StationPort* tcp = Link::Winsock(2);
    ASSERT_EQ(Link::LinkPort(2), tcp);
    edit(1);
    w().txtSystemID->setText(QStringLiteral("000009"));
    w().btnSWeiter->click();
    EXPECT_EQ(log, QStringList({"close S1", "open S1 9600n"}));
    EXPECT_EQ(Link::InterfaceTable[0].SystemID, "000009");
    EXPECT_TRUE(Link::InterfaceTable[1].IsTcp);
    EXPECT_TRUE(Link::InterfaceTable[1].IsOpen);
    EXPECT_EQ(Link::LinkPort(2), tcp);
    EXPECT_TRUE(tcp->isOpen());
}

// The archive closes and reopens the database: the tab reads its rows again over the new
// connection, keeps the current station, and an edit after it is stored.
TEST_F(StationsTab, AnEditAfterAnArchiveIsStored)
{
    start();
    // Row 1 is station 2. A page that fell back to its first row after the database was reopened
    // would show station 1 and be noticed below.
    selectRow(1);
    window->txtAuslagerDatum->setText(QStringLiteral("31.12.2005"));
    // Both messages belong to the archive, whose file name takes day, month and year with two
    // digits each: 31.12.2005 gives QV311205.mdb. The count of two at the end of the test shows
    // that storing the edit afterwards raised no message.
    prompt.answer(Answer::Ok, QStringLiteral("Dieser Vorgang kopiert Ihre Datenbank"))
        .ok(QStringLiteral("Auslagerungsdatenbank erzeugt als "));
    window->btnAuslagern_Click();
    ASSERT_EQ(prompt.pending(), 0u);
    ASSERT_TRUE(QFileInfo::exists(dir.file(QStringLiteral("QV311205.mdb"))));
    EXPECT_EQ(currentNr(), 2);
    edit(2);
    w().txtOrt->setText(QStringLiteral("Werkhof"));
    w().btnSWeiter->click();
    EXPECT_EQ(field(2, "Ort").toString(), "Werkhof");
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(prompt.shown().size(), 2u);
}

TEST_F(StationsTab, ANewStationWithTheDefaultsRebuildsEveryLink)
{
    for (short mode : {0, 1}) {
        SCOPED_TRACE(mode);
        // The first round leaves its new station behind. The second one also expects exactly three
        // links and the new row in third place, so the table goes back to the two stations of the
        // fixture.
        exec(QStringLiteral("DELETE FROM Stationen WHERE Nr > 2"));
        setMode(mode);
        start();
        w().btnNeu->click();
        EXPECT_EQ(w().lblStationHeader->text(), "Station Neu");
        EXPECT_FALSE(w().grdStationen->isEnabled());
        EXPECT_EQ(w().lstComport->currentText(), "Aus");
        EXPECT_EQ(w().lstBaudrate->currentText(), "9600");
        EXPECT_EQ(w().lstParity->currentText(), "Keine");
        EXPECT_FALSE(w().chkAktiv->isEnabled());
        EXPECT_FALSE(w().btnELager[0]->isEnabled());
        w().txtBezeichnung->setText(QStringLiteral("  Neue Station "));
        w().txtSystemID->setText(QStringLiteral("000003"));
        w().btnSWeiter->click();

        const int nr = scalar(QStringLiteral("SELECT MAX(Nr) FROM Stationen")).toInt();
        ASSERT_GT(nr, 2);
        EXPECT_EQ(field(nr, "Bezeichnung").toString(), "Neue Station");
        // Put together from the panel's defaults: F for the unchecked half duplex box, 0 for port
        // "Aus", the rate 9600 and n for "Keine". Without a port the station is stored as
        // inactive, and boxes left empty become NULL, not empty text.
        EXPECT_EQ(field(nr, "Schnittstelle").toString(), "F,0,9600,n,8,2");
        EXPECT_EQ(field(nr, "Aktiv").toInt(), 0);
        for (const char* empty : {"KurzBezeichnung", "Ort", "Modem", "LagerA", "LagerB", "LagerC", "LagerD"})
            EXPECT_TRUE(field(nr, empty).isNull()) << empty;
        ASSERT_EQ(Link::InterfaceTable.size(), 3u);
        EXPECT_EQ(Link::InterfaceTable[2].Nr, nr);
        // A new row rebuilds the whole list of links, so the lines of both other stations go down
        // and come up again, while an edit touches only its own. The new station has no port and
        // adds no opening. In mode 1 no line was open, so nothing is logged.
        const QStringList expected = mode == 0
            ? QStringList({"close S1", "close S2", "open S1 9600n", "open S2 9600n"})
            : QStringList();
        EXPECT_EQ(log, expected);
        // the new row is the current one
        EXPECT_EQ(currentNr(), nr);
        EXPECT_EQ(w().grdStationen->currentIndex().row(), 2);
        window.reset();
        UnloadLinkControls();
    }
}

TEST_F(StationsTab, AStationMissingFromTheLinksDiscardsTheEditAndKeepsItsRowCurrent)
{
    // Station 2 is edited in the usual way first. It also becomes the current row, so the checks
    // at the end can tell that the page stays on station 1 after the discarded edit.
    start();
    edit(2);
    w().txtOrt->setText(QStringLiteral("Lager Süd"));
    w().btnSWeiter->click();
    EXPECT_EQ(field(2, "Ort").toString(), "Lager Süd");

    // Renumbering the entry in memory leaves station 1 without a link, although its row still
    // exists.
    Link::InterfaceTable[0].Nr = 99;
    edit(1);
    w().txtSystemID->setText(QStringLiteral("000007"));
    w().txtOrt->setText(QStringLiteral("Werkhof"));
    chooseTank(0, 5);
    prompt.ok(QStringLiteral("Schnittstellenangaben ungültig"));
    w().btnSWeiter->click();
    // The edit is dropped as a whole, Ort and the pump included, although neither describes the
    // link. The check comes before the pump update, so no command goes out, and the panel closes
    // all the same.
    EXPECT_EQ(field(1, "SystemID").toString(), "000001");
    EXPECT_TRUE(field(1, "Ort").isNull());
    EXPECT_TRUE(field(1, "LagerA").isNull());
    EXPECT_TRUE(sent.isEmpty());
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(currentNr(), 1);
    EXPECT_EQ(w().grdStationen->currentIndex().row(), 0);
}

TEST_F(StationsTab, AnEditShowsTheStoredEntriesAgain)
{
    exec(QStringLiteral("UPDATE Stationen SET Schnittstelle = 'H,3,115200,e,8,2', Modem = 'ATZ' WHERE Nr = 2"));
    exec(QStringLiteral("UPDATE Stationen SET Schnittstelle = 'F,1,14400,n,8,2', Aktiv = NULL WHERE Nr = 1"));
    // With mode 1 start() opens no line, so the rows' unusual settings are only read and shown
    // here.
    setMode(1);
    start();
    edit(2);
    EXPECT_EQ(w().lblStationHeader->text(), "Station Bearbeiten");
    EXPECT_TRUE(w().chkHDuplex->isChecked());
    EXPECT_EQ(w().lstComport->currentText(), "Com3");
    EXPECT_EQ(w().lstBaudrate->currentText(), "115200");
    EXPECT_EQ(w().lstParity->currentText(), "Gerade");
    EXPECT_TRUE(w().chkAktiv->isChecked());
    EXPECT_EQ(w().txtModem->text(), "ATZ");
    EXPECT_EQ(w().txtKurzbezeichnung->text(), "S2");
    w().btnSAbbrechen->click();
    EXPECT_EQ(field(2, "Schnittstelle").toString(), "H,3,115200,e,8,2");

    // a rate without an entry keeps the list as the panel had it: here it is still unused
    edit(1);
    EXPECT_EQ(w().lstComport->currentText(), "Com1");
    // The row's 14400 is not in the list, and 115200 is what station 2's edit left there, although
    // that edit was cancelled.
    EXPECT_EQ(w().lstBaudrate->currentText(), "115200");
    EXPECT_FALSE(w().chkHDuplex->isChecked());
    EXPECT_FALSE(w().chkAktiv->isChecked());
    w().lstBaudrate->setCurrentText(QStringLiteral("38400"));
    w().btnSWeiter->click();
    EXPECT_EQ(field(1, "Schnittstelle").toString(), "F,1,38400,n,8,2");
    // The row began with NULL in Aktiv, which the panel shows as unchecked; storing turns it into
    // 0.
    EXPECT_EQ(field(1, "Aktiv").toInt(), 0);
}

// A station's entries read whole in the panel, each from its first character, the network
// address of "Modem Init" too; so does what the clerk types, once the box is left.
TEST_F(StationsTab, TheEntriesReadWholeFromTheirFirstCharacter)
{
    exec(QStringLiteral("UPDATE Stationen SET Bezeichnung = 'Betriebshof Nord-West 12', Ort = 'Ahornstedt an der Quor', "
                        "Modem = 'TCP,192.168.178.42,4001' WHERE Nr = 2"));
    setMode(1);
    start();
    edit(2);
    StationsPage& page = w();
    for (QLineEdit* box : {page.txtBezeichnung, page.txtKurzbezeichnung, page.txtOrt, page.txtSystemID, page.txtModem}) {
        SCOPED_TRACE(box->text().toStdString());
        EXPECT_EQ(box->cursorPosition(), 0);
        EXPECT_EQ(HiddenTextWidth(*box), 0);
    }
    // The blanks around the entry go when the box is left, not while it is being typed. The focus
    // event is sent by hand, so this works even if the window never becomes the active one.
    page.txtModem->setText(QStringLiteral(" TCP,192.168.178.120,4001 "));
    QFocusEvent left(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(page.txtModem, &left);
    EXPECT_EQ(page.txtModem->text(), "TCP,192.168.178.120,4001");
    EXPECT_EQ(page.txtModem->cursorPosition(), 0);
    EXPECT_EQ(HiddenTextWidth(*page.txtModem), 0);
    KeepScreenshot(*window, QStringLiteral("station-editor-whole"));
    page.btnSAbbrechen->click();
}

TEST_F(StationsTab, AFreshPanelWithAnUnlistedRateAsksForTheRate)
{
    exec(QStringLiteral("UPDATE Stationen SET Schnittstelle = 'F,1,14400,n,8,2' WHERE Nr = 1"));
    start();
    edit(1);
    // The same unlisted rate as in AnEditShowsTheStoredEntriesAgain, but no earlier edit has left
    // a choice in the list. It therefore stays without one, and storing is refused until a rate is
    // chosen, which also protects the stored 14400 from being replaced unasked.
    EXPECT_EQ(w().lstBaudrate->currentIndex(), -1);
    prompt.ok(QStringLiteral("Eingabe erforderlich"));
    w().btnSWeiter->click();
    EXPECT_TRUE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(window->focusWidget(), w().lstBaudrate);
    EXPECT_EQ(field(1, "Schnittstelle").toString(), "F,1,14400,n,8,2");
}

TEST_F(StationsTab, RequiredEntriesAreAskedForInOrderWithTheFocus)
{
    struct Case {
        const char* what;
        std::function<void(StationsPage&)> change;
        const char* message;
        const char* focus;
    };
    // Four of the cases spoil the next field as well, so the focus shows which check comes first:
    // name, port, identity, rate, then parity. An identity of blanks counts as missing, while one
    // of seven characters is there but wrong and gets the other message.
    const Case cases[] = {
        {"a name of blanks", [](StationsPage& k) { k.txtBezeichnung->setText("   "); k.lstComport->setCurrentIndex(-1); },
         "Eingabe erforderlich", "txtBezeichnung"},
        {"no port", [](StationsPage& k) { k.lstComport->setCurrentIndex(-1); k.txtSystemID->clear(); },
         "Eingabe erforderlich", "lstComport"},
        {"identity of blanks", [](StationsPage& k) { k.txtSystemID->setText("  "); k.lstBaudrate->setCurrentIndex(-1); },
         "Eingabe erforderlich", "txtSystemID"},
        {"identity of seven", [](StationsPage& k) { k.txtSystemID->setText("0000001"); }, "Ungültige Eingabe",
         "txtSystemID"},
        {"no rate", [](StationsPage& k) { k.lstBaudrate->setCurrentIndex(-1); k.lstParity->setCurrentIndex(-1); },
         "Eingabe erforderlich", "lstBaudrate"},
        {"no parity", [](StationsPage& k) { k.lstParity->setCurrentIndex(-1); }, "Eingabe erforderlich", "lstParity"},
    };
    start();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        edit(1);
        c.change(w());
        prompt.ok(QString::fromUtf8(c.message));
        w().btnSWeiter->click();
        EXPECT_TRUE(w().pnlStation->isVisibleTo(window.get()));
        ASSERT_TRUE(window->focusWidget());
        EXPECT_EQ(window->focusWidget()->objectName(), QString::fromLatin1(c.focus));
        // Cancelling closes the panel without storing, so the next case starts from the row's own
        // entries again; the checks after the loop rely on that.
        w().btnSAbbrechen->click();
    }
    EXPECT_EQ(field(1, "Bezeichnung").toString(), "Station 1");
    EXPECT_EQ(field(1, "SystemID").toString(), "000001");
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(StationsTab, ADatabaseErrorIsReportedAndTheStoreLeavesNothingBehind)
{
    start();
    exec(QStringLiteral("CREATE TRIGGER refuse BEFORE UPDATE ON Stationen BEGIN SELECT RAISE(ABORT, 'gesperrt'); END"));
    edit(1);
    w().txtOrt->setText(QStringLiteral("Werkhof"));
    w().txtSystemID->setText(QStringLiteral("000009"));
    // The trigger makes every UPDATE of the table fail with its own text, which has to appear in
    // the message. The row is written before the links are rebuilt: after the failure the log is
    // empty and the old line still open, although the changed SystemID calls for a rebuild.
    prompt.ok(QStringLiteral("Fehler beim Bearbeiten der Daten, Code: "));
    w().btnSWeiter->click();
    EXPECT_TRUE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_TRUE(field(1, "Ort").isNull());
    EXPECT_EQ(field(1, "SystemID").toString(), "000001");
    EXPECT_TRUE(prompt.texts().last().contains("gesperrt"));
    EXPECT_TRUE(log.isEmpty()) << log.join(" | ").toStdString();
    EXPECT_TRUE(linkOpen(0));
    // once the table takes it, the same panel stores it
    exec(QStringLiteral("DROP TRIGGER refuse"));
    w().btnSWeiter->click();
    EXPECT_EQ(field(1, "Ort").toString(), "Werkhof");
    EXPECT_EQ(field(1, "SystemID").toString(), "000009");
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(log, QStringList({"close S1", "open S1 9600n"}));
}

// ---- The grid -------------------------------------------------------------------------

TEST_F(StationsTab, TheGridShowsTheRowsAndThePumpsFollowTheCurrentRow)
{
    exec(QStringLiteral("UPDATE Stationen SET LagerB = 6 WHERE Nr = 2"));
    start();
    ASSERT_EQ(w().datStationen->columnCount(), 8);
    EXPECT_EQ(w().datStationen->headerData(7, Qt::Horizontal, Qt::DisplayRole).toString(), "Aktiv");
    EXPECT_EQ(w().datStationen->data(w().datStationen->index(0, 7), Qt::DisplayRole).toString(), "Ja");
    // Column 5 shows Schnittstelle as it is stored, while Aktiv in column 7 is turned into a word.
    EXPECT_EQ(w().datStationen->data(w().datStationen->index(0, 5), Qt::DisplayRole).toString(), "F,1,9600,n,8,2");
    EXPECT_TRUE(w().btnEdit->isEnabled());
    EXPECT_TRUE(w().txtLager[1]->text().isEmpty());
    EXPECT_EQ(w().lblLager[1]->text(), "Zapfpunkt B");

    // Down moves the grid; the pumps follow once the key has been handled
    w().grdStationen->setFocus();
    QTest::keyClick(w().grdStationen, Qt::Key_Down);
    QApplication::processEvents();
    EXPECT_EQ(currentNr(), 2);
    EXPECT_EQ(w().txtLager[1]->text(), "Tank 6");
    EXPECT_EQ(w().txtSorte[1]->text(), "Super");
    // StationTanks belongs to the current row and gives -1 for a pump whose column is NULL; only
    // LagerB was set for this station.
    EXPECT_EQ(w().StationTanks(), (std::array<int, 4>{-1, 6, -1, -1}));
    // Home goes to the first row; a letter does nothing
    QTest::keyClick(w().grdStationen, Qt::Key_Home);
    QApplication::processEvents();
    EXPECT_EQ(currentNr(), 1);
    EXPECT_TRUE(w().txtLager[1]->text().isEmpty());
    QTest::keyClick(w().grdStationen, Qt::Key_A);
    EXPECT_EQ(currentNr(), 1);
    EXPECT_FALSE(w().pnlStation->isVisibleTo(window.get()));
    // Enter opens the current row, as does a double click
    QTest::keyClick(w().grdStationen, Qt::Key_Return);
    EXPECT_TRUE(w().pnlStation->isVisibleTo(window.get()));
    EXPECT_EQ(w().txtBezeichnung->text(), "Station 1");
    w().btnSAbbrechen->click();
    // The double click below is only the signal, without the mouse press that would move the
    // current row, so the row is selected first.
    selectRow(1);
    emit w().grdStationen->doubleClicked(w().datStationen->index(1, 0));
    EXPECT_EQ(w().txtBezeichnung->text(), "Station 2");
    EXPECT_EQ(w().txtElager[1]->text(), "Tank 6");
    EXPECT_TRUE(w().btnELager[0]->isEnabled());
    w().btnSAbbrechen->click();
    EXPECT_TRUE(w().grdStationen->isEnabled());
    EXPECT_TRUE(sent.isEmpty());
}

TEST_F(StationsTab, DeletingAsksFirstAndRebuildsTheLinksDownToTheLastRow)
{
    addStation(3, QStringLiteral("Station 3"), QStringLiteral("S3"),
               {{"SystemID", "000003"}, {"Schnittstelle", "F,0,9600,n,8,2"}, {"Aktiv", 0}});
    start();
    selectRow(2);
    prompt.answer(Answer::No, QStringLiteral("Löschen Weiter?"));
    w().btnDelete->click();
    EXPECT_EQ(rowCount(QStringLiteral("Stationen")), 3);
    EXPECT_TRUE(log.isEmpty());

    // the Delete key of the grid deletes too; the row before the deleted one becomes current
    prompt.answer(Answer::Yes, QStringLiteral("Löschen Weiter?"));
    w().grdStationen->setFocus();
    QTest::keyClick(w().grdStationen, Qt::Key_Delete);
    EXPECT_EQ(rowCount(QStringLiteral("Stationen")), 2);
    EXPECT_EQ(currentNr(), 2);
    EXPECT_EQ(w().grdStationen->currentIndex().row(), 1);
    // The deleted station had neither a port nor an open line, yet both other lines are closed and
    // opened again: a deletion rebuilds the whole list, whichever row it removes.
    EXPECT_EQ(log, QStringList({"close S1", "close S2", "open S1 9600n", "open S2 9600n"}));
    EXPECT_EQ(Link::InterfaceTable.size(), 2u);

    // deleting the first row makes the next one current
    log.clear();
    // Station 1 has an open line, so two lines are closed and only S2 comes back. Station 2 moves
    // up to entry 0 of InterfaceTable, which is why positions in it must not be kept across a
    // deletion.
    selectRow(0);
    prompt.answer(Answer::Yes);
    w().btnDelete->click();
    EXPECT_EQ(currentNr(), 2);
    ASSERT_EQ(Link::InterfaceTable.size(), 1u);
    EXPECT_EQ(Link::InterfaceTable[0].Nr, 2);
    EXPECT_EQ(log, QStringList({"close S1", "close S2", "open S2 9600n"}));

    prompt.answer(Answer::Yes);
    w().btnDelete->click();
    EXPECT_EQ(rowCount(QStringLiteral("Stationen")), 0);
    EXPECT_TRUE(Link::InterfaceTable.empty());
    EXPECT_TRUE(w().btnNeu->isEnabled());
    EXPECT_FALSE(w().btnEdit->isEnabled());
    EXPECT_FALSE(w().btnDelete->isEnabled());
    EXPECT_FALSE(w().grdStationen->isVisibleTo(window.get()));
    EXPECT_FALSE(w().txtLager[0]->isVisibleTo(window.get()));
    // without rows there is nothing to edit or delete
    prompt.ok(QStringLiteral("Ungültige Auswahl")).ok(QStringLiteral("Ungültige Auswahl"));
    // The handlers are called directly, because click() does nothing on a disabled button. Each of
    // them has to find out for itself that there is no current row.
    w().btnEdit_Click();
    w().btnDelete_Click();
}

TEST_F(StationsTab, TheTabIsLoadedOnlyForTheServiceUser)
{
    // Replaces the user SetUp has logged in, and has to come before start() builds the window.
    // start() still asks for tab 1, which has no effect on a strip with one tab, and the page has
    // not read its table.
    Shell::LoggedInUser = QStringLiteral("Admin");
    start();
    EXPECT_EQ(window->TabStrip1->count(), 1);
    EXPECT_FALSE(w().datStationen->hasRecordset());
}

} // namespace

// Each column of the station table shows its whole caption, however wide today's font is.
TEST_F(StationsTab, ColumnsShowTheirWholeCaptions)
{
    start();
    QHeaderView* header = w().grdStationen->horizontalHeader();
    ASSERT_EQ(header->count(), 8);
    for (int c = 0; c < header->count(); ++c) {
        const QString caption = w().datStationen->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The first measure is the bare width of the text. The second is what the header itself
        // asks for, with the space it puts around the caption.
        EXPECT_GE(header->sectionSize(c), header->fontMetrics().horizontalAdvance(caption)) << caption.toStdString();
        EXPECT_GE(header->sectionSize(c), header->sectionSizeHint(c)) << caption.toStdString();
    }
}

// The window keeps the one size it opens at, whatever tab or panel is shown, and each panel
// lies whole inside it over what it stands for; at a screen of 1280 x 800 the window with its
// title bar fits. Every panel, in the order a clerk would open them.
TEST_F(StationsTab, TheWindowKeepsItsSizeWithEachPanelOpen)
{
    start();
    window->TabStrip1->setCurrentIndex(0);
    QCoreApplication::processEvents();
    // Taken after the events have been handled, so the layout has settled; every step below is
    // measured against this size, both with its panel open and after closing it.
    const QSize opened = window->size();
    KeepScreenshot(*window, QStringLiteral("administration-general"));
    EXPECT_LE(opened.width(), 1280);
    EXPECT_LE(opened.height(), 800 - 80) << "the title bar and a panel of the desktop need their room";
    struct Step {
        const char* what;
        std::function<void()> open;
        QWidget* panel;
        std::function<void()> close;
    };
    // The steps build on one another and must keep their order. "Stationen" and "Ändern" close
    // nothing, so the tank chooser finds the editor open, and "Neu" first cancels the editor that
    // is still open from "Ändern".
    const Step steps[] = {
        {"Tankdaten Transfer", [&] { window->btnTransfer_Click(); }, window->pnlTransfer,
         [&] { window->btnTAbbrechen_Click(); }},
        {"Sicherungsdateien", [&] { window->btnSicherungsdateien_Click(); }, window->pnlDatenbank,
         [&] { window->findChild<QPushButton*>("btnDWeiter")->click(); }},
        {"Datenbank", [&] { window->btnDatenbank_Click(); }, window->pnlDatenbank,
         [&] { window->findChild<QPushButton*>("btnDWeiter")->click(); }},
        {"Stationen", [&] { window->TabStrip1->setCurrentIndex(1); }, window->pnlB, [] {}},
        {"Ändern", [&] { edit(1); }, w().pnlStation, [] {}},
        {"Zapfpunkt", [&] { w().btnELager[1]->click(); }, w().pnlLager, [&] { w().btnLAbbrechen->click(); }},
        {"Neu", [&] { w().btnSAbbrechen->click(); w().btnNeu->click(); }, w().pnlStation,
         [&] { w().btnSAbbrechen->click(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.open();
        QCoreApplication::processEvents();
        ASSERT_TRUE(step.panel->isVisible());
        EXPECT_EQ(window->size(), opened);
        // The panels have different parents, so the place is brought into the window's coordinates
        // before it is compared with the window.
        const QRect at(step.panel->mapTo(window.get(), QPoint(0, 0)), step.panel->size());
        EXPECT_TRUE(window->rect().contains(at)) << at.x() << "," << at.y() << " " << at.width() << "x" << at.height();
        EXPECT_GE(step.panel->width(), step.panel->minimumSizeHint().width());
        EXPECT_GE(step.panel->height(), step.panel->minimumSizeHint().height());
        // a panel of the general tab covers what it stands over whole, and what lies beside it
        // shows whole: no frame or box shows cut through by it
        const QRect over = step.panel->geometry();
        // geometry() counts from the parent's corner, so places can only be compared between
        // children of the same parent. Panels that are not direct children of pnlA, such as the
        // editor of the stations tab, skip the comparison for this reason.
        for (QWidget* beside : window->pnlA->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (step.panel->parentWidget() != window->pnlA || beside == step.panel || !beside->isVisible())
                continue;
            SCOPED_TRACE(beside->objectName().toStdString());
            const QRect at = beside->geometry();
            EXPECT_TRUE(over.contains(at) || !over.intersects(at)) << at.x() << "," << at.y() << " " << at.width()
                                                                   << "x" << at.height();
            // and lies above what it covers
            const QObjectList& stacking = window->pnlA->children();
            // Qt keeps the children of a widget in stacking order, with later ones drawn above
            // earlier ones. A panel that covers a box must therefore come after it in the list.
            if (over.intersects(at)) {
                EXPECT_LT(stacking.indexOf(beside), stacking.indexOf(step.panel));
            }
        }
        KeepScreenshot(*window, QStringLiteral("administration-") + QString::fromUtf8(step.what));
        step.close();
        EXPECT_EQ(window->size(), opened);
    }
    EXPECT_FALSE(w().pnlStation->isVisible());
    EXPECT_EQ(KeepScreenshot(*window, QStringLiteral("stations-tab")), opened);
}

// Every box of the window reads what its field holds whole and from its first character:
// while it is typed, and once the box is left; none is wider than its field asks.
TEST_F(StationsTab, EveryBoxReadsItsTextWholeAndIsNoWiderThanItsField)
{
    start();
    window->activateWindow();
    // Focus changes and typed keys reach the boxes as they would for a user only in the active
    // window, so the test waits for that.
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    window->TabStrip1->setCurrentIndex(0);
    window->btnTransfer_Click();
    window->optTransfer[0]->setChecked(true);
    const QString usual = QStringLiteral("Tankdienst Ahornstedt KG");
    struct Case {
        QLineEdit* box;
        QString typed;
        QString left; // what the box holds once left
    };
    const Case general[] = {
        {window->txtAuto, "999", "999"},
        {window->txtAuslagerDatum, "1.1.2026", "01.01.2026"},
        {window->txtTIntervall, "365", "365"},
        {window->txtPassNeu, usual, usual},
        {window->txtPassValid, usual, usual},
    };
    auto* away = window->findChild<QPushButton*>("btnQuit");
    // Types the text key by key and measures twice: first with the cursor behind the last
    // character, then after the focus has gone to btnQuit. Leaving a box is what puts its cursor
    // back to the start and, for the date, rewrites 1.1.2026 as 01.01.2026.
    const auto check = [&](const Case& c) {
        SCOPED_TRACE(c.box->objectName().toStdString());
        c.box->setFocus();
        c.box->clear();
        QTest::keyClicks(c.box, c.typed);
        EXPECT_EQ(HiddenTextWidth(*c.box), 0) << "while typed";
        away->setFocus();
        EXPECT_EQ(c.box->text(), c.left);
        EXPECT_EQ(c.box->cursorPosition(), 0);
        EXPECT_EQ(HiddenTextWidth(*c.box), 0) << "once left";
    };
    // txtAuto is checked while the transfer panel is open, the others after it has been closed, so
    // this box must stay first in the array.
    check(general[0]);
    window->btnTAbbrechen_Click();
    for (size_t i = 1; i < std::size(general); ++i)
        check(general[i]);
    // "<" puts in today's date, read from its first character
    window->findChild<QPushButton*>("btnDatum")->click();
    EXPECT_EQ(window->txtAuslagerDatum->cursorPosition(), 0);
    EXPECT_EQ(HiddenTextWidth(*window->txtAuslagerDatum), 0);

    window->TabStrip1->setCurrentIndex(1);
    edit(1);
    // Gives pump B a tank and a grade, so the loop over all boxes also measures filled boxes of
    // the pumps.
    chooseTank(1, 6);
    // From here to the end of the test this name means the table of boxes and hides the fixture's
    // simulators.
    const Case station[] = {
        {w().txtBezeichnung, usual, usual},
        {w().txtKurzbezeichnung, "NORDRING", "NORDRING"},
        {w().txtOrt, "Halle (Saale)-Neustadt N", "Halle (Saale)-Neustadt N"},
        {w().txtSystemID, "00000001", "00000001"},
        {w().txtModem, "TCP,192.168.178.42,4001", "TCP,192.168.178.42,4001"},
    };
    for (const Case& c : station)
        check(c);
    for (QLineEdit* box : window->findChildren<QLineEdit*>()) {
        SCOPED_TRACE(box->objectName().toStdString());
        // Hidden text is measured only in boxes that are shown. The limit on the width holds for
        // hidden ones too: a box may be as wide as its size hint or its minimum width, whichever
        // is larger.
        if (box->isVisible()) {
            EXPECT_EQ(HiddenTextWidth(*box), 0) << box->text().toStdString();
        }
        EXPECT_LE(box->width(), box->sizeHint().expandedTo(box->minimumSize()).width());
    }
    EXPECT_FALSE(w().txtESorte[1]->text().isEmpty());
    KeepScreenshot(*window, QStringLiteral("station-editor-boxes"));
    w().btnSAbbrechen->click();
}

// Opening a pump's tank chooser leaves the station editor as it was: every control of the
// panel keeps its place and size, while the chooser shows its columns without scrolling; in
// the window as it opens and in one the user has made wider.
TEST_F(StationsTab, TheTankChooserLeavesTheEditorAsItWas)
{
    start();
    // the panel's controls, the chooser's aside
    const auto editor = [this] {
        // The key joins the object name and the widget's address, because controls may share a
        // name or have none; the address stays the same from one snapshot to the next as long as
        // the panel keeps its widgets. The value holds place and size within the panel, so moving
        // the panel as a whole would not count as a change.
        std::map<QString, QString> places;
        for (QWidget* c : w().pnlStation->findChildren<QWidget*>()) {
            if (c == w().pnlLager || w().pnlLager->isAncestorOf(c) || !c->isVisibleTo(w().pnlStation))
                continue;
            const QPoint at = c->mapTo(w().pnlStation, QPoint(0, 0));
            places[c->objectName() + QLatin1Char('@') + QString::number(quintptr(c), 16)] =
                QStringLiteral("%1,%2 %3x%4").arg(at.x()).arg(at.y()).arg(c->width()).arg(c->height());
        }
        return places;
    };
    for (const int wider : {0, 300}) {
        SCOPED_TRACE(wider);
        // Both rounds use the same window: the first leaves its size alone, the second adds 300 to
        // the width.
        window->resize(window->size() + QSize(wider, 0));
        edit(1);
        QCoreApplication::processEvents();
        const auto before = editor();
        // Guards the comparison below, which would pass without checking anything if the snapshot
        // were empty.
        ASSERT_GT(before.size(), 30u);
        KeepScreenshot(*window, QStringLiteral("station-editor"));
        w().btnELager[1]->click();
        QCoreApplication::processEvents();
        ASSERT_TRUE(w().pnlLager->isVisible());
        const auto opened = editor();
        // Looks for each earlier control in the new snapshot. A control that appears only with the
        // chooser would pass here, but after closing the two snapshots have to be equal in both
        // directions.
        for (const auto& [name, place] : before) {
            SCOPED_TRACE(name.toStdString());
            ASSERT_TRUE(opened.count(name));
            EXPECT_EQ(opened.at(name), place);
        }
        QTableWidget* grid = w().grdLager;
        EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
        // Checks each column's right edge against the visible area, since a missing scroll bar
        // alone would not rule out a column that is cut off.
        for (int c = 0; c < grid->columnCount(); ++c)
            EXPECT_GE(grid->viewport()->width(), grid->columnViewportPosition(c) + grid->columnWidth(c)) << c;
        KeepScreenshot(*window, QStringLiteral("station-editor-tank-chooser"));
        w().btnLAbbrechen->click();
        QCoreApplication::processEvents();
        EXPECT_EQ(editor(), before);
        w().btnSAbbrechen->click();
    }
}
