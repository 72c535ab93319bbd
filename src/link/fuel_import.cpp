#include "link/fuel_import.h"

#include "link/fleet_sync.h"
#include "link/fuel_fetch.h"
#include "link/fuel_figures.h"
#include "link/link_state.h"
#include "platform/JetPreparedQuery.h"

using jet::PreparedQuery;
#include "link/station_records.h"
#include "platform/Cp1252.h"
#include "platform/Currency.h"
#include "platform/ExclusiveLock.h"
#include "platform/JetDatabase.h"
#include "platform/PageCache.h"
#include "platform/PlainFile.h"
#include "platform/StoredLimits.h"
#include "platform/Prompt.h"
#include "platform/Terminate.h"
#include "shell/BusyCursor.h"
#include "shell/conversions.h"
#include "shell/database_files.h"
#include "shell/database_open.h"
#include "shell/ini_access.h"
#include "shell/mirror_fields.h"
#include "shell/shell_state.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QScopeGuard>
#include <array>
#include <cctype>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <unistd.h>

namespace {

const QString kZeroText = QStringLiteral("0,00");

struct PumpSlot {
    qint32 tank = -1;
    QString grade;
};

// One line of the fuel-data file, taken apart.
struct FuelLine {
    QString slot;
    QString statusField;
    qint32 quantity = 0;
    qint32 odometer = 0;
    QString staffNrText;
    QString vehicleNrText;
    bool cardPayment = false;
    qint32 typeCode = 0;
    double time = 0;
    QString timeText;
    qint64 priceRaw = 0;      // price per litre times 10^PriceDecimals
    double pricePerLitre = 0;
};

// Why a line of the fuel-data file is no fuelling; the message names the line and the field.
class LineFailure : public std::exception {
public:
    explicit LineFailure(QString text) : text_(std::move(text)), bytes_(text_.toUtf8()) {}
    const QString& text() const { return text_; }
    const char* what() const noexcept override { return bytes_.constData(); }

private:
    QString text_;
    QByteArray bytes_;
};

constexpr int kLineFields = 9;

// The pump slots of a station, in the order of its tank fields LagerA to LagerD.
const QStringList kPumpSlots = {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")};

// Names of the line's fields, for the message of a malformed line.
const char* const kFieldNames[kLineFields] = {"Zapfpunkt", "Status", "Menge",  "KM-Stand", "Personal",
                                              "Fahrzeug",  "Datum",  "Uhrzeit", "Preis"};

[[noreturn]] void refuseField(int lineNumber, int field, const QString& text)
{
    throw LineFailure(QStringLiteral("Zeile %1 ist fehlerhaft: Feld %2 (%3) \"%4\"")
                          .arg(lineNumber)
                          .arg(field + 1)
                          .arg(QString::fromLatin1(kFieldNames[field]), text.left(20)));
}

bool isHexText(const QString& text, int mostDigits)
{
    if (text.isEmpty() || text.size() > mostDigits)
        return false;
    for (QChar c : text)
        if (!isxdigit(c.unicode() < 128 ? c.toLatin1() : 0))
            return false;
    return true;
}

bool isDecimalText(const QString& text, int digits)
{
    if (text.size() != digits)
        return false;
    for (QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return true;
}

// A hexadecimal field of at most mostDigits digits, upper or lower case alike; anything
// else refuses the line.
qint32 hexField(const QString& text, int mostDigits, int lineNumber, int field)
{
    if (!isHexText(text, mostDigits))
        refuseField(lineNumber, field, text);
    QString t = text.toUpper();
    return HexToLong(t);
}

int digitsAt(const QString& text, int from, int count) { return text.mid(from, count).toInt(); }

QString twoDigits(int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); }

qint64 powerOfTen(int n)
{
    qint64 p = 1;
    for (int i = 0; i < n; ++i)
        p *= 10;
    return p;
}

// Halves to the even neighbour, as the conversion to currency always did.
__int128 roundedQuotient(__int128 numerator, qint64 denominator)
{
    const bool negative = (numerator < 0) != (denominator < 0);
    __int128 n = numerator < 0 ? -numerator : numerator;
    const __int128 d = denominator < 0 ? -__int128(denominator) : __int128(denominator);
    __int128 q = n / d;
    const __int128 r2 = (n % d) * 2;
    if (r2 > d || (r2 == d && (q % 2) != 0))
        ++q;
    return negative ? -q : q;
}

// An amount a booking stores, rounded as the runtime's conversion to currency rounds;
// refused beyond what the currency field holds.
Currency bookedAmount(double exact, const QString& field)
{
    jet::checkedCurrencyUnits(exact, field);
    return Currency::fromDouble(exact);
}


// A line is a fuelling only when it is well formed: nine fields, a pump slot A to D, the
// hexadecimal ones of hexadecimal digits within the widths the station writes, a date and a
// time that exist, and a quantity that the quantity columns hold. Anything else is never booked: the station
// or the file is damaged, and a guess would move tank stocks and odometers.
FuelLine parseLine(const QString& lineText, int lineNumber, bool atm, int priceDecimals)
{
    const QChar blank = QLatin1Char(' ');
    QString text = lineText;
    QStringList fields;
    for (QString field = NextToken(text, blank); !field.isEmpty(); field = NextToken(text, blank))
        fields << field;
    if (fields.size() != kLineFields)
        throw LineFailure(QStringLiteral("Zeile %1 ist fehlerhaft: %2 statt %3 Felder")
                              .arg(lineNumber)
                              .arg(fields.size())
                              .arg(kLineFields));

    FuelLine l;
    // a slot the station does not have would draw from no tank and still move the odometer
    l.slot = fields[0];
    if (!kPumpSlots.contains(l.slot))
        refuseField(lineNumber, 0, l.slot);
    l.statusField = fields[1];
    l.quantity = hexField(fields[2], 8, lineNumber, 2);
    // the station counts hundredths without a sign: more than a 32-bit quantity holds is damage
    if (l.quantity < 0)
        refuseField(lineNumber, 2, fields[2]);
    l.odometer = hexField(fields[3], 8, lineNumber, 3);
    QString staff = fields[4];
    hexField(staff, 8, lineNumber, 4);
    l.staffNrText = QString::number(hexField(staff.left(5), 5, lineNumber, 4));
    QString vehicle = fields[5];
    hexField(vehicle, 8, lineNumber, 5);
    if (atm && vehicle.startsWith(QLatin1Char('8'))) {
        vehicle[0] = QLatin1Char('0');
        l.cardPayment = true;
    }
    l.vehicleNrText = QString::number(hexField(vehicle.left(5), 5, lineNumber, 5));
    if (atm)
        l.typeCode = hexField(vehicle.size() >= 3 ? vehicle.right(3) : vehicle, 3, lineNumber, 5);

    const QString& date = fields[6];
    const QString& time = fields[7];
    if (!isDecimalText(date, 8))
        refuseField(lineNumber, 6, date);
    const int year = digitsAt(date, 0, 4), month = digitsAt(date, 4, 2), day = digitsAt(date, 6, 2);
    // the years the database's dates have always held
    if (year < 100 || !QDate(year, month, day).isValid())
        refuseField(lineNumber, 6, date);
    if (!isDecimalText(time, 6))
        refuseField(lineNumber, 7, time);
    const int hour = digitsAt(time, 0, 2), minute = digitsAt(time, 2, 2), second = digitsAt(time, 4, 2);
    if (hour > 23 || minute > 59 || second > 59)
        refuseField(lineNumber, 7, time);
    l.time = DateSerial(year, month, day) + TimeSerial(hour, minute, second);
    l.timeText = twoDigits(day) + QLatin1Char('.') + twoDigits(month) + QLatin1Char('.')
                 + QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')) + blank + twoDigits(hour) + QLatin1Char(':')
                 + twoDigits(minute) + QLatin1Char(':') + twoDigits(second);
    l.priceRaw = hexField(fields[8], 4, lineNumber, 8);
    l.pricePerLitre = double(l.priceRaw) / std::pow(10.0, priceDecimals);
    return l;
}

QVariant numberValue(const QString& text)
{
    const double v = NumberFromText(text);
    return v == std::floor(v) && std::abs(v) < 9e15 ? QVariant(qlonglong(v)) : QVariant(v);
}

QString trimmedLeft(const QVariant& v, int count) { return v.isNull() ? QString() : TrimBlanks(v.toString().left(count)); }

// Whether this copy of the program holds the database alone: through the program's own lock
// when it names this database, else through one taken here (released by the caller's lock
// going out of scope, or when the program ends).
bool holdsDatabaseAlone(const QString& databasePath, ExclusiveLock& ownLock)
{
    if (Shell::DatabaseLock.lockFilePath() == ExclusiveLock::lockFileFor(databasePath))
        return Shell::DatabaseLock.tryExclusive();
    ownLock = ExclusiveLock(databasePath, ExclusiveLock::Guards::Database);
    return ownLock.tryExclusive();
}

// Counts the commits of every other connection to the database (this one's own do not
// count); nothing when it cannot be read.
std::optional<qint64> dataVersion(jet::Database& db)
{
    try {
        return db.isOpen() ? std::optional<qint64>(db.scalar(QStringLiteral("PRAGMA data_version")).toLongLong())
                           : std::nullopt;
    } catch (const jet::Error&) {
        return std::nullopt;
    }
}

// One call of the import: the settings, the station's pumps and the statements it keeps
// prepared for the whole file.
class FuelImport {
public:
    FuelImport(jet::Database& db, const QString& stationStatus, qint32 stationNr, const FuelImportLog& log)
        : db_(db), stationStatus_(stationStatus), stationNr_(stationNr), log_(log)
    {
    }

    // Settings that may change between imports without a restart.
    void readSettings()
    {
        notBelowZero_ = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("NotBelowZero"), QStringLiteral("0"))
                        != QLatin1String("0");
        ignoreZero_ = ReadIniValue(QStringLiteral("Quorvel"), QStringLiteral("IgnoreZeroFuellings"), QStringLiteral("0"))
                      == QLatin1String("1");
    }

    void trace(const QString& text) const
    {
        if (log_)
            log_(text);
    }

    void open();
    void book(const QString& text, int lineNumber);
    // After a failing line: that line leaves no trace, the lines before it stay booked.
    void rollbackOpenTransaction()
    {
        if (inTransaction_) {
            inTransaction_ = false;
            try {
                db().Rollback();
            } catch (const jet::Error&) {
            }
        }
        try {
            endBatch();
        } catch (const jet::Error&) {
            batchOpen_ = false;
            try {
                db().Rollback();
            } catch (const jet::Error&) {
            }
        }
    }
    // Books what the batch holds; called between records and when the file is done.
    void endBatch()
    {
        if (batchOpen_) {
            db().CommitTrans();
            batchOpen_ = false;
        }
    }
    // Between two records: books the batch and lets the window stay alive now and then.
    // After a batch the database stays free for a moment while another copy's write waits
    // for it (a clerk saving a vehicle during a fetch): it gets in then, where batches
    // committed back to back would keep it out until its wait ran out. Without a waiter the
    // next batch follows at once.
    void betweenRecords()
    {
        if (withinTurn(sinceTurn_))
            return;
        if (batchOpen_) {
            endBatch();
            for (int paused = 0; paused < kWriterTurnUs && ExclusiveLock::WriterWaiting(db().name());
                 paused += kWriterTryUs)
                ::usleep(useconds_t(kWriterTryUs));
        }
        QCoreApplication::processEvents();
        sinceTurn_.start();
    }
    const QString& currentTimeText() const { return currentTimeText_; }

private:
    // The window stays alive while a long file is booked: the event loop turns now and then
    // (Link::ImportTurnMs), not for every record, whose booking takes less than a turn.
    static bool withinTurn(const QElapsedTimer& since) { return since.isValid() && since.elapsed() < Link::ImportTurnMs; }
    // Long enough for a waiting writer, which tries again every 200 microseconds, to come in;
    // the pause ends early once its write is through.
    static constexpr int kWriterTurnUs = 1000;
    static constexpr int kWriterTryUs = 200;
    void keepWindowAlive()
    {
        if (withinTurn(sinceTurn_))
            return;
        QCoreApplication::processEvents();
        sinceTurn_.start();
    }

    jet::Database& db() const { return db_; }
    // Each record is its own savepoint inside a batch of records that is committed at the
    // next turn of the event loop: a failing record is undone alone, and the file is not
    // paid for with a commit per record.
    void begin()
    {
        if (!batchOpen_) {
            db().BeginTrans();
            batchOpen_ = true;
        }
        db().BeginTrans();
        inTransaction_ = true;
    }
    void commit()
    {
        db().CommitTrans();
        inTransaction_ = false;
    }
    void writeLogLine(const FuelLine& l, const PumpSlot& pump, const QString& staffName, const QString& vehicleText) const;
    bool alreadyBooked(const QString& record);
    void noteBooked(const QString& record);
    PreparedQuery& insertFor(const QStringList& columns);

    jet::Database& db_;
    QString stationStatus_;
    qint32 stationNr_;
    const FuelImportLog& log_;
    bool notBelowZero_ = false;
    bool ignoreZero_ = false;
    bool atm_ = false;
    int priceDecimals_ = 3;
    int clashAnswer_ = 0;   // 0 ask, 1 shift without asking, 2 discard
    bool inTransaction_ = false;
    bool batchOpen_ = false;
    QString currentTimeText_;
    QElapsedTimer sinceTurn_;

    QString stationName_;
    std::array<PumpSlot, 4> pumps_;
    QStringList vehicleMirror_;
    QStringList staffMirror_;

    std::unique_ptr<NeighbourSearch> neighbours_;
    std::unique_ptr<PreparedQuery> staff_;
    std::unique_ptr<PreparedQuery> vehicle_;
    std::unique_ptr<PreparedQuery> clash_;
    std::unique_ptr<PreparedQuery> isBooked_;
    std::unique_ptr<PreparedQuery> noteBooked_;
    std::unique_ptr<PreparedQuery> setOdometer_;
    std::unique_ptr<PreparedQuery> lockAccount_;
    std::unique_ptr<FollowerUpdate> following_;
    std::unique_ptr<PreparedQuery> tank_;
    std::unique_ptr<PreparedQuery> bookTank_;
    std::map<QString, std::unique_ptr<PreparedQuery>> inserts_;
};

QString mirrorColumns(const QStringList& fields)
{
    QString s;
    for (const QString& f : fields)
        s += QStringLiteral(", ") + jet::quoteName(f);
    return s;
}

void FuelImport::open()
{
    atm_ = Shell::IsAtm();
    priceDecimals_ = Link::PriceDecimals;

    trace(QStringLiteral("Vor dem Bestimmen der Fuhrparkfelder"));
    BuildFuhrparkFieldList(db());
    BuildPersonalFieldList(db());
    vehicleMirror_ = Shell::FuhrparkMirrorFields;
    staffMirror_ = Shell::PersonalMirrorFields;

    trace(QStringLiteral("Vor Öffnen der Stationstabelle"));
    {
        PreparedQuery station(db(), QStringLiteral("SELECT Bezeichnung, LagerA, LagerB, LagerC, LagerD FROM Stationen WHERE Nr = ?"));
        station.bind({stationNr_});
        if (station.next()) {
            stationName_ = station.isNull(0) ? QString() : station.value(0).toString();
            for (int i = 0; i < 4; ++i)
                pumps_[i].tank = station.isNull(i + 1) ? -1 : qint32(station.intValue(i + 1));
        }
    }
    PreparedQuery tankGrade(db(), QStringLiteral("SELECT Sorte FROM Lager WHERE Nr = ?"));
    PreparedQuery gradeName(db(), QStringLiteral("SELECT Bezeichnung FROM Sorten WHERE Nr = ?"));
    for (int i = 0; i < 4; ++i) {
        PumpSlot& pump = pumps_[i];
        trace(QStringLiteral("Vor dem Erstellen der Lager%1-Daten").arg(QChar(u'A' + i)));
        if (pump.tank >= 0) {
            tankGrade.bind({pump.tank});
            if (tankGrade.next() && !tankGrade.isNull(0) && tankGrade.intValue(0) >= 0) {
                gradeName.bind({tankGrade.intValue(0)});
                if (gradeName.next() && !gradeName.isNull(0))
                    pump.grade = gradeName.value(0).toString();
                gradeName.finish();
            }
            tankGrade.finish();
        }
        if (pump.grade.isEmpty())
            pump.tank = -1;
    }

    trace(QStringLiteral("Vor dem Öffen der Personaltabelle"));
    staff_ = std::make_unique<PreparedQuery>(
        db(), QStringLiteral("SELECT Name, Vorname%1 FROM Personal WHERE Nr = ?").arg(mirrorColumns(staffMirror_)));
    trace(QStringLiteral("Vor dem Öffen der Fuhrparktabelle"));
    vehicle_ = std::make_unique<PreparedQuery>(
        db(), QStringLiteral("SELECT Kennzeichen, Toleranz, Verbrauch, Rabatt, \"KM-Stand\", Code%1 FROM Fuhrpark WHERE Nr = ?")
                  .arg(mirrorColumns(vehicleMirror_)));
    setOdometer_ = std::make_unique<PreparedQuery>(db(), QStringLiteral("UPDATE Fuhrpark SET \"KM-Stand\" = ? WHERE Nr = ?"));
    lockAccount_ = std::make_unique<PreparedQuery>(db(), QStringLiteral("UPDATE Fuhrpark SET Sperre = -1 WHERE Nr = ?"));
    trace(QStringLiteral("Vor dem Öffen der Lagertabelle"));
    tank_ = std::make_unique<PreparedQuery>(db(), QStringLiteral("SELECT Menge, Wert FROM Lager WHERE Nr = ?"));
    bookTank_ = std::make_unique<PreparedQuery>(db(), QStringLiteral("UPDATE Lager SET Menge = ?, Wert = ? WHERE Nr = ?"));
    trace(QStringLiteral("Vor dem Öffen der Tankdatentabelle"));
    clash_ = std::make_unique<PreparedQuery>(db(), QStringLiteral("SELECT 1 FROM Tankdaten WHERE Datum = ? AND FPtr = ?"));
    EnsureBookedRecordsTable(db());
    isBooked_ = std::make_unique<PreparedQuery>(
        db(), QStringLiteral("SELECT 1 FROM %1 WHERE Station = ? AND Satz = ?").arg(kBookedRecordsTable));
    noteBooked_ = std::make_unique<PreparedQuery>(
        db(), QStringLiteral("INSERT INTO %1 (Station, Satz) VALUES (?, ?)").arg(kBookedRecordsTable));
    following_ = std::make_unique<FollowerUpdate>(db());
    neighbours_ = std::make_unique<NeighbourSearch>(db());
}

PreparedQuery& FuelImport::insertFor(const QStringList& columns)
{
    const QString key = columns.join(QLatin1Char('\n'));
    auto it = inserts_.find(key);
    if (it == inserts_.end()) {
        QStringList quoted, marks;
        for (const QString& c : columns) {
            quoted << jet::quoteName(c);
            marks << QStringLiteral("?");
        }
        // only the fields that have a value are named, so the others keep the table's defaults
        auto q = std::make_unique<PreparedQuery>(db(), QStringLiteral("INSERT INTO Tankdaten (%1) VALUES (%2)")
                                                           .arg(quoted.join(QLatin1String(", ")), marks.join(QLatin1String(", "))));
        it = inserts_.emplace(key, std::move(q)).first;
    }
    return *it->second;
}

void FuelImport::writeLogLine(const FuelLine& l, const PumpSlot& pump, const QString& staffName,
                              const QString& vehicleText) const
{
    if (!log_)
        return;
    const auto quoted = [](const QString& s) { return QLatin1Char('\'') + s + QLatin1Char('\''); };
    const QString price = QLocale().toString(l.pricePerLitre, 'g', QLocale::FloatingPointShortest);
    log_(QStringList{l.timeText, quoted(l.slot), quoted(pump.grade), QString::number(pump.tank),
                     QString::number(l.quantity), price, quoted(l.staffNrText), quoted(l.vehicleNrText),
                     QString::number(l.odometer), quoted(staffName), quoted(vehicleText)}
             .join(QLatin1Char(' ')));
}

bool FuelImport::alreadyBooked(const QString& record)
{
    isBooked_->bind({stationNr_, record});
    const bool found = isBooked_->next();
    isBooked_->finish();
    return found;
}

void FuelImport::noteBooked(const QString& record)
{
    noteBooked_->run({stationNr_, record});
}

void FuelImport::book(const QString& text, int lineNumber)
{
    // A station whose clear was not confirmed hands its records over again: one that this
    // station's files brought before is booked already, wherever a clash may have moved it
    // (and whatever a reader of another day made of its fields).
    const QString record = StationRecordKey(text);
    if (alreadyBooked(record)) {
        trace(QStringLiteral("bereits gebucht ") + record);
        return;
    }
    FuelLine l = parseLine(text, lineNumber, atm_, priceDecimals_);
    currentTimeText_ = l.timeText;
    const PumpSlot pump = pumps_[size_t(kPumpSlots.indexOf(l.slot))];
    QString status = FuelStatusText(l.statusField, stationStatus_);
    if (ignoreZero_ && l.quantity < 2)
        return;

    // the mode "ATM" has neither driver nor odometer: the row and the log line show none
    QString& staffNrText = l.staffNrText;
    qint32& odometer = l.odometer;
    QString staffName, vehicleText, rabattText;
    KmAndConsumption figures;
    int figuresResult = kFiguresNoLater;
    ConsumptionDeviation deviation, nextDeviation;
    QVariantList vehicleMirrorValues, staffMirrorValues;
    bool vehicleFound = false, staffFound = false;

    const auto readMirror = [](PreparedQuery& q, int first, const QStringList& names) {
        QVariantList values;
        for (int i = 0; i < names.size(); ++i)
            values << q.value(first + i);
        return values;
    };
    const QVariant vehicleKey = l.vehicleNrText.toLongLong();

    if (!atm_) {
        try {
            figuresResult = neighbours_->compute(l.time, l.vehicleNrText, pump.grade, odometer, l.quantity * 0.01, figures);
        } catch (const jet::Error&) {
            figures = KmAndConsumption{};
            figuresResult = kFiguresFailed;
        }
        if (figuresResult == kFiguresFailed) {
            status = QStringLiteral("System SYSFEHLER");
            if (Shell::LinkSetup.MsgVerbose == 1)
                Prompt::message(QStringLiteral("Fehler beim Laden der Tankung ") + l.timeText
                                    + QStringLiteral("\rWird abgelegt mit Status 'SYSFEHLER'"),
                                Prompt::Icon::Warning);
        } else if (figuresResult == kFiguresKmBelowOne) {
            status = QStringLiteral("System KMDIFF");
        }

        staff_->bind({l.staffNrText.toLongLong()});
        if (staff_->next()) {
            staffFound = true;
            QString name = staff_->isNull(0) ? QString() : staff_->value(0).toString();
            const QString first = staff_->isNull(1) ? QString() : staff_->value(1).toString();
            if (!first.isEmpty())
                name += QLatin1Char(' ') + first;
            staffName = TrimBlanks(name.left(50));
            staffMirrorValues = readMirror(*staff_, 2, staffMirror_);
        }
        staff_->finish();

        vehicle_->bind({vehicleKey});
        const bool found = vehicle_->next();
        double tolerance = 0, nominal = 0;
        QVariant storedOdometer;
        if (found) {
            vehicleFound = true;
            vehicleText = trimmedLeft(vehicle_->value(0), 10);
            tolerance = vehicle_->isNull(1) ? 0 : vehicle_->doubleValue(1);
            nominal = vehicle_->isNull(2) ? 0 : vehicle_->doubleValue(2);
            rabattText = vehicle_->isNull(3) ? QStringLiteral("0") : vehicle_->value(3).toString();
            storedOdometer = vehicle_->value(4);
            vehicleMirrorValues = readMirror(*vehicle_, 6, vehicleMirror_);
        } else {
            rabattText = kZeroText;
        }
        vehicle_->finish();
        begin();

        if (found) {
            if (odometer < -1) {
                // a takeover reading: the vehicle has a new odometer; the smallest reading
                // has no positive twin in 32 bits and is taken as the largest one
                const qint32 takenOver = odometer == std::numeric_limits<qint32>::min()
                                             ? std::numeric_limits<qint32>::max()
                                             : -odometer;
                storedOdometer = qlonglong(takenOver);
                setOdometer_->run({storedOdometer, vehicleKey});
                if (Link::FleetSyncEnabled)
                    AddFleetSyncEntry(qint32(vehicleKey.toLongLong()), takenOver);
            }
            // -1 is a takeover without a reading: nothing to raise the odometer to
            if (odometer > 0 && figures.noLaterFuelling && !storedOdometer.isNull()
                && storedOdometer.toLongLong() < odometer) {
                setOdometer_->run({odometer, vehicleKey});
                if (Link::FleetSyncEnabled)
                    AddFleetSyncEntry(qint32(vehicleKey.toLongLong()), odometer);
            }
        }
        if (nominal > 0 && figuresResult != kFiguresFailed) {
            deviation = DeviationOf(figures.consumption, nominal, tolerance);
            nextDeviation = DeviationOf(figures.nextConsumption, nominal, tolerance);
        }
    } else {
        staffNrText.clear();
        odometer = 0;
        begin();
        const QString s0 = status == QLatin1String("System") ? QString() : status;
        const auto fuellingKind = [&](const QString& kind, int n) {
            vehicleText = QStringLiteral("Station ") + QString::number(n);
            rabattText = kZeroText;
            status = l.cardPayment ? s0 + QLatin1Char(' ') + kind
                                   : QLatin1Char(' ') + kind + QStringLiteral(" ID ungültig ") + l.vehicleNrText;
        };
        if (l.typeCode >= 2048) {
            fuellingKind(QStringLiteral("BK-Tankung"), l.typeCode - 2048);
        } else if (l.typeCode >= 1024) {
            fuellingKind(QStringLiteral("BN-Tankung"), l.typeCode - 1024);
        } else {
            vehicle_->bind({vehicleKey});
            if (!vehicle_->next()) {
                vehicle_->finish();
                rabattText = kZeroText;
                if (l.cardPayment)
                    status = QStringLiteral("BK-Tankung");
            } else {
                vehicleFound = true;
                vehicleText = trimmedLeft(vehicle_->value(0), 10);
                rabattText = vehicle_->isNull(3) ? kZeroText : vehicle_->value(3).toString();
                const qint64 code = vehicle_->isNull(5) ? 0 : vehicle_->intValue(5);
                vehicleMirrorValues = readMirror(*vehicle_, 6, vehicleMirror_);
                vehicle_->finish();
                if (status == QLatin1String("SPERRE"))
                    lockAccount_->run({vehicleKey});
                if (code < 0 && !l.cardPayment)
                    status = s0 + QStringLiteral(" BK-Tankung ID ungültig ") + l.vehicleNrText;
                else if (code < 0 && l.cardPayment)
                    status = s0 + QStringLiteral(" BK-Tankung");
                else if (l.cardPayment)
                    status = s0 + QStringLiteral(" BK-Tankung ID ungültig ") + l.vehicleNrText;
            }
        }
        if (status == QLatin1String("SPERRE")) {
            noteBooked(record);
            commit();
            writeLogLine(l, pump, staffName, vehicleText);
            return;
        }
    }

    // The amount: (price per litre - Rabatt x 0.01) x litres, in whole ten-thousandths.
    // The Rabatt goes with the fuelling into a Long field: a stored one beyond it refuses the
    // booking, as does an amount beyond what the currency field holds.
    const double rabatt = NumberFromText(rabattText);
    if (!(rabatt >= double(std::numeric_limits<qint32>::min()) && rabatt <= double(std::numeric_limits<qint32>::max())))
        throw jet::Error::fromNumber(jet::kNumericOverflow, QStringLiteral("Rabatt"));
    Currency amount;
    if (priceDecimals_ >= 0 && priceDecimals_ <= 6 && rabatt == std::floor(rabatt)) {
        const qint64 scale = powerOfTen(priceDecimals_);
        amount = Currency::fromRaw(jet::checkedCurrency(
            roundedQuotient((__int128(l.priceRaw) * 100 - __int128(qint64(rabatt)) * scale) * l.quantity, scale),
            QStringLiteral("Preis")));
    } else {
        amount = bookedAmount((l.pricePerLitre - rabatt * 0.01) * l.quantity * 0.01, QStringLiteral("Preis"));
    }

    // A second fuelling of the vehicle at the same moment is moved on by a second.
    double time = l.time;
    double clashOffset = 0;
    bool clashed = false;
    for (;;) {
        keepWindowAlive();
        clash_->bind({time, vehicleKey});
        const bool exists = clash_->next();
        clash_->finish();
        if (!exists)
            break;
        status = QStringLiteral("System ZEITDIFF");
        if (!clashed && clashAnswer_ == 0) {
            const Prompt::Answer a = Prompt::ask(
                QStringLiteral("Zur Zeit ") + l.timeText + QStringLiteral(" existiert bereits eine Tankung.\r\r")
                    + QStringLiteral("Drücken Sie 'Ja', wenn diese Tankung zeitversetzt gespeichert werden soll\r")
                    + QStringLiteral("   und Sie bei weiteren Auftreten solcher Tankungen informiert werden wollen\r")
                    + QStringLiteral("Drücken Sie 'Nein', wenn diese und alle weiteren solchen Tankungen\r")
                    + QStringLiteral("   ohne weitere Benachrichtigung zeitversetzt gespeichert werden sollen\r")
                    + QStringLiteral("Drücken Sie 'Abbrechen', wenn diese und alle weiteren solchen Tankungen\r")
                    + QStringLiteral("   verworfen werden sollen"),
                Prompt::Buttons::YesNoCancel, Prompt::Icon::Question);
            if (a == Prompt::Answer::No)
                clashAnswer_ = 1;
            else if (a == Prompt::Answer::Cancel)
                clashAnswer_ = 2;
        }
        clashed = true;
        if (clashAnswer_ == 2) {
            commit();
            writeLogLine(l, pump, staffName, vehicleText);
            return;
        }
        clashOffset += 0.000001;
        time += 1.0 / 86400.0 + clashOffset;
    }

    // The new fuelling: only fields with a value are written.
    QStringList columns;
    QVariantList values;
    const auto put = [&](const QString& column, const QVariant& value) {
        columns << column;
        values << value;
    };
    if (!pump.grade.isEmpty())
        put(QStringLiteral("Sorte"), pump.grade);
    if (!stationName_.isEmpty())
        put(QStringLiteral("Station"), stationName_);
    if (!status.isEmpty())
        put(QStringLiteral("Status"), status.left(30));
    put(QStringLiteral("Menge"), l.quantity);
    put(QStringLiteral("KM-Stand"), odometer);
    put(QStringLiteral("Datum"), time);
    if (!staffNrText.isEmpty())
        put(QStringLiteral("PPtr"), staffNrText.toLongLong());
    if (!l.vehicleNrText.isEmpty())
        put(QStringLiteral("FPtr"), vehicleKey);
    if (!staffName.isEmpty())
        put(QStringLiteral("Personal"), staffName);
    if (!vehicleText.isEmpty())
        put(QStringLiteral("Fahrzeug"), vehicleText);
    if (!figures.consumption.isEmpty())
        put(QStringLiteral("Verbrauch"), NumberFromText(figures.consumption));
    if (figures.kmSincePrevious != 0)
        put(QStringLiteral("KM"), figures.kmSincePrevious);
    put(QStringLiteral("Preis"), amount.toDouble());
    put(QStringLiteral("Preis/L"), l.pricePerLitre);
    if (!deviation.mark.isEmpty())
        put(QStringLiteral("#Overflow"), deviation.mark);
    if (!deviation.text.isEmpty() && deviation.text != kZeroText)
        put(QStringLiteral("Schnitt"), deviation.percent);
    if (!rabattText.isEmpty())
        put(QStringLiteral("Rabatt"), numberValue(rabattText));
    // A field that vehicle and driver both carry takes the driver's value, which is copied
    // last; a Null value copies nothing and leaves what is there.
    const auto putMirror = [&](const QStringList& names, const QVariantList& mirrorValues) {
        for (int i = 0; i < names.size() && i < mirrorValues.size(); ++i) {
            if (!mirrorValues[i].isValid() || mirrorValues[i].isNull())
                continue;
            const qsizetype at = columns.indexOf(names[i]);
            if (at < 0)
                put(names[i], mirrorValues[i]);
            else
                values[at] = mirrorValues[i];
        }
    };
    if (vehicleFound)
        putMirror(vehicleMirror_, vehicleMirrorValues);
    if (staffFound)
        putMirror(staffMirror_, staffMirrorValues);
    insertFor(columns).run(values);

    // The following fuelling is now measured against this one: all its figures anew, so
    // that nothing measured against the fuelling before it stays behind.
    if (!atm_ && figuresResult != kFiguresFailed && figures.nextNr != -1) {
        FollowerFigures next;
        if (figures.kmToNext != 0)
            next.km = figures.kmToNext;
        if (!figures.nextConsumption.isEmpty())
            next.consumption = NumberFromText(figures.nextConsumption);
        next.deviation = nextDeviation.percent;
        next.mark = nextDeviation.mark;
        following_->run(figures.nextNr, next);
    }

    // The stock of the tank on the record's pump.
    if (pump.tank >= 0) {
        tank_->bind({pump.tank});
        if (tank_->next()) {
            QVariant stock = tank_->value(0);
            QVariant value = tank_->value(1);
            tank_->finish();
            // the stock is a 32-bit field and the value a currency field: a booking that
            // would take either beyond its field is refused, never stored cut or wrapped
            if (!stock.isNull()) {
                qint64 s = stock.toLongLong() - l.quantity;
                if (notBelowZero_ && s < 0)
                    s = 0;
                stock = qlonglong(jet::checkedLong(s, QStringLiteral("Menge")));
            }
            if (!value.isNull()) {
                // quantity x 0.01 x price per litre, in ten-thousandths
                const __int128 used = priceDecimals_ >= 0 && priceDecimals_ <= 6
                    ? roundedQuotient(__int128(l.quantity) * l.priceRaw * 100, powerOfTen(priceDecimals_))
                    : bookedAmount(l.quantity * 0.01 * l.pricePerLitre, QStringLiteral("Wert")).raw();
                qint64 units = jet::checkedCurrency(
                    __int128(jet::checkedCurrencyUnits(value, QStringLiteral("Wert"))) - used, QStringLiteral("Wert"));
                if (notBelowZero_ && units < 0)
                    units = 0;
                value = jet::currencyValue(units);
            }
            bookTank_->run({stock, value, pump.tank});
        } else {
            tank_->finish();
        }
    }

    noteBooked(record);
    commit();
    writeLogLine(l, pump, staffName, vehicleText);
}

struct FileLine {
    int number = 0;   // counted from 1, blank lines included
    QString text;
};

// The lines of the file (CP1252); CR LF, LF and CR alone each end a line, a leading UTF-8
// byte order mark is no part of the first line, and blank lines carry no fuelling.
std::vector<FileLine> readLines(QByteArray bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);
    const QString text = Cp1252::decode(bytes);
    std::vector<FileLine> lines;
    int number = 0;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != QLatin1Char('\r') && text[end] != QLatin1Char('\n'))
            ++end;
        ++number;
        const QString line = text.mid(start, end - start);
        if (!TrimBlanks(line).isEmpty())
            lines.push_back({number, line});
        if (end + 1 < text.size() && text[end] == QLatin1Char('\r') && text[end + 1] == QLatin1Char('\n'))
            ++end;
        start = end + 1;
    }
    return lines;
}

} // namespace

const QString kBookedRecordsTable = QStringLiteral("GebuchteTankungen");

void EnsureBookedRecordsTable(jet::Database& db)
{
    if (db.hasTable(kBookedRecordsTable))
        return;
    // table and key together, and another copy of the program may be making them right now
    db.BeginTrans();
    try {
        db.CreateTable(kBookedRecordsTable, {{QStringLiteral("Station"), jet::FieldType::Long},
                                             {QStringLiteral("Satz"), jet::FieldType::Text, 255}});
        db.CreateIndex(kBookedRecordsTable,
                       {QStringLiteral("StationSatz"), {QStringLiteral("Station"), QStringLiteral("Satz")}, true});
        db.CommitTrans();
    } catch (const jet::Error&) {
        db.Rollback();
        if (!db.hasTable(kBookedRecordsTable))
            throw;
    }
}

bool HoldsUnbookedRecords(jet::Database& db, const QString& filePath, qint32 stationNr)
{
    // without a database there is nothing to compare with, nor anything to book into
    FileWrites::TargetFile file;
    if (!db.isOpen() || !PlainFile::open(file, filePath, PlainFile::Access::Read).ok())
        return false;
    return HoldsUnbookedRecords(db, file.readAll(), stationNr);
}

bool HoldsUnbookedRecords(jet::Database& db, const QByteArray& fileBytes, qint32 stationNr)
{
    if (!db.isOpen())
        return false;
    const std::vector<FileLine> lines = readLines(fileBytes);
    if (lines.empty())
        return false;
    if (!db.hasTable(kBookedRecordsTable))
        return true;
    PreparedQuery booked(db, QStringLiteral("SELECT 1 FROM %1 WHERE Station = ? AND Satz = ?").arg(kBookedRecordsTable));
    for (const FileLine& line : lines) {
        booked.bind({stationNr, StationRecordKey(line.text)});
        const bool found = booked.next();
        booked.finish();
        if (!found)
            return true;
    }
    return false;
}

QString StationRecordKey(const QString& line)
{
    return TrimBlanks(line).split(QLatin1Char(' '), Qt::SkipEmptyParts).join(QLatin1Char(' '));
}

QString FuelStatusText(const QString& statusField, const QString& stationStatus)
{
    const QString field = statusField.isEmpty() ? QStringLiteral(" ") : statusField;
    const QByteArray encoded = Cp1252::encode(field.left(1));
    const int code = encoded.isEmpty() ? 0 : static_cast<unsigned char>(encoded[0]);
    if (code >= 128) {
        QString text = stationStatus + QLatin1Char(' ');
        static constexpr std::pair<int, char> kFlags[] = {{2, 'Z'}, {4, 'B'}, {8, 'J'}, {16, 'D'}, {32, 'S'}, {64, 'G'}};
        for (const auto& [bit, letter] : kFlags)
            if (code & bit)
                text += QLatin1Char(letter);
        return TrimBlanks(text);
    }
    if (field == QLatin1String("+"))
        return stationStatus;
    if (field == QLatin1String("T"))
        return stationStatus + QStringLiteral(" Zeit Ende");
    if (field == QLatin1String("M"))
        return stationStatus + QStringLiteral(" Mengen Ende");
    if (field == QLatin1String("L"))
        return QStringLiteral("SPERRE");
    return stationStatus + QStringLiteral(" Gerätefehler (") + field + QLatin1Char(')');
}

bool ImportPickedTankungen(jet::Database& db, const QString& filePath, const QString& stationStatus, qint16 appendFlag,
                           qint32 stationNr)
{
    return OpenPickedDataFile(filePath) && ImportTankungen(db, filePath, stationStatus, appendFlag, stationNr);
}

bool ImportTankungen(jet::Database& db, const QString& filePath, const QString& stationStatus, qint16 appendFlag, qint32 stationNr,
                     const FuelImportLog& log)
{
    Q_UNUSED(appendFlag) // fuellings are always added to those stored
    BusyCursor cursor;
    ReadPriceDecimals();
    // The neighbours of the records lie all over the history: a page cache larger than a
    // connection's everyday one spares reading the same index pages from the file again and
    // again. In a large database each record also changes pages of its own in every index,
    // and copying the log into the file every thousand pages (with a flush to disk each time)
    // would write a page changed by several batches as often: the log is copied back every
    // 64 MB instead, and once when the import ends. Both settings go back when it ends.
    const LargerPageCache cache(db);
    std::optional<QVariant> logPages;
    try {
        logPages = db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint"));
        db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint=16384"));
    } catch (const jet::Error&) {
    }
    const auto restoreLog = qScopeGuard([&] {
        try {
            if (logPages && db.isOpen()) {
                db.scalar(QStringLiteral("PRAGMA wal_autocheckpoint=") + QString::number(logPages->toLongLong()));
                // as far as no reader holds it back; the next writer's commit does the rest
                db.scalar(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)"));
            }
        } catch (const jet::Error&) {
        }
    });
    auto import = std::make_unique<FuelImport>(db, stationStatus, stationNr, log);
    import->trace(QStringLiteral("Beginn des Programmteils 'ImportTankungen'"));
    import->readSettings();

    import->trace(QStringLiteral("Vor Öffnen der Tankdatendatei: ") + filePath);
    // file #1 stays open as the program's record that the import holds the file
    const auto closeDataFile = qScopeGuard([] { CloseFile(Link::kDataFileNumber); });
    // read once, through file #1 as it was checked or opened: what is booked is what was read
    const std::optional<QByteArray> bytes = ReadDataFile(filePath);
    if (!bytes)
        return false;
    import->trace(QStringLiteral("Tankdatendatei geöffnet"));

    const QString databasePath = db.isOpen() ? db.name() : Shell::DatabasePath;
    const QString safetyCopy = LocalFilePath(Shell::LinkSetup.DBTDIName);
    int errorNumber = 0;
    QString errorText;
    // what the other connections had written when the copy was made, so that a restore can
    // tell whether it would undo anything but this import
    std::optional<qint64> versionAtCopy;
    try {
        if (!safetyCopy.isEmpty()) {
            versionAtCopy = dataVersion(db);
            import->trace(QStringLiteral("Vor Sichern der Datenbank: ") + safetyCopy);
            const bool copied = CopyDatabaseFile(databasePath, safetyCopy);
            import->trace(QStringLiteral("Datenbank gesichert"));
            if (!copied)
                return false;
        }
        import->open();
        for (const FileLine& line : readLines(*bytes)) {
            import->betweenRecords();
            import->book(line.text, line.number);
        }
        import->endBatch();
        import->trace(QStringLiteral("Vor dem Schließen der Tabellen"));
        import.reset();
        if (log)
            log(QStringLiteral("Verlassen der Prozedur"));
        return true;
    } catch (const jet::Error& e) {
        errorNumber = e.number();
        errorText = e.description();
    } catch (const LineFailure& e) {
        errorNumber = jet::kGenericError;
        errorText = e.text();
    } catch (const std::exception& e) {
        errorNumber = jet::kGenericError;
        errorText = QString::fromLocal8Bit(e.what());
    }

    // A failing line leaves no trace; the lines before it stay booked.
    cursor.done();
    import->trace(QStringLiteral("Fehler in Importtankungen: ") + errorText);
    import->rollbackOpenTransaction();
    const QString timeText = import->currentTimeText();
    import.reset();   // no statement may outlive the connection
    if (errorNumber == jet::kDuplicateKey)
        Prompt::message(QStringLiteral("Fehler beim Import der Tankdaten, ") + timeText
                            + QStringLiteral("\rEintrag schon vorhanden"),
                        Prompt::Icon::Warning);
    else
        Prompt::message(QStringLiteral("Fehler beim Import der Tankdaten\rCode: ") + errorText, Prompt::Icon::Warning);

    if (!safetyCopy.isEmpty()) {
        // The copy goes back only over a database that no other copy of the program has
        // open, nor wrote to since the copy was made: what that copy booked would be lost,
        // and what it books afterwards would go into a file that is no longer the database.
        const QString bookedBefore = QStringLiteral(
            "Die fehlerhafte Tankung wurde nicht gebucht, die Tankungen davor sind gebucht.\rDie Sicherungskopie liegt "
            "unter: ");
        const QString notPutBack = QStringLiteral("die Sicherungskopie wurde daher nicht zurückgespielt. ") + bookedBefore;
        ExclusiveLock ownLock;
        if (!holdsDatabaseAlone(databasePath, ownLock)) {
            Prompt::message(QStringLiteral("Die Datenbank wird von einer anderen Programmkopie benutzt, ") + notPutBack
                                + safetyCopy,
                            Prompt::Icon::Critical);
            return false;
        }
        if (!versionAtCopy || dataVersion(db) != versionAtCopy) {
            if (Shell::DatabaseLock.mode() == ExclusiveLock::Mode::Exclusive)
                Shell::DatabaseLock.downgrade();
            Prompt::message(QStringLiteral("Seit der Sicherungskopie hat eine andere Programmkopie in die Datenbank "
                                           "geschrieben, ")
                                + notPutBack + safetyCopy,
                            Prompt::Icon::Critical);
            return false;
        }
        // The copy goes back over a file that nothing holds open any more, as private as the
        // database it replaces (its bits, group and ACL), not as the safety copy lies.
        const jet::FileLook look = jet::FileLook::of(databasePath);
        db.Close();
        QString notice;
        if (!CopyDatabaseFile(safetyCopy, databasePath, look, &notice)) {
            // the copy said why; the database is as the import left it
            Prompt::message(QStringLiteral("Die Sicherungskopie konnte nicht zurückgespielt werden. ") + bookedBefore
                                + safetyCopy + QStringLiteral("\rDas Programm wird nun beendet."),
                            Prompt::Icon::Critical);
            Terminate::End(0);
        }
        Prompt::message(DatabaseFiles::WithNotice(QStringLiteral("Der ursprüngliche Datenbestand wurde wieder hergestellt, "
                                                                 "das Programm wird nun beendet. Bitte prüfen Sie, ob "
                                                                 "die Station entsperrt wurde."),
                                                  notice),
                        Prompt::Icon::Critical);
        Terminate::End(0);
    }
    return false;
}
