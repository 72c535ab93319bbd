// Nothing the user does while a station exchange waits re-enters it. For each long command of
// the program the test runs the command twice on a fresh installation: once alone, and once
// with the user acting while the station has the command (or the command's n-th frame): the
// window is closed, Esc is pressed, the same button and another command are clicked and an
// access key is pressed. The second run must end as the first did: the same series at the
// stations, the same rows in the database, the same messages; the window closes only once the
// command's handler has returned (or stays open where a close is refused meanwhile).
#include "app/wiring.h"
#include "link/fuel_fetch.h"
#include "link/fuel_records.h"
#include "link/link_monitor.h"
#include "link/link_state.h"
#include "link/station_frame.h"
#include "link/station_links.h"
#include "maintenance/frmWartung.h"
#include "maintenance/maintenance_state.h"
#include "platform/IniFile.h"
#include "platform/Terminate.h"
#include "service/StationServiceWindow.h"
#include "service/frmBetriebszeit.h"
#include "service/frmDatenabfrage.h"
#include "service/frmLogos.h"
#include "service/frmProtokoll.h"
#include "service/frmSchalter.h"
#include "shell/caches.h"
#include "shell/exchange_guard.h"
#include "shell/frmStart.h"
#include "shell/row_handover.h"
#include "shell/shell_state.h"
#include "admin/StationsPage.h"
#include "admin/frmKonfig.h"
#include "staff/frmPEdit.h"
#include "staff/frmPersonal.h"
#include "staff/staff_state.h"
#include "stock/frmLEdit.h"
#include "stock/frmLager.h"
#include "stock/stock_state.h"
#include "vehicles/frmFEdit.h"
#include "vehicles/frmFuhrpark.h"
#include "support/ScriptedPrompt.h"
#include "support/StationSimulator.h"
#include "support/TestDatabase.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScopeGuard>
#include <QTabBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <functional>
#include <memory>
#include <vector>

using A = Prompt::Answer;

namespace {

// The monitor swallows what an exchange would show or log, so no monitor window takes part in a
// run. A disturbed run then differs from an undisturbed one by the user's doings alone.
class QuietMonitor : public LinkMonitor {
public:
    void Append(const QString&) override {}
    void Clear() override {}
    void ShowBelowMainWindow() override {}
    void ShowAt(const QPoint&) override {}
    void Hide() override {}
};

// Everything a command needs, made afresh for each run: a database with staff, vehicles, two
// tanks and two stations on simulated lines (connection mode 0, links open), the main window
// and the settings of a fetch by hand. Installation "0A1".
class Scene : public TestDatabase {
public:
    // The order counts towards the end: the stations, their port names and the row loader are in
    // place before the interface list is built and the lines are opened. Much of what is set here
    // is global state of the program, so two scenes must not live at the same time; run() makes
    // one and lets it end before the next.
    Scene()
    {
        openMainDatabase(dir.path());
        // Kept so that the destructor can put it back, as are the monitor and the row loader
        // further down. The other globals get fixed values there, or are simply set again by the
        // next scene.
        savedId_ = Shell::InstallationId;
        Shell::InstallationId = QStringLiteral("0A1");
        Shell::LoggedInUser = QStringLiteral("ORBA");
        Link::Encryption = false;
        Link::WaitForResponse = 200;
        Link::WaitForLongResponse = 400;
        Link::CommAttempts = 2;
        Link::AbortRequested = false;
        Link::CommBusy = false;
        Shell::LinkSetup.ConnectionMode = 0;
        // A short pause keeps the many runs quick; the destructor sets it back to 500.
        Link::UnlockPause = 10;
        savedMonitor_ = Link::TransferMonitor;
        Link::TransferMonitor = &monitor;
        savedRows_ = Link::LoadStationRows;
        Link::LoadStationRows = &StationRowsFromDatabase;
        Maintenance::WartungStationIndex = 0;
        // A simulator and its station are paired in three places that must agree: this systemId,
        // the SystemID of the row added below, and the port. Simulator 0 is AAA001, station 1 with
        // "F,1,..." and the port entry Com1; simulator 1 is BBB002, station 2 with "F,2,..." and
        // Com2.
        sims[0].terminal().systemId = QStringLiteral("AAA001");
        sims[1].terminal().systemId = QStringLiteral("BBB002");
        setIni(QStringLiteral("FuelDataFile"), dir.file(QStringLiteral("Quorvel.tnk")));
        setIni(QStringLiteral("LogFileName"), dir.file(QStringLiteral("Quorvel.log")));
        setIni(QStringLiteral("PersonellFile"), dir.file(QStringLiteral("Quorvel.Per")));
        addGrade(1, QStringLiteral("Diesel"));
        addGrade(2, QStringLiteral("Super"));
        addTank(1, QStringLiteral("Tank 1"), 1, 100000, {{"VK-Preis", 1.249}, {"Sperre", 0}});
        addTank(2, QStringLiteral("Tank 2"), 2, 50000, {{"VK-Preis", 1.899}, {"Sperre", 0}});
        addStation(1, QStringLiteral("Hof Nord"), QStringLiteral("Nord"),
                   {{"SystemID", "AAA001"}, {"Aktiv", -1}, {"Schnittstelle", "F,1,9600,n,8,2"}, {"LagerA", 1}});
        addStation(2, QStringLiteral("Hof Süd"), QStringLiteral("Sued"),
                   {{"SystemID", "BBB002"}, {"Aktiv", -1}, {"Schnittstelle", "F,2,9600,n,8,2"}, {"LagerA", 1}});
        for (int i = 0; i < 2; ++i)
            IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com%1").arg(i + 1), sims[i].devicePath(),
                                 Shell::IniFilePath);
        // Twelve persons make the staff file long enough for the case in which the user acts at
        // the tenth command received. With fewer rows that case could end before he acts, and the
        // test would fail on "acted".
        for (int nr = 1; nr <= 12; ++nr)
            insert(QStringLiteral("Personal"), {{"Nr", nr}, {"Name", QStringLiteral("Fahrer %1").arg(nr)},
                                                {"Vorname", QStringLiteral("Eva")}, {"Code", 100 + nr},
                                                {"Gruppe", 255}, {"Sperre", 0}});
        for (int nr : {17, 18})
            addVehicle(nr, QStringLiteral("HH-Q %1").arg(nr), {{"KM-Stand", 1000}, {"Verbrauch", 8}, {"Toleranz", 10}});
        LoadGradeAndTankNames(db);
        BuildInterfaceList(true);
        OpenAllConnections(nullptr);
        // Ties the fetch to the main window, which the last case needs: there the command is a
        // button of this window and not of one opened for the case.
        BindFetchToMainWindow(start);
    }
    // The windows go first, while the database, the simulators and the main window, all outliving
    // this body, are still there for them. A window that was deleted by its own close, or together
    // with its parent, has left a null pointer here, and deleting null does nothing.
    ~Scene()
    {
        for (const QPointer<QWidget>& w : windows)
            delete w.data();
        CloseFile(Link::kDataFileNumber);
        CloseFile(Link::kLogFileNumber);
        // The line controls are unloaded before the simulators at the other end of the lines are
        // destroyed, which happens after this body as they are members.
        UnloadLinkControls();
        // The global pointer must not go on pointing at this scene's monitor, which ends with the
        // scene.
        Link::TransferMonitor = savedMonitor_;
        Link::LoadStationRows = savedRows_;
        Link::CommBusy = false;
        Link::AbortRequested = false;
        Link::UnlockPause = 500;
        Shell::LoggedInUser.clear();
        Shell::InstallationId = savedId_;
        Maintenance::WartungStationIndex = 0;
        closeMainDatabase();
    }
    void setIni(const QString& key, const QString& value)
    {
        IniFile::writeString(QStringLiteral("Quorvel"), key, value, Shell::IniFilePath);
    }
    template <typename W>
    W* keep(W* w)
    {
        // Held as a QPointer because many of these windows delete themselves on closing. A plain
        // pointer would then be deleted a second time by the destructor.
        windows.emplace_back(w);
        return w;
    }
    // The maintenance window as the main window hands it over: deleted when it closes.
    frmWartung* maintenance()
    {
        auto* w = keep(new frmWartung(&start));
        w->setAttribute(Qt::WA_DeleteOnClose);
        w->FirstActivation = false;
        w->show();
        // Picks the first station and calls the click handler directly, so that the window is set
        // to that station before a case looks up its buttons.
        w->lstSysteme->setCurrentIndex(0);
        w->lstSysteme_Click();
        return w;
    }
    // A station service window opened over the maintenance window (deleted when it closes).
    template <typename W, typename... Args>
    W* service(Args&&... args)
    {
        frmWartung* m = maintenance();
        // Further arguments go on to the window's constructor, as the text "Pumpe" does for
        // frmSchalter.
        auto* w = new W(m, 0, std::forward<Args>(args)...);
        ShowStationServiceWindow(w);
        return w;
    }
    // The tables a command may write, row by row.
    QStringList rows() const
    {
        // Gives one text for a row, the table's name in front and the values parted by bars, such
        // as "Personal:1|...". The order by the first column makes the lists of two separate
        // databases comparable line by line.
        QStringList out;
        for (const char* table : {"Personal", "Fuhrpark", "Lager", "Sorten", "Stationen", "Tankdaten"}) {
            jet::Recordset rs = Shell::MainDatabase.OpenRecordset(
                QStringLiteral("SELECT * FROM [%1] ORDER BY 1").arg(QLatin1String(table)));
            for (; !rs.IsEOF(); rs.MoveNext()) {
                QStringList values;
                for (int i = 0; i < rs.fieldCount(); ++i)
                    values << rs.value(i).toString();
                out << QLatin1String(table) + QLatin1Char(':') + values.join(QLatin1Char('|'));
            }
        }
        return out;
    }

    // Members are destroyed from the last to the first, so the folder goes after the main window
    // and the simulators that were used with it.
    TempDir dir;
    StationSimulator sims[2];
    QuietMonitor monitor;
    frmStart start;
    std::vector<QPointer<QWidget>> windows;

private:
    QString savedId_;
    LinkMonitor* savedMonitor_ = nullptr;
    std::function<std::vector<StationRow>()> savedRows_;
};

// What the user reaches while the command waits.
struct Target {
    // These are plain pointers, good until the command has ended. The window may be deleted after
    // that, which is why run() watches it through a QPointer of its own. The buttons other and
    // keyed may be one and the same.
    QWidget* window = nullptr;    // the window to close and to press Esc in
    QPushButton* command = nullptr;
    QPushButton* other = nullptr; // another command of the window
    QPushButton* keyed = nullptr; // the button of the access key pressed
};

// The cases are written as positional lists, so a field added in the middle shifts the values of
// the existing cases. New fields belong at the end, with a default.
struct Case {
    const char* name;
    std::function<Target(Scene&)> open;
    std::function<void(ScriptedPrompt&)> boxes = {}; // the boxes of the command alone
    // Counted over both stations together and from the click on the command, since run() sets the
    // callbacks after open has returned. What is sent while the windows are being opened does not
    // count.
    int atCommand = 1;                               // the user acts at the n-th command received
    bool closeRefused = false;                       // the window refuses to close meanwhile
    std::function<void(ScriptedPrompt&)> closing = {}; // the boxes of the close carried out afterwards
    bool closesAtAll = true; // false: a close ends the program (the main window)
};

// The test compares series, rows, boxes and visible between the two runs. The flag acted is no
// result of the command; it proves that the user's doings took place at all.
struct Outcome {
    QStringList series[2]; // command letters each station received
    QStringList rows;
    QStringList boxes;
    bool visible = false; // the window right after the command
    bool acted = false;
};

// Cuts seven characters off the front and two off the end: of "abcdefgXyz" the "X" is left. A
// command must therefore have at least nine characters, as chopped() may not be asked for more
// than there is.
QStringList letters(const StationSimulator& sim)
{
    QStringList out;
    for (const QString& c : sim.commands())
        out << c.mid(7).chopped(2);
    return out;
}

// Carries out what waits for a handler to return to the event loop.
void returnToEventLoop()
{
    // Qt holds a deferred deletion back until control returns to the event loop, and the test has
    // no running loop, so the events are sent by hand to all receivers. Three rounds also catch a
    // deletion that is posted while an earlier one is carried out.
    for (int i = 0; i < 3; ++i)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// "Sper&ren" gives R. A caption without an ampersand, or with one as its last character, gives a
// null character, and act() then leaves the key press out.
QChar accessKey(const QPushButton* b)
{
    const QString text = b->text();
    const qsizetype amp = text.indexOf(QLatin1Char('&'));
    return amp >= 0 && amp + 1 < text.size() ? text.at(amp + 1).toUpper() : QChar();
}

// The user's doings while the command waits.
void act(const Target& t)
{
    // All this runs inside the station's callback, thus still under the handler of the command.
    // The close comes first on purpose: if it were carried out at once, the steps below would work
    // on a window that is closing or gone, where a close put off leaves them a live one.
    t.window->close();
    QTest::keyClick(t.window, Qt::Key_Escape);
    // The second click on the running command is the plainest way in again; if it got through, the
    // station would receive the series twice and the comparison would show it.
    QTest::mouseClick(t.command, Qt::LeftButton);
    QTest::mouseClick(t.other, Qt::LeftButton);
    const QChar key = accessKey(t.keyed);
    if (!key.isNull()) {
        // Qt gives a shortcut to the active window, so without this the key could go nowhere and
        // the check below would prove nothing.
        QApplication::setActiveWindow(t.window);
        QTest::keyClick(t.window, key.toLatin1(), Qt::AltModifier);
    }
    // A button pressed by its access key goes down at once and clicks a moment later by a timer.
    // Looking for the click would miss it here, while isDown() shows it right away.
    EXPECT_FALSE(t.keyed->isDown()) << "the access key pressed its button";
}

// Runs one case on a scene of its own and returns what can be compared. The checks that concern a
// single run, such as the guard being released or the close being put off, are made in here; the
// comparison of two runs is left to the test.
Outcome run(const Case& c, bool disturb)
{
    Scene scene;
    int ended = 0;
    // The handler counts the ends of the program, which makes it possible to demand none while the
    // command runs and exactly one after the main window was closed. The scope guard puts the
    // former handler back before the scene is destroyed.
    const Terminate::Handler savedEnd = Terminate::setHandler([&ended](int) { ++ended; });
    const auto restore = qScopeGuard([&savedEnd] { Terminate::setHandler(savedEnd); });
    Outcome o;
    const Target t = c.open(scene);
    const QPointer<QWidget> window(t.window);
    {
        // The boxes of the command and those of the later close get separate scripts. The list
        // compared between the runs thus holds no box that only the disturbed run's close brings
        // up.
        ScriptedPrompt prompt;
        if (c.boxes)
            c.boxes(prompt);
        int seen = 0;
        for (StationSimulator& sim : scene.sims) {
            sim.onCommand = [&](const QString&) {
                // In the undisturbed run the first test fails and nothing is counted. With
                // atCommand 3 the first two commands pass and the third triggers act(). The flag
                // is set before act() is called, so a command that the doings themselves might
                // send cannot start them again.
                if (disturb && !o.acted && ++seen == c.atCommand) {
                    o.acted = true;
                    act(t);
                }
            };
        }
        // The click returns once the button's handler has, with the exchange waited for inside it.
        // What follows therefore sees the state right after the command, before any deferred
        // deletion.
        QTest::mouseClick(t.command, Qt::LeftButton);
        EXPECT_FALSE(ExchangeGuard::Held());
        EXPECT_FALSE(Link::CommBusy);
        // The callbacks hold references to locals of this block, so they are taken off before
        // these end; the close below may still talk to a station.
        for (StationSimulator& sim : scene.sims)
            sim.onCommand = {};
        for (int i = 0; i < 2; ++i)
            o.series[i] = letters(scene.sims[i]);
        o.rows = scene.rows();
        o.boxes = prompt.texts();
        // no close was carried out under the handler
        EXPECT_TRUE(window);
        // Some commands close their own window when they succeed, so no fixed value is demanded
        // here. The test asks that both runs agree: a disturbed run must not have hidden a window
        // that would have stayed, nor kept one that would have gone.
        o.visible = window && window->isVisible();
        EXPECT_EQ(ended, 0);
    }
    // A close can be waiting only where the user acted, so the undisturbed run leaves this out.
    if (disturb) {
        ScriptedPrompt prompt;
        if (c.closing)
            c.closing(prompt);
        try {
            returnToEventLoop();
        } catch (const Terminate::ProgramTerminated&) {
            // the main window's close ends the program: counted by the handler
        }
        // There are three endings: a refused close leaves the window standing for good, an
        // ordinary one has hidden or deleted it by now, and that of the main window has ended the
        // program once, not twice.
        if (c.closeRefused)
            EXPECT_TRUE(window && window->isVisible()) << "the close was refused, not carried out later";
        else if (c.closesAtAll)
            EXPECT_TRUE(!window || !window->isVisible()) << "the close is carried out after the command";
        else
            EXPECT_EQ(ended, 1) << "closing the main window ends the program once the fetch is over";
    }
    return o;
}

std::vector<Case> longCommands()
{
    // Returns an opener for a case and opens nothing yet, as the windows need the scene of the
    // run. The openers outlive this function, so they capture by value; the names they hold are
    // string literals, which last.
    const auto maintenanceButton = [](const char* command, const char* other, const char* keyed) {
        return [=](Scene& s) {
            frmWartung* w = s.maintenance();
            return Target{w, w->button(QString::fromUtf8(command)), w->button(QString::fromUtf8(other)),
                          w->button(QString::fromUtf8(keyed))};
        };
    };
    // The buttons are found by object name, and findChild() gives null for a name that is not
    // there, which act() does not check. A button renamed in its window must be renamed in the
    // list too.
    const auto serviceButton = [](auto make, const char* command, const char* other) {
        return [=](Scene& s) {
            StationServiceWindow* w = make(s);
            auto* b = w->findChild<QPushButton*>(QString::fromUtf8(command));
            auto* o = w->findChild<QPushButton*>(QString::fromUtf8(other));
            return Target{w, b, o, o};
        };
    };
    // The same button starts and stops the reading. For the stopping case it is pressed once here,
    // so that the click in run() is the second press.
    const auto protocol = [](bool reading) {
        return [=](Scene& s) {
            auto* w = s.keep(new frmProtokoll(nullptr));
            w->setAttribute(Qt::WA_DeleteOnClose);
            w->CommPtr = 0;
            const QString path = s.dir.file(QStringLiteral("station.log"));
            // Stands in for the file dialog, which would otherwise wait for a user.
            w->ChooseFile = [path](const QString&) { return path; };
            w->btnFile->click();
            w->btnStart->click();
            if (reading)
                w->btnPause->click();
            w->show();
            return Target{w, w->btnPause, w->btnStart, w->btnVerbindung};
        };
    };
    // The window acted on is the editor, with its list left open behind it. The confirming button
    // is the one called btnQuit, and the cancelling one serves as both the other command and the
    // access key.
    const auto editorOf = [](QWidget* list, EditDialog* e) {
        (void)list;
        auto* confirm = e->findChild<QPushButton*>(QStringLiteral("btnQuit"));
        auto* cancel = e->findChild<QPushButton*>(QStringLiteral("btnAbbrechen"));
        return Target{e, confirm, cancel, cancel};
    };
    // The first case scripts a box for its close and none for the command: the close put off until
    // after the locking asks whether to unlock the station, and is answered with No.
    return {
        {"Sperren", maintenanceButton("btnSperren", "btnReset", "btnEntsperren"), {}, 1, false,
         [](ScriptedPrompt& p) { p.answer(A::No, QStringLiteral("Station entsperren?")); }},
        {"Personaldatei, beim 10. Datensatz", maintenanceButton("btnPersonal", "btnFuhrpark", "btnZeit"), {}, 10},
        {"Tankdaten holen",
         [maintenanceButton](Scene& s) {
             s.sims[0].terminal().locked = true;
             // Three records that differ in the minute alone, so they are three fuellings and not
             // one repeated. Their staff and vehicle numbers end in 0A1, the installation the
             // scene sets.
             for (int k = 0; k < 3; ++k) {
                 StationFuelRecord r;
                 r.Status = QStringLiteral("+");
                 r.PumpSlot = QStringLiteral("A");
                 r.Quantity = QStringLiteral("000012C0");
                 r.Odometer = QStringLiteral("00000000");
                 r.StaffId = QStringLiteral("0002A0A1");
                 r.VehicleId = QStringLiteral("000110A1");
                 PackedDateTime when;
                 when.YearOffset = 30;
                 when.Month = 3;
                 when.Day = 10;
                 when.Hour = 11;
                 when.Minute = k;
                 // The packed time goes into the record as eight upper-case hex digits, filled
                 // with zeros on the left: 0x1a2b would become "00001A2B".
                 r.DateTime = QStringLiteral("%1").arg(when.Pack(), 8, 16, QLatin1Char('0')).toUpper();
                 r.Price = QStringLiteral("11D6");
                 s.sims[0].terminal().records.push_back(r.Raw(false));
             }
             return maintenanceButton("btnTankDaten", "btnTankzahl", "btnStatus")(s);
         },
         [](ScriptedPrompt& p) { p.answer(A::No, QStringLiteral("Löschen der externen Tankungen?")); }, 3},
        {"Tagesende der Kasse",
         [maintenanceButton](Scene& s) {
             s.sims[0].terminal().dayEndPolls = 2;
             Target t = maintenanceButton("btnTagesende", "btnBKTagessumme", "btnZeit")(s);
             // A disabled button ignores a click, and the command would then not start; the case
             // does not rely on the window having enabled it.
             t.command->setEnabled(true);
             return t;
         },
         {}, 2},
        {"Datenabfrage Personal",
         serviceButton(
             [](Scene& s) {
                 // 26 is none of the scene's twelve persons, and the case expects the box saying
                 // that the ID cannot be matched.
                 auto* w = s.service<frmDatenabfrage>();
                 w->txtPID->setText(QStringLiteral("26"));
                 return w;
             },
             "btnPersonal", "btnFuhrpark"),
         [](ScriptedPrompt& p) { p.ok(QStringLiteral("Im Gerät kann die ID nicht zugeordnet werden")); }},
        {"Betriebszeit lesen", serviceButton([](Scene& s) { return s.service<frmBetriebszeit>(); }, "btnLesen",
                                             "btnSchreiben")},
        {"Logo lesen", serviceButton([](Scene& s) { return s.service<frmLogos>(); }, "btnRead_3", "btnRead_0")},
        {"Relais lesen",
         serviceButton([](Scene& s) { return s.service<frmSchalter>(QStringLiteral("Pumpe")); }, "btnRead",
                       "btnChannel_0")},
        {"Protokoll starten", protocol(false), {}, 1, true},
        {"Protokoll anhalten", protocol(true), {}, 1, true},
        {"Person speichern",
         [editorOf](Scene& s) {
             // The list is filled before the editor is made, because the editor's row is handed
             // over from it. SetTextFields() then fills the fields from that row, so the case's
             // own texts have to come after it.
             auto* list = s.keep(new frmPersonal());
             list->show();
             list->CreateWindowContent();
             auto* e = s.keep(new frmPEdit(*list, list));
             e->Mode = QStringLiteral("N");
             e->SetModeCaption();
             e->ApplyModeVisibility();
             list->HandOverRow(e->Mode, Staff::PersonalRowFieldNames, Staff::PersonalRowFieldValues);
             e->SetTextFields();
             e->txtName->setText(QStringLiteral("Anna Maria"));
             e->txtCode->setText(QStringLiteral("4711"));
             e->show();
             return editorOf(list, e);
         },
         {}, 3},
        {"Fahrzeug speichern",
         [editorOf](Scene& s) {
             auto* list = s.keep(new frmFuhrpark());
             list->show();
             list->CreateWindowContent();
             auto* e = s.keep(new frmFEdit(*list, list));
             e->Mode = QStringLiteral("N");
             e->SetModeCaption();
             e->ApplyModeVisibility();
             // Vehicles and tanks are handed over through the arrays in Shell, staff through those
             // in Staff. Mixing them up would fill the editor from the wrong row.
             list->HandOverRow(e->Mode, Shell::RowFieldNames, Shell::RowFieldValues);
             e->SetTextFields();
             e->setModal(false);
             e->txtKennzeichen->setText(QStringLiteral("M-A 26"));
             e->txtCode->setText(QStringLiteral("123456"));
             e->txtMenge->setText(QStringLiteral("500"));
             e->txtKMStand->setText(QStringLiteral("1500"));
             e->txtOLimit->setText(QStringLiteral("2000"));
             e->show();
             return editorOf(list, e);
         },
         {}, 3},
        {"Lager ändern",
         [editorOf](Scene& s) {
             auto* list = s.keep(new frmLager());
             list->show();
             list->CreateWindowContent(false);
             jet::Recordset& rs = list->datDaten->recordset();
             // Changing needs a current row, unlike the two cases before, which add one. The
             // recordset is put on tank 1 and the grid follows it before the row is handed over.
             rs.FindFirst([](const jet::Recordset& r) { return r.value(QStringLiteral("Lager.Nr")).toInt() == 1; });
             list->HiliteGrid();
             auto* e = s.keep(new frmLEdit(*list, list));
             e->NrOrg = -1;
             e->Mode = QStringLiteral("E");
             e->SetModeCaption();
             e->ApplyModeVisibility();
             list->HandOverRow(e->Mode, Shell::RowFieldNames, Shell::RowFieldValues);
             e->SetTextFields();
             // Differs from the 1.249 the scene gave this tank, so that saving has a change to
             // write.
             e->txtVKPreis->setText(QStringLiteral("1,359"));
             e->show();
             return editorOf(list, e);
         },
         {}, 3},
        {"Zapfsäulen der Station",
         [](Scene& s) {
             auto* k = s.keep(new frmKonfig());
             k->show();
             k->TabStrip1->setCurrentIndex(1);
             StationsPage* w = k->Stations();
             // The row is searched by the station's number, so the case does not depend on how the
             // page sorts its list.
             for (int row = 0; row < w->datStationen->recordCount(); ++row)
                 if (w->datStationen->fieldValue(row, QStringLiteral("Nr")).toInt() == 1) {
                     w->grdStationen->setCurrentIndex(w->datStationen->index(row, 0));
                     w->HiliteGrid();
                 }
             // These clicks are preparation: the station is opened for editing, the choice of a
             // tank is opened and tank 2 is taken. The command under test is btnSWeiter, which
             // run() presses.
             w->btnEdit->click();
             w->btnELager[1]->click();
             for (int row = 1; row < w->grdLager->rowCount(); ++row)
                 if (w->grdLager->item(row, 0)->text().toInt() == 2)
                     w->grdLager->setCurrentCell(row, 0);
             w->btnLWeiter->click();
             return Target{k, w->btnSWeiter, w->btnSAbbrechen, w->btnSAbbrechen};
         },
         {}, 2},
        {"Tankdaten holen vom Hauptfenster",
         [](Scene& s) {
             // This window is a member of the scene and must not be given to keep(), which would
             // have it deleted a second time.
             s.start.show();
             auto* holen = s.start.findChild<QPushButton*>(QStringLiteral("btnHolen"));
             auto* other = s.start.findChild<QPushButton*>(QStringLiteral("btnTankdaten"));
             return Target{&s.start, holen, other, other};
         },
         {}, 1, false, {}, false},
    };
}

} // namespace

TEST(ExchangeReentry, TheUserActingDuringAnExchangeChangesNothingOfIt)
{
    for (const Case& c : longCommands()) {
        SCOPED_TRACE(c.name);
        const Outcome alone = run(c, false);
        const Outcome disturbed = run(c, true);
        // Without this a case whose command sent too few frames would compare two undisturbed runs
        // and pass. As an ASSERT it ends the test, so the cases after it are not tried.
        ASSERT_TRUE(disturbed.acted) << "the command never reached its station";
        // Two empty series would be equal as well, so at least one station must have received
        // something.
        EXPECT_FALSE(alone.series[0].isEmpty() && alone.series[1].isEmpty());
        EXPECT_EQ(disturbed.series[0], alone.series[0]);
        EXPECT_EQ(disturbed.series[1], alone.series[1]);
        EXPECT_EQ(disturbed.rows, alone.rows);
        EXPECT_EQ(disturbed.boxes, alone.boxes);
        EXPECT_EQ(disturbed.visible, alone.visible);
    }
}
