/*
 * Checks the texts, captions and column formats that the printed lists are made of. The tests are
 * tables of cases run through ListCellText and ListColumnEntry, where a mode letter picks the list
 * and so the rule for a field: the same field name can print differently in two lists. A last test
 * holds the printed numbers against the functions that format the screen's cells, so a change to
 * the rounding has to be made for both.
 */
#include "printing/list_cells.h"
#include "stock/stock_list.h"
#include "transactions/fuel_list_query.h"

#include <QDateTime>
#include <gtest/gtest.h>

namespace {

// UTC keeps the local time zone and its summer time from shifting the expected hour.
QVariant cellDateTime(int y, int m, int d, int h = 0, int min = 0)
{
    return QDateTime(QDate(y, m, d), QTime(h, min), Qt::UTC);
}

// One cell: the value of the field itself, and the two other fields of the same record that a rule
// may ask for. Both are invalid variants unless a case sets them.
struct CellCase {
    const char* mode;
    const char* field;
    QVariant value;
    QString expected;
    QVariant overflow = {};      // the fuelling's "#Overflow"
    QVariant gradeNr = {};       // the tank's "Sorten.Nr"
};

} // namespace

// The cell texts of the five lists, with the edge cases of each rule (German locale).
TEST(ListCells, CellTextsOfTheFiveLists)
{
    // 30.12.1899 is day zero of Jet's date serial; a date cell holding it prints as empty.
    const QVariant emptyDate = cellDateTime(1899, 12, 30);
    // Gruppe is a bit mask with one place per bit: 5 is 1 + 4, so places 1 and 3 show their digit
    // and the others a star. A vehicle's Sorte is a mask too, but unset bits leave nothing: 13 is
    // 1 + 4 + 8, hence ACD, and 16 or 64 lie above the four letters. KM-Stand depends on the list:
    // N.A. stands for 1 with vehicles but for 0 with fuellings. Menge is in hundredths for tanks
    // and fuellings, so 4550 gives 45,50, while a delivery's 5000 prints unchanged.
    const CellCase cases[] = {
        // staff
        {"P", "Sperre", -1, "Sperre"},
        {"P", "Sperre", 0, ""},
        {"P", "Gruppe", 5, "1*3*****"},
        {"P", "Gruppe", 0, "********"},
        {"P", "Gruppe", 255, "12345678"},
        {"P", "Gruppe", 128, "*******8"},
        {"P", "GebDatum", emptyDate, ""},
        {"P", "Termin1", cellDateTime(2024, 3, 1), "01.03.2024"},
        {"P", "Termin2", cellDateTime(2024, 3, 1, 14, 30), "01.03.2024 14:30:00"},
        {"P", "Code", 1234, "1234"},
        {"P", "Name", "Müller", "Müller"},
        // vehicles
        {"F", "Sperre", -1, "Sperre"},
        {"F", "Gruppe", 128, "*******8"},
        {"F", "Sorte", 13, "ACD"},
        {"F", "Sorte", 16, ""},
        {"F", "Sorte", 64, ""},
        {"F", "Sorte", 15, "ABCD"},
        {"F", "KM-Stand", 1, "N.A."},
        {"F", "KM-Stand", -250, "Übernahme"},
        {"F", "KM-Stand", 0, ""},
        {"F", "KM-Stand", 1234, "1234"},
        {"F", "Verbrauch", 0.0, ""},
        {"F", "Verbrauch", 7.456, "7,46"},
        {"F", "Toleranz", 2.5, "2,50"},
        {"F", "KM-OLimit", 0, ""},
        {"F", "MaxMenge", 80.5, "80,5"},
        {"F", "Rabatt", 3, "3"},
        {"F", "KM", 0, ""},
        {"F", "KM", 120, "120"},
        {"F", "Termin1", emptyDate, ""},
        {"F", "Intervall1", 0, "0"},
        {"F", "Intervall2", 30, "30"},
        {"F", "Kennzeichen", "HH-AB 12", "HH-AB 12"},
        // tanks
        {"L", "Sperre", -1, "Sperre"},
        {"L", "Sorte", 2, "7", {}, 7},
        {"L", "VK-Preis", 1.4567, "1,457"},
        {"L", "EK-Preis", 1.0, "1,000"},
        {"L", "Wert", 12345.678, "12345,68"},
        {"L", "Menge", 1000000, "10000,00"},
        {"L", "Kapazität", 2500050, "25000,50"},
        {"L", "Meldestand", 0, "0,00"},
        {"L", "Lager.Nr", 3, "3"},
        {"L", "Sorten.Bezeichnung", "Diesel", "Diesel"},
        // deliveries
        {"I", "Sorte", "Diesel", "Diesel"},
        {"I", "Preis", 0.0, ""},
        {"I", "Preis", 1.2, "1,200"},
        {"I", "Menge", 5000, "5000"},
        {"I", "Datum", cellDateTime(2024, 2, 29), "29.02.2024"},
        // fuellings
        {"T", "Sorte", "Super", "Super"},
        {"T", "KM-Stand", 0, "N.A."},
        {"T", "KM-Stand", -1, "Übernahme"},
        {"T", "KM-Stand", 1, "1"},
        {"T", "KM", 0, ""},
        {"T", "Rabatt", 5, "5"},
        {"T", "Verbrauch", 0.0, ""},
        {"T", "Verbrauch", 8.125, "8,13"},
        {"T", "Schnitt", 0.0, "> ", ">"},
        {"T", "Schnitt", 3.456, "3,46"},
        {"T", "Schnitt", 12.5, "> 12,50", ">"},
        {"T", "Menge", 4550, "45,50"},
        {"T", "Menge", 0, ""},
        {"T", "Preis/L", 1.5, "1,500"},
        {"T", "Preis/L", 0.0, ""},
        {"T", "Preis", 68.25, "68,25"},
        {"T", "Preis", 0.0, ""},
        {"T", "PPtr", 0, "0"},
        {"T", "FPtr", 12, "12"},
        {"T", "Datum", cellDateTime(2024, 1, 5, 7, 5), "05.01.2024 07:05:00"},
        // an unknown mode prints nothing
        {"Q", "Name", "x", ""},
    };
    for (const CellCase& c : cases) {
        int otherReads = 0;
        // Answers for the rest of the record. Only the two fields of CellCase are known, so a rule
        // that starts to read another one fails here instead of quietly getting an empty value.
        const RecordField record = [&](const QString& field) -> QVariant {
            ++otherReads;
            if (field == "#Overflow")
                return c.overflow;
            if (field == "Sorten.Nr")
                return c.gradeNr;
            ADD_FAILURE() << "unexpected field " << field.toStdString();
            return {};
        };
        // The mode and field are put out on failure because the loop goes on and the line number
        // is the same for all cases.
        EXPECT_EQ(ListCellText(c.mode, c.field, c.value, record), c.expected) << c.mode << " " << c.field;
    }
}

// An entry is the caption for hdr and, for fmt, the prefix, a ">" if the column is right-aligned,
// and the width, each closed by "|". The caption is mostly the field name; in the tank list Sorte
// becomes SortenNr and Sorten.Bezeichnung becomes Sorte. A field without a rule of its own, such
// as "Eigenes Feld", keeps its name and stands left.
TEST(ListCells, ColumnEntriesCaptionsAndAlignment)
{
    struct Case { const char* mode; const char* field; const char* hdr; const char* fmt; };
    const Case cases[] = {
        {"P", "Name", "Name|", "~1500|"},
        {"P", "Code", "Code|", "~>1500|"},
        {"P", "GebDatum", "GebDatum|", "~>1500|"},
        {"F", "KM", "KM|", "~1500|"},          // left in the vehicle list
        {"F", "KM-Stand", "KM-Stand|", "~>1500|"},
        {"F", "Intervall2", "Intervall2|", "~>1500|"},
        {"L", "Sorte", "SortenNr|", "~1500|"},
        {"L", "Sorten.Bezeichnung", "Sorte|", "~1500|"},
        {"L", "Lager.Nr", "Nr|", "~1500|"},
        {"L", "Lager.Bezeichnung", "Bezeichnung|", "~1500|"},
        {"L", "Menge", "Menge|", "~>1500|"},
        {"I", "Menge", "Menge|", "~>1500|"},
        {"I", "Sorte", "Sorte|", "~1500|"},
        {"T", "KM", "KM|", "~>1500|"},          // right in the fuelling list
        {"T", "Schnitt", "Schnitt|", "~>1500|"},
        {"T", "Station", "Station|", "~1500|"},
        {"T", "Eigenes Feld", "Eigenes Feld|", "~1500|"},
    };
    for (const Case& c : cases) {
        // Both strings start with a column in them, which shows that an entry is appended and does
        // not replace what is there.
        QString hdr = "A|";
        QString fmt = "~100|";
        ListColumnEntry(c.mode, c.field, 1500, hdr, fmt, "~");
        EXPECT_EQ(hdr, QString("A|") + c.hdr) << c.mode << " " << c.field;
        EXPECT_EQ(fmt, QString("~100|") + c.fmt) << c.mode << " " << c.field;
    }
    QString hdr, fmt;
    // With an empty prefix the format starts at the alignment mark.
    FrmtTankdatenHdr("Menge", 900, hdr, fmt, "");
    EXPECT_EQ(fmt, ">900|");
}

// The printout rounds as the screen does, on the decimal value: 1,005 is 1,01 in the list and
// on paper (rounding the binary double would print 1,00), and so for every field the lists
// format with decimals.
TEST(ListCells, PrintedNumbersAgreeWithTheScreen)
{
    // The fields used in this test need nothing else from the record.
    const RecordField noOther = [](const QString&) { return QVariant(); };
    struct Case {
        double value;
        const char* two;     // two decimals
        const char* three;   // three decimals
    };
    // As doubles 1.005 and 2.675 lie just below the half, so they only round up if the decimal
    // value is used. 0.125 is an exact half and goes up to 0,13, not to the even 0,12; -1.005 goes
    // away from zero as well. 0.0005 prints 0,00 and not an empty cell, which is kept for exactly
    // 0.
    const Case cases[] = {{1.005, "1,01", "1,005"}, {2.675, "2,68", "2,675"}, {0.125, "0,13", "0,125"},
                          {-1.005, "-1,01", "-1,005"}, {0.0005, "0,00", "0,001"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(PatternText(c.value, 2), c.two);
        EXPECT_EQ(PatternText(c.value, 3), c.three);
        for (const char* field : {"Preis", "Verbrauch"}) {
            // Paper is compared with the screen and then with the literal text, since both could
            // be wrong in the same way.
            EXPECT_EQ(ListCellText("T", field, c.value, noOther), TankCellText(field, c.value)) << field;
            EXPECT_EQ(ListCellText("T", field, c.value, noOther), c.two) << field;
        }
        // Prices per litre have three decimals; their expected digits are pinned by the
        // PatternText check above, and here only the agreement counts.
        EXPECT_EQ(ListCellText("T", "Preis/L", c.value, noOther), TankCellText("Preis/L", c.value));
        EXPECT_EQ(ListCellText("L", "Wert", c.value, noOther), LagerCellText("Wert", c.value));
        EXPECT_EQ(ListCellText("L", "VK-Preis", c.value, noOther), LagerCellText("VK-Preis", c.value));
    }
    // quantities in hundredths are scaled first, the same way on both
    EXPECT_EQ(ListCellText("T", "Menge", 100501, noOther), TankCellText("Menge", 100501));
}
