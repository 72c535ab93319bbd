#include "demo_depot.h"
#include "installation_files.h"

#include "link/fuel_figures.h"
#include "link/fuel_import.h"
#include "link/fuel_records.h"
#include "link/station_records.h"
#include "maintenance/master_data_files.h"
#include "platform/Cp1252.h"
#include "platform/Currency.h"
#include "platform/FileWrites.h"
#include "platform/IniFile.h"
#include "platform/JetDatabase.h"
#include "platform/JetTypes.h"
#include "platform/Prompt.h"
#include "reports/preset_store.h"
#include "reports/report_fields.h"
#include "reports/report_layout.h"
#include "shell/conversions.h"
#include "shell/shell_state.h"
#include "stock/delivery_store.h"
#include "transactions/fuel_save.h"

#include <vector>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cmath>
#include <random>

namespace {

const QString kIniName = QStringLiteral("Quorvel.INI");
const QString kDatabaseName = QStringLiteral("Quorvel.MDB");
const QString kSystemFileName = QStringLiteral("Quorvel.sys");
const QString kInvoiceTemplateName = QStringLiteral("Rechnungsvorlage.rtf");
// the demo's own station: its number in Stationen and its serial port number
constexpr int kSimulatedStation = 1;
constexpr int kSimulatedPort = 1;
constexpr int kDays = 365;
// the southern station was switched off after this many days of the year
constexpr int kSouthUntilDay = 240;

// Raw 32-bit draws of the standard engine: the distributions of the library differ between
// implementations, these do not.
class Dice {
public:
    explicit Dice(quint32 seed) : engine_(seed) {}
    int between(int low, int high) { return low + int(engine_() % quint32(high - low + 1)); }
    double unit() { return engine_() / 4294967296.0; }
    double around(double centre, double spread) { return centre * (1.0 + spread * (unit() + unit() - 1.0)); }
    bool chance(double p) { return unit() < p; }
    template <typename T, size_t N> const T& pick(const T (&items)[N]) { return items[engine_() % N]; }

private:
    std::mt19937 engine_;
};

struct Grade {
    int nr;
    const char* name;
    const char* pump;
    int priceMilli;   // the depot's purchase price per litre when the year begins, in thousandths
};
// each pump slot its own grade, so that the vehicle editor names four different ones
constexpr Grade kGrades[] = {{1, "Diesel", "DIESEL", 1489},
                             {2, "Super E10", "SUPER E10", 1659},
                             {3, "AdBlue", "ADBLUE", 689},
                             {4, "HVO100", "HVO100", 1569}};

struct Tank {
    int nr;
    const char* name;
    int grade;
    int capacityLitres;
    int reorderLitres;
    int startLitres;
};
constexpr Tank kTanks[] = {{1, "Diesel Nord", 1, 60000, 12000, 41000},
                           {2, "Super Nord", 2, 20000, 4000, 14500},
                           {3, "AdBlue Nord", 3, 5000, 1200, 3600},
                           {4, "HVO100 Süd", 4, 30000, 6000, 21000}};

// Short names: a fuelling shows its driver as "surname first name", which the fuelling list
// and the report show whole in their columns.
const char* const kFirstNamesMale[] = {"Jonas", "Lukas", "Felix", "Moritz", "Stefan", "Timo", "Axel",
                                       "Mirko", "Jan", "Tobias", "Frank", "Uwe"};
const char* const kFirstNamesFemale[] = {"Anna", "Lena", "Sabine", "Katrin", "Julia", "Petra", "Clara", "Miriam"};
const char* const kSurnames[] = {"Ahlers", "Brandt", "Dörfler", "Eckhoff", "Fuchs",   "Göbel", "Hartwig", "Imhoff",
                                 "Jansen", "Kröger", "Lindner", "Mohr",    "Nießen",  "Otte",  "Pütz",    "Quast",
                                 "Roth",   "Schäfer", "Thiel",  "Uhlig",   "Vogt",    "Wolf",  "Zöllner"};
const char* const kStreets[] = {"Ahornweg", "Birkenallee", "Kiefernstraße", "Am Mühlbach", "Lindenring",
                                "Eschenpfad", "Ulmenhof", "Weidenstraße"};
struct Town {
    const char* postcode;
    const char* name;
};
// invented towns with postcodes of no real place
constexpr Town kTowns[] = {{"99901", "Quorbach"}, {"99905", "Lindenhain"}, {"99912", "Kiefernfeld"},
                           {"99918", "Ahornstedt"}};

// What kind of vehicle: grade, pump slots, consumption, tank, yearly distance.
struct VehicleKind {
    const char* costCentre;   // short enough for the vehicle list's column
    int grade;          // Sorten.Nr
    int pumpSlots;          // Fuhrpark.Sorte: pump slots A to D allowed
    double nominal;     // litres per 100 km
    double tolerance;   // per cent
    int tankLitres;
    int kmPerYear;
    int odometerFrom, odometerTo;
    bool adBlue;
};
constexpr VehicleKind kCar{"KST 4100", 2, 2, 6.9, 15, 50, 22000, 12000, 90000, false};
// vans and lorries take diesel at pump A in the north and at pump D in the south
constexpr VehicleKind kVan{"KST 4200", 1, 1 | 8, 9.6, 12, 75, 36000, 40000, 180000, false};
constexpr VehicleKind kTruck{"KST 4300", 1, 5 | 8, 29.5, 10, 350, 62000, 150000, 600000, true};

struct Vehicle {
    int nr;
    QString plate;
    const VehicleKind* kind;
    double nominal;
    int driver;        // Personal.Nr of the usual driver
    int startOdometer;
    int rabatt;
};

struct Person {
    int nr;
    QString salutation, firstName, surname;
};

enum class Kind { Station, Outside, AdBlue };

// One fuelling of the year, before it is booked.
struct Fuelling {
    double time;
    int vehicle;
    int driver;
    int station;      // Stationen.Nr; 0 for an outside fuelling
    QChar slot;
    int grade;
    int hundredths;
    qint32 odometer;  // as the terminal records it: negative for a takeover reading
    Kind kind;
};

QString hex(quint32 value, int width) { return QStringLiteral("%1").arg(value, width, 16, QLatin1Char('0')).toUpper(); }

// A line of the fuel-data file, as the fetch writes it for a station's record sold at
// priceMilli per litre.
QString fuelDataLine(const Fuelling& f, const QString& installationId, qint64 priceMilli)
{
    const QDateTime t = DateTimeFromDaySerial(f.time);
    return QStringList{QString(f.slot), QStringLiteral("+"), hex(quint32(f.hundredths), 8), hex(quint32(f.odometer), 8),
                       hex(quint32(f.driver), 5) + installationId, hex(quint32(f.vehicle), 5) + installationId,
                       t.toString(QStringLiteral("yyyyMMdd")), t.toString(QStringLiteral("HHmmss")),
                       hex(quint32(priceMilli), 4)}
        .join(QLatin1Char(' '));
}

QString gradeName(int nr) { return QString::fromUtf8(kGrades[nr - 1].name); }

class DemoBuilder {
public:
    DemoBuilder(jet::Database& db, const QDate& today, const QString& folder)
        : db_(db), today_(DaySerialFromDate(today)), folder_(folder), dice_(20240611)
    {
    }

    void masterData();
    std::vector<Fuelling> year();
    QString book(const std::vector<Fuelling>& fuellings);
    void dueDates();
    void reportPresets();
    void customers();

private:
    QString bookStationBatch(int station, const QStringList& lines);
    QString bookOutside(const Fuelling& f);
    void deliver(int tank, double time);

    jet::Database& db_;
    double today_;
    QString folder_;
    Dice dice_;
    QString installationId_ = Shell::InstallationId;
    std::vector<Vehicle> vehicles_;
    std::vector<Person> staff_;
    std::array<qint64, 5> stockHundredths_{};   // by Lager.Nr
    std::array<qint64, 5> ekPrice_{};           // ten-thousandths per litre
    // The depot fuels its own fleet at cost: a tank's pumps sell at its purchase price, set
    // anew (in thousandths, as the pumps take it) after each delivery. The fetch takes the
    // value out at the pumps' price, so the tank's value per litre stays its purchase price
    // and a delivery's mixed price stays between the prices it mixes.
    std::array<qint64, 5> pumpPriceMilli_{};
    int deliveries_ = 0;
};

void DemoBuilder::masterData()
{
    for (const Grade& g : kGrades)
        db_.Execute(QStringLiteral("INSERT INTO Sorten (Nr, Bezeichnung, ZapfstellenBezeichnung) VALUES (?, ?, ?)"),
                    {g.nr, QString::fromUtf8(g.name), QString::fromUtf8(g.pump)});
    for (const Grade& g : kGrades)
        db_.Execute(QStringLiteral("INSERT INTO FremdSorten (Sorte) VALUES (?)"), {QString::fromUtf8(g.name)});
    for (const char* status : {"Werkstatt", "Kanister"})
        db_.Execute(QStringLiteral("INSERT INTO Status (Status) VALUES (?)"), {QString::fromLatin1(status)});

    for (const Tank& t : kTanks) {
        pumpPriceMilli_[size_t(t.nr)] = kGrades[t.grade - 1].priceMilli;
        ekPrice_[size_t(t.nr)] = pumpPriceMilli_[size_t(t.nr)] * 10;
        stockHundredths_[size_t(t.nr)] = qint64(t.startLitres) * 100;
        db_.Execute(QStringLiteral("INSERT INTO Lager (Nr, Bezeichnung, Sorte, Kapazität, Meldestand, Menge, \"EK-Preis\", "
                                   "\"VK-Preis\", Wert, Sperre) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                    {t.nr, QString::fromUtf8(t.name), t.grade, qint64(t.capacityLitres) * 100,
                     qint64(t.reorderLitres) * 100, stockHundredths_[size_t(t.nr)],
                     jet::currencyValue(ekPrice_[size_t(t.nr)]), pumpPriceMilli_[size_t(t.nr)] / 1000.0,
                     jet::currencyValue(qint64(t.startLitres) * ekPrice_[size_t(t.nr)])});
    }
    // the interface and the active flag as the station editor writes them (two stop bits,
    // 1 for active): a station opened there and left unchanged keeps its row and its link
    db_.Execute(QStringLiteral("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, Ort, SystemID, Schnittstelle, "
                               "Modem, Aktiv, LagerA, LagerB, LagerC, LagerD, Schalter) VALUES "
                               "(?, 'Betriebshof Nord', 'NORD', 'Quorbach', 'DEM001', ?, NULL, 1, 1, 2, 3, -1, "
                               "'Waschanlage;Tor')"),
                {kSimulatedStation, QStringLiteral("F,%1,9600,n,8,2").arg(kSimulatedPort)});
    // reached over the network and switched off: the fetch leaves it alone. Its one pump is
    // D, a slot the northern station leaves free: a pump slot means the same tank at every
    // station, so the vehicle editor can offer each slot's grade.
    db_.Execute(QStringLiteral("INSERT INTO Stationen (Nr, Bezeichnung, KurzBezeichnung, Ort, SystemID, Schnittstelle, "
                               "Modem, Aktiv, LagerA, LagerB, LagerC, LagerD) VALUES "
                               "(2, 'Außenlager Süd', 'SUED', 'Kiefernfeld', 'DEM002', 'F,2,9600,n,8,2', "
                               "'TCP,192.168.178.42,4001', 0, -1, -1, -1, 4)"));

    // staff: drivers with cards, addresses in invented towns
    for (int nr = 1; nr <= 20; ++nr) {
        const bool female = nr % 3 == 0;
        Person p{nr, female ? QStringLiteral("Frau") : QStringLiteral("Herr"),
                 QString::fromUtf8(female ? dice_.pick(kFirstNamesFemale) : dice_.pick(kFirstNamesMale)),
                 QString::fromUtf8(kSurnames[(nr * 7) % std::size(kSurnames)])};
        const Town& town = dice_.pick(kTowns);
        const QString mail = (p.firstName.left(1) + QLatin1Char('.') + p.surname).toLower()
                                 .replace(QStringLiteral("ä"), QStringLiteral("ae")).replace(QStringLiteral("ö"), QStringLiteral("oe"))
                                 .replace(QStringLiteral("ü"), QStringLiteral("ue")).replace(QStringLiteral("ß"), QStringLiteral("ss"))
                             + QStringLiteral("@depot.test");
        const double born = DateSerial(1962 + dice_.between(0, 40), dice_.between(1, 12), dice_.between(1, 28));
        db_.Execute(QStringLiteral("INSERT INTO Personal (Nr, Anrede, Vorname, Name, Code, Sperre, KundenNr, Strasse, PLZ, "
                                   "Ort, Telefon1, Email, Termin1, Grund1, GebDatum, Gruppe) "
                                   "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?, ?, ?, ?, ?, 'Führerschein', ?, ?)"),
                    {nr, p.salutation, p.firstName, p.surname, 1000 + nr * 37, QStringLiteral("P-%1").arg(100 + nr),
                     QStringLiteral("%1 %2").arg(QString::fromUtf8(dice_.pick(kStreets))).arg(dice_.between(1, 80)),
                     QString::fromLatin1(town.postcode), QString::fromUtf8(town.name),
                     QStringLiteral("0999 %1").arg(dice_.between(100000, 999999)), mail,
                     today_ + 20 + dice_.between(0, 300), born, nr <= 12 ? 1 : 2});
        staff_.push_back(p);
    }

    // 12 cars, 12 vans, 6 lorries
    const char* const letters[] = {"AB", "DM", "KL", "RS", "TW", "VX"};
    for (int nr = 1; nr <= 30; ++nr) {
        const VehicleKind* kind = nr <= 12 ? &kCar : nr <= 24 ? &kVan : &kTruck;
        Vehicle v{nr, QStringLiteral("QV-%1 %2").arg(QString::fromLatin1(letters[nr % 6])).arg(100 + nr * 13),
                  kind, 0, (nr - 1) % 20 + 1, 0, nr % 7 == 0 ? 2 : 0};
        v.nominal = std::round(dice_.around(kind->nominal, 0.1) * 10) / 10;
        v.startOdometer = dice_.between(kind->odometerFrom, kind->odometerTo);
        db_.Execute(QStringLiteral("INSERT INTO Fuhrpark (Nr, Kennzeichen, Code, Sperre, Sorte, KostenNr, \"KM-Stand\", "
                                   "Termin1, Grund1, Termin2, Grund2, Grund3, Grund4, \"KM-ULimit\", \"KM-OLimit\", Verbrauch, "
                                   "Toleranz, MaxMenge, Gruppe, Rabatt) VALUES (?, ?, ?, 0, ?, ?, ?, ?, 'Hauptuntersuchung', "
                                   "?, 'Reifenwechsel', 'Inspektion', 'Ölwechsel', 0, ?, ?, ?, ?, ?, ?)"),
                    {nr, v.plate, 5000 + nr * 113, kind->pumpSlots, QString::fromUtf8(kind->costCentre), v.startOdometer,
                     today_ + 10 + dice_.between(0, 700), today_ + 40 + dice_.between(0, 150),
                     kind == &kTruck ? 1500 : 1200, v.nominal, kind->tolerance, kind->tankLitres,
                     kind == &kCar ? 1 : kind == &kVan ? 2 : 4, v.rabatt});
        vehicles_.push_back(v);
    }
}

std::vector<Fuelling> DemoBuilder::year()
{
    std::vector<Fuelling> all;
    const double first = today_ - kDays;
    for (const Vehicle& v : vehicles_) {
        const VehicleKind& k = *v.kind;
        qint64 odometer = v.startOdometer;
        double day = dice_.between(0, 3);
        int count = 0;
        // two vans get a new odometer in the summer
        const bool newOdometer = v.nr == 15 || v.nr == 22;
        bool replaced = false;
        while (true) {
            const double range = k.tankLitres * 100.0 / v.nominal;
            const double km = std::max(40.0, range * (0.25 + 0.35 * dice_.unit()));
            day += std::max(1.0, std::floor(km / (k.kmPerYear / 330.0) * (0.8 + 0.4 * dice_.unit())));
            if (day >= kDays)
                break;
            // driven on an actual consumption near the nominal one; now and then far above it
            const double actual = v.nominal * (dice_.chance(0.04) ? 1.2 + 0.15 * dice_.unit() : dice_.around(1.0, 0.07));
            odometer += qint64(km);
            Fuelling f{first + day + (6 * 3600 + dice_.between(0, 12 * 3600)) / 86400.0,
                       v.nr,
                       dice_.chance(0.85) ? v.driver : dice_.between(1, 20),
                       kSimulatedStation,
                       k.grade == 2 ? QLatin1Char('B') : QLatin1Char('A'),
                       k.grade,
                       int(std::min<double>(k.tankLitres * 100.0, std::round(km * actual))),
                       qint32(odometer),
                       Kind::Station};
            if (k.grade == 1 && day < kSouthUntilDay && v.nr % 3 == 0) {
                f.station = 2;   // those based in the south fuelled there while it ran
                f.slot = QLatin1Char('D');
                f.grade = 4;
            }
            if (newOdometer && !replaced && day > 180) {
                replaced = true;
                odometer = dice_.between(8, 40);
                f.odometer = -qint32(odometer);
            } else if (++count % 97 == 41 && v.nr % 4 == 1) {
                f.kind = Kind::Outside;   // on the road: a public station
                f.station = 0;
            }
            all.push_back(f);
            if (k.adBlue && f.station == kSimulatedStation && count % 3 == 0) {
                // no reading asked at the AdBlue pump
                all.push_back({f.time + 240 / 86400.0, v.nr, f.driver, kSimulatedStation, QLatin1Char('C'), 3,
                               dice_.between(1500, 4000), 0, Kind::AdBlue});
            }
        }
    }
    std::stable_sort(all.begin(), all.end(), [](const Fuelling& a, const Fuelling& b) { return a.time < b.time; });
    return all;
}

void DemoBuilder::deliver(int tank, double time)
{
    const Tank& t = kTanks[tank - 1];
    const qint64 litres = (qint64(t.capacityLitres) * 90 / 100 - stockHundredths_[size_t(tank)] / 100) / 1000 * 1000;
    // in thousandths as the delivery dialog keeps a price, a little above or below the
    // price of the year's start
    const qint64 priceMilli = kGrades[t.grade - 1].priceMilli - 25 + dice_.between(0, 50);
    // a whole day, as the delivery dialog stores the dates typed into it
    const double when = std::floor(time);
    const bool first = deliveries_++ % 2 == 0;
    // two suppliers, whose names and addresses the delivery list's columns show whole
    db_.Execute(QStringLiteral("INSERT INTO Lieferungen (Firma, Kontakt, Strasse, Ort, PLZ, Telefon1, Email, Notiz, Preis, "
                               "Sorte, Datum, Menge) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                {first ? QStringLiteral("Quast Öl KG") : QStringLiteral("Roth Tank KG"),
                 first ? QStringLiteral("Herr Quast") : QStringLiteral("Frau Roth"),
                 first ? QStringLiteral("Hafenstraße 3") : QStringLiteral("Industrieweg 12"),
                 first ? QStringLiteral("Quorbach") : QStringLiteral("Ahornstedt"),
                 first ? QStringLiteral("99901") : QStringLiteral("99918"), QStringLiteral("0999 4711"),
                 first ? QStringLiteral("info@quast.test") : QStringLiteral("info@roth.test"),
                 QStringLiteral("in ") + QString::fromUtf8(t.name),
                 double(priceMilli) / 1000.0, gradeName(t.grade), when, litres});
    // the tank as the delivery dialog books it: the stock added, the value grown by the
    // delivery's, the purchase price mixed from both; then the pumps' new price
    const qint64 stock = stockHundredths_[size_t(tank)];
    const Currency value = Currency::fromRaw(
        jet::currencyUnits(db_.scalar(QStringLiteral("SELECT Wert FROM Lager WHERE Nr = ?"), {tank})) + litres * priceMilli * 10);
    ekPrice_[size_t(tank)] = MixedPrice(value, litres + StockLitres(stock)).raw();
    pumpPriceMilli_[size_t(tank)] = (ekPrice_[size_t(tank)] + 5) / 10;
    db_.Execute(QStringLiteral("UPDATE Lager SET Menge = Menge + ?, Wert = ?, \"EK-Preis\" = ?, \"VK-Preis\" = ? WHERE Nr = ?"),
                {litres * 100, jet::currencyValue(value.raw()), jet::currencyValue(ekPrice_[size_t(tank)]),
                 pumpPriceMilli_[size_t(tank)] / 1000.0, tank});
    stockHundredths_[size_t(tank)] = stock + litres * 100;
}

// A station's fuellings, written as its fuel-data file and booked by the import.
QString DemoBuilder::bookStationBatch(int station, const QStringList& lines)
{
    if (lines.isEmpty())
        return {};
    const QString path = QDir(folder_).filePath(QStringLiteral("Demo_%1.tnk").arg(station));
    if (const FileWrites::Result written = FileWrites::replaceFile(
            path, Cp1252::encode(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
        !written.ok())
        return QStringLiteral("Die Tankdatendatei kann nicht geschrieben werden: ") + path + QStringLiteral(" (")
               + written.text + QLatin1Char(')');
    const QString status = QStringLiteral("System") + (station == kSimulatedStation ? QStringLiteral("NORD") : QStringLiteral("SUED"));
    const bool ok = ImportTankungen(db_, path, status, 1, station);
    QFile::remove(path);
    return ok ? QString() : QStringLiteral("Der Import der Tankdaten ist gescheitert.");
}

// An outside fuelling as the fuelling editor stores it, with the figures the editor takes
// from the program's figures code; it is the latest of its vehicle, so no later one changes.
QString DemoBuilder::bookOutside(const Fuelling& f)
{
    const Vehicle& v = vehicles_[size_t(f.vehicle - 1)];
    const Person& p = staff_[size_t(f.driver - 1)];
    const QString grade = gradeName(f.grade);
    KmAndConsumption figures;
    NeighbourSearch(db_).compute(f.time, QString::number(f.vehicle), grade, f.odometer, f.hundredths * 0.01, figures);
    const ConsumptionDeviation deviation = DeviationOf(figures.consumption, v.nominal, v.kind->tolerance);

    FuellingSave save;
    FuellingEntry& e = save.entry;
    e.datum = f.time;
    e.sorte = grade;
    e.status = QStringLiteral("Fremdtankung");
    e.personal = p.surname + QLatin1Char(' ') + p.firstName;
    e.fahrzeug = v.plate;
    e.menge = f.hundredths;
    e.pptr = f.driver;
    e.fptr = f.vehicle;
    e.preisL = 1.849;
    e.preis = Currency::fromRaw(qint64(f.hundredths) * 18490 / 100).toDouble();
    e.km = figures.kmSincePrevious;
    e.verbrauch = NumberFromText(figures.consumption);
    e.schnitt = deviation.percent;
    e.overflow = deviation.mark;
    e.odometerKind = OdometerKind::Normal;
    e.odometer = f.odometer;
    const SaveOutcome out = SaveFuelling(db_, save);
    return out.ok ? QString() : QStringLiteral("Eine Fremdtankung kann nicht gespeichert werden: ") + out.error;
}

QString DemoBuilder::book(const std::vector<Fuelling>& fuellings)
{
    QStringList batch;
    int batchStation = 0;
    const auto flush = [&]() {
        const QString error = bookStationBatch(batchStation, batch);
        batch.clear();
        return error;
    };
    for (const Fuelling& f : fuellings) {
        if (f.kind == Kind::Outside) {
            if (const QString error = flush(); !error.isEmpty())
                return error;
            if (const QString error = bookOutside(f); !error.isEmpty())
                return error;
            continue;
        }
        const int tank = f.station == 2 ? 4 : f.grade;
        if (f.station != batchStation) {
            if (const QString error = flush(); !error.isEmpty())
                return error;
            batchStation = f.station;
        }
        // the tank ran low: a delivery in the morning, before the fuelling is booked
        if ((stockHundredths_[size_t(tank)] - f.hundredths) / 100 < kTanks[tank - 1].reorderLitres
            && f.time < today_ - 20) {
            if (const QString error = flush(); !error.isEmpty())
                return error;
            deliver(tank, f.time);
        }
        stockHundredths_[size_t(tank)] -= f.hundredths;
        batch << fuelDataLine(f, installationId_, pumpPriceMilli_[size_t(tank)]);
    }
    return flush();
}

// Two report presets, so that the report window's preset list has something to load.
void DemoBuilder::reportPresets()
{
    const QStringList offered = Reports::OfferedFields(db_.tableDef(QStringLiteral("Tankdaten")).fieldNames(), false);
    struct Preset {
        const char* name;
        const char* grouping;
        const char* subGrouping;
        QStringList fields;
    };
    const Preset presets[] = {
        {"Verbrauch je Fahrzeug", "Fahrzeug", "",
         {"Datum", "Fahrzeug", "Personal", "Sorte", "Menge", "KM-Stand", "KM", "Verbrauch", "Schnitt"}},
        {"Mengen je Sorte und Station", "Sorte", "Status", {"Datum", "Sorte", "Status", "Fahrzeug", "Menge", "Preis"}},
    };
    Reports::EnsurePresetTable(db_);
    for (const Preset& p : presets) {
        // the group mark off, then one flag per offered field
        QString flags = QStringLiteral("0");
        // the shown fields in the grid's order, at their default widths; the keys in that order
        // (0 the marker, the last the Nr column)
        std::vector<int> widths;
        std::vector<int> keys{0};
        for (const QString& field : offered) {
            const bool shown = p.fields.contains(field);
            flags += shown ? QLatin1Char('1') : QLatin1Char('0');
            if (shown) {
                widths.push_back(Reports::DefaultColumnWidth(field));
                keys.push_back(int(keys.size()));
            }
        }
        keys.push_back(int(keys.size()));
        Reports::AddPreset(db_, QStringLiteral("Bericht"), QString::fromUtf8(p.name),
                           Reports::ReportPresetText(QString::fromUtf8(p.grouping), QString::fromUtf8(p.subGrouping),
                                                     Reports::WidthListText(widths), Reports::KeySequenceText(keys),
                                                     flags, QString(), QStringList(Reports::kStoredSelectionValues)));
    }
}

// A few deadlines and service marks fall due now, so that the reminders have something to say.
void DemoBuilder::dueDates()
{
    for (const auto& [nr, field, offset] : {std::tuple{3, "Termin1", 2}, {11, "Termin1", -6}, {26, "Termin2", 1}})
        db_.Execute(QStringLiteral("UPDATE Fuhrpark SET %1 = ? WHERE Nr = ?").arg(QLatin1String(field)),
                    {today_ + offset, nr});
    for (const auto& [nr, offset] : {std::pair{4, 1}, {17, -3}})
        db_.Execute(QStringLiteral("UPDATE Personal SET Termin1 = ? WHERE Nr = ?"), {today_ + offset, nr});
    // the next service: due at once for three vehicles, later for the others
    for (const Vehicle& v : vehicles_) {
        const bool due = v.nr == 5 || v.nr == 20 || v.nr == 27;
        const int step = v.kind == &kTruck ? 60000 : 30000;
        db_.Execute(QStringLiteral("UPDATE Fuhrpark SET Intervall1 = \"KM-Stand\" + ?, Intervall2 = \"KM-Stand\" + ? "
                                   "WHERE Nr = ?"),
                    {due ? 400 : 3000 + (v.nr * 1733) % (step / 2), step + (v.nr * 977) % 5000, v.nr});
    }
}

// Customers who fuel their vehicles at the depot: each address holds vehicles of the fleet
// (Fuhrpark.#PPtr), so that "Rechnungen" has invoices to show. Given after the year is
// booked: the fuellings stay as the stations recorded them.
struct Customer {
    int nr;
    const char* salutation;
    const char* firstName;
    const char* name;
    const char* street;
    int town;
    std::array<int, 4> vehicles;   // Fuhrpark.Nr, 0 for none
};
// The template's address line is "%Anrede% %Vorname% %Name%": a firm's name goes into both
// name fields, its trade as the first name, so that no field of the line is left empty and the
// line reads "Firma Bäckerei Ahlers KG" without a gap. The names are short enough for the
// run window's name columns at their default widths.
constexpr Customer kCustomers[] = {
    {21, "Firma", "Bäckerei", "Ahlers KG", "Mühlenweg 4", 0, {1, 2, 3, 0}},
    {22, "Firma", "Heizung", "Kröger KG", "Am Werkhof 17", 1, {13, 14, 0, 0}},
    {23, "Firma", "Spedition", "Lindner e.K.", "Industriestraße 9", 2, {25, 26, 0, 0}},
    {24, "Herrn", "Uwe", "Overbeck", "Eschenpfad 12", 3, {4, 17, 28, 0}},
};

void DemoBuilder::customers()
{
    for (const Customer& c : kCustomers) {
        const Town& town = kTowns[c.town];
        // a card code as the staff's and no group, as the staff editor stores an address:
        // it keeps none without a code, and stores no groups as 0
        db_.Execute(QStringLiteral("INSERT INTO Personal (Nr, Anrede, Vorname, Name, Code, Sperre, Gruppe, KundenNr, Strasse, "
                                   "PLZ, Ort, Telefon1, Email) VALUES (?, ?, ?, ?, ?, 0, 0, ?, ?, ?, ?, ?, ?)"),
                    {c.nr, QString::fromUtf8(c.salutation), QString::fromUtf8(c.firstName), QString::fromUtf8(c.name),
                     1000 + c.nr * 37, QStringLiteral("K-%1").arg(5000 + c.nr), QString::fromUtf8(c.street),
                     QString::fromLatin1(town.postcode), QString::fromUtf8(town.name),
                     QStringLiteral("0999 %1").arg(300000 + c.nr * 1111),
                     QStringLiteral("post@kunde%1.test").arg(c.nr)});
        for (int vehicle : c.vehicles)
            if (vehicle > 0)
                db_.Execute(QStringLiteral("UPDATE Fuhrpark SET \"#PPtr\" = ? WHERE Nr = ?"), {c.nr, vehicle});
    }
}

// The invoice template: the depot's letterhead, the address block, the period, the fuelling
// table (its one row the placeholder row; the run's group rows go between its rows) and the
// sums. The station prices include VAT, so the invoice shows the sums that take the amounts
// as gross ones: by grade (a line for each of the depot's grades, gross and net side by side)
// then the net total, the VAT in it and the total. The merge leaves the line of a grade the
// customer did not take empty: one line each, and rows with little space around their text,
// keep a month of a customer's fuellings of one grade and the closing sentence on one page.
QByteArray invoiceTemplate()
{
    // CP1252 as RTF escapes: the file stays plain ASCII
    auto rtfText = [](const char* utf8) {
        QByteArray out;
        for (const char c : Cp1252::encode(QString::fromUtf8(utf8))) {
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x80)
                out += c;
            else
                out += "\\'" + QByteArray::number(u, 16);
        }
        return out;
    };
    // the table's edges; the headings above it stand where the cells' texts begin and end
    const QByteArray cells = "\\trowd\\trgaph30\\cellx2000\\cellx3600\\cellx5100\\cellx6400\\cellx6800"
                             "\\cellx8100\\cellx9600\\cellx10000";
    QByteArray t = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                   "\\paperw11900\\paperh16800\\margl850\\margr850\\margt992\\margb992\n";
    t += "\\pard\\plain\\f0\\fs16 " + rtfText("Beispiel Logistik GmbH · Hafenstraße 1 · 99901 Quorbach") + "\\par\n";
    t += "\\pard\\plain\\f0\\fs20\\par\n%Anrede% %Vorname% %Name%\\par\n%Strasse%\\par\n%PLZ% %Ort%\\par\n\\par\\par\n";
    t += "\\pard\\plain\\f0\\fs28\\b Rechnung Nr. %RechnungsNr%\\par\n";
    t += "\\pard\\plain\\f0\\fs20\\tx6400 Kundennummer: %KundenNr%\\tab Datum: %Heute%\\par\n";
    t += rtfText("Leistungszeitraum: %DatumVon% bis %DatumBis%") + "\\par\n\\par\n";
    t += rtfText("Für die Betankungen Ihrer Fahrzeuge an unseren Tankstellen berechnen wir Ihnen:") + "\\par\n\\par\n";
    t += "\\pard\\plain\\f0\\fs18\\b\\tx2030\\tx3630\\tqr\\tx6370\\tqr\\tx8070\\tqr\\tx9570 "
         "Datum\\tab Fahrzeug\\tab Sorte\\tab Liter\\tab Preis/l\\tab Betrag\\par\n";
    t += cells + "\\pard\\plain\\intbl\\f0\\fs18 %Datum%\\cell\\pard\\intbl %Fahrzeug%\\cell\\pard\\intbl %Sorte%\\cell"
                 "\\pard\\intbl\\qr %Menge%\\cell\\pard\\intbl l\\cell\\pard\\intbl\\qr %Preis/L%\\cell"
                 "\\pard\\intbl\\qr %Preis%\\cell\\pard\\intbl \\'80\\cell\\row\n";
    // a grade's gross sum (its amount ending at 4500) and its net sum from 5400 (ending at the margin)
    t += "\\pard\\plain\\f0\\fs20\\par\n\\pard\\plain\\f0\\fs20\\tqr\\tx4500\\tx5400\\tqr\\tx9900 ";
    for (int n = 1; n <= int(std::size(kGrades)); ++n)
        t += "%Summe" + QByteArray::number(n) + "%\\tab %BSumme" + QByteArray::number(n) + "%\\par\n";
    t += "\\pard\\plain\\f0\\fs20\\par\n\\pard\\plain\\f0\\fs20\\tqr\\tx9900 "
         "%BSumme%\\par\n%BMwSt%\\par\n\\b %BGSumme%\\b0\\par\n";
    t += "\\pard\\plain\\f0\\fs20\\par\n" + rtfText("Bitte überweisen Sie den Betrag innerhalb von 14 Tagen.") + "\\par\n}";
    return t;
}

class PromptGuard {
public:
    PromptGuard()
    {
        previous_ = Prompt::setHandler([this](const Prompt::Request& r) {
            if (shown.isEmpty())
                shown = r.text;
            return Prompt::Answer::Cancel;
        });
    }
    ~PromptGuard() { Prompt::setHandler(previous_); }
    QString shown;

private:
    Prompt::Handler previous_;
};

bool isDemo(const QString& iniPath)
{
    return !IniFile::getString(kDemoSection, kDemoStationKey, QString(), iniPath).isEmpty();
}

// The demo's port, unless someone pointed it at a device of their own.
QString demoPortProblem(const QString& folder, QString& key)
{
    const QString ini = QDir(folder).filePath(kIniName);
    if (!QFile::exists(ini) || !isDemo(ini))
        return QStringLiteral("Keine Demo-Installation: ") + ini;
    key = QStringLiteral("Com") + IniFile::getString(kDemoSection, kDemoStationKey, QString(), ini);
    const QString device = IniFile::getString(QStringLiteral("Ports"), key, QString(), ini, IniFile::kPathChars);
    if (!device.isEmpty() && !device.startsWith(QLatin1String("/dev/pts/")))
        return QStringLiteral("Der Anschluss der Demo-Station ist auf ") + device + QStringLiteral(" gestellt und bleibt so.");
    return {};
}

} // namespace

QString BuildDemoDepot(const QString& folder, const QDate& today)
{
    const QDir dir(folder);
    const QString ini = dir.filePath(kIniName);
    const QString systemFile = dir.filePath(kSystemFileName);
    // the twelfth word: prices with three decimals
    if (const FileWrites::Result written = FileWrites::replaceFile(
            systemFile, QByteArrayLiteral("V 1 0 30 120 0 5 1 0 0 1 3 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\r\n"));
        !written.ok())
        return QStringLiteral("Die Systemdatei kann nicht geschrieben werden: ") + systemFile + QStringLiteral(" (")
               + written.text + QLatin1Char(')');
    // whole paths: a bare file name would be looked for in the folder the program was started from
    for (const auto& [section, key, value] :
         {std::tuple{"Quorvel", "SystemFile", systemFile},
          {"Quorvel", "Fueldatafile", dir.filePath(QStringLiteral("Quorvel.tnk"))},
          {"Quorvel", "LogFileName", dir.filePath(QStringLiteral("Quorvel.log"))},
          // the backup of the administration window: the copy beside the database, the
          // scratch file for the compaction
          {"Quorvel", "DBBakRoot", dir.path() + QLatin1Char('/')},
          {"Quorvel", "DBBakName", InstallationFiles(folder).backup},
          {"Quorvel", "DBScratchName", InstallationFiles(folder).scratch},
          {"Demo", "Station", QString::number(kSimulatedPort)},
          // the invoices: the template below, grouped by grade, the sums' texts for gross prices
          {"Quorvel", "RFilename", dir.filePath(kInvoiceTemplateName)},
          {"Quorvel", "RSums", QStringLiteral("1")},
          {"Quorvel", "PartSumDescriptor", QStringLiteral("Brutto")},
          {"Quorvel", "NetPartSumDescriptor", QStringLiteral("Netto")},
          {"Quorvel", "NetSumDescriptor", QStringLiteral("Nettobetrag")},
          {"Quorvel", "NetMwStDescriptor", QStringLiteral("enthaltene MwSt")},
          {"Quorvel", "NetTotalDescriptor", QStringLiteral("Zahlbetrag")}})
        if (!IniFile::writeString(QString::fromLatin1(section), QString::fromLatin1(key), value, ini))
            return QStringLiteral("Die INI-Datei kann nicht geschrieben werden: ") + ini;

    const QString invoice = dir.filePath(kInvoiceTemplateName);
    if (!FileWrites::replaceFile(invoice, invoiceTemplate()).ok())
        return QStringLiteral("Die Rechnungsvorlage kann nicht geschrieben werden: ") + invoice;

    const QString savedIni = Shell::IniFilePath;
    Shell::IniFilePath = ini;
    PromptGuard prompts;
    QString error;
    try {
        Shell::MainDatabase = jet::Database::open(dir.filePath(kDatabaseName));
        Shell::DatabasePath = Shell::MainDatabase.name();
        const QVariant sysId = Shell::MainDatabase.scalar(QStringLiteral("SELECT SysID FROM Daten"));
        Shell::InstallationId = (QStringLiteral("00000000") + QString::number(quint32(sysId.toLongLong()), 16).toUpper()).right(3);
        jet::Database& db = Shell::MainDatabase;
        db.BeginTrans();
        DemoBuilder builder(db, today, folder);
        builder.masterData();
        error = builder.book(builder.year());
        if (error.isEmpty() && !prompts.shown.isEmpty())
            error = QStringLiteral("Unerwartete Meldung: ") + prompts.shown;
        if (error.isEmpty()) {
            builder.dueDates();
            builder.reportPresets();
            builder.customers();
            db.CommitTrans();
            db.MakeDurable();
        } else {
            db.Rollback();
        }
    } catch (const jet::Error& e) {
        error = QStringLiteral("Fehler beim Anlegen der Demodaten, Code: ") + e.description();
    }
    if (Shell::MainDatabase.isOpen())
        Shell::MainDatabase.Close();
    Shell::IniFilePath = savedIni;
    return error;
}

namespace {

// The scenario lines of every staff and vehicle entry ("staff <ID8> <record>", "vehicle ...")
// as the program's master-data files give them to a station; a first entry beginning with
// "!" is the reason there are none.
QStringList stationEntries(jet::Database& db, const QString& systemId)
{
    QTemporaryDir scratch;
    QStringList lines;
    const struct {
        MasterDataFile kind;
        const char* scenarioKey;
        QString (*build)(const QString&, const QString&, const QString&);
    } files[] = {{MasterDataFile::Personaldatei, "staff", &BuildStationRecordP},
                 {MasterDataFile::Fuhrparkdatei, "vehicle", &BuildStationRecordF}};
    for (const auto& f : files) {
        const QString path = scratch.filePath(QString::fromLatin1(f.scenarioKey));
        const MasterDataFileResult written = WriteMasterDataFile(db, f.kind, path);
        QFile file(path);
        if (!written.written || !file.open(QIODevice::ReadOnly))
            return {QLatin1Char('!') + written.warning};
        const QStringList recordLines = Cp1252::decode(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).mid(1);
        for (const QString& recordLine : recordLines) {
            // "%", the SystemID, the command ("P0"/"F0"), the ID8, the record, the checksum
            const QString frame = f.build(recordLine, systemId, QStringLiteral("0"));
            const QString command = frame.mid(1 + systemId.size());
            const QString record = command.mid(10, f.kind == MasterDataFile::Personaldatei ? 18 : 36);
            lines << QString::fromLatin1(f.scenarioKey) + QLatin1Char(' ') + command.mid(2, 8) + QLatin1Char(' ') + record;
        }
    }
    return lines;
}

} // namespace

QString WriteDemoStationScenario(const QString& folder, const QString& scenarioPath, const QDateTime& now)
{
    QString key;
    if (const QString problem = demoPortProblem(folder, key); !problem.isEmpty())
        return problem;
    QStringList lines{QStringLiteral("# the demo's station \"Betriebshof Nord\", made by quorvel-setup --demo-station")};
    try {
        jet::Database db = jet::Database::open(QDir(folder).filePath(kDatabaseName));
        const QString systemId = db.scalar(QStringLiteral("SELECT SystemID FROM Stationen WHERE Nr = ?"), {kSimulatedStation}).toString();
        const QString installation =
            (QStringLiteral("00000000") + QString::number(quint32(db.scalar(QStringLiteral("SELECT SysID FROM Daten")).toLongLong()), 16).toUpper()).right(3);
        lines << QStringLiteral("address ") + systemId;
        // the station knows the depot's staff and vehicles, as after a first "Senden" of
        // them: a change sent later finds its entry
        const QString saved = Shell::InstallationId;
        Shell::InstallationId = installation;
        const QStringList known = stationEntries(db, systemId);
        Shell::InstallationId = saved;
        if (!known.isEmpty() && known.first().startsWith(QLatin1Char('!')))
            return known.first().mid(1);
        lines << known;
        // The station dates the new fuellings when the program first asks for them, minutes
        // before that moment: whenever a user fetches, they were made before. Never at or
        // before what is stored already, so the new ones are the latest of their vehicles.
        const double last = db.scalar(QStringLiteral("SELECT max(Datum) FROM Tankdaten")).toDouble();
        lines << QStringLiteral("after ") + DateTimeFromDaySerial(last).toString(QStringLiteral("yyyyMMddHHmmss"));
        Dice dice(quint32(now.toSecsSinceEpoch()));
        // seconds before the fetch, the last some two to five minutes, each earlier one four
        // to nine minutes before the next
        std::vector<int> before{dice.between(120, 300)};
        while (before.size() < 6)
            before.insert(before.begin(), before.front() + dice.between(4, 9) * 60);
        std::vector<int> chosen;
        while (chosen.size() < 6) {
            const int nr = dice.between(1, 30);
            if (std::find(chosen.begin(), chosen.end(), nr) == chosen.end())
                chosen.push_back(nr);
        }
        for (size_t i = 0; i < chosen.size(); ++i) {
            const int nr = chosen[i];
            jet::Recordset v = db.OpenRecordset(
                QStringLiteral("SELECT \"KM-Stand\", Verbrauch, Sorte, MaxMenge FROM Fuhrpark WHERE Nr = ?"), {nr});
            if (v.IsEOF())
                continue;
            const qint64 odometer = v.value(QStringLiteral("KM-Stand")).toLongLong();
            const double nominal = v.value(QStringLiteral("Verbrauch")).toDouble();
            const bool super = v.value(QStringLiteral("Sorte")).toInt() == 2;
            const double km = dice.between(120, super ? 450 : 600);
            const int hundredths = int(std::min(v.value(QStringLiteral("MaxMenge")).toDouble() * 100,
                                                std::round(km * nominal * dice.around(1.0, 0.07))));
            const QVariant driver = db.scalar(QStringLiteral("SELECT PPtr FROM Tankdaten WHERE FPtr = ? ORDER BY Datum DESC LIMIT 1"), {nr});
            // the pump's price: that of the tank behind it
            const QVariant price = db.scalar(
                QStringLiteral("SELECT [VK-Preis] FROM Lager WHERE Nr = (SELECT %1 FROM Stationen WHERE Nr = ?)")
                    .arg(super ? QStringLiteral("LagerB") : QStringLiteral("LagerA")),
                {kSimulatedStation});
            StationFuelRecord r;
            r.Status = QStringLiteral("+");
            r.PumpSlot = super ? QStringLiteral("B") : QStringLiteral("A");
            r.Quantity = hex(quint32(hundredths), 8);
            r.Odometer = hex(quint32(odometer + qint64(km)), 8);
            r.StaffId = hex(quint32(driver.isNull() ? 1 : driver.toInt()), 5) + installation;
            r.VehicleId = hex(quint32(nr), 5) + installation;
            r.DateTime = QStringLiteral("00000000");   // the station's to set
            r.Price = hex(quint32(std::llround(price.toDouble() * 1000)), 4);
            lines << QStringLiteral("fuelling %1 ").arg(before[i]) + r.Raw(false);
        }
    } catch (const jet::Error& e) {
        return QStringLiteral("Fehler beim Lesen der Demo-Datenbank, Code: ") + e.description();
    }
    if (const FileWrites::Result written
        = FileWrites::replaceFile(scenarioPath, (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
        !written.ok())
        return QStringLiteral("Die Szenariodatei kann nicht geschrieben werden: ") + scenarioPath + QStringLiteral(" (")
               + written.text + QLatin1Char(')');
    return {};
}

QString SetDemoStationPort(const QString& folder, const QString& device)
{
    QString key;
    if (const QString problem = demoPortProblem(folder, key); !problem.isEmpty())
        return problem;
    const QString ini = QDir(folder).filePath(kIniName);
    if (!IniFile::writeString(QStringLiteral("Ports"), key, device, ini))
        return QStringLiteral("Die INI-Datei kann nicht geschrieben werden: ") + ini;
    return {};
}
