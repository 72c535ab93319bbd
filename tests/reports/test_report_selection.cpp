/*
 * Checks how report selection entries become an SQL condition, how they travel through presets and
 * value slots, and which fuellings they pick. The table kCases feeds two tests: one compares the
 * built text exactly, the other takes the same conditions through StoredConditionFault and a
 * preset and back. Refused numbers, the slot list and the field ticks are tested on plain values
 * without a query. The last fixture runs built and hand-written conditions through BuildReportSql
 * and compares the fuelling numbers. A new row in kCases is therefore also run against the columns
 * of SetUpConditions, which must hold any user column the row names.
 */
#include "reports/report_layout.h"
#include "reports/report_query.h"
#include "reports/report_selection.h"
#include "shell/conversions.h"
#include "report_fixture.h"
#include "support/TestDatabase.h"

#include <gtest/gtest.h>
#include <functional>

using namespace Reports;

namespace {

// One set of entries with the condition it must give. The text is compared exactly, so blanks
// count: no entries must give an empty text, not a single blank.
struct SqlCase {
    const char* name;
    std::function<void(ReportSelectionEntries&)> fill;
    bool atm;
    // Numbers of the highlighted rows. With -1 there is none, and a ticked box then adds no
    // condition.
    int personNr, vehicleNr;
    // Null in the case that the preset test adds, since that test does not read this field.
    const char* sql;
};

// The extra fields go in before fill runs, because the cases write to them by index:
// extraFields[0] is KostenNr, extraFields[1] is Kosten-Nr. Added afterwards, they would leave
// those cases indexing an empty list.
ReportSelectionEntries built(const SqlCase& c)
{
    ReportSelectionEntries e;
    e.extraFields = {{"KostenNr", ""}, {"Kosten-Nr", ""}};
    c.fill(e);
    return e;
}

// The expected texts keep an uneven spacing: Station, Status, Fahrzeug and the numbers of
// highlighted rows have two blanks before the next AND, the other criteria one. The last criterion
// ends with a single blank.
const SqlCase kCases[] = {
    {"nothing", [](auto&) {}, false, -1, -1, ""},
    {"station and quantity: two blanks before AND, the litres in hundredths",
     [](auto& e) {
         e.station = "Hof*";
         // 40,00 litres become 40 * 100 = 4000, a whole number without the decimal comma.
         e.menge = {"40,00", ">"};
     },
     false, -1, -1, "Tankdaten.[Station] LIKE 'Hof*'  AND Tankdaten.[Menge] > 4000 "},
    {"an amount keeps its decimals with a point", [](auto& e) { e.preis = {"12,50", "="}; }, false, -1, -1,
     "Tankdaten.[Preis] = 12.50 "},
    {"a comma in a text is searched as typed", [](auto& e) { e.sorte = "A,B"; }, false, -1, -1,
     "Tankdaten.[Sorte] LIKE 'A,B' "},
    {"Rabatt compares the Rabatt entry, whatever Verbrauch holds",
     [](auto& e) {
         // Both entries are filled with different numbers and operators, so that a mix-up would
         // show in the text: < 3 belongs to Rabatt, > 8.00 to Verbrauch.
         e.rabatt = {"3", "<"};
         e.verbrauch = {"8,00", ">"};
     },
     false, -1, -1, "Tankdaten.[Rabatt] < 3 AND Tankdaten.[Verbrauch] > 8.00 "},
    {"ticked boxes without a highlighted row add nothing",
     [](auto& e) {
         e.vehicleBox = true;
         e.staffBox = true;
     },
     false, -1, -1, ""},
    {"every criterion in its place",
     [](auto& e) {
         e.vehicleBox = true;
         e.staffBox = true;
         e.station = "Nord";
         e.status = "System*";
         e.sorte = "Diesel";
         // One decimal is enough: 20,5 litres give 20.5 * 100 = 2050, not 205.
         e.menge = {"20,5", "<"};
         e.fahrzeug = "HO-*";
         e.preis = {"1,50", "<"};
         e.preisL = {"1,239", ">"};
         // The typed number stands beside the one from the highlighted vehicle: FPtr = 9 comes
         // first from the row, FPtr = 4 later from this entry. PPtr does the same with 7 and 2.
         // Neither replaces the other.
         e.fptr = {"4", "="};
         // A leading plus sign counts as part of a number and reaches the SQL as typed.
         e.rabatt = {"+3", "="};
         e.kmStand = {"1000", ">"};
         e.verbrauch = {"8,00", "<"};
         e.km = {"500", ">"};
         e.pptr = {"2", "="};
         e.schnitt = {"5,00", ">"};
         e.toleranz = Choice::Ja;
         e.bkBezahlung = Choice::Ja;   // only in the mode ATM
         // The second extra field stays empty and so gives no condition.
         e.extraFields[0].second = "12*";
     },
     false, 7, 9,
     "Tankdaten.[FPtr] = 9  AND Tankdaten.[Station] LIKE 'Nord'  AND Tankdaten.[Status] LIKE 'System*'  AND "
     "Tankdaten.[Sorte] LIKE 'Diesel' AND Tankdaten.[Menge] < 2050 AND Tankdaten.[Fahrzeug] LIKE 'HO-*'  AND "
     "Tankdaten.[Preis] < 1.50 AND Tankdaten.[Preis/L] > 1.239 AND Tankdaten.[PPtr] = 7  AND "
     "Tankdaten.[FPtr] = 4 AND Tankdaten.[Rabatt] = +3 AND Tankdaten.[KM-Stand] > 1000 AND "
     "Tankdaten.[Verbrauch] < 8.00 AND Tankdaten.[KM] > 500 AND Tankdaten.[PPtr] = 2 AND Tankdaten.[Schnitt] > 5.00 AND "
     "Tankdaten.[#Overflow] IN ('>','<') AND Tankdaten.[KostenNr] LIKE '12*' "},
    {"Toleranz Nein: inside the tolerance, also a fuelling without a mark",
     [](auto& e) { e.toleranz = Choice::Nein; }, false, -1, -1,
     "(Tankdaten.[#Overflow] IS NULL OR Tankdaten.[#Overflow] = '') "},
    {"mode ATM: odometer, consumption, staff numbers and tolerance add nothing, not even bad numbers",
     [](auto& e) {
         // Not a number, yet the build must succeed, because the mode ATM leaves this entry out
         // altogether.
         e.kmStand = {"viel", ">"};
         e.verbrauch = {"8", "<"};
         e.km = {"500", ">"};
         e.pptr = {"2", "="};
         e.schnitt = {"5", ">"};
         e.toleranz = Choice::Ja;
         // The highlighted staff row still counts in the mode ATM and gives PPtr = 7, while the
         // typed staff number 2 above is dropped.
         e.staffBox = true;
         e.rabatt = {"3", "<"};
         // Ja compares with -1 and Nein with 0, the way Jet stores a yes/no value.
         e.bkBezahlung = Choice::Ja;
     },
     true, 7, -1, "Tankdaten.[PPtr] = 7  AND Tankdaten.[Rabatt] < 3 AND Tankdaten.[BK-Bezahlung] = -1 "},
    {"mode ATM: BK-Bezahlung Nein", [](auto& e) { e.bkBezahlung = Choice::Nein; }, true, -1, -1,
     "Tankdaten.[BK-Bezahlung] = 0 "},
    {"quotes doubled, every field bracketed, a name with ] quoted",
     [](auto& e) {
         // A quote inside a text is doubled, so that it does not end the SQL string early: 'Süd'
         // becomes ''Süd'' within the outer quotes.
         e.station = "Hof 'Süd'";
         e.fahrzeug = "O'Neil*";
         e.extraFields[1].second = "A'B,C";
         // A closing bracket in the name would end a [name] too soon, so this one field is
         // expected in double quotes.
         e.extraFields.push_back({"Kosten]Stelle", "x"});
     },
     false, -1, -1,
     "Tankdaten.[Station] LIKE 'Hof ''Süd'''  AND Tankdaten.[Fahrzeug] LIKE 'O''Neil*'  AND "
     "Tankdaten.[Kosten-Nr] LIKE 'A''B,C' AND Tankdaten.\"Kosten]Stelle\" LIKE 'x' "},
};

TEST(ReportSelectionSql, BuildsTheConditionInItsOrder)
{
    // The checks are EXPECT, not ASSERT, so one failing case does not hide the ones after it. The
    // case name tells them apart in the output.
    for (const SqlCase& c : kCases) {
        const SelectionSql s = BuildReportSelection(built(c), c.atm, c.personNr, c.vehicleNr);
        EXPECT_TRUE(s.ok) << c.name;
        EXPECT_EQ(s.sql.toStdString(), c.sql) << c.name;
    }
}

// The user columns of the set-up's conditions, some named like SQL.
class SetUpConditions : public FuellingColumnsTest {
protected:
    // The names hold what a scan of the SQL could trip over: keywords, an opening bracket, single
    // quote characters of each kind and comment marks. KostenNr, Kosten-Nr, BK-Bezahlung and
    // Kosten]Stelle are here because the rows of kCases use them.
    SetUpConditions()
        : FuellingColumnsTest({"KostenNr", "Kosten-Nr", "BK-Bezahlung", "WITH", "Recursive", "Kosten`(", "Kosten\"]",
                               "Kosten[(", "Kosten--/*", "Kosten]Stelle"})
    {
    }
};

// What the set-up dialog writes comes back from a preset whole and selects the same fuellings:
// its quotes, brackets and names never look like a condition that leaves its brackets or runs
// a query of its own, whatever the entries and the user columns are called.
TEST_F(SetUpConditions, WhatTheSetUpWritesLoadsFromAPreset)
{
    // The three fuellings differ in station, grade, quantity and tolerance mark; the other columns
    // hold the same values throughout, apart from the number and the date that follows from it.
    const auto add = [](int nr, const char* station, const char* sorte, int menge, const char* overflow) {
        addFuelling({{"Nr", nr}, {"Datum", 45000 + nr}, {"Station", station}, {"Status", "System"}, {"Sorte", sorte},
                     {"Menge", menge}, {"Fahrzeug", "HO-1"}, {"Preis", 12.5}, {"Preis/L", 1.3}, {"FPtr", 9},
                     {"PPtr", 7}, {"Rabatt", 3}, {"KM-Stand", 2000}, {"Verbrauch", 7.5}, {"KM", 600},
                     {"Schnitt", 6.0}, {"#Overflow", overflow}, {"KostenNr", "123"}, {"BK-Bezahlung", -1}});
    };
    add(1, "Nord", "Diesel", 1000, ">");
    add(2, "Nord", "Diesel", 3000, "");
    add(3, "Hof Süd", "Super", 1500, "<");
    // Returns the numbers in the order the report gives them, so comparing two results compares
    // the sorting as well as the choice of rows.
    const auto nrs = [](const QString& select) {
        std::vector<qint64> found;
        jet::Recordset rs = Shell::MainDatabase.OpenRecordset(BuildReportSql({}, select, SortOrderFor({}, {})));
        for (; !rs.IsEOF(); rs.MoveNext())
            found.push_back(rs.value("Nr").toLongLong());
        return found;
    };
    // A copy, because kCases is constant and this test needs one more case.
    std::vector<SqlCase> cases(std::begin(kCases), std::end(kCases));
    cases.push_back({"keywords, quotes and brackets in the entries and the names",
                     [](auto& e) {
                         // The bracket is never closed and stands next to a keyword. Inside the
                         // quoted text neither may count as SQL.
                         e.station = "With (Recursive";
                         e.status = "a`b) OR (c\"d";
                         e.sorte = "[Super] 'Plus'";
                         e.fahrzeug = "WITH*";
                         // Replaces the two fields that built put in, so only these names appear
                         // in the condition.
                         e.extraFields = {{"WITH", "x"},      {"Recursive", ")"}, {"Kosten`(", "y"},
                                          {"Kosten\"]", "z"}, {"Kosten[(", "("},  {"Kosten--/*", "--"}};
                     },
                     false, -1, -1, nullptr});
    for (const SqlCase& c : cases) {
        SCOPED_TRACE(c.name);
        const SelectionSql s = BuildReportSelection(built(c), c.atm, c.personNr, c.vehicleNr);
        ASSERT_TRUE(s.ok);
        // An empty text means that the condition was accepted; otherwise the function returns a
        // message.
        EXPECT_EQ(StoredConditionFault(db, s.sql), "") << s.sql.toStdString();
        QString error;
        const std::optional<ReportPresetValue> preset = ParseReportPreset(
            ReportPresetText("Fahrzeug", "<Keine>", "800 ", "0 1 ", "01", s.sql, QStringList(kSelectionValueSlots)),
            db, &error);
        // ASSERT, since the lines below read the preset and an empty optional has nothing to read.
        ASSERT_TRUE(preset.has_value()) << error.toStdString();
        // The built condition ends with a blank, which the preset does not keep.
        EXPECT_EQ(preset->select, s.sql.trimmed());
        EXPECT_EQ(nrs(preset->select), nrs(s.sql));
    }
}

// Numbers enter the SQL without quotes, so an entry that is not wholly a number must stop the
// build: "40 OR 1=1" would otherwise become part of the condition.
TEST(ReportSelectionSql, ANumberThatIsNoneFailsTheBuild)
{
    for (auto fill : std::vector<std::function<void(ReportSelectionEntries&)>>{
             [](auto& e) { e.menge.entry = "40 OR 1=1"; },
             [](auto& e) { e.preisL.entry = "1,2,3"; },
             [](auto& e) { e.schnitt.entry = "5)"; },
         }) {
        ReportSelectionEntries e;
        // A valid criterion that comes before the failing ones in the text. The empty result shows
        // that a failed build hands back no half-finished condition.
        e.station = "Nord";
        fill(e);
        const SelectionSql s = BuildReportSelection(e, false, -1, -1);
        EXPECT_FALSE(s.ok);
        EXPECT_TRUE(s.sql.isEmpty());
        EXPECT_EQ(s.error, "Typen unverträglich");
    }
}

// Slots 0 to 2 hold station, status and grade, slots 3 to 22 ten pairs of entry and operator, and
// slots 23 to 27 tolerance, staff box, vehicle box, vehicle text and BK-Bezahlung. So preisL, the
// third pair, lands in slots 7 and 8. Moving a slot would make texts that are already stored come
// back in the wrong entries.
TEST(ReportSelectionSlots, EntriesGoToTheirSlotsAndComeBack)
{
    ReportSelectionEntries e;
    e.station = "Nord";
    e.status = "OK";
    e.sorte = "Diesel";
    e.menge = {"40,00", ">"};
    e.preisL = {"1,239", "<"};
    e.schnitt = {"5,00", "="};
    e.toleranz = Choice::Nein;
    e.vehicleBox = true;
    e.fahrzeug = "HH*";
    e.bkBezahlung = Choice::Ja;
    e.extraFields = {{"KostenNr", "12"}};
    QStringList values(101);
    // Lies beyond the 28 slots of the selection. Saving must neither touch it nor change the
    // length of the list.
    values[40] = "stays";
    SaveReportSelection(e, values);
    EXPECT_EQ(values.mid(0, 28),
              QStringList({"Nord", "OK", "Diesel", "40,00", ">", "", "=", "1,239", "<", "", "=", "", "=", "", "=", "",
                           "=", "", "=", "", "=", "5,00", "=", "2", "0", "1", "HH*", "1"}));
    EXPECT_EQ(values[40], "stays");
    EXPECT_EQ(values.size(), 101);

    ReportSelectionEntries back;
    back.extraFields = {{"KostenNr", ""}};
    RestoreReportSelection(values, back);
    EXPECT_EQ(back.station, "Nord");
    EXPECT_EQ(back.menge.entry, "40,00");
    EXPECT_EQ(back.menge.op, ">");
    EXPECT_EQ(back.preisL.op, "<");
    EXPECT_EQ(back.toleranz, Choice::Nein);
    EXPECT_FALSE(back.staffBox);
    EXPECT_TRUE(back.vehicleBox);
    EXPECT_EQ(back.fahrzeug, "HH*");
    EXPECT_EQ(back.bkBezahlung, Choice::Ja);
    EXPECT_EQ(back.extraFields[0].second, "");   // the extra criteria have no slot

    // empty slots (a first run, a short stored text) leave the entries alone
    ReportSelectionEntries kept;
    kept.sorte = "Super";
    kept.toleranz = Choice::Ja;
    // Three slots are fewer than the selection uses: the operator of menge would be slot 4.
    // Restoring must cope with the short list and keep the "=" already there.
    RestoreReportSelection(QStringList(3), kept);
    EXPECT_EQ(kept.sorte, "Super");
    EXPECT_EQ(kept.toleranz, Choice::Ja);
    EXPECT_EQ(kept.menge.op, "=");
}

// The first character is the marker, each further one the tick of a field. "100" sets the marker
// and clears two fields, and the two without a character keep their ticks. "1" and "10" are too
// short and change nothing, a character such as x clears the tick, and characters beyond the
// fourth field are ignored.
TEST(ReportFieldSettings, TicksFromTheStoredValue)
{
    struct Case {
        const char* stored;
        bool marker;
        std::vector<bool> ticks;
    };
    // four offered fields, all ticked and the marker off before
    for (const Case& c : {Case{"", false, {true, true, true, true}}, Case{"1", false, {true, true, true, true}},
                          Case{"10", false, {true, true, true, true}}, Case{"100", true, {false, false, true, true}},
                          Case{"0101", false, {true, false, true, true}},
                          Case{"1x1", true, {false, true, true, true}},
                          Case{"01111100", false, {true, true, true, true}}}) {
        bool marker = false;
        std::vector<bool> ticks(4, true);
        ApplyFieldSettings(c.stored, marker, ticks);
        EXPECT_EQ(marker, c.marker) << c.stored;
        EXPECT_EQ(ticks, c.ticks) << c.stored;
    }
    EXPECT_EQ(FieldSettingsText(true, {true, false, true}), "1101");
    // Without fields only the marker is written.
    EXPECT_EQ(FieldSettingsText(false, {}), "0");
}

TEST(ReportSelectionSql, SplitCharactersAreFound)
{
    // Quotes, comma, percent sign and ü are ordinary characters here; ü is 0xFC, close to the 0xFE
    // that counts as a split character below.
    EXPECT_FALSE(HoldsSplitCharacter("Hof 'Süd', 5 %"));
    EXPECT_TRUE(HoldsSplitCharacter("US$"));
    EXPECT_TRUE(HoldsSplitCharacter(QString("a") + QChar(0xFE)));
}

// The conditions run as the report runs them, against fuellings an independent query picks.
class ReportSelectionQuery : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base must be set up first, as the next statements need its database. The column name
        // is quoted because of its hyphen.
        DatabaseTest::SetUp();
        exec("ALTER TABLE Tankdaten ADD COLUMN \"Kosten-Nr\" TEXT");
        // The mark is a QVariant so that a fuelling can hold NULL, as number 4 does, beside the
        // empty text of number 3.
        const auto add = [this](int nr, const char* station, const char* sorte, QVariant overflow, const char* kosten) {
            addFuelling({{"Nr", nr}, {"Datum", 45000 + nr}, {"Station", station}, {"Sorte", sorte},
                         {"#Overflow", overflow}, {"Kosten-Nr", kosten}, {"Menge", nr * 1000}});
        };
        add(1, "Hof 'Süd'", "Super,95", ">", "A'1");
        add(2, "Hof Nord", "Super 95", "<", "A,1");
        add(3, "Hof 'Süd'", "Diesel", "", "B");
        add(4, "Werk", "Super,95", QVariant(), "A'1");
    }
    // Builds without the mode ATM and without highlighted rows, so only the entries decide which
    // numbers come back.
    std::vector<qint64> selected(const ReportSelectionEntries& e)
    {
        const SelectionSql s = BuildReportSelection(e, false, -1, -1);
        EXPECT_TRUE(s.ok);
        std::vector<qint64> nrs;
        jet::Recordset rs = db.OpenRecordset(BuildReportSql({}, s.sql, SortOrderFor({}, {})));
        for (; !rs.IsEOF(); rs.MoveNext())
            nrs.push_back(rs.value("Nr").toLongLong());
        return nrs;
    }
};

// A stored condition with " OR " stays within the date range the report puts before it.
TEST_F(ReportSelectionQuery, AStoredOrStaysWithinTheDateRange)
{
    const QString range = DateRangeCondition(FormatDateText(45002), FormatDateText(45003), "E");
    std::vector<qint64> nrs;
    // 1=1 is true for all four fuellings. AND binds tighter than OR, so without brackets around
    // the condition numbers 1 and 4 would come too; with them only the dates 45002 and 45003
    // remain.
    jet::Recordset rs = db.OpenRecordset(BuildReportSql(range, "Tankdaten.[Sorte] = 'Diesel' OR 1=1", SortOrderFor({}, {})));
    for (; !rs.IsEOF(); rs.MoveNext())
        nrs.push_back(rs.value("Nr").toLongLong());
    EXPECT_EQ(nrs, std::vector<qint64>({2, 3}));
}

// A UNION is no condition: a stored one is refused, and even run, without a date range, its
// brackets make the query fail instead of adding rows of another query.
TEST_F(ReportSelectionQuery, AConditionAloneJoinsNoRowsOfItsOwn)
{
    // No fuelling has a number below 0, so a row in the result could only come from the second
    // SELECT.
    const QString condition = "Tankdaten.[Nr] < 0 UNION SELECT * FROM Tankdaten WHERE Tankdaten.[Nr] = 4";
    EXPECT_EQ(StoredConditionFault(db, condition), "Die gespeicherte Selektion enthält eine Abfrage");
    EXPECT_THROW(db.OpenRecordset(BuildReportSql({}, condition, SortOrderFor({}, {}))), jet::Error);
}

TEST_F(ReportSelectionQuery, TextsAreSearchedAsTypedAndTheToleranceBothWays)
{
    ReportSelectionEntries e;
    e.extraFields = {{"Kosten-Nr", ""}};
    e.station = "Hof 'Süd'";
    EXPECT_EQ(selected(e), (std::vector<qint64>{1, 3}));
    e.station.clear();
    e.sorte = "Super,95";
    EXPECT_EQ(selected(e), (std::vector<qint64>{1, 4}));
    e.sorte.clear();
    e.extraFields[0].second = "A,*";
    EXPECT_EQ(selected(e), (std::vector<qint64>{2}));
    e.extraFields[0].second = "A'1";
    // Numbers 1 and 4 both hold A'1, but with 1000 and 4000 hundredths only number 4 lies above
    // 1500.
    e.menge = {"15", ">"};   // 1500 hundredths
    EXPECT_EQ(selected(e), (std::vector<qint64>{4}));
    // Clears the extra field and the quantity too, so the tolerance is tested alone.
    e = {};
    e.toleranz = Choice::Ja;
    EXPECT_EQ(selected(e), (std::vector<qint64>{1, 2}));
    // Number 3 has an empty mark and number 4 has NULL. A plain comparison with '' would miss the
    // NULL.
    e.toleranz = Choice::Nein;
    EXPECT_EQ(selected(e), (std::vector<qint64>{3, 4}));
}

} // namespace
