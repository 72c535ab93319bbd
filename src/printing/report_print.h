#pragma once
#include "platform/Currency.h"
#include "platform/JetDatabase.h"
#include "platform/PackedInts.h"
#include "printing/list_print.h"
#include "printing/printing_state.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>
#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace print { class PrintDocument; }

// What the printout adds up of one fuelling, looked up by its Nr.
struct FuellingAmounts {
    QString grade;          // an empty grade (also a Null one) counts under the empty name
    qint64 hundredths = 0;  // Menge; Null counts 0
    Currency amount;        // Preis; Null counts 0
};

// The fuel report as its printout reads it: the shown columns in the order the user sees them
// (without the marker and the Nr column) and, for every row of the report from the first on
// (sum rows included), its marker, the Nr of its fuelling and its cell texts as shown. The
// report print dialog makes one from the report window; the preview reads nothing else of
// the report.
struct ReportPrintColumn {
    QString caption;
    qint32 width = 0;     // twips on the screen
    bool right = false;
    int key = 0;          // the column in the report's grid
};

class ReportPrintView {
public:
    virtual ~ReportPrintView() = default;
    std::vector<ReportPrintColumn> columns;
    virtual int rowCount() const = 0;
    virtual QString marker(int row) const = 0;       // "G" group sum, "S" sub-group sum, "" fuelling
    virtual qint64 nr(int row) const = 0;            // the fuelling's Nr; -1 on a sum row
    virtual QString cellText(int row, int key) const = 0;
    // True once the report was loaded again after the view was made: what the view read
    // before no longer belongs to it, and a print must stop.
    virtual bool reloaded() const { return false; }
    // Whether the report read the amounts of its fuellings (it shows Sorte, Menge and Preis).
    virtual bool holdsAmounts() const { return false; }
    // The amounts of a fuelling row as the report read them, taken as ReadFuellingAmount
    // takes them; nullopt where the report cannot tell. They are the database's as long as
    // nothing was written to it since readStamp().
    virtual std::optional<FuellingAmounts> amountsRead(int /*row*/) const { return std::nullopt; }
    virtual jet::ChangeStamp readStamp() const { return {}; }
};

// The amounts of the fuellings a report prints, found by Nr. A table keyed by Nr took some 70
// bytes a fuelling (700 MB for a report over ten million); these are kept in packed columns
// in Nr order, a few bytes a fuelling, and found by bisection.
class FuellingAmountTable {
public:
    // The fuelling's amounts; nullopt for a Nr that is not there.
    std::optional<FuellingAmounts> find(qint64 nr) const;
    size_t size() const { return nrs_.size(); }
    // Adds a fuelling; Nrs must come in ascending order (throws std::logic_error otherwise).
    void add(qint64 nr, const FuellingAmounts& amounts);

private:
    jet::PackedInts nrs_;
    jet::PackedInts grades_;   // index into gradeNames_
    jet::PackedInts hundredths_;
    jet::PackedInts amounts_;   // Currency's raw units
    QStringList gradeNames_;
};

// The amounts of the fuellings whose Nr lies in first..last, read in one pass in Nr order.
// Stored values are taken as the report grid takes them for its sum rows (held at their
// limits), so that the printed totals and the grid's agree to the cent. Throws jet::Error.
FuellingAmountTable ReadFuellingAmounts(const jet::Database& db, qint64 first, qint64 last);
// The amounts of one fuelling, taken the same way; nullopt when it is not there.
std::optional<FuellingAmounts> ReadFuellingAmount(const jet::Database& db, qint64 nr);
// The smallest and the largest Nr of the report's fuelling rows; nullopt without any.
std::optional<std::pair<qint64, qint64>> NrRange(const ReportPrintView& view);

// The totals per fuel grade: room for 31 named grades (slots 1 to 31) and the empty grade
// (slot 0). A 32nd named grade is an error. Sums are held at their limits, never overflow.
class GradeTotals {
public:
    struct Slot {
        QString name;
        qint64 hundredths = 0;
        Currency amount;
    };
    // Adds a fuelling; throws std::runtime_error for the 32nd named grade.
    void add(const FuellingAmounts& fuelling);
    void clear() { *this = GradeTotals(); }
    // The named grades seen.
    int gradeCount() const;
    qint64 totalHundredths() const;
    Currency totalAmount() const;
    const Slot& slot(int index) const { return slots_[size_t(index)]; }

private:
    std::array<Slot, 33> slots_;
    int current_ = 0;
    int taken_ = 0;
};

// The table of the report print: each shown column 1.1 times its width on the screen, never
// wrapping, right-aligned numbers, captions as heading; the filler column as in the lists.
ListTableLayout LayoutReportTable(const std::vector<ReportPrintColumn>& columns, int usableWidth);
// A width 1.1 times a screen width, in the table syntax (1000 -> "1100", 655 -> "720,5").
QString ReportColumnWidthText(qint32 screenWidth);

// The text colour of a group or sub-group sum row: its own, unless that is its background
// colour too; then black, or white on a dark background.
QColor SumRowTextColour(qint32 text, qint32 background);

// The sum lines cell by cell, so that a grade's name may hold "|" or ";": quantities with
// " L", amounts with " €", both "0.00".
QStringList GradeLineRow(const GradeTotals::Slot& slot);
QStringList GroupTotalRow(const GradeTotals& totals);    // by the number of grades
QStringList GrandTotalRow(const GradeTotals& totals);
QString GroupTotalFormat(const GradeTotals& totals);
QString GrandTotalFormat(const GradeTotals& totals);

// What the builder tells the preview while it works: the report row it adds (a new page's
// headings name the first fuelling from there on), the mode ("X" while sum lines print, "B"
// otherwise), and a turn of the event loop after each row.
struct ReportBuildHooks {
    std::function<void(int row)> rowReached;
    std::function<void(const QString& mode)> modeChanged;
    std::function<void()> yield;
};

// Builds the report print into the document: the rows of the view as one table (only the sum
// rows with "Summen"), group rows and sub-group rows in their colours, and the totals per
// grade from the fuellings themselves (lookup of a row's fuelling by the row and its Nr;
// nullopt for one that is gone). Any
// non-zero "Umbruch" ends each group with its grade lines and total and a new page (none
// after the last row); 0 ends the report with the grade lines and the grand total. Returns
// the page count; throws on an error (also when the report is loaded again while the build
// yields), leaving the document unended.
int BuildReportDocument(print::PrintDocument& doc, const ReportPrintView& view,
                        const Printing::PrintSettingsRecord& settings, qint16 sumFontSize,
                        const std::function<std::optional<FuellingAmounts>(int row, qint64 nr)>& lookup,
                        const QString& today, const ReportBuildHooks& hooks, const QMargins& printerEdges = {});
