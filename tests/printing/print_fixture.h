/*
 * Fills the global print hand-over that a preview reads, and clears it again after the test. SetUp
 * sets Printing's shared settings, field names and column widths and installs the fake printers; a
 * test then adds fuellings and gives the preview a pointer to the recordset that openRows keeps in
 * the fixture. Once the document is laid out, textsOn and itemsOn pick items out of a page, so
 * that their positions, fonts and colours can be checked.
 */
#pragma once
#include "platform/JetDatabase.h"
#include "platform/PrintDocument.h"
#include "printing/frmPDVorschau.h"
#include "printing/printing_state.h"
#include "shell/conversions.h"
#include "shell/shell_state.h"
#include "support/FakePrinters.h"
#include "support/TestDatabase.h"

#include <QRegularExpression>

// A program database with fuellings, a PDF printer "PDF" (the default) and an unusable one
// "Kaputt", and the print hand-over of a fuelling list on A4 with 2 cm margins.
class PrintFixture : public DatabaseTest {
protected:
    void SetUp() override
    {
        // The base goes first: the path of the PDF printer below comes from its scratch folder.
        DatabaseTest::SetUp();
        printers = FakePrinters::install({{"PDF", true, dir.file("druck.pdf")}, {"Kaputt", false, {}}}, "PDF");
        // Orientations remembered per printer outlive a preview, so one test's landscape would
        // otherwise start the next.
        frmPDVorschau::ForgetPrinterOrientations();
        using Printing::PrintSettings;
        PrintSettings = {};
        const auto text = [](const char* t, int size = 10, bool bold = false) {
            return Printing::PrintTextBlock{t, "Arial", qint16(size), qint16(bold ? -1 : 0), 0, 0, 0};
        };
        PrintSettings.KopfL = text("Tankdaten vom %d", 12, true);
        PrintSettings.KopfR = text("Seite %s");
        PrintSettings.FussL = text("Seite %s von Quorvel");
        PrintSettings.FussR = text("Depot Nord");
        PrintSettings.Koerper = {"Arial", 10, 0, 0, 0, 0};
        PrintSettings.LineColor = 0x800000;   // dark blue
        PrintSettings.LineWidth = 2;
        // 1134 twips are 2 cm, at 567 to the centimetre.
        PrintSettings.MarginLeft = PrintSettings.MarginRight = PrintSettings.MarginTop = PrintSettings.MarginBottom = 1134;
        PrintSettings.Kopfschattierung = 0xC0C0C0;
        // Names and widths run in parallel, so a new column needs an entry in both. The eight
        // named columns add up to 10500 twips; the nameless last one has width 0.
        Printing::RowFieldNames = {"Datum", "Station", "Sorte", "Menge", "KM-Stand", "Fahrzeug", "Preis", "Schnitt", ""};
        Printing::PrintColumnWidths = {2000, 1500, 1200, 1100, 1200, 1300, 1100, 1100, 0};
    }
    void TearDown() override
    {
        Printing::PrintSettings = {};
        Printing::RowFieldNames.clear();
        Printing::PrintColumnWidths.clear();
        rows.Close();
        printers.reset();
        DatabaseTest::TearDown();
    }

    // n fuellings, one a day from 01.03.2024, the third without a Sorte.
    void addFuellings(int n)
    {
        // The 0.25 is 06:00, and with one date a day ORDER BY Datum gives back the insertion
        // order. Row 2 has KM-Stand 0 and row 4 a Schnitt of 0 with an overflow mark, so these
        // cases need n of at least 4.
        for (int i = 1; i <= n; ++i)
            insert("Tankdaten", {{"Datum", DateFromText("01.03.2024") + i - 1 + 0.25},
                                 {"Station", "Nord"},
                                 {"Sorte", i == 3 ? QVariant() : QVariant("Diesel")},
                                 {"Menge", 4000 + i},
                                 {"KM-Stand", i == 2 ? 0 : 10000 + 100 * i},
                                 {"FPtr", 1},
                                 {"Fahrzeug", "HH-Q 1"},
                                 {"Preis", 60.0 + i},
                                 {"Schnitt", i == 4 ? 0.0 : 7.5},
                                 {"#Overflow", i == 4 ? QVariant(">") : QVariant()}});
    }
    jet::Recordset& openRows()
    {
        // A second call replaces the member, so a pointer from an earlier call then sees the new
        // recordset.
        rows = db.OpenRecordset("SELECT Tankdaten.* FROM Tankdaten ORDER BY Datum");
        return rows;
    }

    static std::vector<const print::PageItem*> textsOn(const print::PrintDocument& doc, int page, const QString& text = {})
    {
        // A null text, the default, takes all texts of the page, while "" matches only empty ones.
        std::vector<const print::PageItem*> out;
        for (const print::PageItem& i : doc.page(page).items)
            if (i.kind == print::PageItem::Kind::Text && (text.isNull() || i.text == text))
                out.push_back(&i);
        return out;
    }
    static std::vector<const print::PageItem*> itemsOn(const print::PrintDocument& doc, int page,
                                                        print::PageItem::Kind kind)
    {
        std::vector<const print::PageItem*> out;
        for (const print::PageItem& i : doc.page(page).items)
            if (i.kind == kind)
                out.push_back(&i);
        return out;
    }

    std::unique_ptr<FakePrinters::Installed> printers;
    jet::Recordset rows;
};
