#pragma once
#include "platform/Currency.h"
#include "platform/JetRecordset.h"

#include <QString>
#include <QStringList>
#include <array>

class TextControl;

// Merging one invoice into the invoice template shown in a TextControl: the text
// placeholders (%RechnungsNr%, %Heute%, %DatumVon%, %DatumBis% and the address fields), the
// fuelling table (the first table of the document, its row 1 the placeholder row) with group
// rows, and the sum placeholders with a fixed VAT of 20 %.
namespace Invoices {

// The texts put before the amounts of the sum placeholders.
struct SumDescriptors {
    QString sum = QStringLiteral("Summe");           // %Summe%
    QString partSum = QStringLiteral("Summe");       // %Summe1% .. %Summe50%
    QString mwSt = QStringLiteral("MwSt");           // %MwSt%
    QString total = QStringLiteral("Zahlbetrag");    // %GSumme%
    QString netSum = QStringLiteral("Summe");        // %BSumme%
    QString netPartSum = QStringLiteral("Summe");    // %BSumme1% .. %BSumme50%
    QString netMwSt = QStringLiteral("MwSt");        // %BMwSt%
    QString netTotal = QStringLiteral("Zahlbetrag"); // %BGSumme%
};

// The descriptors as stored in section "Quorvel"; an empty or missing key gives the default.
SumDescriptors LoadSumDescriptors();

// The names of the text placeholders: RechnungsNr, Heute, DatumVon, DatumBis, then the fields
// of Personal in table order without Nr, Sperre, Gruppe and the "#" fields.
QStringList LoadAddressDocFields(const QStringList& personalFields);

// Gives the loaded invoices new numbers counting on from lastNr; lastNr ends at the last
// number given. A number past the 32-bit range is given as "---".
void UpdateRechnungsNrs(QStringList& invoiceNumbers, qint32& lastNr);

// The names the merge replaces when they stand between two "%": the text placeholders
// (addressDocFields), the sum placeholders and the fields of a fuelling (the table's row).
QStringList PlaceholderNames(const QStringList& addressDocFields, const QStringList& fuellingFields);
// True when text holds at least one of the names between two "%": a template without any
// prints the same page for every invoice.
bool HoldsPlaceholder(const QString& text, const QStringList& names);

// Replaces every occurrence of placeholder outside tables by text, in document order. The
// search goes on behind the text put in, so a text holding the placeholder itself is put in
// once. Returns the number of replacements.
int ReplacePlaceholder(TextControl& tx, const QString& placeholder, const QString& text);

// The sum of one grade on the invoice (slot 0: the whole invoice, named "$$$$").
struct SorteTotal {
    QString name;
    Currency total;
};
inline constexpr int kGradeSlots = 50;
using SorteTotalSlots = std::array<SorteTotal, kGradeSlots + 1>;

// The amount raw × factor / den (raw in ten-thousandths), rounded on its own to cents
// (halves away from zero) and written "0.00".
QString CentsText(qint64 raw, qint64 factor, qint64 den);

// What one run of invoices merges with: the run's choices from the hand-over file, today's
// date and the descriptors, and the two tables the numbers are looked up in.
struct MergeSettings {
    bool groupingOn = false;
    bool sumsOnly = false;
    QString groupField;
    QString datumVonText;
    QString datumBisText;
    QString todayText;
    QStringList addressDocFields;
    SumDescriptors descriptors;
};

// Where the document window stands in the hand-over lines: the invoice shown (1-based, 0
// before the first step) and the index of the address line the next forward step shows.
struct InvoicePointer {
    int documentPtr = 0;
    int nextAddressLine = 0;
};

struct InvoiceStep {
    enum Status { NoLines, Corrupt, Shown } status = NoLines;
    qint32 addressNr = -1;   // Personal.Nr of the address line, -1 without a number
    QStringList fuelNrs;     // the Tankdaten.Nr texts of its fuelling lines
};

// One navigation step over the hand-over lines: "<<" first, "<" previous, ">" next, ">>"
// last. The pointer moves unless the lines are empty; Corrupt when the target line is no
// address line.
InvoiceStep StepToInvoice(const QStringList& lines, InvoicePointer& at, const QString& direction);

class InvoiceMerge {
public:
    // personal and tankdaten are table-type recordsets of Personal and Tankdaten with the
    // index "PrimaryKey"; they must outlive the merge.
    InvoiceMerge(TextControl& tx, jet::Recordset& personal, jet::Recordset& tankdaten, MergeSettings settings);

    const MergeSettings& settings() const { return settings_; }

    // The text placeholders for the address with Personal.Nr pPtr (negative: none) under the
    // invoice number text. Database errors reach the caller.
    void FillAddressData(qint32 pPtr, const QString& invoiceNumber);
    // The fuelling table of the fuellings (Tankdaten.Nr texts, in order) and the totals of the
    // invoice. Empty when all went well, else the message to show; what was written stays.
    QString FillFuelData(const QStringList& fuelNrs);
    // The sum placeholders from the totals FillFuelData gathered.
    void FillSumData();

    const SorteTotalSlots& SorteTotals() const { return totals_; }

private:
    void fillFuelTable(const QStringList& fuelNrs);
    void InsertGroupRowData(int tid, int row, const QString& header, qint64 amountHundredths, Currency price,
                            int amountCol, int priceCol, const QString& amountSymbol, const QString& priceSymbol);
    void FillSumValue(const QString& fld, const QString& srpl1, const QString& srpl2);
    bool seekFuelling(const QString& nrText);

    TextControl& tx_;
    jet::Recordset& personal_;
    jet::Recordset& tankdaten_;
    MergeSettings settings_;
    SorteTotalSlots totals_;
};

} // namespace Invoices
