// The vehicle list: its columns, cells, sort order, layout and highlight.
#include "vehicle_fixture.h"
#include "support/DefaultWidths.h"
#include "shell/ini_access.h"
#include "vehicles/vehicle_list.h"
#include "vehicles/vehicle_selection.h"

#include <QDateTime>
#include <QHeaderView>

namespace {

// Finds the column by its field name, not by its caption or position, and returns the text as the
// grid displays it. A field that is no column here marks the test as failed and gives an empty
// text; the failure is recorded, so a case expecting "" cannot pass by accident.
QString cell(frmFuhrpark& w, int row, const QString& field)
{
    const auto& columns = w.datDaten->columns();
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].field == field)
            return w.datDaten->data(w.datDaten->index(row, c), Qt::DisplayRole).toString();
    ADD_FAILURE() << "no column " << field.toStdString();
    return {};
}

// Gives the column's index in the current mode, or -1. The callers use the result as an index
// without looking at it, so they may ask only for fields that are columns in that mode.
int columnOf(frmFuhrpark& w, const QString& field)
{
    const auto& columns = w.datDaten->columns();
    for (int c = 0; c < int(columns.size()); ++c)
        if (columns[size_t(c)].field == field)
            return c;
    return -1;
}

} // namespace

// Adds nothing to the fixture; it gives the list's tests a suite of their own.
class VehicleList : public VehicleFixture {};

// The shown texts of the coded and numeric fields, in both operation modes where the field
// is a column there.
TEST_F(VehicleList, CellTextsFollowTheDisplayRules)
{
    // atmToo marks the fields that are still columns in "ATM" mode; the others are skipped there,
    // because cell() would report them as missing.
    struct Case {
        const char* field;
        QVariant stored;
        const char* shown;
        bool atmToo;
    };
    // Sorte names its slots by letter: 5 is 1 + 4, hence "AC", and 64 lies above the four slot
    // bits and shows nothing. Gruppe always fills eight places, so 5 gives "1-3-----" and null
    // eight dashes. Zero is blank in most number fields, but MaxMenge shows it.
    const std::vector<Case> cases = {
        {"Sorte", 5, "AC", false},         {"Sorte", 64, "", false},          {"Sorte", 15, "ABCD", false},
        {"Sorte", QVariant(), "", false},  {"Gruppe", 5, "1-3-----", true},  {"Gruppe", 255, "12345678", true},
        {"Gruppe", QVariant(), "--------", true},
        {"KM-Stand", 0, "", false},        {"KM-Stand", 1, "N.A.", false},   {"KM-Stand", -2, "Übernahme", false},
        {"KM-Stand", 12345, "12345", false}, {"Verbrauch", 7.5, "7,50", false}, {"Verbrauch", 0, "", false},
        {"Toleranz", 10, "10,00", false},  {"Termin1", 0.0, "", true},       {"Termin1", 45458.0, "15.06.2024", true},
        {"BK-Bezahlung", -1, "Ja", true},  {"BK-Bezahlung", 0, "", true},    {"Sperre", -1, "Sperre", true},
        {"Sperre", 0, "", true},           {"Intervall2", 0, "", true},       {"Intervall2", 5000, "5000", true},
        {"Rabatt", 0, "", true},           {"MaxMenge", 0, "0", false},
    };
    // Added once before the loops, as a second ALTER TABLE for the same column would fail.
    exec("ALTER TABLE Fuhrpark ADD COLUMN [BK-Bezahlung] SMALLINT");
    for (const bool atm : {false, true}) {
        Shell::ActiveOperationMode = atm ? QStringLiteral("ATM") : QString();
        for (const Case& c : cases) {
            if (atm && !c.atmToo)
                continue;
            SCOPED_TRACE(std::string(c.field) + " " + c.stored.toString().toStdString() + (atm ? " ATM" : ""));
            exec("DELETE FROM Fuhrpark");
            // A column name cannot be bound as a parameter, so it goes into the text, in brackets
            // because of names such as "KM-Stand". The value is bound and so reaches the table as
            // null, whole number or decimal as the case gives it.
            exec(QStringLiteral("INSERT INTO Fuhrpark (Nr, Kennzeichen, [%1]) VALUES (1, 'A', ?)").arg(c.field), {c.stored});
            // Opened after both the mode and the row are set, since columns and cells come from
            // them.
            frmFuhrpark& w = openList();
            EXPECT_EQ(cell(w, 0, QString::fromUtf8(c.field)), QString::fromUtf8(c.shown));
        }
    }
}

TEST_F(VehicleList, AtmModeLeavesOutTheFleetColumns)
{
    {
        frmFuhrpark& s = openList();
        EXPECT_EQ(s.datDaten->columns().size(), 23u);   // every field but #PPtr
        EXPECT_TRUE(s.datDaten->columns()[size_t(columnOf(s, "Intervall2"))].rightAligned);
        EXPECT_FALSE(s.datDaten->columns()[size_t(columnOf(s, "Notiz"))].rightAligned);
    }
    // The column is not part of the 23 counted above. Here it is added so that the expected list
    // can end with it.
    exec("ALTER TABLE Fuhrpark ADD COLUMN [BK-Bezahlung] SMALLINT");
    Shell::ActiveOperationMode = QStringLiteral("ATM");
    frmFuhrpark& w = openList();
    QStringList fields;
    for (const ListColumn& c : w.datDaten->columns())
        fields << c.field;
    // Compares names and order together. Fleet fields such as Sorte, KM-Stand and Verbrauch have
    // to be absent.
    EXPECT_EQ(fields, (QStringList{"Nr", "Kennzeichen", "Code", "Sperre", "KostenNr", "Termin1", "Termin2", "Grund1",
                                   "Grund2", "Intervall1", "Intervall2", "Grund3", "Grund4", "Notiz", "Gruppe",
                                   "Rabatt", "BK-Bezahlung"}));
}

// Ascending, descending, ascending; another column starts ascending; Kennzeichen breaks ties
// in the same direction, and a field with "-" is bracketed.
TEST_F(VehicleList, SortTogglesWithItsTieBreak)
{
    // Two vehicles share 500, so only the second sort term decides between them, and they are
    // entered as B then A to make a missing tie break visible.
    addVehicle(1, "B", {{"KM-Stand", 500}});
    addVehicle(2, "A", {{"KM-Stand", 500}});
    addVehicle(3, "C", {{"KM-Stand", 100}});
    frmFuhrpark& w = openList();
    const int km = columnOf(w, "KM-Stand");
    w.SortGrid(km);
    EXPECT_EQ(Vehicles::FuhrparkListSortOrder, " ORDER BY [KM-Stand], Kennzeichen ");
    EXPECT_EQ((QStringList{cell(w, 0, "Kennzeichen"), cell(w, 1, "Kennzeichen"), cell(w, 2, "Kennzeichen")}),
              (QStringList{"C", "A", "B"}));
    // DESC stands on both terms. With it on the first alone, the two at 500 would come as A, B
    // instead of B, A.
    w.SortGrid(km);
    EXPECT_EQ(Vehicles::FuhrparkListSortOrder, " ORDER BY [KM-Stand] DESC, Kennzeichen DESC ");
    EXPECT_EQ((QStringList{cell(w, 0, "Kennzeichen"), cell(w, 1, "Kennzeichen"), cell(w, 2, "Kennzeichen")}),
              (QStringList{"B", "A", "C"}));
    w.SortGrid(km);
    EXPECT_EQ(Vehicles::FuhrparkListSortOrder, " ORDER BY [KM-Stand], Kennzeichen ");
    // The last sort on KM-Stand was ascending, so a toggle carried over to the new column would
    // show as DESC here.
    w.SortGrid(columnOf(w, "Nr"));
    EXPECT_EQ(Vehicles::FuhrparkListSortOrder, " ORDER BY Nr, Kennzeichen ");
    EXPECT_EQ(w.SortColumn, columnOf(w, "Nr"));
}

TEST_F(VehicleList, DefaultWidthsByCaption)
{
    addVehicle(1, "A");
    frmFuhrpark& w = openList();
    ScriptedPrompt prompt;
    // The button asks before it resets, so the answer has to be ready before the click handler
    // runs.
    prompt.answer(Prompt::Answer::Yes, "Tabelleneinstellungen rücksetzen?");
    w.btnSpaltenbreiten_Click();
    const std::vector<int> widths = w.ColumnWidths();
    const auto width = [&](const char* f) { return widths[size_t(columnOf(w, f))]; };
    // twips through whole pixels: within one pixel (15 twips)
    EXPECT_NEAR(width("KM-ULimit"), ShownDefaultWidth(1100, *w.grdDaten), 15);
    EXPECT_NEAR(width("KM-OLimit"), ShownDefaultWidth(1100, *w.grdDaten), 15);
    EXPECT_NEAR(width("Notiz"), ShownDefaultWidth(2000, *w.grdDaten), 15);
    EXPECT_NEAR(width("Rabatt"), ShownDefaultWidth(700, *w.grdDaten), 15);
    // Asked of the function directly, because this column does not exist in the list opened here.
    EXPECT_EQ(FuhrparkDefaultWidth("BK-Bezahlung"), 1200);
    EXPECT_EQ(FuhrparkDefaultWidth("Kennzeichen"), 1100);
}

// The stored width list: long lists across the two keys, values clamped, and a list shorter
// than the columns (a field added to Fuhrpark) sets the columns it has and leaves the rest
// as they are, with the tool bar usable.
TEST_F(VehicleList, StoredWidthListsLongShortAndClamped)
{
    addVehicle(1, "A");
    {
        frmFuhrpark& w = openList();
        // Gives each column a width of its own, so that a swapped or shifted entry shows on
        // reading back. The values are multiples of 15 twips, whole pixels: 1005 is 67 of them.
        for (int i = 0; i < w.datDaten->columnCount(); ++i)
            w.SetColumnWidth(i, 1005 + 15 * i);
        // Closing stores the layout, so the keys can be read only after it.
        w.close();
    }
    const QString first = ReadIniValue("FormParameters", "FleetColWidths_1", "");
    const QString second = ReadIniValue("FormParameters", "FleetColWidths_2", "");
    // The 23 widths with their separators need about 115 characters, more than the 71 found under
    // the first key, so the list runs on under the second.
    EXPECT_EQ(first.size(), 71);
    EXPECT_TRUE(first.endsWith('#'));
    EXPECT_TRUE(second.startsWith('#'));
    {
        frmFuhrpark& w = openList();
        for (int i = 0; i < w.datDaten->columnCount(); ++i)
            EXPECT_NEAR(w.ColumnWidths()[size_t(i)], 1005 + 15 * i, 15) << i;
        w.close();
    }
    WriteIniValue("FormParameters", "FleetColWidths_1", "3 25000 900 #");
    // Emptied because the remainder of the long list would otherwise still follow the three new
    // entries.
    WriteIniValue("FormParameters", "FleetColWidths_2", "");
    frmFuhrpark& w = openList();
    // Index 3 is Sperre, the first column the short list says nothing about.
    const int fourth = w.ColumnWidths()[3];
    EXPECT_NEAR(w.ColumnWidths()[0], 15, 15);        // 3 raised to 5: the narrowest a column gets
    EXPECT_NEAR(w.ColumnWidths()[1], 20000, 15);     // 25000 lowered to 20000
    EXPECT_NEAR(w.ColumnWidths()[2], 900, 15);
    EXPECT_GE(fourth, FuhrparkDefaultWidth("Sperre") - 15);   // untouched: as the grid made it
    EXPECT_TRUE(w.btnNeu->isEnabled());
    EXPECT_TRUE(w.btnSelekt->isEnabled());
}

// The highlight publishes the row: its Nr, its Kennzeichen and whether it has an address.
TEST_F(VehicleList, HighlightPublishesTheRow)
{
    addDriver(7, "Berg", "Anna");
    addVehicle(1, "A-1");
    addVehicle(2, "B-2", {{"#PPtr", 7}});
    // Opening the list already highlights its first row, so the shared state is filled without a
    // click.
    frmFuhrpark& w = openList();
    EXPECT_EQ(w.HighlightNr, 1);
    EXPECT_EQ(Shell::SelectFuhrparkNr, 1);
    EXPECT_EQ(Vehicles::PickedFahrzeugName, "A-1");
    EXPECT_EQ(w.btnPersonal->palette().color(QPalette::ButtonText), frmFuhrpark::NoAddressColour());
    // Vehicle 2 has a "#PPtr" and vehicle 1 has none, so the move must change the button's colour
    // along with the number and the plate.
    selectVehicle(2);
    EXPECT_EQ(Shell::SelectFuhrparkNr, 2);
    EXPECT_EQ(Vehicles::PickedFahrzeugName, "B-2");
    EXPECT_EQ(w.btnPersonal->palette().color(QPalette::ButtonText), frmFuhrpark::AddressColour());
    EXPECT_EQ(w.lblRecords->text(), "2");
    EXPECT_EQ(w.windowTitle(), "Quorvel 3-Fuhrpark");
}

TEST_F(VehicleList, EmptyListAndConnectionMode2)
{
    Shell::LinkSetup.ConnectionMode = 2;
    frmFuhrpark& w = openList();
    EXPECT_EQ(w.lblRecords->text(), "00000");
    // With no row to highlight, -1 takes the place of a vehicle number.
    EXPECT_EQ(Shell::SelectFuhrparkNr, -1);
    // This connection mode disables new, edit and delete, while the buttons for remove and for the
    // person stay usable.
    EXPECT_FALSE(w.btnNeu->isEnabled());
    EXPECT_FALSE(w.btnEdit->isEnabled());
    EXPECT_FALSE(w.btnDelete->isEnabled());
    EXPECT_TRUE(w.btnRemove->isEnabled());
    EXPECT_TRUE(w.btnPersonal->isEnabled());
    Shell::LinkSetup.ConnectionMode = 0;
    ScriptedPrompt prompt;
    prompt.ok("Ungültige Auswahl");
    // Calls the handler directly, so the button's own state plays no part: with an empty list the
    // handler itself must refuse.
    w.btnEdit_Click();
}

// A user column's name may hold a bracket: the sort and the selection name it in double quotes
// (SQLite reads no "]]" inside brackets), as they do in the staff and fuelling lists.
TEST_F(VehicleList, AUserColumnWhoseNameHoldsABracketSortsAndSelects)
{
    exec("ALTER TABLE Fuhrpark ADD COLUMN \"Kosten]Nr\" TEXT");
    // The values sort as K]1, K]2, X and so give A, B, C, which differs from the order of entry.
    addVehicle(1, "B", {{"Kosten]Nr", "K]2"}});
    addVehicle(2, "A", {{"Kosten]Nr", "K]1"}});
    addVehicle(3, "C", {{"Kosten]Nr", "X"}});
    frmFuhrpark& w = openList();
    w.SortGrid(columnOf(w, "Kosten]Nr"));
    EXPECT_EQ(Vehicles::FuhrparkListSortOrder, " ORDER BY \"Kosten]Nr\", Kennzeichen ");
    EXPECT_EQ((QStringList{cell(w, 0, "Kennzeichen"), cell(w, 1, "Kennzeichen"), cell(w, 2, "Kennzeichen")}),
              (QStringList{"A", "B", "C"}));

    VehicleCriteria criteria;
    criteria.userColumns.emplace_back(QStringLiteral("Kosten]Nr"), QStringLiteral("K]*"));
    const QString sql = VehicleSelectionSql(criteria);
    // The SQL text keeps "*" as its wildcard. Running it below shows that the recordset
    // understands it: K]2 and K]1 match, X does not.
    EXPECT_EQ(sql, " SELECT * FROM Fuhrpark WHERE  \"Kosten]Nr\" LIKE 'K]*'");
    jet::Recordset rs = Shell::MainDatabase.OpenRecordset(sql + QStringLiteral(" ORDER BY Nr"));
    QList<int> nrs;
    for (; !rs.IsEOF(); rs.MoveNext())
        nrs << rs.value("Nr").toInt();
    EXPECT_EQ(nrs, (QList<int>{1, 2}));
}
