/*
 * Checks the text file that the report window's grid is exported to, byte by byte, along with the
 * settings and files left behind. SetUp stores the field settings and four fuellings first,
 * because open() builds the window from them and loads the rows of a date range. The tests then
 * arrange the grid, pass a path, a separator and the expected message to create(), and read the
 * file back. Ini values, ReportSelectionValues and the Printing::MakeExportTarget hook are shared
 * state that outlives a single dialog.
 */
#include "printing/export_fixture.h"
#include "report_fixture.h"
#include "reports/frmBDatei.h"
#include "reports/frmBericht.h"
#include "reports/report_model.h"
#include "reports/report_layout.h"
#include "reports/reports_state.h"
#include "shell/ini_access.h"
#include "support/ModalCloser.h"

#include <QHeaderView>
#include <QTableView>
#include <memory>

using namespace Reports;

namespace {


// The report over three fuellings of March 2024, grouped by vehicle, showing Datum, Sorte,
// Menge, Personal, Fahrzeug and Preis with the group marker.
class ReportExportTest : public ExportFixture {
protected:
    void SetUp() override
    {
        ExportFixture::SetUp();
        ReportSelectionValues = QStringList(kSelectionValueSlots);
        WriteIniValue(Q, "BFieldSettings", "101001100011100000");
        const auto add = [](double datum, const char* fahrzeug, const char* sorte, int menge, const char* personal,
                            double preis) {
            addFuelling({{"Datum", datum}, {"Fahrzeug", fahrzeug}, {"Sorte", sorte}, {"Menge", menge},
                         {"Personal", personal}, {"Preis", preis}});
        };
        // The name contains the semicolon that the first test picks as separator, and umlauts, so
        // the golden file also pins how these are written.
        add(at(4, 3, 2024, 8, 15), "HH-A 1", "Diesel", 1000, "Müller; Jürgen", 15.5);
        add(at(5, 3, 2024, 9, 0), "HH-A 1", "Super", 2050, "", 31.75);
        add(at(6, 3, 2024, 17, 30), "HH-B 2", "Super", 4000, "Ng", 62);
        add(at(6, 4, 2024), "HH-B 2", "Super", 100, "Ng", 1);   // after the range
    }

    std::unique_ptr<frmBericht> open(const QString& von = "01.03.2024", const QString& bis = "31.03.2024")
    {
        auto w = std::make_unique<frmBericht>();
        w->CreateWindowContent();
        w->txtVon->setText(von);
        w->txtBis->setText(bis);
        w->btnVonExec_Click();
        return w;
    }
    // Keys start at 1 to leave the marker column alone, and a key doubles as the header's logical
    // index. A header text that no column has moves nothing and reports no failure.
    static void moveTo(frmBericht& w, const QString& header, int position)
    {
        QHeaderView* h = w.grdDaten->horizontalHeader();
        for (int key = 1; key < w.model()->columnCount(); ++key)
            if (w.model()->headerText(key) == header)
                h->moveSection(h->visualIndex(key), position);
    }
};

// The report's "&Datei" writes the grid as it stands: moved columns in their places, the rows
// "Nur Summen" hides, the marker and the hidden Nr column, "%ZT" in the first cell.
TEST_F(ReportExportTest, TheWindowsGridIsWrittenCellByCell)
{
    auto w = open();
    ASSERT_EQ(w->lblRecords->text(), "3");
    // The leftmost target goes first, so the second move cannot displace it: Datum Sorte Menge
    // Personal Fahrzeug Preis becomes Fahrzeug Datum Sorte Menge Personal Preis, then Fahrzeug
    // Menge Datum Sorte Personal Preis.
    moveTo(*w, "Fahrzeug", 1);
    moveTo(*w, "Menge", 2);
    w->chkSummen->setChecked(true);
    ASSERT_EQ(w->rows()->rowCount(), 2);

    int shown = 0;
    {
        ModalCloser closer([&](QWidget& modal) {
            auto* d = qobject_cast<frmBDatei*>(&modal);
            ASSERT_NE(d, nullptr);
            EXPECT_FALSE(w->btnSelekt->isEnabled());
            EXPECT_EQ(d->lstTrennzeichen->currentText(), "Tab");   // the first opening
            create(*d, dir.file("bericht.csv"), ";", "Datei erzeugt");
            ++shown;
        });
        w->btnDatei->click();
        EXPECT_EQ(closer.titles(), QStringList({"Quorvel 3-Export"}));
    }
    // An ASSERT inside the lambda leaves only the lambda, so this count proves that the dialog
    // appeared once and its checks ran to the end.
    ASSERT_EQ(shown, 1);
    EXPECT_TRUE(w->btnSelekt->isEnabled());
    EXPECT_EQ(bytesOf(dir.file("bericht.csv")), bytesOf(QStringLiteral(QUORVEL_SOURCE_DIR "/tests/reports/golden/report.csv")));
    EXPECT_EQ(ReadIniValue(Q, "BExportFile", ""), dir.file("bericht.csv"));
    EXPECT_EQ(ReadIniValue(Q, "BFileContent", ""), "2");
    w->close();
}

TEST_F(ReportExportTest, WithoutGroupingTheTotalEndsTheFileAndSettingsComeBack)
{
    auto w = open();
    w->lstGliederung->setCurrentIndex(0);
    w->lstGliederung_Click();
    {
        frmBDatei d(*w, w.get());
        create(d, dir.file("summe.txt"), "Blank", "Datei erzeugt");
        d.txtDatei->setText("  " + dir.file("summe.txt") + " ");   // kept without the blanks
        d.reject();
    }
    const QList<QByteArray> lines = bytesOf(dir.file("summe.txt")).split('\n');
    ASSERT_EQ(lines.size(), 6);   // header, three fuellings, the total, and after the last CR LF nothing
    // Splitting at LF leaves the CR on the line, and the separator follows the last cell too,
    // hence the blank before it.
    EXPECT_TRUE(lines[0].startsWith("%ZT Datum Sorte Menge Personal Fahrzeug Preis Nr \r"));
    EXPECT_TRUE(lines[4].startsWith("G "));
    // The first blank closes the Preis cell, the second follows the empty Nr cell.
    EXPECT_TRUE(lines[4].endsWith("  \r"));   // a sum row has no Nr
    EXPECT_EQ(lines[5], "");

    frmBDatei again(*w, w.get());
    EXPECT_EQ(again.txtDatei->text(), dir.file("summe.txt"));
    EXPECT_EQ(again.lstTrennzeichen->currentText(), "Blank");
    w->close();
}

TEST_F(ReportExportTest, AnEmptyReportWritesNoFile)
{
    auto w = open("01.01.2020", "31.01.2020");
    ASSERT_EQ(w->lblRecords->text(), "0");
    // One target exists and one does not: an empty report must neither truncate the first nor
    // create the second.
    writeFile(dir.file("alt.csv"), "alt\r\n");
    frmBDatei d(*w, w.get());
    create(d, dir.file("alt.csv"), ";", "Keine Daten vorhanden");
    create(d, dir.file("neu.csv"), ";", "Keine Daten vorhanden");
    EXPECT_EQ(bytesOf(dir.file("alt.csv")), "alt\r\n");
    EXPECT_FALSE(QFile::exists(dir.file("neu.csv")));
    w->close();
}

TEST_F(ReportExportTest, AFileThatCannotBeWrittenKeepsTheOldOne)
{
    auto w = open();
    writeFile(dir.file("alt.csv"), "alt\r\n");
    frmBDatei d(*w, w.get());
    // Shown without a modal loop, so that isVisible() below can tell whether the dialog stayed
    // open after both failures.
    d.show();
    Printing::MakeExportTarget = [] { return std::make_unique<FailingTarget>(1, false); };
    create(d, dir.file("alt.csv"), ";",
           "Fehler beim Erstellen der Datei\rCode: No space left on device\rDie vorhandene Datei bleibt unverändert.");
    EXPECT_EQ(bytesOf(dir.file("alt.csv")), "alt\r\n");
    // The wildcard also matches names that merely begin with alt.csv, so a partial file left
    // beside the target under such a name would fail here.
    EXPECT_EQ(QDir(dir.path()).entryList({"alt.csv*"}, QDir::Files), QStringList({"alt.csv"}));
    Printing::MakeExportTarget = [] { return std::make_unique<FailingTarget>(0, true); };
    create(d, dir.file("alt.csv"), ";", "Zugriff auf Datei verweigert, möglicherweise von anderem Programm verwendet");
    EXPECT_TRUE(d.isVisible());
    d.close();
    w->close();
}

} // namespace
