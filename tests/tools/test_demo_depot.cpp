// The demo depot of the set-up tool and the simulated station that scripts/run.sh starts
// for it: built in a scratch folder, checked with the program's own code.
#include "admin/frmKonfig.h"
#include "app/wiring.h"
#include "invoices/frmRDruck.h"
#include "invoices/frmRechnung.h"
#include "link/fuel_fetch.h"
#include "link/fuel_figures.h"
#include "link/fuel_records.h"
#include "link/link_state.h"
#include "link/station_links.h"
#include "link/station_records.h"
#include "platform/Calendar.h"
#include "platform/ExclusiveLock.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/JetRecordset.h"
#include "platform/JetWorkspace.h"
#include "platform/TextControl.h"
#include "platform/Terminate.h"
#include "reports/frmBericht.h"
#include "reports/preset_store.h"
#include "reports/report_model.h"
#include "shell/conversions.h"
#include "shell/database_open.h"
#include "shell/printer_setup.h"
#include "shell/reminders.h"
#include "shell/frmStart.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "shell/startup.h"
#include "staff/staff_stations.h"
#include "vehicles/vehicle_stations.h"
#include "support/FakePrinters.h"
#include "support/PdfPages.h"
#include "support/ScriptedPrompt.h"
#include "transactions/frmTankDaten.h"
#include "support/Screenshot.h"
#include "support/StationSimulator.h"
#include "support/TempDir.h"
#include "demo_fixture.h"
#include "vehicles/vehicle_fields.h"
#include "build_paths.h"

#include <QAction>
#include <QPaintEngine>
#include <QPainter>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <gtest/gtest.h>
#include <map>


TEST_F(DemoDepot, HoldsEveryTableTheWindowsReadWithTheSameRowsEveryTime)
{
    const std::map<QString, int> rows = {{"Fuhrpark", 30}, {"Personal", 24}, {"Stationen", 2}, {"Sorten", 4},
                                         {"Lager", 4},     {"FremdSorten", 4}, {"Status", 5},  {"Daten", 1}};
    for (const auto& [table, count] : rows)
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM ") + table).toInt(), count) << table.toStdString();
    // the seed gives the same year on every run
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt(), 3926);
    EXPECT_GE(value(QStringLiteral("SELECT count(*) FROM Lieferungen")).toInt(), 3);
    EXPECT_GE(value(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE Status = 'Fremdtankung'")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE [KM-Stand] < -1")).toInt(), 2);
    EXPECT_EQ(value(QStringLiteral("SELECT count(DISTINCT FPtr) FROM Tankdaten")).toInt(), 30);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Stationen WHERE Aktiv = 1")).toInt(), 1);
    // the fuellings end yesterday, the odometers follow them
    EXPECT_LT(value(QStringLiteral("SELECT max(Datum) FROM Tankdaten")).toDouble(),
              DaySerialFromDate(Calendar::Today()));
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Fuhrpark f WHERE [KM-Stand] < (SELECT max(abs([KM-Stand])) "
                                   "FROM Tankdaten t WHERE t.FPtr = f.Nr AND Datum > (SELECT max(Datum) FROM "
                                   "Tankdaten u WHERE u.FPtr = f.Nr AND u.[KM-Stand] < -1))"))
                  .toInt(),
              0);

    const int version = value(QStringLiteral("PRAGMA schema_version")).toInt();
    EXPECT_TRUE(UpgradeDatabaseSchema(Shell::MainDatabase));
    EXPECT_EQ(value(QStringLiteral("PRAGMA schema_version")).toInt(), version);
    EXPECT_EQ(value(QStringLiteral("PRAGMA integrity_check")).toString(), QStringLiteral("ok"));

    // the system file gives the price decimals without a warning
    ScriptedPrompt prompt;
    Link::PriceDecimals = 0;
    ReadPriceDecimals();
    EXPECT_EQ(Link::PriceDecimals, 3);
    EXPECT_TRUE(prompt.shown().empty());
}

// Every fuelling measured once more against the one before it of its vehicle and grade,
// with the program's figures: kilometres, consumption, deviation and mark as stored.
TEST_F(DemoDepot, StoredFiguresAreWhatTheFiguresCodeMeasures)
{
    std::map<int, std::pair<double, std::optional<double>>> nominal;
    {
        jet::Recordset v = Shell::MainDatabase.OpenRecordset(QStringLiteral("SELECT Nr, Verbrauch, Toleranz FROM Fuhrpark"));
        for (; !v.IsEOF(); v.MoveNext()) {
            const double tolerance = v.value(QStringLiteral("Toleranz")).toDouble();
            nominal[v.value(QStringLiteral("Nr")).toInt()] = {v.value(QStringLiteral("Verbrauch")).toDouble(),
                                                              tolerance > 0 ? std::optional(tolerance) : std::nullopt};
        }
    }
    jet::Recordset f = Shell::MainDatabase.OpenRecordset(QStringLiteral(
        "SELECT Nr, Datum * 1.0 AS Serial, FPtr, Sorte, [KM-Stand], Menge, KM, Verbrauch, Schnitt, [#Overflow] FROM Tankdaten "
        "ORDER BY FPtr, Sorte, Datum"));
    NeighbourSearch search(Shell::MainDatabase);
    int measured = 0, marked = 0;
    QString chain;
    double previousTime = 0;
    qint32 previousOdometer = 0, previousLitres = 0;
    for (; !f.IsEOF(); f.MoveNext()) {
        const auto at = [&](const char* name) { return f.value(QString::fromUtf8(name)); };
        const int nr = at("Nr").toInt(), vehicle = at("FPtr").toInt();
        const QString key = QString::number(vehicle) + QLatin1Char('|') + at("Sorte").toString();
        SCOPED_TRACE(nr);
        if (key != chain) {
            // the first fuelling of a vehicle and grade has nothing to be measured against
            EXPECT_TRUE(none(at("KM")));
            EXPECT_TRUE(none(at("Verbrauch")));
        } else {
            KmAndConsumption figures;
            search.compute(previousTime, QString::number(vehicle), at("Sorte").toString(), previousOdometer,
                           previousLitres * 0.01, figures);
            ASSERT_EQ(figures.nextNr, nr);
            const auto [litres, tolerance] = nominal[vehicle];
            const ConsumptionDeviation d = DeviationOf(figures.nextConsumption, litres, tolerance);
            EXPECT_EQ(at("KM").toInt(), figures.kmToNext);
            EXPECT_EQ(at("Verbrauch").toDouble(), NumberFromText(figures.nextConsumption));
            EXPECT_EQ(at("Schnitt").toDouble(), d.percent);
            EXPECT_EQ(at("#Overflow").isNull() ? QString() : at("#Overflow").toString(), d.mark);
            measured += figures.kmToNext > 0;
            marked += !d.mark.isEmpty();
        }
        chain = key;
        previousTime = at("Serial").toDouble();
        previousOdometer = at("KM-Stand").toInt();
        previousLitres = at("Menge").toInt();
    }
    EXPECT_GT(measured, 3000);
    EXPECT_GT(marked, 20);
}

// The deliveries are dated as the delivery dialog dates them, by whole days: the dialog shows
// and keeps them as they are.
TEST_F(DemoDepot, DeliveriesAreDatedByWholeDays)
{
    EXPECT_GE(value(QStringLiteral("SELECT count(*) FROM Lieferungen WHERE Datum = CAST(Datum AS INTEGER)")).toInt(), 3);
    EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Lieferungen WHERE Datum IS NULL OR Datum <> CAST(Datum AS INTEGER)"))
                  .toInt(),
              0);
}

// The fetch takes a tank's value out at the pumps' price, a delivery mixes the purchase price
// from the tank's value and its own: the demo's pumps sell at the purchase price, so a tank's
// value per litre stays that price and each mixed price lies between the prices it mixed.
TEST_F(DemoDepot, StockValuesStayBetweenThePricesMixed)
{
    // The pumps take their prices in thousandths: the value per litre moves off the purchase
    // price by the rounding with each litre sold, well below half a cent over a tank's fill.
    constexpr double kRounding = 0.005;
    jet::Recordset tanks = Shell::MainDatabase.OpenRecordset(QStringLiteral(
        "SELECT Lager.Nr, Sorten.Bezeichnung AS Grade, Menge, Wert, [EK-Preis] FROM Lager JOIN Sorten ON Sorten.Nr = Lager.Sorte"));
    int mixed = 0;
    for (; !tanks.IsEOF(); tanks.MoveNext()) {
        const QString grade = tanks.value(QStringLiteral("Grade")).toString();
        SCOPED_TRACE(grade.toStdString());
        // what the pumps sold at, and what came in
        const auto pumpPrice = [&](const char* where, double day) {
            return value(QStringLiteral("SELECT [Preis/L] FROM Tankdaten WHERE Sorte = ? AND Status LIKE 'System*' AND %1")
                             .arg(QLatin1String(where)),
                         {grade, day});
        };
        double low = value(QStringLiteral("SELECT min([Preis/L]) FROM Tankdaten WHERE Sorte = ? AND Status LIKE 'System*'"),
                           {grade}).toDouble();
        double high = value(QStringLiteral("SELECT max([Preis/L]) FROM Tankdaten WHERE Sorte = ? AND Status LIKE 'System*'"),
                            {grade}).toDouble();
        jet::Recordset deliveries = Shell::MainDatabase.OpenRecordset(
            QStringLiteral("SELECT Datum * 1.0 AS Serial, Preis FROM Lieferungen WHERE Sorte = ? ORDER BY Datum"), {grade});
        for (; !deliveries.IsEOF(); deliveries.MoveNext()) {
            const double day = deliveries.value(QStringLiteral("Serial")).toDouble();
            const double price = deliveries.value(QStringLiteral("Preis")).toDouble();
            low = std::min(low, price);
            high = std::max(high, price);
            // the pumps' price the day before and the day after: the tank's purchase price
            // before the delivery and the mixed one after it
            const QVariant before = pumpPrice("Datum < ? ORDER BY Datum DESC LIMIT 1", day);
            const QVariant after = pumpPrice("Datum >= ? ORDER BY Datum LIMIT 1", day + 1);
            if (before.isNull() || after.isNull())
                continue;
            SCOPED_TRACE(DateTimeFromDaySerial(day).toString(QStringLiteral("dd.MM.yyyy")).toStdString());
            EXPECT_GE(after.toDouble(), std::min(before.toDouble(), price) - kRounding);
            EXPECT_LE(after.toDouble(), std::max(before.toDouble(), price) + kRounding);
            ++mixed;
        }
        const double litres = tanks.value(QStringLiteral("Menge")).toDouble() / 100;
        ASSERT_GT(litres, 0);
        const double perLitre = tanks.value(QStringLiteral("Wert")).toDouble() / litres;
        const double purchase = tanks.value(QStringLiteral("EK-Preis")).toDouble();
        EXPECT_NEAR(perLitre, purchase, kRounding);
        for (const double p : {perLitre, purchase}) {
            EXPECT_GE(p, low - kRounding);
            EXPECT_LE(p, high + kRounding);
        }
    }
    EXPECT_GE(mixed, 8);
}

TEST_F(DemoDepot, RemindersAreDue)
{
    const DueFlags due = CheckDueDates(Shell::MainDatabase);
    EXPECT_TRUE(due.StaffDeadlines);
    EXPECT_TRUE(due.VehicleDeadlines);
    EXPECT_TRUE(due.ServiceIntervals);
}

// The station as scripts/run.sh starts it, fetched by the program's fetch.
// A printed page's display list as far as its texts go: every text drawn, in drawing order.
class PageTextRecorder : public QPaintDevice {
public:
    QStringList texts;
    QPaintEngine* paintEngine() const override { return &engine_; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth: return 794;
        case PdmHeight: return 1123;
        case PdmWidthMM: return 210;
        case PdmHeightMM: return 297;
        case PdmDpiX: case PdmDpiY: case PdmPhysicalDpiX: case PdmPhysicalDpiY: return 96;
        case PdmDepth: return 32;
        case PdmNumColors: return 0x7fffffff;
        case PdmDevicePixelRatio: return 1;
        case PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        explicit Engine(QStringList& texts) : QPaintEngine(QPaintEngine::AllFeatures), texts_(texts) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawPath(const QPainterPath&) override {}
        void drawTextItem(const QPointF&, const QTextItem& item) override { texts_ << item.text(); }
        Type type() const override { return QPaintEngine::User; }

    private:
        QStringList& texts_;
    };
    mutable Engine engine_{texts};
};

// The texts of each page of the document as it prints, one string a page.
QStringList PrintedPageTexts(TextControl& tx)
{
    QStringList pages;
    for (int page = 1; page <= tx.PageCount(); ++page) {
        PageTextRecorder recorder;
        QPainter painter(&recorder);
        tx.setPrintDevice(&painter);
        tx.PrintPage(page);
        tx.setPrintDevice(nullptr);
        painter.end();
        pages << recorder.texts.join(QLatin1Char(' '));
    }
    return pages;
}

QString shownDateTime(double serial) { return DateTimeFromDaySerial(serial).toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")); }

// A second start right after a fetch (the fuellings stored are minutes old) as well: the
// station dates its fuellings after those stored and before the fetch that reads them. The
// second fetch is the main window's "Tankdaten Holen", as a user starts it.
TEST_F(DemoDepot, FetchFromTheSimulatedStationBooksItsNewFuellings)
{
    for (const char* round : {"first start", "second start right after the fetch"}) {
        SCOPED_TRACE(round);
        const bool throughTheWindow = QString::fromLatin1(round).startsWith(QLatin1String("second"));
        const QString pid = startStation();
        ASSERT_FALSE(pid.isEmpty());
        const auto stop = qScopeGuard([&] { stationScript(QStringLiteral("demo_station_stop ") + pid); });

        const QString device =
            IniFile::getString(QStringLiteral("Ports"), QStringLiteral("Com1"), QString(), Shell::IniFilePath);
        EXPECT_TRUE(device.startsWith(QStringLiteral("/dev/pts/"))) << device.toStdString();

        // what the station holds: the scenario's fuellings, still without their dates
        QFile scenario(file(QStringLiteral("DemoStation.txt")));
        ASSERT_TRUE(scenario.open(QIODevice::ReadOnly));
        std::vector<StationFuelRecord> held;
        for (const QByteArray& line : scenario.readAll().split('\n'))
            if (line.startsWith("fuelling "))
                held.push_back(StationFuelRecord::Parse(QString::fromLatin1(line.split(' ').value(2)), false));
        ASSERT_EQ(held.size(), 6u);
        const int before = value(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt();
        const double lastStored = value(QStringLiteral("SELECT max(Datum) FROM Tankdaten")).toDouble();

        ScriptedPrompt prompt;
        ASSERT_TRUE(connectStations());
        if (throughTheWindow) {
            frmStart window;
            BindFetchToMainWindow(window);
            window.show();
            window.btnHolen->click();
            EXPECT_TRUE(window.btnHolen->isEnabled());
        } else {
            FetchFuelData(Shell::MainDatabase, nullptr);
        }
        const double fetched = DaySerialFromDateTime(Calendar::Now());
        EXPECT_TRUE(prompt.shown().empty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
        disconnectStations();

        // the station's fuellings went to its file under the whole name the settings give
        QFile fetchedFile(file(QStringLiteral("Quorvel_1.tnk")));
        ASSERT_TRUE(fetchedFile.open(QIODevice::ReadOnly)) << fetchedFile.fileName().toStdString();
        int fetchedLines = 0;
        for (const QByteArray& line : fetchedFile.readAll().split('\n'))
            fetchedLines += line.trimmed().isEmpty() ? 0 : 1;
        EXPECT_EQ(fetchedLines, 6);

        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt(), before + 6);
        EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE Datum > ? AND Datum < ?"),
                        {lastStored, fetched})
                      .toInt(),
                  6)
            << "stored until " << shownDateTime(lastStored).toStdString() << ", fetched "
            << shownDateTime(fetched).toStdString() << ", the newest dated "
            << shownDateTime(value(QStringLiteral("SELECT max(Datum) FROM Tankdaten")).toDouble()).toStdString();
        for (const StationFuelRecord& r : held) {
            QString vehicleText = r.VehicleId.left(5), odometerText = r.Odometer;
            const int vehicle = HexToLong(vehicleText), odometer = HexToLong(odometerText);
            EXPECT_EQ(value(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE FPtr = ? AND [KM-Stand] = ? "
                                           "AND Status = 'SystemNORD' AND KM > 0 AND Verbrauch > 0"),
                            {vehicle, odometer})
                          .toInt(),
                      1)
                << vehicle;
            EXPECT_EQ(value(QStringLiteral("SELECT [KM-Stand] FROM Fuhrpark WHERE Nr = ?"), {vehicle}).toInt(), odometer);
        }
    }
    frmTankDaten list;
    list.show();
    list.CreateWindowContent();
    list.grdDaten->scrollToBottom();
    QApplication::processEvents();
    KeepScreenshot(list, QStringLiteral("demo-fuellings-after-fetch"));
}

// The station's dates for fuellings it is handed undated: counted back from the moment it is
// first asked for them, and closed up after the last stored one when that is only seconds old.
TEST(DemoStation, DatesItsNewFuellingsBeforeItIsAskedForThem)
{
    const QDateTime asked(QDate(2026, 3, 9), QTime(14, 49, 0));
    const QString undated = QStringLiteral("+A00000FA000001234000011F30000C1F30000000005CF");
    struct Case {
        const char* what;
        QDateTime notBefore;
        const char* dated;   // hh:mm:ss of the records in their order
    };
    const Case cases[] = {
        {"room enough", QDateTime(QDate(2026, 3, 9), QTime(13, 0)), "14:34:00 14:43:00 14:46:00"},
        {"none set", QDateTime(), "14:34:00 14:43:00 14:46:00"},
        // the last stored 90 seconds ago: the same order within those seconds
        {"last stored 90 seconds before", asked.addSecs(-90), "14:47:31 14:48:25 14:48:43"},
        {"last stored after the moment", asked.addSecs(60), "14:48:59 14:48:59 14:48:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StationSimulator sim;
        sim.terminal().systemId = QStringLiteral("DEM001");
        sim.terminal().locked = true;
        sim.terminal().clockNow = [&] { return asked; };
        sim.terminal().undatedNotBefore = c.notBefore;
        sim.terminal().undatedFuellings = {{undated, 900}, {undated, 360}, {undated, 180}};
        EXPECT_TRUE(sim.terminal().records.empty());
        const auto ask = [&](const QString& command) {
            const QString frame = QStringLiteral("%DEM001") + command;
            return QString::fromLatin1(sim.respond((frame + QString::fromLatin1(StationSimulator::Checksum(frame.toLatin1())))
                                                       .toLatin1()
                                                   + "\r\n"));
        };
        EXPECT_EQ(ask(QStringLiteral("J0")).mid(7, 6), QStringLiteral("000003"));
        QStringList dated;
        for (int n = 0; n < 3; ++n) {
            const StationFuelRecord r =
                StationFuelRecord::Parse(ask(QStringLiteral("R%1").arg(n, 4, 10, QLatin1Char('0'))).mid(8, 46), false);
            QString packed = r.DateTime;
            const PackedDateTime at = PackedDateTime::Unpack(quint32(HexToLong(packed)));
            EXPECT_EQ(at.DateText(), QStringLiteral("20260309"));
            dated << at.TimeText().insert(4, QLatin1Char(':')).insert(2, QLatin1Char(':'));
            EXPECT_EQ(r.Raw(false).left(34), undated.left(34));
        }
        EXPECT_EQ(dated.join(QLatin1Char(' ')).toStdString(), c.dated);
        // asked again later: the dates stay
        sim.terminal().clockNow = [&] { return asked.addSecs(3600); };
        EXPECT_EQ(ask(QStringLiteral("J0")).mid(7, 6), QStringLiteral("000003"));
    }
}

// The simulated station knows the depot's staff and vehicles: a change sent with "Aktualisieren
// erzwingen" finds its entry there and is taken without a question.
TEST_F(DemoDepot, TheSimulatedStationKnowsTheDepotsStaffAndVehicles)
{
    const QString pid = startStation();
    ASSERT_FALSE(pid.isEmpty());
    const auto stop = qScopeGuard([&] { stationScript(QStringLiteral("demo_station_stop ") + pid); });
    const QString savedId = Shell::InstallationId;
    const auto restoreId = qScopeGuard([&] { Shell::InstallationId = savedId; });
    Shell::InstallationId = InstallationIdFromSysId(value(QStringLiteral("SELECT SysID FROM Daten")).toLongLong());

    ScriptedPrompt prompt;   // "Dieser Eintrag konnte im Gerät nicht gefunden werden" fails the test
    ASSERT_TRUE(connectStations());
    const int lastPerson = value(QStringLiteral("SELECT max(Nr) FROM Personal")).toInt();
    const int lastVehicle = value(QStringLiteral("SELECT max(Nr) FROM Fuhrpark")).toInt();
    for (int nr : {1, lastPerson}) {
        jet::Recordset p = Shell::MainDatabase.OpenRecordset(
            QStringLiteral("SELECT Code, Gruppe, Sperre, Name FROM Personal WHERE Nr = ?"), {nr});
        ASSERT_FALSE(p.IsEOF());
        EXPECT_TRUE(StoreStaffAtStations(StaffRecordLine(nr, p.value(0).toLongLong(), p.value(1).toInt(),
                                                         p.value(2).toInt() != 0, p.value(3).toString()),
                                         QStringLiteral("E"), nullptr))
            << nr;
    }
    for (int nr : {1, lastVehicle}) {
        VehicleStationFields v;
        v.code = value(QStringLiteral("SELECT Code FROM Fuhrpark WHERE Nr = ?"), {nr}).toLongLong();
        v.slotBits = 1;
        EXPECT_TRUE(StoreVehicleAtStations(VehicleRecordLine(nr, v), false, nullptr)) << nr;
    }
    disconnectStations();
    EXPECT_TRUE(prompt.shown().empty()) << prompt.texts().join(QLatin1Char('\n')).toStdString();
}

// Each pump slot draws from one tank at every station, so the vehicle editor offers the
// grade of each slot instead of "Mehrfachauswahl"; no two slots name the same grade.
TEST_F(DemoDepot, PumpSlotsNameOneGradeEach)
{
    const auto grades = SlotGradeNames(Shell::MainDatabase);
    ASSERT_TRUE(grades.has_value());
    EXPECT_EQ(*grades, (std::array<QString, 4>{"Diesel", "Super E10", "AdBlue", "HVO100"}));
    // the southern station's fuellings came from its own tank, through pump D
    EXPECT_GT(value(QStringLiteral("SELECT count(*) FROM Tankdaten WHERE Status = 'SystemSUED'")).toInt(), 100);
}

// "Datenbank sichern" of the administration window works on the demo as it is.
TEST_F(DemoDepot, DatabaseBackupFindsItsFileNames)
{
    Shell::DatabaseLock = ExclusiveLock(Shell::DatabasePath);
    ASSERT_TRUE(Shell::DatabaseLock.lockShared());
    const auto release = qScopeGuard([] { Shell::DatabaseLock.release(); });
    const int fuellings = value(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt();
    {
        frmKonfig w;
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Ok).ok("Die Sicherungskopie wurde erstellt unter :\r" + file("Quorvel_bak.mdb"));
        EXPECT_THROW(w.btnSicherung_Click(), Terminate::ProgramTerminated);
        EXPECT_EQ(prompt.pending(), 0u);
    }
    jet::Database backup = jet::Database::open(file("Quorvel_bak.mdb"));
    EXPECT_EQ(backup.scalar(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt(), fuellings);
    backup.Close();

    // the start, finding no database, offers to read back the copy the backup wrote
    const QString lost = file("Verloren.MDB");
    const auto removeLost = qScopeGuard([&] {
        Shell::DatabaseLock.release();
        for (const QString& name : {lost, lost + ".lck"})
            QFile::remove(name);
    });
    Shell::DatabaseLock = ExclusiveLock(lost);
    ASSERT_TRUE(Shell::DatabaseLock.lockShared());
    {
        ScriptedPrompt prompt;
        prompt.answer(Prompt::Answer::Yes, "Wollen Sie die Sicherungskopie einlesen?")
            .ok("Die Sicherungsdatei " + file("Quorvel_bak.mdb") + " wird nun als Datenbank verwendet");
        jet::Database restored;
        EXPECT_THROW(OpenDatabaseWithRecovery(restored, lost), Terminate::ProgramTerminated);
        EXPECT_EQ(prompt.pending(), 0u);
    }
    EXPECT_EQ(jet::Database::open(lost).scalar(QStringLiteral("SELECT count(*) FROM Tankdaten")).toInt(), fuellings);
}

// The report window's preset list holds two presets, and each loads.
TEST_F(DemoDepot, ReportPresetsLoadIntoTheReportWindow)
{
    const QStringList names = Reports::PresetNames(Shell::MainDatabase, QStringLiteral("Bericht"));
    ASSERT_EQ(names, (QStringList{"Verbrauch je Fahrzeug", "Mengen je Sorte und Station"}));
    struct Case { const char* grouping; const char* subGrouping; int fields; };
    const Case cases[] = {{"Fahrzeug", "<Keine>", 9}, {"Sorte", "Status", 6}};
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(names[i].toStdString());
        frmBericht w;
        w.CreateWindowContent();
        ScriptedPrompt prompt;
        ASSERT_TRUE(w.ApplyReportPreset(*Reports::PresetValue(Shell::MainDatabase, QStringLiteral("Bericht"), names[i])));
        EXPECT_EQ(w.lstGliederung->currentText(), QString::fromUtf8(cases[i].grouping));
        EXPECT_EQ(w.lstSubGliederung->currentText(), QString::fromUtf8(cases[i].subGrouping));
        EXPECT_EQ(w.ShownFields.size(), cases[i].fields);
        EXPECT_GT(w.model()->rowCount(), 0);
    }
}

// The run window's address grid shows the demo's customers whole in its default widths: a
// firm's trade stands in "Vorname".
TEST_F(DemoDepot, TheRunWindowShowsTheCustomersNamesWhole)
{
    frmRechnung run;
    run.show();
    run.CreateWindowContent();
    QTableView* grid = run.grdPersonal;
    const QAbstractItemModel* model = grid->model();
    ASSERT_GE(model->rowCount(), 3);
    const QFontMetrics metrics(grid->font());
    // the frame and padding a cell draws around its text
    const int cellMargins = 2 * (grid->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid) + 1);
    QStringList seen;
    for (int column = 0; column < model->columnCount(); ++column) {
        const QString caption = model->headerData(column, Qt::Horizontal).toString();
        if (caption != QLatin1String("Anrede") && caption != QLatin1String("Vorname") && caption != QLatin1String("Name"))
            continue;
        for (int row = 0; row < model->rowCount(); ++row) {
            const QString text = model->index(row, column).data().toString();
            seen << text;
            EXPECT_GE(grid->horizontalHeader()->sectionSize(column), metrics.horizontalAdvance(text) + cellMargins)
                << caption.toStdString() << ": " << text.toStdString();
        }
    }
    EXPECT_TRUE(seen.contains(QStringLiteral("Bäckerei")));
    KeepScreenshot(run, QStringLiteral("demo-run-window"));
}

// A fresh demo's "Rechnungen" lists customers with fuellings, and its "&Druck" shows each
// invoice merged whole into the demo's template: nothing of a placeholder is left, the sums
// are there, and all of them print.
TEST_F(DemoDepot, InvoicesOfTheCustomersComeOutWhole)
{
    frmRechnung run;
    run.CreateWindowContent();
    ASSERT_GE(run.grdPersonal->model()->rowCount(), 3);

    const auto printers = FakePrinters::install({{"PDF", true, file(QStringLiteral("rechnungen.pdf"))}}, "PDF");
    ASSERT_TRUE(UseInstalledPrinter(QStringLiteral("PDF")));
    SetPrintDialogRunner([](QPrinter&, QWidget*, PrintDialogPages&) { return true; });
    const auto restore = qScopeGuard([] {
        SetPrintDialogRunner({});
        SetCurrentPrinter(nullptr);
    });
    QStringList invoices;
    std::vector<QStringList> pages;   // the texts each invoice's printed pages draw
    int recCount = 0;
    QTimer inDocumentWindow;
    QObject::connect(&inDocumentWindow, &QTimer::timeout, [&] {
        auto* document = qobject_cast<frmRDruck*>(QApplication::activeModalWidget());
        if (!document || recCount > 0)
            return;
        EXPECT_EQ(document->TemplateFileName().toStdString(),
                  file(QStringLiteral("Rechnungsvorlage.rtf")).toStdString());
        recCount = document->RecCount;
        for (int i = 0; i < recCount; ++i) {
            document->btnNext->click();
            invoices << document->edtTX->DocumentText();
            pages.push_back(PrintedPageTexts(*document->edtTX));
            if (i == 1)
                KeepScreenshot(*document, QStringLiteral("demo-invoice-2-after-next"));
        }
        document->mnuDruck2->trigger();
        document->close();
    });
    inDocumentWindow.start(0);
    ScriptedPrompt prompt;
    run.btnDruck->click();
    inDocumentWindow.stop();
    EXPECT_TRUE(prompt.shown().empty());

    ASSERT_GE(recCount, 3);
    for (const QString& text : invoices) {
        SCOPED_TRACE(text.left(400).toStdString());
        EXPECT_FALSE(text.contains(QLatin1Char('%')));
        EXPECT_TRUE(text.contains(QStringLiteral("Rechnung Nr. 0000000")));
        EXPECT_TRUE(text.contains(QStringLiteral("Zahlbetrag\t")));
        EXPECT_TRUE(text.contains(QStringLiteral("enthaltene MwSt\t")));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Brutto \\S[^\t]*\t\\d"))));
        EXPECT_TRUE(text.contains(QRegularExpression(QStringLiteral("Netto \\S[^\t]*\t\\d"))));
    }
    // Each invoice closes with its sums and the closing sentence on one page; one of a single
    // grade fits its page (the empty lines of the other grades' sums included).
    const QString closing = QStringLiteral("Bitte überweisen Sie den Betrag innerhalb von 14 Tagen.");
    int singleGrade = 0;
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(invoices[qsizetype(i)].left(200).toStdString());
        ASSERT_FALSE(pages[i].isEmpty());
        EXPECT_TRUE(pages[i].first().contains(QStringLiteral("Rechnung Nr. 0000000")));
        EXPECT_TRUE(pages[i].last().contains(closing));
        EXPECT_TRUE(pages[i].last().contains(QStringLiteral("Zahlbetrag")));
        if (invoices[qsizetype(i)].count(QStringLiteral("Brutto ")) == 1) {
            ++singleGrade;
            EXPECT_EQ(pages[i].size(), 1);
        }
    }
    EXPECT_GE(singleGrade, 2);
    // the address block reads without gaps, also for a firm
    for (const QString& text : invoices)
        EXPECT_FALSE(text.section(QStringLiteral("Rechnung Nr."), 0, 0).contains(QStringLiteral("  ")))
            << text.left(400).toStdString();
    EXPECT_TRUE(invoices.join(QString()).contains(QStringLiteral("Firma Bäckerei Ahlers KG\n")));
    EXPECT_GE(PdfPageCount(file(QStringLiteral("rechnungen.pdf"))), recCount);
    if (const QString keep = qEnvironmentVariable("QUORVEL_PRINT_PDF"); !keep.isEmpty()) {
        QFile::remove(keep);
        QFile::copy(file(QStringLiteral("rechnungen.pdf")), keep);
    }
}

// The script leaves an installation alone that is not the demo's or whose port someone
// pointed at a device of their own.
TEST(DemoStation, LeavesOtherInstallationsAndPortsAlone)
{
    TempDir dir;
    const QString plain = dir.file(QStringLiteral("plain")), demo = dir.file(QStringLiteral("demo"));
    ASSERT_EQ(setup({plain, QStringLiteral("pw")}).exitCode, 0);
    ASSERT_EQ(setup({QStringLiteral("--demo"), demo, QStringLiteral("pw")}).exitCode, 0);
    const QString demoIni = demo + QStringLiteral("/Quorvel.INI");
    IniFile::writeString(QStringLiteral("Ports"), QStringLiteral("Com1"), QStringLiteral("/dev/ttyUSB0"), demoIni);

    const QString build = QStringLiteral(QUORVEL_BUILD_DIR);
    for (const QString& folder : {plain, demo}) {
        const ToolRun started = stationScript(QStringLiteral("demo_station_start '%1' '%2'; echo \"rc=$? PID=$DEMO_STATION_PID\"")
                                              .arg(build, folder));
        EXPECT_TRUE(started.out.contains(QStringLiteral("rc=1 PID=\n"))) << started.out.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/DemoStation.txt")));
    }
    EXPECT_EQ(IniFile::getString(QStringLiteral("Ports"), QStringLiteral("Com1"), QString(), demoIni),
              QStringLiteral("/dev/ttyUSB0"));
    EXPECT_TRUE(IniFile::getString(QStringLiteral("Ports"), QStringLiteral("Com1"), QString(),
                                   plain + QStringLiteral("/Quorvel.INI"))
                    .isEmpty());
}

// The station's scenario on a disk that fills up: the tool says why and the scenario the
// station read last stays whole.
TEST_F(DemoDepot, ScenarioOnAFullDiskIsRefusedAndTheOldOneStays)
{
    const QString scenario = file(QStringLiteral("Voll.txt"));
    const QByteArray old = QByteArrayLiteral("record alt\n");
    {
        QFile f(scenario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(old), old.size());
    }
    // a file may not grow beyond two kilobytes: the station's staff and vehicle files fit, the
    // scenario does not
    const ToolRun full = run(QStringLiteral("bash"),
                             {QStringLiteral("-c"), QStringLiteral("trap '' XFSZ; ulimit -f 2; exec '" QUORVEL_BUILD_DIR
                                                                   "/tools/quorvel-setup' --demo-station '%1' '%2'")
                                                        .arg(folder(), scenario)});
    EXPECT_EQ(full.exitCode, 3);
    EXPECT_TRUE(full.errors.contains(QStringLiteral("Die Szenariodatei kann nicht geschrieben werden")))
        << full.errors.toStdString();
    EXPECT_TRUE(full.errors.contains(QStringLiteral("Der Datenträger ist voll"))) << full.errors.toStdString();
    QFile kept(scenario);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), old);
    EXPECT_EQ(QDir(folder()).entryList(QDir::Hidden | QDir::Files).filter(QStringLiteral("Voll")),
              QStringList{QStringLiteral("Voll.txt")});

    // with room, the same call writes it
    const ToolRun room = setup({QStringLiteral("--demo-station"), folder(), scenario});
    ASSERT_EQ(room.exitCode, 0) << room.errors.toStdString();
    kept.close();
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_TRUE(kept.readAll().contains("fuelling "));
    QFile::remove(scenario);
}
