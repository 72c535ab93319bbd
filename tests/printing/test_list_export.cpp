// The export dialogs of the five lists and their file: the texts of the values, the files as
// bytes, the failures, and the settings kept from one opening to the next.
#include "export_fixture.h"
#include "printing/export_values.h"
#include "printing/frmFDatei.h"
#include "printing/frmIDatei.h"
#include "printing/frmLDatei.h"
#include "printing/frmPDatei.h"
#include "printing/frmTDatei.h"
#include "shell/ini_access.h"
#include "shell/schema.h"
#include "shell/shell_state.h"
#include "staff/frmPersonal.h"
#include "stock/frmLager.h"
#include "stock/frmLieferungen.h"
#include "transactions/frmTankDaten.h"
#include "transactions/transactions_state.h"
#include "vehicles/frmFuhrpark.h"

#include "support/ModalCloser.h"

#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <memory>

namespace {

// First argument of each ReadIniValue and WriteIniValue call below. The tests and the dialogs must
// use the same value, or a setting written by one is not found by the other.
const QString kQuorvel = QStringLiteral("Quorvel");

// Takes day, month, year, while QDate wants year, month, day, so the arguments are turned round
// here. UTC keeps the given clock time free of local daylight saving gaps. Without a time the
// value is midnight, which the plain rule writes as a date alone.
QVariant dateTime(int day, int month, int year, int hour = 0, int minute = 0, int second = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

// ---- The texts of the values ---------------------------------------------------------------

struct ValueCase {
    // Printed when the comparison fails, as all cases share one loop.
    const char* what;
    // Held as a function, so the conversion runs inside the loop and not while the table is being
    // built.
    std::function<QString()> text;
    QString expected;
};

// Checks the conversions without a list, a dialog or a file. Each helper binds a field name and a
// value, looks up the rule by the name and returns the finished text as a callable.
TEST(ExportValues, EachRuleAsTheListsWriteIt)
{
    const QVariant null;
    // Copies the pointer f and the value into the inner function; the pointer stays valid because
    // string literals are passed. Gruppe is read as eight bits with bit 1 on the right: 5 is 1 +
    // 4, so digits 1 and 3 show and the rest are stars, "*****3*1". Null gives an empty text,
    // unlike 0, which gives eight stars.
    const auto personal = [](const char* f, QVariant v) { return [=] { return ExportText(PersonalExportRule(f), v); }; };
    // Sorte is a sum of bits for the letters A to D: 11 is 1 + 2 + 8 and gives "ABD", while 16
    // holds none of the four bits and gives nothing. KM-Stand has special values: 1 becomes
    // "N.A.", a negative one "Übernahme", 0 an empty text. Toleranz is stored in hundredths, so 5
    // becomes "0,05".
    const auto vehicle = [](const char* f, QVariant v) { return [=] { return ExportText(FuhrparkExportRule(f), v); }; };
    // Menge and Kapazität are stored in hundredths here, so 150 becomes "1,50". Prices get three
    // decimals and Wert gets two, a half going up: 120.005 becomes "120,01".
    const auto tank = [](const char* f, QVariant v) { return [=] { return ExportText(LagerExportRule(f), v); }; };
    // The same field name follows another rule here: Menge of a delivery is not divided by 100, so
    // 5000 stays "5000". Mixing up the rule functions would be wrong by that factor.
    const auto delivery = [](const char* f, QVariant v) { return [=] { return ExportText(LieferungenExportRule(f), v); }; };
    // Preis has two decimals and Preis/L three. KM-Stand passes unchanged, so -15000 stays a
    // number here, where the vehicle rule would write a word.
    const auto fuelling = [](const char* f, QVariant v) { return [=] { return ExportText(TankdatenExportRule(f), v); }; };
    // Joins two stored values into one text: the mark, a blank, then the number. Without a mark
    // the blank goes too; without a number mark and blank remain, so "<" with Null gives "< ".
    const auto deviation = [](QVariant s, QVariant o) { return [=] { return DeviationExportText(s, o); }; };
    // The plain cases depend on the date 30.12.1899, the day zero: a value on that day is written
    // as a time only, even at midnight ("00:00:00"), while any other day at midnight is written as
    // a date only. The byte case passes its length, and each byte becomes two hex digits.
    const ValueCase cases[] = {
        {"plain whole number", [] { return ExportPlainText(qint64(-12)); }, "-12"},
        {"plain fraction without trailing zeros", [] { return ExportPlainText(1.50); }, "1,5"},
        {"plain large number without grouping", [] { return ExportPlainText(1234567.25); }, "1234567,25"},
        {"plain date and time", [] { return ExportPlainText(dateTime(15, 3, 2024, 8, 5, 9)); }, "15.03.2024 08:05:09"},
        {"plain date at midnight", [] { return ExportPlainText(dateTime(15, 3, 2024)); }, "15.03.2024"},
        {"plain day zero at noon", [] { return ExportPlainText(dateTime(30, 12, 1899, 12, 30)); }, "12:30:00"},
        {"plain day zero at midnight", [] { return ExportPlainText(dateTime(30, 12, 1899)); }, "00:00:00"},
        {"plain text as stored", [] { return ExportPlainText(QStringLiteral("a;b\"c\r\nd")); }, "a;b\"c\r\nd"},
        {"plain bytes", [] { return ExportPlainText(QByteArray("\x01\xAB", 2)); }, "01AB"},
        {"plain Null", [] { return ExportPlainText(QVariant()); }, ""},
        {"staff Sperre -1", personal("Sperre", -1), "Sperre"},
        {"staff Sperre 0", personal("Sperre", 0), ""},
        {"staff Gruppe 5", personal("Gruppe", 5), "*****3*1"},
        {"staff Gruppe 0", personal("Gruppe", 0), "********"},
        {"staff Gruppe 255", personal("Gruppe", 255), "87654321"},
        {"staff Gruppe Null", personal("Gruppe", null), ""},
        {"staff GebDatum", personal("GebDatum", dateTime(1, 2, 1980)), "01.02.1980"},
        {"staff Termin1 day zero", personal("Termin1", dateTime(30, 12, 1899)), ""},
        {"staff Termin2 day zero", personal("Termin2", dateTime(30, 12, 1899)), ""},
        {"staff other field", personal("Ort", QStringLiteral("Kiel")), "Kiel"},
        {"vehicle Sorte 11", vehicle("Sorte", 11), "ABD"},
        {"vehicle Sorte 15", vehicle("Sorte", 15), "ABCD"},
        {"vehicle Sorte 16", vehicle("Sorte", 16), ""},
        {"vehicle KM-Stand 1", vehicle("KM-Stand", 1), "N.A."},
        {"vehicle KM-Stand -5", vehicle("KM-Stand", -5), "Übernahme"},
        {"vehicle KM-Stand 0", vehicle("KM-Stand", 0), ""},
        {"vehicle KM-Stand 123456", vehicle("KM-Stand", 123456), "123456"},
        {"vehicle Toleranz 5", vehicle("Toleranz", 5), "0,05"},
        {"vehicle Toleranz 250", vehicle("Toleranz", 250.0), "2,50"},
        {"vehicle Verbrauch", vehicle("Verbrauch", 7.455), "7,46"},
        {"vehicle Verbrauch Null", vehicle("Verbrauch", null), ""},
        {"vehicle Gruppe Null", vehicle("Gruppe", null), ""},
        {"vehicle Gruppe 255", vehicle("Gruppe", 255), "87654321"},
        {"vehicle Sperre -1", vehicle("Sperre", -1), "Sperre"},
        {"vehicle Termin1 day zero", vehicle("Termin1", dateTime(30, 12, 1899)), ""},
        {"tank Menge 150", tank("Menge", 150), "1,50"},
        {"tank Kapazität", tank("Kapazität", 5000000), "50000,00"},
        {"tank VK-Preis 1.2346", tank("VK-Preis", 1.2346), "1,235"},
        {"tank EK-Preis 0.5", tank("EK-Preis", 0.5), "0,500"},
        {"tank Wert a half up", tank("Wert", 120.005), "120,01"},
        {"tank Sperre -1", tank("Sperre", -1), "Sperre"},
        {"tank Menge Null", tank("Menge", null), ""},
        {"delivery Preis", delivery("Preis", 1.5), "1,500"},
        {"delivery Menge in whole litres", delivery("Menge", 5000), "5000"},
        {"fuelling Menge", fuelling("Menge", 4001), "40,01"},
        {"fuelling Preis", fuelling("Preis", 58.5), "58,50"},
        {"fuelling Preis/L", fuelling("Preis/L", 1.46), "1,460"},
        {"fuelling Verbrauch", fuelling("Verbrauch", 7.456), "7,46"},
        {"fuelling KM-Stand as stored", fuelling("KM-Stand", -15000), "-15000"},
        {"deviation above the tolerance", deviation(12.5, QStringLiteral(">")), "> 12,50"},
        {"deviation without a mark", deviation(12.5, null), "12,50"},
        {"deviation below without Schnitt", deviation(null, QStringLiteral("<")), "< "},
        {"deviation of nothing", deviation(null, null), ""},
    };
    // Uses EXPECT, so one wrong rule does not hide the results of the cases after it.
    for (const ValueCase& c : cases)
        EXPECT_EQ(c.text(), c.expected) << c.what;
}

// ---- The files of the five lists ---------------------------------------------------------

class ListExport : public ExportFixture {
protected:
    // The two strings belong to the program and not to the fixture, so text left by an earlier
    // test would still be there. The base is set up first.
    void SetUp() override
    {
        ExportFixture::SetUp();
        Transactions::TankListSqlSelect.clear();
        Transactions::TankListSqlJoin.clear();
    }

    // The first row holds the awkward values: a semicolon inside Ort, which is also the separator
    // of the staff file, umlauts, and 0.0 in Termin1, which is day zero. The second row leaves out
    // Ort, Termin1, GebDatum and Gruppe and has an apostrophe and a euro sign.
    void addStaff()
    {
        insert("Personal", {{"Nr", 1}, {"Vorname", "Jürgen"}, {"Name", "Müller"}, {"Sperre", -1}, {"Ort", "Kiel;Nord"},
                            {"Termin1", 0.0}, {"GebDatum", at(15, 3, 1970)}, {"Gruppe", 5}});
        insert("Personal", {{"Nr", 2}, {"Vorname", "Anna"}, {"Name", "O'Neil"}, {"Sperre", 0}, {"Notiz", "Preis 5 €"}});
    }
    // HH-Q 3 gets Gruppe 0 and HH-Q 2 gets no Gruppe, so the file has to tell an empty group from
    // a group without bits. KM-Stand covers a normal value, 1 and a negative one.
    void addVehicles()
    {
        // stored out of plate order: the list's order is the file's
        addVehicle(3, "HH-Q 3", {{"Sorte", 15}, {"KM-Stand", 123456}, {"Gruppe", 0}, {"Verbrauch", 0.0}});
        addVehicle(1, "HH-Q 1", {{"Sperre", -1}, {"Sorte", 11}, {"KM-Stand", 1}, {"Termin1", 0.0}, {"Verbrauch", 7.456},
                                 {"Toleranz", 250.0}, {"Gruppe", 255}});
        addVehicle(2, "HH-Q 2", {{"Sperre", 0}, {"Sorte", 16}, {"KM-Stand", -5}, {"Termin1", at(1, 6, 2025)},
                                 {"Toleranz", 5.0}});
    }
    // Grades come first because the tanks refer to them by number. "West Süd" contains a blank,
    // which is the separator in the tank file test.
    void addTanks()
    {
        addGrade(1, "Diesel");
        addGrade(2, "Super €");
        addTank(1, "Ost", 1, 150, {{"Kapazität", 5000000}, {"Meldestand", 100000}, {"VK-Preis", 1.2346},
                                   {"EK-Preis", 0.5}, {"Wert", 120.005}, {"Sperre", -1}});
        // Inserted directly and not through addTank, so that Menge, Kapazität and VK-Preis can be
        // left out.
        insert("Lager", {{"Nr", 2}, {"Bezeichnung", "West Süd"}, {"Sorte", 2}, {"Meldestand", 0}, {"EK-Preis", 1},
                         {"Wert", 0}, {"Sperre", 0}});
    }
    // No Nr is passed. Neither the companies nor the dates are in ascending order as inserted, so
    // sorting by either column would give another order than Nr. One row has a line break in Ort
    // and no Preis, another an apostrophe.
    void addDeliveries()
    {
        // the list opens in the order of its first column (Nr)
        insert("Lieferungen", {{"Firma", "Brennwerk"}, {"Ort", "Hafen\nNord"}, {"Sorte", "Diesel"}, {"Menge", 20}, {"Datum", 46025}});
        insert("Lieferungen", {{"Firma", "Brenn & Co"}, {"Ort", "L'Aquila"}, {"Sorte", "Diesel"}, {"Menge", 5000},
                               {"Preis", 1.5}, {"Datum", 46023}});
        insert("Lieferungen", {{"Firma", "Anker"}, {"Sorte", "Super"}, {"Menge", 100}, {"Preis", 2}, {"Datum", 46024}});
    }
    void addFuellings()
    {
        // addTanks also creates grade 1, and some tests call both helpers, so the grade is added
        // here only when it is not there yet.
        if (scalar("SELECT COUNT(*) FROM Sorten WHERE Nr = 1").toInt() == 0)
            addGrade(1, "Diesel");
        addGrade(5, "l'Huile");
        addGrade(7, "DIESEL");   // the same name again: the first grade counts
        // Names every column that varies between the rows; Station and Status are the same for
        // all. The many QVariant arguments are told apart by position alone, so a new row must
        // keep their order exactly.
        const auto fuelling = [](int nr, double datum, QVariant sorte, QVariant menge, QVariant km, QVariant pptr,
                                 QVariant fptr, QVariant personal, QVariant fahrzeug, QVariant preis, QVariant verbrauch,
                                 QVariant schnitt, QVariant overflow, QVariant kmDiff, QVariant rabatt, QVariant preisL) {
            addFuelling({{"Nr", nr}, {"Datum", datum}, {"Station", "Nord"}, {"Status", "System Nord"}, {"Sorte", sorte},
                         {"Menge", menge}, {"KM-Stand", km}, {"PPtr", pptr}, {"FPtr", fptr}, {"Personal", personal},
                         {"Fahrzeug", fahrzeug}, {"Preis", preis}, {"Verbrauch", verbrauch}, {"Schnitt", schnitt},
                         {"#Overflow", overflow}, {"KM", kmDiff}, {"Rabatt", rabatt}, {"Preis/L", preisL}});
        };
        const QVariant n;
        fuelling(1, at(5, 3, 2024, 8, 30), "Diesel", 4001, 10500, 3, 1, "Müller Jürgen", "HH-Q 1", 58.5, 7.456, 12.5,
                 ">", 540, 0, 1.459);
        // Has the mark "<" but no Schnitt, so the deviation text is the mark and a blank. The
        // apostrophe in the grade name has to survive the search for its number.
        fuelling(2, at(6, 3, 2024), "l'Huile", 150, -15000, 0, 2, n, "HH-Q 2", 2.19, n, n, "<", n, n, 1.46);
        // "Fremd" is not among the grades added here, so no grade number can be found. Menge is 0
        // and Schnitt 0.0, while most other fields are Null: zero and Null stand side by side in
        // one row.
        fuelling(3, at(7, 3, 2024, 17, 45, 10), "Fremd", 0, n, n, n, n, n, n, n, 0.0, n, n, n, n);
        fuelling(4, at(1, 4, 2024), "Diesel", 100, n, n, n, n, n, n, n, n, n, n, n, n);   // outside the range
    }

    // The window goes into lists before anything else is done with it, so it is freed even if a
    // later step throws. The reference stays valid while lists grows, since the vector holds
    // pointers, and ends with TearDown.
    frmPersonal& staffList()
    {
        auto* list = new frmPersonal;
        lists.emplace_back(list);
        list->show();
        list->CreateWindowContent();
        return *list;
    }
    frmFuhrpark& vehicleList()
    {
        auto* list = new frmFuhrpark;
        lists.emplace_back(list);
        list->show();
        list->CreateWindowContent();
        return *list;
    }
    frmLager& tankList()
    {
        auto* list = new frmLager;
        lists.emplace_back(list);
        list->show();
        list->CreateWindowContent(false);
        return *list;
    }
    // The delivery list is opened from a tank list, so each call creates a tank list as well. The
    // result is not put into lists, which would delete it as an owner; only a watching pointer is
    // kept.
    frmLieferungen& deliveryList()
    {
        frmLieferungen* list = OpenDeliveryList(tankList());
        deliveries = list;
        return *list;
    }
    // The fuelling list over March 2024.
    frmTankDaten& fuellingList()
    {
        auto* list = new frmTankDaten;
        lists.emplace_back(list);
        list->show();
        list->CreateWindowContent();
        list->txtVon->setText("01.03.2024");
        list->txtBis->setText("31.03.2024");
        // Builds the query from the two date boxes, so it must come after both texts are set.
        // LadeTabelle then loads the rows; of the four fuellings the one in April drops out and
        // three remain.
        list->CreateSQLFromDate();
        list->LadeTabelle(0);
        return *list;
    }

    // The delivery list is closed first, while the tank list it was opened from still exists. Then
    // the lists are destroyed, and the base cleans up last.
    void TearDown() override
    {
        if (deliveries)
            deliveries->close();
        lists.clear();
        ExportFixture::TearDown();
    }

    std::vector<std::unique_ptr<ListWindow>> lists;
    // A QPointer turns null when its window is destroyed, so TearDown can tell whether there is
    // still something to close.
    QPointer<frmLieferungen> deliveries;
};

// Runs the whole path: stored settings, list, dialog, file, and a byte comparison with a reference
// file, so that encoding, quoting and line ends count too.
TEST_F(ListExport, StaffFileHoldsTheTickedFieldsByTheStaffRules)
{
    addStaff();
    // The first character picks the separator (0 Tab, 1 Blank, 2 semicolon), and each one after it
    // is the flag of a box, counted from 1. Here boxes 1, 3, 4, 6, 10, 14, 18, 19 and 20 are
    // ticked. It must be written before the dialog is built.
    WriteIniValue(kQuorvel, "PFileContent", "2" "10110100010001000111");
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    // The stored flags go by position: with another number of boxes they would tick other fields,
    // and the byte comparison below would fail without showing why.
    ASSERT_EQ(dialog.FieldCount, 20);
    create(dialog, dir.file("staff.csv"), ";", "Datei erzeugt");
    EXPECT_EQ(bytesOf(dir.file("staff.csv")), golden("staff.csv"));
}

TEST_F(ListExport, VehicleFileWritesAnEmptyGroupAsAnEmptyField)
{
    addVehicles();
    // Tab as separator and 23 flags, of which 2, 4, 5, 7, 8, 19, 20 and 22 are set.
    WriteIniValue(kQuorvel, "FFileContent", "0" "01011011000000000011010");
    frmFuhrpark& list = vehicleList();
    frmFDatei dialog(list, &list);
    dialog.FelderErzeugen();
    ASSERT_EQ(dialog.FieldCount, 23);
    create(dialog, dir.file("vehicles.csv"), "Tab", "Datei erzeugt");
    EXPECT_EQ(bytesOf(dir.file("vehicles.csv")), golden("vehicles.csv"));
}

TEST_F(ListExport, TankFileNamesAndReadsTheQualifiedFields)
{
    addTanks();
    frmLager& list = tankList();
    frmLDatei dialog(list, &list);
    dialog.FelderErzeugen();
    // No settings were written, so every box is ticked. The texts of the boxes carry no table
    // name, although Nr, Bezeichnung and Sorte concern both tanks and grades.
    EXPECT_EQ(ticked(dialog), QStringList({"Nr", "Bezeichnung", "SortenNr", "Sorte", "Kapazität", "Meldestand", "Menge",
                                           "VK-Preis", "EK-Preis", "Wert", "Sperre"}));
    create(dialog, dir.file("tanks.csv"), "Blank", "Datei erzeugt");
    EXPECT_EQ(bytesOf(dir.file("tanks.csv")), golden("tanks.csv"));
}

TEST_F(ListExport, DeliveryFileWithoutHeaderKeepsLineBreaksOfValues)
{
    addGrade(1, "Diesel");
    // The delivery list is reached through the tank list, so a tank with its grade is put in place
    // first.
    addTank(1, "Ost", 1, 0);
    addDeliveries();
    WriteIniValue(kQuorvel, "IFileContent", "2" "01001000001111");
    frmLieferungen& list = deliveryList();
    frmIDatei dialog(list, &list);
    dialog.FelderErzeugen();
    // Has to be done on each new dialog: the header box is not part of the stored string and
    // starts ticked.
    dialog.chkHeader->setChecked(false);
    create(dialog, dir.file("deliveries.csv"), ";", "Datei erzeugt");
    EXPECT_EQ(bytesOf(dir.file("deliveries.csv")), golden("deliveries.csv"));
}

TEST_F(ListExport, FuellingFileAddsTheGradeNumberAndTheToleranceMark)
{
    addFuellings();
    frmTankDaten& list = fuellingList();
    frmTDatei dialog(list, &list);
    dialog.FelderErzeugen();
    ASSERT_EQ(dialog.FieldCount, 18);
    // Index 6 is the sixth box, as the boxes count from 1.
    EXPECT_EQ(dialog.chkFeld[6]->text(), "SortenNr");
    create(dialog, dir.file("fuellings.csv"), "Tab", "Datei erzeugt");
    EXPECT_EQ(bytesOf(dir.file("fuellings.csv")), golden("fuellings.csv"));
}

// Tests the lookup on its own. "Super" is stored as 4 and again as "SUPER" with 9, and the search
// for "super" must give 4. The umlaut shows that case is ignored beyond ASCII. An unknown name and
// Null both give an empty text.
TEST_F(ListExport, GradeNumbersIgnoreCaseKeepTheFirstAndFindQuotes)
{
    addGrade(4, "Super");
    addGrade(2, "l'Huile");
    addGrade(9, "SUPER");
    addGrade(5, "Öl");
    const GradeNumbers grades(db);
    EXPECT_EQ(grades.numberOf(QStringLiteral("super")), "4");
    EXPECT_EQ(grades.numberOf(QStringLiteral("L'HUILE")), "2");
    EXPECT_EQ(grades.numberOf(QStringLiteral("öl")), "5");
    EXPECT_EQ(grades.numberOf(QStringLiteral("Fremd")), "");
    EXPECT_EQ(grades.numberOf(QVariant()), "");
}

// The old file must keep its bytes and the new name must not appear on disk, so the check for rows
// has to come before any target is opened.
TEST_F(ListExport, EmptyListNeitherCreatesNorChangesAFile)
{
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    writeFile(dir.file("old.csv"), "old\r\n");
    create(dialog, dir.file("old.csv"), ";", "Keine Daten vorhanden");
    create(dialog, dir.file("new.csv"), ";", "Keine Daten vorhanden");
    EXPECT_EQ(bytesOf(dir.file("old.csv")), "old\r\n");
    EXPECT_FALSE(QFile::exists(dir.file("new.csv")));
}

// Exports over an existing file twice, first with a target that fails and then with the real one.
// The old content may only go once the new file is complete.
TEST_F(ListExport, FailedWriteKeepsTheOldFileAndSaysSo)
{
    // enough rows for several blocks, so that the failure comes in the middle of the file
    for (int i = 1; i <= 3000; ++i)
        insert("Personal", {{"Nr", i}, {"Name", QStringLiteral("Name %1").arg(i, 4, 10, QLatin1Char('0'))},
                            {"Notiz", QString(40, QLatin1Char('x'))}});
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    writeFile(dir.file("old.csv"), "old\r\n");
    // The export gets its target from this replaceable function, so a full disk can be played
    // without filling one. The replacement stays in force until it is set back below.
    Printing::MakeExportTarget = [] { return std::make_unique<FailingTarget>(2, false); };
    create(dialog, dir.file("old.csv"), ";",
           "Fehler beim Erstellen der Datei\rCode: No space left on device\rDie vorhandene Datei bleibt unverändert.");
    EXPECT_EQ(bytesOf(dir.file("old.csv")), "old\r\n");
    // The pattern also matches names that begin with the old file's name, so a leftover partial
    // file beside it would be found.
    EXPECT_EQ(QDir(dir.path()).entryList({"old.csv*"}, QDir::Files), QStringList({"old.csv"}));

    // the same export on a disk with room replaces the file whole
    Printing::MakeExportTarget = &MakeSavedFileTarget;
    create(dialog, dir.file("old.csv"), ";", "Datei erzeugt");
    // 3000 rows and one header line; no value holds a line break, so counting line ends counts
    // lines.
    EXPECT_EQ(bytesOf(dir.file("old.csv")).count("\r\n"), 3001);
}

TEST_F(ListExport, DeniedAccessIsReportedAsSuchAndTheDialogStaysOpen)
{
    addStaff();
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    // Must be shown first, otherwise the last check could not tell an open dialog from one that
    // was never visible.
    dialog.show();
    writeFile(dir.file("held.csv"), "held\r\n");
    // The second argument is true here and false in the test of the full disk; it selects the
    // failure that must be reported as denied access.
    Printing::MakeExportTarget = [] { return std::make_unique<FailingTarget>(0, true); };
    create(dialog, dir.file("held.csv"), ";",
           "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    EXPECT_EQ(bytesOf(dir.file("held.csv")), "held\r\n");
    EXPECT_TRUE(dialog.isVisible());
}

TEST_F(ListExport, NameAndSeparatorAreCheckedBeforeAnyFile)
{
    addStaff();
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    create(dialog, "", ";", "Kein Dateiname für die Exportdatei angegeben");
    dialog.txtDatei->setText(dir.file("x.csv"));
    // Index -1 leaves no separator selected. The create helper takes a separator as an argument,
    // so this case clicks the button itself.
    dialog.lstTrennzeichen->setCurrentIndex(-1);
    {
        // Must exist before the click, because the message comes up during the click.
        ScriptedPrompt prompt;
        prompt.ok("Kein Trennzeichen angegeben");
        dialog.btnErzeugen->click();
    }
    EXPECT_FALSE(QFile::exists(dir.file("x.csv")));
    // a name of blanks passes the first check, and no file is made of it
    create(dialog, "   ", ";", "Fehler beim Erstellen der Datei\rCode: ");
}

TEST_F(ListExport, NoBoxTickedGivesEmptyLinesAndTwoRunsReplaceTheFile)
{
    addStaff();
    frmPersonal& list = staffList();
    frmPDatei dialog(list, &list);
    dialog.FelderErzeugen();
    // Starts at 1: index 0 exists in the array but is not the box of a field.
    for (int n = 1; n <= dialog.FieldCount; ++n)
        dialog.chkFeld[size_t(n)]->setChecked(false);
    create(dialog, dir.file("leer.csv"), ";", "Datei erzeugt");
    // The header and two staff rows give three lines, each with nothing but its line end.
    EXPECT_EQ(bytesOf(dir.file("leer.csv")), "\r\n\r\n\r\n");
    dialog.chkFeld[1]->setChecked(true);
    dialog.chkHeader->setChecked(false);
    create(dialog, dir.file("leer.csv"), "Blank", "Datei erzeugt");
    // The separator follows every field, the last one included, so Nr 1 gives "1" and a blank. The
    // earlier three lines are gone: the second run replaces and does not append.
    EXPECT_EQ(bytesOf(dir.file("leer.csv")), "1 \r\n2 \r\n");
}

// ---- Settings ---------------------------------------------------------------------------------

TEST_F(ListExport, SettingsOfEveryFamilyComeBackAtTheNextOpening)
{
    addStaff();
    addVehicles();
    addTanks();
    addDeliveries();
    addFuellings();
    struct Family {
        // Prefix of the two keys of a family: "P" gives PExportFile and PFileContent.
        const char* letter;
        // Builds a new list and a new dialog at each call; the caller owns the dialog, the fixture
        // the list.
        std::function<std::unique_ptr<ListExportDialog>()> open;
    };
    const Family families[] = {
        {"P", [&] { return std::make_unique<frmPDatei>(staffList()); }},
        {"F", [&] { return std::make_unique<frmFDatei>(vehicleList()); }},
        {"L", [&] { return std::make_unique<frmLDatei>(tankList()); }},
        {"I", [&] { return std::make_unique<frmIDatei>(deliveryList()); }},
        {"T", [&] { return std::make_unique<frmTDatei>(fuellingList()); }},
    };
    for (const Family& f : families) {
        SCOPED_TRACE(f.letter);
        const QString fileKey = QStringLiteral("%1ExportFile").arg(f.letter);
        const QString contentKey = QStringLiteral("%1FileContent").arg(f.letter);
        int boxes = 0;
        {
            // the first opening: Tab, every box and the header ticked
            auto dialog = f.open();
            dialog->FelderErzeugen();
            boxes = dialog->FieldCount;
            EXPECT_EQ(dialog->lstTrennzeichen->currentText(), "Tab");
            EXPECT_EQ(ticked(*dialog).size(), boxes);
            EXPECT_TRUE(dialog->chkHeader->isChecked());
            EXPECT_EQ(dialog->txtDatei->text(), "");
            // Blanks are put round the name on purpose; the stored value below is without them.
            dialog->txtDatei->setText("  " + dir.file("x.csv") + " ");
            dialog->lstTrennzeichen->setCurrentText(";");
            dialog->chkFeld[2]->setChecked(false);
            dialog->chkFeld[size_t(boxes)]->setChecked(false);   // the last box counts like the others
            dialog->chkHeader->setChecked(false);
            dialog->show();
            dialog->close();   // nothing exported: the settings are kept all the same
        }
        EXPECT_EQ(ReadIniValue(kQuorvel, fileKey, "-"), dir.file("x.csv"));
        // Separator 2, box 1 ticked, box 2 not, then ones, and 0 for the last box. With 20 boxes
        // that is "210", seventeen ones and "0": one character for the separator and 20 flags.
        // Subtracting 3 accounts for the first, second and last box.
        const QString expected = "2" "1" "0" + QString(boxes - 3, QLatin1Char('1')) + "0";
        EXPECT_EQ(ReadIniValue(kQuorvel, contentKey, "-"), expected);
        {
            auto dialog = f.open();
            dialog->FelderErzeugen();
            EXPECT_EQ(dialog->txtDatei->text(), dir.file("x.csv"));
            EXPECT_EQ(dialog->lstTrennzeichen->currentText(), ";");
            EXPECT_FALSE(dialog->chkFeld[2]->isChecked());
            EXPECT_FALSE(dialog->chkFeld[size_t(boxes)]->isChecked());
            EXPECT_EQ(ticked(*dialog).size(), boxes - 2);
            EXPECT_TRUE(dialog->chkHeader->isChecked()) << "ticked at every opening";
            dialog->reject();   // Esc
        }
        // Opening the dialog again and leaving it by Esc must give back the same string, with
        // nothing lost or shifted.
        EXPECT_EQ(ReadIniValue(kQuorvel, contentKey, "-"), expected);
    }
}

// Covers stored strings that do not fit the dialog. Boxes without a flag stay ticked, surplus
// flags are ignored, and an unusable first character affects the separator only.
TEST_F(ListExport, StoredFlagsApplyByPositionAndABadSeparatorLeavesTab)
{
    addStaff();
    frmPersonal& list = staffList();
    struct Case {
        const char* stored;
        const char* separator;
        QList<bool> first;   // boxes 1 to 3
        bool last;           // box 20
    };
    // In the first case "1" is Blank and "010" sets boxes 1 to 3, so box 20 stays ticked. In the
    // last one nineteen ones are followed by a 0 for box 20, and the four ones after that have no
    // box.
    const Case cases[] = {
        {"1" "010", "Blank", {false, true, false}, true},        // fewer flags than boxes
        {"x" "0", "Tab", {false, true, true}, true},              // no separator: flags still count
        {"2" "1111111111111111111" "0" "1111", ";", {true, true, true}, false},   // flags beyond the last box
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteIniValue(kQuorvel, "PFileContent", c.stored);
        frmPDatei dialog(list);
        dialog.FelderErzeugen();
        EXPECT_EQ(dialog.lstTrennzeichen->currentText(), c.separator);
        for (int n = 1; n <= 3; ++n)
            EXPECT_EQ(dialog.chkFeld[size_t(n)]->isChecked(), c.first[n - 1]) << n;
        EXPECT_EQ(dialog.chkFeld[20]->isChecked(), c.last);
    }
}

// ---- Layout ----------------------------------------------------------------------------------

// A list of seven columns of the staff table.
class SevenColumnList : public ListWindow {
public:
    // The database can be passed in, so that a test can show a list of another file than the main
    // one.
    explicit SevenColumnList(jet::Database& db = Shell::MainDatabase)
        : ListWindow({QStringLiteral("frmSieben"), QStringLiteral("-Sieben"), QStringLiteral("Sieben"),
                      QStringLiteral("Sieben"), 0},
                     db, nullptr)
    {
    }

protected:
    // The order here fixes the grid columns: Name is at index 3, which the database test relies
    // on. It is also the number and order of the boxes in the export dialog.
    std::vector<ListColumn> MakeColumns() override
    {
        std::vector<ListColumn> columns;
        for (const char* f : {"Nr", "Anrede", "Vorname", "Name", "Code", "Sperre", "Ort"})
            columns.push_back({QString::fromUtf8(f), QString::fromUtf8(f)});
        return columns;
    }
    // The order clause is attached directly to the table name, which is why the clauses below
    // begin with a blank.
    QString BuildSQL() override { return QStringLiteral("SELECT * FROM Personal") + order_; }
    // Returns a reference to the member, so an order written by the base class ends up in the next
    // BuildSQL.
    QString& SortOrder() override { return order_; }
    QString AscendingOrder(const QString& field) const override { return " ORDER BY " + field; }
    QString DescendingOrder(const QString& field) const override { return " ORDER BY " + field + " DESC"; }
    // An empty text leaves the query without ORDER BY.
    QString UnsortedOrder() const override { return {}; }
    int DefaultColumnWidth(const QString&) const override { return 1000; }

private:
    QString order_;
};

TEST_F(ListExport, SevenColumnsStandThreeThreeAndOneToARow)
{
    SevenColumnList list;
    list.CreateWindowContent();
    frmPDatei dialog(list);
    dialog.FelderErzeugen();
    // Qt settles the positions of the boxes when the dialog is shown; read earlier, the geometry
    // would not be meaningful.
    dialog.show();
    ASSERT_EQ(dialog.FieldCount, 7);
    // Boxes in the same row share their top and boxes in the same column their left, so relations
    // are compared and no pixel values, which vary with font and style.
    const auto top = [&](int n) { return dialog.chkFeld[size_t(n)]->geometry().top(); };
    const auto left = [&](int n) { return dialog.chkFeld[size_t(n)]->geometry().left(); };
    EXPECT_EQ(top(1), top(3));
    EXPECT_EQ(top(4), top(6));
    EXPECT_LT(top(3), top(4));
    EXPECT_LT(top(6), top(7));
    EXPECT_EQ(left(1), left(4));
    // The single box of the last row stands in the first column and is not centred.
    EXPECT_EQ(left(1), left(7));
    EXPECT_LT(left(1), left(2));
    EXPECT_LT(left(2), left(3));
    EXPECT_LT(top(7), dialog.btnErzeugen->geometry().top());
    EXPECT_FALSE(dialog.chkFeld[0]->isVisible());
}

// A list shows the rows of the database it is given, not those of the program's database.
TEST_F(ListExport, ListShowsTheRowsOfItsOwnDatabase)
{
    // A decoy: a list reading the main database would show this one row and not two.
    insert("Personal", {{"Nr", 1}, {"Name", "Haupt"}});
    jet::Database other = CreateNewDatabase(dir.path() + "/Andere.MDB");
    other.Execute(QStringLiteral("INSERT INTO Personal (Nr, Name) VALUES (7, 'Zweit')"));
    other.Execute(QStringLiteral("INSERT INTO Personal (Nr, Name) VALUES (8, 'Dritt')"));
    SevenColumnList list(other);
    list.CreateWindowContent();
    // Stops the test on a wrong count, as the cells of both rows are read next.
    ASSERT_EQ(list.datDaten->rowCount(), 2);
    EXPECT_EQ(list.datDaten->data(list.datDaten->index(0, 3), Qt::DisplayRole).toString(), "Zweit");
    EXPECT_EQ(list.datDaten->data(list.datDaten->index(1, 3), Qt::DisplayRole).toString(), "Dritt");
}

// ---- "&Datei" of each list ---------------------------------------------------------------

TEST_F(ListExport, EveryListOpensItsDialogAndWritesItsRowsInItsOwnOrder)
{
    addStaff();
    // Brings the staff to three rows, the minimum asked for below; the third tank does the same
    // for the tanks.
    insert("Personal", {{"Nr", 3}, {"Vorname", "Zoe"}, {"Name", "Abel"}});
    addVehicles();
    addTanks();
    addTank(3, "Nord", 1, 0);
    addDeliveries();
    addFuellings();
    // A hook shared by the whole program. It is cleared at the end so that later tests do not
    // inherit it.
    Transactions::OpenFuellingExport = &ExportFuellingList;   // as the program's wiring does
    struct Case {
        const char* dialog;
        std::function<ListWindow&()> open;
        int sortColumn;      // sorted descending by this column first (-1: the list's own order)
        const char* keyBox;  // the one box exported
        int keyColumn;       // the grid column that shows it
    };
    const Case cases[] = {
        {"frmPDatei", [&]() -> ListWindow& { return staffList(); }, 3, "Nr", 0},
        {"frmFDatei", [&]() -> ListWindow& { return vehicleList(); }, 1, "Kennzeichen", 1},
        {"frmLDatei", [&]() -> ListWindow& { return tankList(); }, -1, "Bezeichnung", 1},
        {"frmIDatei", [&]() -> ListWindow& { return deliveryList(); }, 1, "Firma", 1},
        {"frmTDatei", [&]() -> ListWindow& { return fuellingList(); }, 5, "Nr", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dialog);
        ListWindow& list = c.open();
        if (c.sortColumn >= 0) {
            // The first call sorts ascending, the second call on the same column turns it to
            // descending.
            list.SortGrid(c.sortColumn);
            list.SortGrid(c.sortColumn);
        }
        // Moves off the first row, so an export that walked through the list's own recordset would
        // show up as a changed position afterwards.
        list.datDaten->recordset().setAbsolutePosition(1);
        list.HiliteGrid();
        const QString path = dir.file(QStringLiteral("%1.csv").arg(c.dialog));
        // Taken from the grid before the export. Each entry already ends in a semicolon, because
        // the file writes the separator after the last field too.
        QStringList expected;
        for (int row = 0; row < list.datDaten->rowCount(); ++row)
            expected << list.datDaten->index(row, c.keyColumn).data().toString() + QStringLiteral(";");
        // With fewer rows a wrong order could pass by chance.
        ASSERT_GE(expected.size(), 3);

        ScriptedPrompt prompt;
        prompt.ok("Datei erzeugt");
        bool buttonsDisabled = false;
        // The click on btnDatei blocks while the dialog is open, so everything done in the dialog
        // has to run from this handler, which is set up before the click.
        ModalCloser closer([&](QWidget& modal) {
            // In a lambda ASSERT leaves only the lambda, but that is enough to keep the cast below
            // from being applied to another kind of window.
            ASSERT_EQ(modal.objectName(), c.dialog);
            EXPECT_EQ(modal.windowTitle(), "Quorvel 3-Export");
            // Can only be seen while the dialog is open, so it is noted here and checked after the
            // click returns.
            buttonsDisabled = !list.btnDatei->isEnabled();
            auto& dialog = static_cast<ListExportDialog&>(modal);
            for (int n = 1; n <= dialog.FieldCount; ++n)
                dialog.chkFeld[size_t(n)]->setChecked(dialog.chkFeld[size_t(n)]->text() == c.keyBox);
            dialog.chkHeader->setChecked(false);
            dialog.txtDatei->setText(path);
            dialog.lstTrennzeichen->setCurrentText(";");
            dialog.btnErzeugen->click();
        });
        list.btnDatei->click();

        // Exactly one modal window came up; without this check a button that opens nothing would
        // skip all checks in the handler.
        EXPECT_EQ(closer.count(), 1);
        EXPECT_TRUE(buttonsDisabled);
        EXPECT_TRUE(list.btnDatei->isEnabled());
        EXPECT_EQ(list.datDaten->recordset().AbsolutePosition(), 1) << "the list's current row stays";
        // The bytes are read as Windows-1252 and compared as text. For the keys 2, 1 and 3 the
        // file is "2;", "1;" and "3;", each followed by CR and LF, the last one too.
        EXPECT_EQ(Cp1252::decode(bytesOf(path)), expected.join("\r\n") + "\r\n");
    }
    Transactions::OpenFuellingExport = nullptr;
}

} // namespace
