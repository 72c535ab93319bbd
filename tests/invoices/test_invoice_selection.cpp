/*
 * Covers the way from the entries of the selection dialog to SQL conditions, and to the stored
 * settings and back. Criteria are filled by hand, turned into conditions by BuildAddressSelection
 * and BuildFuellingSelection, and compared character by character, including the trailing blanks.
 * The store tests write criteria into a list of 101 slots, pass it through its five pieces and
 * restore it into fresh criteria. The remaining tests cover entries that are refused and the table
 * columns that count as the user's own. No database is needed.
 */
#include "invoices/invoice_fields.h"
#include "invoices/invoice_selection.h"
#include "reports/report_layout.h"
#include "shell/conversions.h"

#include <gtest/gtest.h>

using namespace Invoices;

namespace {

// Fills the fixed entries by field name, so the tests do not depend on slot numbers. The name must
// be one of AddressSlotFields(): indexOf gives -1 for any other, which is no valid slot.
AddressCriteria addressWith(std::initializer_list<std::pair<const char*, QString>> entries)
{
    AddressCriteria c;
    for (const auto& [field, entry] : entries)
        c.fixed[AddressSlotFields().indexOf(QLatin1String(field))] = entry;
    return c;
}

// What the run's INI keys hand back after the five pieces were written.
QStringList throughTheStore(const QStringList& store)
{
    // The pieces are checked on the way: there must be exactly five, each beginning and ending
    // with "-", before they are joined again into slot values.
    const QStringList pieces = Reports::SelectionStorePieces(store);
    EXPECT_EQ(pieces.size(), 5);
    for (const QString& piece : pieces)
        EXPECT_TRUE(piece.startsWith('-') && piece.endsWith('-')) << piece.toStdString();
    return Reports::SelectionValuesFromPieces(pieces);
}

// Cast to a whole number so that the text has no decimals or exponent and matches the condition as
// it is built.
const QString March1 = QString::number(qint64(DateSerial(2024, 3, 1)));   // 45352

} // namespace

// Texts are compared with LIKE, dates with "=" as day numbers, and a set Sperre with -1, the Jet
// value for True. The whole condition has one blank in front and one behind, and is empty when
// nothing was entered.
TEST(InvoiceSelection, AddressConditions)
{
    struct Case {
        const char* what;
        AddressCriteria criteria;
        QString psql;
    };
    // Termin2 is given before GebDatum, yet GebDatum must come first in the SQL: the order is that
    // of the fields, not of the entries. The 5th of March becomes 45356.
    AddressCriteria locked = addressWith({{"Name", "M*"}, {"Termin2", "05.03.2024"}, {"GebDatum", "01.03.2024"}});
    locked.sperre = 1;
    AddressCriteria grayed = addressWith({{"Name", "M*"}});
    // Sperre has three states: 1 asks for locked addresses, and 2, the grayed box, is no
    // condition.
    grayed.sperre = 2;
    AddressCriteria email;
    email.email = "*@firma.de";
    AddressCriteria extras = addressWith({{"Notiz", "x"}});
    // "Feld]1" contains the closing bracket itself, so it is put in double quotes instead of
    // brackets. "Leer" has no entry and must leave no term behind.
    extras.extras = {{"Kunden Gruppe", "A*"}, {"Feld]1", "1"}, {"Leer", ""}};
    extras.sperre = 1;
    const Case cases[] = {
        {"nothing", AddressCriteria{}, ""},
        {"Anrede alone", addressWith({{"Anrede", "Herr"}}), " Personal.Anrede LIKE 'Herr' "},
        {"name, Sperre, then the dates in their order", locked,
         " Personal.Name LIKE 'M*' AND Personal.Sperre = -1 AND Personal.GebDatum = " + March1
             + " AND Personal.Termin2 = " + QString::number(qint64(DateSerial(2024, 3, 5))) + " "},
        {"a grayed Sperre adds nothing", grayed, " Personal.Name LIKE 'M*' "},
        {"an apostrophe is doubled", addressWith({{"Name", "O'Neil"}}), " Personal.Name LIKE 'O''Neil' "},
        {"a comma in a text stays", addressWith({{"Ort", "Halle, Saale"}}), " Personal.Ort LIKE 'Halle, Saale' "},
        {"the Email takes part", email, " Personal.Email LIKE '*@firma.de' "},
        {"user columns bracketed, after the fixed ones, before Sperre", extras,
         " Personal.Notiz LIKE 'x' AND Personal.[Kunden Gruppe] LIKE 'A*' AND Personal.\"Feld]1\" LIKE '1'"
         " AND Personal.Sperre = -1 "},
    };
    for (const Case& c : cases) {
        const SelectionSql s = BuildAddressSelection(c.criteria);
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_EQ(s.sql, c.psql) << c.what;
    }
}

// Every fixed field, the Email, a user column and Sperre are filled at once, so a term that is
// missing, doubled or moved changes the list. The Email takes its place after Telefon2 although it
// is held apart from the fixed entries, and the three dates come last, behind Sperre.
TEST(InvoiceSelection, AddressTermsFollowTheirFixedOrder)
{
    AddressCriteria c;
    // Date fields need a valid date or the whole selection would fail; the others take the first
    // two letters of their own name, which contain no blank that could upset the splitting below.
    for (int i = 0; i < kAddressFixedSlots; ++i)
        c.fixed[i] = AddressSlotFields().at(i).contains("Datum") || AddressSlotFields().at(i).startsWith("Termin")
                         ? QStringLiteral("01.03.2024")
                         : AddressSlotFields().at(i).left(2);
    c.email = "Em";
    c.extras = {{"Eigen", "Ei"}};
    c.sperre = 1;
    QStringList fields;
    // The field is the first word of each term. The trim is needed for the blank in front of the
    // whole condition.
    for (const QString& term : BuildAddressSelection(c).sql.split(" AND "))
        fields << term.trimmed().section(' ', 0, 0);
    EXPECT_EQ(fields, QStringList({"Personal.Anrede", "Personal.Vorname", "Personal.Name", "Personal.Strasse",
                                   "Personal.PLZ", "Personal.Ort", "Personal.Code", "Personal.KundenNr",
                                   "Personal.Telefon1", "Personal.Telefon2", "Personal.Email", "Personal.Grund1",
                                   "Personal.Grund2", "Personal.Notiz", "Personal.Eigen", "Personal.Sperre",
                                   "Personal.GebDatum", "Personal.Termin1", "Personal.Termin2"}));
}

// One bad date fails the whole selection: the SQL stays empty, so no half-built condition can be
// used. A letter in the day, the month or the year is enough, and so is a missing year, as in
// "1.3".
TEST(InvoiceSelection, ADateThatIsNoNumberFails)
{
    for (const char* date : {"ab.03.2024", "01.xy.2024", "01.03.20z4", "1.3"}) {
        const SelectionSql s = BuildAddressSelection(addressWith({{"Termin1", date}}));
        EXPECT_FALSE(s.ok) << date;
        EXPECT_EQ(s.error, "Typen unverträglich");
        EXPECT_EQ(s.sql, "");
    }
}

// Menge is compared in hundredths, so "12,5" becomes 1250 and "20" becomes 2000. The other numbers
// keep their digits and only change the comma to a point: "30,00" becomes 30.00. Station, Status
// and Fahrzeug leave one blank more behind them than Sorte, which the expected texts show.
TEST(InvoiceSelection, FuellingConditions)
{
    struct Case {
        const char* what;
        FuellingCriteria criteria;
        bool atm;
        QString tsql;
    };
    FuellingCriteria station;
    station.station = "Nord";
    FuellingCriteria menge;
    menge.menge = {"12,5", ">"};
    FuellingCriteria preis;
    preis.preis = {"1,5", "<"};
    FuellingCriteria extra;
    extra.extras = {{"Kosten Stelle", "K'1"}, {"Leer", ""}};
    FuellingCriteria all;
    // Fills every entry, including both KM-Stand and the card payment, so that the same criteria
    // show which of the two each mode uses.
    all.station = "N*";
    all.status = "ok";
    all.sorte = "Super, bleifrei";
    all.menge = {"20", "="};
    all.fahrzeug = "B-*";
    all.preis = {"30,00", ">"};
    all.preisL = {"1,459", "<"};
    all.rabatt = {"3", "="};
    all.kmStand = {"120000", ">"};
    all.bkBezahlung = 1;
    all.extras = {{"Feld]1", "x"}};
    // The copies differ from the full criteria in the card payment alone: 1 gives -1, 2 gives 0
    // and 0 gives no term. In standard mode the value is ignored, even when it is 1.
    FuellingCriteria atmNo = all;
    atmNo.bkBezahlung = 2;
    FuellingCriteria atmOff = all;
    atmOff.bkBezahlung = 0;
    const Case cases[] = {
        {"nothing", FuellingCriteria{}, false, ""},
        {"Station alone ends in two blanks", station, false, "Tankdaten.Station LIKE 'Nord'  "},
        {"Menge in hundredths", menge, false, "Tankdaten.Menge > 1250 "},
        {"Preis with a point", preis, false, "Tankdaten.Preis < 1.5 "},
        {"a user column alone, quote doubled", extra, false, "Tankdaten.[Kosten Stelle] LIKE 'K''1' "},
        {"everything in order, standard mode", all, false,
         "Tankdaten.Station LIKE 'N*'  AND Tankdaten.Status LIKE 'ok'  AND Tankdaten.Sorte LIKE 'Super, bleifrei'"
         " AND Tankdaten.Menge = 2000 AND Tankdaten.Fahrzeug LIKE 'B-*'  AND Tankdaten.Preis > 30.00"
         " AND Tankdaten.[Preis/L] < 1.459 AND Tankdaten.Rabatt = 3 AND Tankdaten.[KM-Stand] > 120000"
         " AND Tankdaten.\"Feld]1\" LIKE 'x' "},
        {"ATM: card payments in place of KM-Stand", all, true,
         "Tankdaten.Station LIKE 'N*'  AND Tankdaten.Status LIKE 'ok'  AND Tankdaten.Sorte LIKE 'Super, bleifrei'"
         " AND Tankdaten.Menge = 2000 AND Tankdaten.Fahrzeug LIKE 'B-*'  AND Tankdaten.Preis > 30.00"
         " AND Tankdaten.[Preis/L] < 1.459 AND Tankdaten.Rabatt = 3 AND Tankdaten.[BK-Bezahlung] = -1"
         " AND Tankdaten.\"Feld]1\" LIKE 'x' "},
        {"ATM: no card payment", atmNo, true,
         "Tankdaten.Station LIKE 'N*'  AND Tankdaten.Status LIKE 'ok'  AND Tankdaten.Sorte LIKE 'Super, bleifrei'"
         " AND Tankdaten.Menge = 2000 AND Tankdaten.Fahrzeug LIKE 'B-*'  AND Tankdaten.Preis > 30.00"
         " AND Tankdaten.[Preis/L] < 1.459 AND Tankdaten.Rabatt = 3 AND Tankdaten.[BK-Bezahlung] = 0"
         " AND Tankdaten.\"Feld]1\" LIKE 'x' "},
        {"ATM: Aus adds nothing", atmOff, true,
         "Tankdaten.Station LIKE 'N*'  AND Tankdaten.Status LIKE 'ok'  AND Tankdaten.Sorte LIKE 'Super, bleifrei'"
         " AND Tankdaten.Menge = 2000 AND Tankdaten.Fahrzeug LIKE 'B-*'  AND Tankdaten.Preis > 30.00"
         " AND Tankdaten.[Preis/L] < 1.459 AND Tankdaten.Rabatt = 3 AND Tankdaten.\"Feld]1\" LIKE 'x' "},
    };
    for (const Case& c : cases) {
        const SelectionSql s = BuildFuellingSelection(c.criteria, c.atm);
        EXPECT_TRUE(s.ok) << c.what;
        EXPECT_EQ(s.sql, c.tsql) << c.what;
    }
}

// Each row puts one bad entry into otherwise empty criteria, so the failure can come from that
// entry only. Words, a second comma, a trailing letter and a percent sign all fail.
TEST(InvoiceSelection, ANumberThatIsNoNumberFails)
{
    struct Case {
        // A pointer to the member lets one loop fill a different entry for each row.
        ComparedEntry FuellingCriteria::*member;
        const char* entry;
        bool atm;
        bool ok;
    };
    const Case cases[] = {
        {&FuellingCriteria::menge, "zwölf", false, false},  {&FuellingCriteria::preis, "1,2,3", false, false},
        {&FuellingCriteria::preisL, "1.4x", false, false},  {&FuellingCriteria::rabatt, "3 %", false, false},
        {&FuellingCriteria::kmStand, "viel", false, false},
        // the card-terminal mode does not use KM-Stand: a stored one is passed over
        {&FuellingCriteria::kmStand, "viel", true, true},
    };
    for (const Case& c : cases) {
        FuellingCriteria f;
        (f.*c.member).entry = c.entry;
        const SelectionSql s = BuildFuellingSelection(f, c.atm);
        EXPECT_EQ(s.ok, c.ok) << c.entry;
        // A selection that succeeds must leave the error empty, not only report ok.
        EXPECT_EQ(s.error, c.ok ? "" : "Typen unverträglich") << c.entry;
    }
}

// Everything that is stored must come back the same, with two exceptions: the Email is not stored,
// and blanks in front of a value are lost.
TEST(InvoiceSelection, StoresComeBackThroughTheirFivePieces)
{
    AddressCriteria a = addressWith({{"Anrede", "Frau"}, {"Name", "  Ma*"}, {"GebDatum", "01.03.2024"}, {"Notiz", "n"}});
    a.email = "nie@gespeichert.de";
    a.sperre = 2;
    a.extras = {{"Kunden Gruppe", "A"}, {"Region", "Süd"}};
    FuellingCriteria f;
    f.station = "Nord";
    f.menge = {"12,50", ">"};
    f.rabatt = {"3", "<"};
    f.fahrzeug = "B-X 1";
    f.bkBezahlung = 2;
    f.extras = {{"Kosten Stelle", "K1"}};

    // Both stores have 101 slots, numbered 0 to 100. The user columns follow the fixed inputs,
    // from slot 18 for addresses and slot 15 for fuellings.
    QStringList pStore(101), fStore(101);
    pStore[17] = "frei";
    SaveAddressSlots(a, pStore);
    SaveFuellingSlots(f, fStore);
    EXPECT_EQ(pStore[17], "frei");   // slot 17 belongs to no input: the Email is never stored
    EXPECT_FALSE(pStore.contains(a.email));
    EXPECT_EQ(pStore[18], "A");
    EXPECT_EQ(fStore[15], "K1");

    AddressCriteria a2;
    // The names of the user columns must be in place before restoring, as the dialog knows them
    // from the table; the restore fills in the values.
    a2.extras = {{"Kunden Gruppe", ""}, {"Region", ""}};
    RestoreAddressSlots(throughTheStore(pStore), a2);
    a.fixed[2] = "Ma*";   // a value's own leading blanks are not kept
    EXPECT_EQ(a2.fixed, a.fixed);
    EXPECT_EQ(a2.email, "");
    EXPECT_EQ(a2.sperre, 2);
    EXPECT_EQ(a2.extras, a.extras);

    FuellingCriteria f2;
    f2.extras = {{"Kosten Stelle", ""}};
    RestoreFuellingSlots(throughTheStore(fStore), f2);
    // Comparing the SQL covers texts, numbers and operators at once: Menge must still be "> 1250"
    // and Rabatt "< 3".
    EXPECT_EQ(BuildFuellingSelection(f2, false).sql, BuildFuellingSelection(f, false).sql);
    // Checked on its own because standard mode leaves the card payment out of the SQL compared
    // above.
    EXPECT_EQ(f2.bkBezahlung, 2);
    EXPECT_EQ(f2.extras, f.extras);
}

TEST(InvoiceSelection, EmptyStoresAndSlotsThatHoldNoNumber)
{
    // nothing stored yet (five empty keys): every input stays as the dialog made it
    const QStringList empty = Reports::SelectionValuesFromPieces(QStringList(5));
    // Entries that differ from the defaults are set first, so a restore that cleared them would be
    // noticed.
    AddressCriteria a;
    a.fixed[0] = "bleibt";
    a.sperre = 1;
    RestoreAddressSlots(empty, a);
    EXPECT_EQ(a.fixed[0], "bleibt");
    EXPECT_EQ(a.sperre, 1);
    FuellingCriteria f;
    f.menge.op = ">";
    RestoreFuellingSlots(empty, f);
    EXPECT_EQ(f.menge.op, ">");
    EXPECT_EQ(f.bkBezahlung, 0);

    // another dialog left texts in the slots: no box is ticked by them, no operator is odd
    QStringList odd(101);
    // This list has all its slots, so it counts as stored and does replace the inputs, unlike the
    // empty keys above.
    odd[kSperreSlot] = "Ja";
    RestoreAddressSlots(odd, a);
    EXPECT_EQ(a.sperre, 0);
    odd[kSperreSlot] = "7";
    // Ticked again, since the step before has already cleared it and the check for "7" would
    // otherwise prove nothing.
    a.sperre = 1;
    RestoreAddressSlots(odd, a);
    EXPECT_EQ(a.sperre, 0);
    QStringList oddF(101);
    // Slots 4 and 6 hold the operators of Menge and Preis. The unknown ">=" falls back to "=",
    // while the valid "<" is kept.
    oddF[4] = ">=";
    oddF[6] = "<";
    oddF[kBKBezahlungSlot] = "True";
    f.bkBezahlung = 1;
    RestoreFuellingSlots(oddF, f);
    EXPECT_EQ(f.menge.op, "=");
    EXPECT_EQ(f.preis.op, "<");
    EXPECT_EQ(f.bkBezahlung, 0);
}

// An empty answer means the text is accepted; otherwise it is the message for the user. Commas,
// apostrophes and wildcards pass, while "$" and the character 0xFE are refused, because a value
// containing a separator could not be split correctly when it is read back.
TEST(InvoiceSelection, TheStoresSeparatorsAreRefused)
{
    EXPECT_EQ(RefusedCriterionText("Halle, Saale"), "");
    EXPECT_EQ(RefusedCriterionText("O'Neil*"), "");
    EXPECT_NE(RefusedCriterionText("5$"), "");
    EXPECT_NE(RefusedCriterionText(QStringLiteral("a") + QChar(0xFE)), "");
}

// User columns are what is left of the table's columns after the program's own and those beginning
// with "#" are taken out. They keep the order of the table.
TEST(InvoiceSelection, ExtraInputsAreTheUserColumns)
{
    const QStringList personal{"Nr",     "Anrede", "Vorname", "Name",     "Code",     "Sperre",  "KundenNr",
                               "Strasse", "PLZ",   "Ort",     "Telefon1", "Telefon2", "Email",   "Termin1",
                               "Termin2", "Grund1", "Grund2", "GebDatum", "Gruppe",   "Notiz",   "Kunden Gruppe",
                               "#Intern", "Region"};
    // Names are compared whole: "Gruppe" is one of the program's own columns, "Kunden Gruppe" is
    // not.
    EXPECT_EQ(ExtraAddressFields(personal), QStringList({"Kunden Gruppe", "Region"}));
    const QStringList tankdaten{"Nr",      "Datum",    "Station", "Status",  "Sorte",   "Menge",     "KM-Stand",
                                "PPtr",    "FPtr",     "Personal", "Fahrzeug", "Preis", "Verbrauch", "Schnitt",
                                "KM",      "Rabatt",   "Preis/L", "#Overflow", "KostenNr", "BK-Bezahlung",
                                "KM-ULimit", "Kosten Stelle"};
    // KM-ULimit counts as a user column although it resembles the built-in KM and KM-Stand.
    EXPECT_EQ(ExtraFuellingFields(tankdaten), QStringList({"KM-ULimit", "Kosten Stelle"}));
}
