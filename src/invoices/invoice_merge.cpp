/*
 * Merges invoices into the template open in a text control, from stepping through the hand-over
 * lines to printing the sums. StepToInvoice turns lines starting with "A" and "F" into an address
 * number and fuelling numbers, the kind of input FillAddressData and FillFuelData take.
 * FillFuelData looks the fuellings up, writes the table with its group rows and gathers the totals
 * per grade in totals_. FillSumData prints from those totals, so it has to run after FillFuelData
 * for the same invoice. Money stays in whole ten-thousandths until CentsText rounds it for
 * printing.
 */
#include "invoices/invoice_merge.h"

#include "invoices/document_data.h"
#include "platform/JetError.h"
#include "platform/JetTypes.h"
#include "platform/StoredLimits.h"
#include "platform/TextControl.h"
#include "shell/conversions.h"
#include "shell/field_values.h"
#include "shell/ini_access.h"
#include "shell/list_model.h"

#include <QSet>
#include <cmath>
#include <limits>

namespace Invoices {

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
// Stands for "no group value met yet" while the fuellings are walked. A stored group value with
// this very text would be taken for that state.
const QString kNoGroup = QStringLiteral("$$$%%%");
const QString kTotalName = QStringLiteral("$$$$");
const QString kPrimaryKey = QStringLiteral("PrimaryKey");
// 240 in each of the three colour bytes is a light grey, 15790320 as one number. Equal bytes make
// the order of the colour parts irrelevant.
constexpr int kGroupRowColour = 240 + 240 * 256 + 240 * 65536;

// The amounts of the fuelling table are numbers, never dates.
double NumberOf(const QVariant& v)
{
    return v.toDouble();
}

// A stored value as plain text; the program's empty date (day 0 at midnight) gives "".
QString ValueText(const QVariant& v)
{
    if (IsNull(v))
        return {};
    if (v.typeId() == QMetaType::QDateTime && DaySerialFromDateTime(v.toDateTime()) == 0)
        return {};
    const QString text = StandardText(v);
    // A value whose text is midnight counts as empty whatever its type, so no bare "00:00:00"
    // reaches the invoice.
    return text == QLatin1String("00:00:00") ? QString() : text;
}

// The text of a placeholder cell of the fuelling table. A quantity or an amount stored
// beyond its field (a damaged row, another program's value) is printed at the field's limit,
// as the sums hold theirs: the Long hundredths of Menge, the currency range of Preis.
QString FuelCellText(const QString& field, const QVariant& v)
{
    const QString plain = ValueText(v);
    if (plain.isEmpty())
        return {};
    // Menge is stored in hundredths: 4550 prints as 45.50. Preis goes through CentsText in
    // ten-thousandths: 123456 prints as 12.35. Preis/L keeps three decimals and is not held at a
    // limit.
    if (field == QLatin1String("Menge"))
        return FormatNumber(double(jet::heldLong(v)) * 0.01, QStringLiteral("0.00"));
    if (field == QLatin1String("Preis"))
        return CentsText(jet::currencyUnits(v), 1, 1);
    if (field == QLatin1String("Preis/L"))
        return FormatNumber(NumberOf(v), QStringLiteral("0.000"));
    // Only -1 reads as "Ja" and any other number as "Nein". A Null field has already returned as
    // an empty text above, so it prints neither word.
    if (field == QLatin1String("BK-Bezahlung"))
        return NumberOf(v) == -1 ? QStringLiteral("Ja") : QStringLiteral("Nein");
    return plain;
}

void ResetSearchOptions(TextControl& tx)
{
    tx.setSearchOptionArray({1, 1, 1});
}

// Edits of the control as one: the view lays the document out once, at the end, and not
// after every cell written (which made a long fuelling table take quadratic time).
class BulkEdit {
public:
    explicit BulkEdit(TextControl& tx) : tx_(tx) { tx_.beginBulkEdit(); }
    // Ending in the destructor closes the bulk edit on an early return or an exception too. A copy
    // would end the same edit twice, hence the deleted copy operations.
    ~BulkEdit() { tx_.endBulkEdit(); }
    BulkEdit(const BulkEdit&) = delete;
    BulkEdit& operator=(const BulkEdit&) = delete;

private:
    TextControl& tx_;
};

Currency heldSum(Currency a, Currency b)
{
    return Currency::fromRaw(jet::heldSum(a.raw(), b.raw()));
}

// The Nr of a number text; false for a text that is no whole number.
bool NrOf(const QString& text, qint32& nr)
{
    QString copy = text;
    nr = ParseInt32OrDefault(copy, -1);
    // -1 doubles as the parser's fallback, so a result of -1 counts as a number only when the text
    // itself says "-1".
    return nr != -1 || text.trimmed() == QLatin1String("-1");
}

} // namespace

// Each default text of SumDescriptors is passed in as the fallback of its own key, so the struct
// is the one place where the defaults are kept.
SumDescriptors LoadSumDescriptors()
{
    SumDescriptors d;
    d.sum = ReadIniValue(kQuorvel, QStringLiteral("SumDescriptor"), d.sum);
    d.partSum = ReadIniValue(kQuorvel, QStringLiteral("PartSumDescriptor"), d.partSum);
    d.mwSt = ReadIniValue(kQuorvel, QStringLiteral("MwStDescriptor"), d.mwSt);
    d.total = ReadIniValue(kQuorvel, QStringLiteral("TotalDescriptor"), d.total);
    d.netSum = ReadIniValue(kQuorvel, QStringLiteral("NetSumDescriptor"), d.netSum);
    d.netPartSum = ReadIniValue(kQuorvel, QStringLiteral("NetPartSumDescriptor"), d.netPartSum);
    d.netMwSt = ReadIniValue(kQuorvel, QStringLiteral("NetMwStDescriptor"), d.netMwSt);
    d.netTotal = ReadIniValue(kQuorvel, QStringLiteral("NetTotalDescriptor"), d.netTotal);
    return d;
}

QStringList LoadAddressDocFields(const QStringList& personalFields)
{
    QStringList names{QStringLiteral("RechnungsNr"), QStringLiteral("Heute"), QStringLiteral("DatumVon"),
                      QStringLiteral("DatumBis")};
    for (const QString& f : personalFields) {
        if (f.startsWith(QLatin1Char('#')) || f == QLatin1String("Sperre") || f == QLatin1String("Nr") ||
            f == QLatin1String("Gruppe"))
            continue;
        names << f;
    }
    return names;
}

void UpdateRechnungsNrs(QStringList& invoiceNumbers, qint32& lastNr)
{
    for (QString& number : invoiceNumbers) {
        // Testing before the increment keeps lastNr from overflowing. With lastNr 41, two invoices
        // get 42 and 43. Once the largest number has been given, or when lastNr is negative, the
        // remaining invoices get the text for -1 and lastNr stays as it is.
        if (lastNr < 0 || lastNr == std::numeric_limits<qint32>::max()) {
            number = InvoiceNumberText(-1);
            continue;
        }
        ++lastNr;
        number = InvoiceNumberText(lastNr);
    }
}

QStringList PlaceholderNames(const QStringList& addressDocFields, const QStringList& fuellingFields)
{
    QStringList names = addressDocFields + fuellingFields;
    for (const char* sum : {"Summe", "BSumme", "MwSt", "GSumme", "BMwSt", "BGSumme"})
        names << QString::fromLatin1(sum);
    for (int n = 1; n <= kGradeSlots; ++n)
        names << QStringLiteral("Summe%1").arg(n) << QStringLiteral("BSumme%1").arg(n);
    return names;
}

bool HoldsPlaceholder(const QString& text, const QStringList& names)
{
    // every word between two "%" is looked up once, so a long template costs one pass
    const QSet<QString> known(names.begin(), names.end());
    qsizetype open = text.indexOf(QLatin1Char('%'));
    while (open >= 0) {
        const qsizetype close = text.indexOf(QLatin1Char('%'), open + 1);
        if (close < 0)
            return false;
        if (known.contains(text.mid(open + 1, close - open - 1)))
            return true;
        // The closing sign may also open the next word, so the search resumes on it and not behind
        // it. In "5 % of %Summe%" the first pair encloses " of ", and only the reuse of the second
        // sign finds "Summe".
        open = close;
    }
    return false;
}

int ReplacePlaceholder(TextControl& tx, const QString& placeholder, const QString& text)
{
    // The occurrences as a search from the front meets them, one look at the document for
    // all: the search goes on behind each one replaced (so a text holding the placeholder
    // is put in once) and one character further behind each one in a table. Replaced from
    // the back, so that the positions before each replacement still hold.
    const int length = int(placeholder.size());
    QList<int> hits;
    int next = 0;
    for (int p : tx.FindTextAll(placeholder)) {
        // Drops a hit that overlaps one already taken. With a placeholder of 3 characters taken at
        // 10, next is 13 and a hit at 12 is passed over.
        if (p < next)
            continue;
        // TableAtInput answers for the input position, so the selection has to move to the hit
        // before it is asked. Zero means the hit lies outside a table.
        tx.setSelectionStart(p);
        if (tx.TableAtInput() == 0) {
            hits << p;
            next = p + length;
        } else {
            next = p + 1;
        }
    }
    for (qsizetype i = hits.size() - 1; i >= 0; --i) {
        tx.setSelectionStart(hits[i]);
        tx.setSelectionLength(length);
        tx.setSelectedText(text);
    }
    return int(hits.size());
}

QString CentsText(qint64 raw, qint64 factor, qint64 den)
{
    // ten-thousandths to cents: divide by den * 100, halves away from zero
    const __int128 n = __int128(raw) * factor;
    const __int128 d = __int128(den) * 100;
    __int128 q = n / d;
    const __int128 r = n % d;
    // Integer division cuts towards zero and the remainder has the sign of n, so its absolute
    // value decides the rounding. 12350 leaves 123 and 50, 2 * 50 reaches 100, and the result is
    // 1.24; -12350 gives -1.24. The comparison needs a positive den; the calls here pass 1, 10 or
    // 12.
    if (2 * (r < 0 ? -r : r) >= d)
        q += (n < 0) != (d < 0) ? -1 : 1;
    return FormatNumber(double(q) / 100.0, QStringLiteral("0.00"));
}

InvoiceStep StepToInvoice(const QStringList& lines, InvoicePointer& at, const QString& direction)
{
    InvoiceStep step;
    const int n = int(lines.size());
    if (n == 0)
        return step;
    auto isAddress = [&](int i) { return i >= 0 && i < n && lines.at(i).startsWith(QLatin1Char('A')); };
    auto isFuelling = [&](int i) { return i >= 0 && i < n && lines.at(i).startsWith(QLatin1Char('F')); };
    int count = 0, last = 0;
    for (int i = 0; i < n; ++i)
        if (isAddress(i)) {
            ++count;
            last = i;
        }
    int& next = at.nextAddressLine;
    auto stepBack = [&] {
        if (next > 0)
            --next;
        while (next > 0 && isFuelling(next))
            --next;
    };
    if (direction == QLatin1String(">")) {
        // next already points at the following address line, left there by the step before, so
        // only the invoice number moves. For A1, F7, A2, F8, F9 the first step shows A1 and leaves
        // next at 2. The second shows A2 with 8 and 9. A further step shows A2 again.
        if (at.documentPtr < count)
            ++at.documentPtr;
        else
            next = last;
    } else if (direction == QLatin1String(">>")) {
        at.documentPtr = count;
        next = last;
    } else if (direction == QLatin1String("<")) {
        if (at.documentPtr <= 2) {
            at.documentPtr = 1;
            next = 0;
        } else {
            --at.documentPtr;
            if (next == last)
                ++next;
            stepBack();
            stepBack();
        }
    } else {
        at.documentPtr = 1;
        next = 0;
    }
    // Also reached when the lines hold no address line at all, since next is then 0 or a line of
    // another kind. The pointer has already moved by now.
    if (!isAddress(next)) {
        step.status = InvoiceStep::Corrupt;
        return step;
    }
    step.status = InvoiceStep::Shown;
    const QString nr = lines.at(next).mid(1);
    // The result can be ignored: a text that is no whole number leaves -1, which already means an
    // address without a number. Lower numbers are brought to -1 below.
    if (!nr.isEmpty())
        NrOf(nr, step.addressNr);
    if (step.addressNr < -1)
        step.addressNr = -1;
    int j = next + 1;
    bool end = false;
    while (true) {
        if (j >= n) {
            end = true;
            break;
        }
        if (!isFuelling(j))
            break;
        const QString fuel = lines.at(j).mid(1);
        // A fuelling line without a number is passed over but does not end the invoice.
        if (!fuel.isEmpty())
            step.fuelNrs << fuel;
        if (j < n - 1) {
            ++j;
        } else {
            end = true;
            break;
        }
    }
    // After the final line there is no following address, so next rests on the last address line,
    // which lets ">" show the last invoice again.
    next = end ? last : j;
    return step;
}

InvoiceMerge::InvoiceMerge(TextControl& tx, jet::Recordset& personal, jet::Recordset& tankdaten,
                           MergeSettings settings)
    : tx_(tx), personal_(personal), tankdaten_(tankdaten), settings_(std::move(settings))
{
}

void InvoiceMerge::FillAddressData(qint32 pPtr, const QString& invoiceNumber)
{
    // When the address is not found the loop still runs: the run's dates and the invoice number
    // are filled in, and the address fields are replaced by nothing, so no placeholder text is
    // left standing in the letter.
    const bool found = pPtr >= 0 && personal_.Seek(kPrimaryKey, {pPtr});
    BulkEdit bulk(tx_);
    for (const QString& name : settings_.addressDocFields) {
        QString value;
        if (name == QLatin1String("Heute"))
            value = settings_.todayText;
        else if (name == QLatin1String("DatumVon"))
            value = settings_.datumVonText;
        else if (name == QLatin1String("DatumBis"))
            value = settings_.datumBisText;
        else if (name == QLatin1String("RechnungsNr"))
            value = invoiceNumber;
        else if (found)
            value = ValueText(personal_.value(name));
        ReplacePlaceholder(tx_, QLatin1Char('%') + name + QLatin1Char('%'), value);
    }
    ResetSearchOptions(tx_);
}

// On success the recordset stands on the fuelling, and the value() calls that follow read from
// that record. A text that is no number is refused without a seek.
bool InvoiceMerge::seekFuelling(const QString& nrText)
{
    qint32 nr = 0;
    return NrOf(nrText, nr) && tankdaten_.Seek(kPrimaryKey, {nr});
}

QString InvoiceMerge::FillFuelData(const QStringList& fuelNrs)
{
    // Clearing first keeps the amounts and grade names of the previous invoice out of this one,
    // even when the merge fails halfway.
    totals_ = {};
    totals_[0].name = kTotalName;
    try {
        // Declared inside the try block, so the bulk edit has ended before a handler builds its
        // message.
        BulkEdit bulk(tx_);
        fillFuelTable(fuelNrs);
    } catch (const TextControlError& e) {
        return QStringLiteral("Fehler beim Füllen der Daten. Code: ") + e.text();
    } catch (const jet::Error& e) {
        return QStringLiteral("Fehler beim Füllen der Daten. Code: ") + e.description();
    }
    return {};
}

void InvoiceMerge::fillFuelTable(const QStringList& fuelNrs)
{
    const MergeSettings& s = settings_;
    QString currentGrade = kTotalName;
    int currentSlot = 1;
    int slotsInUse = 0;

    int from = 0, t = 0;
    // The totals are gathered in the loop further down, so a template without a table leaves them
    // at zero.
    if (!tx_.FindTable(from, t))
        return;

    // the groups: a single group gets no group row
    int groups = 0;
    // A dry run over the fuellings counts the groups, because the rows must be inserted before
    // they are filled. Groups are runs of equal text, not different values: A, B, A makes three.
    // Missing records and Null values do not break a run, matching the main loop.
    if (s.groupingOn) {
        int changes = 0;
        QString value = kNoGroup;
        for (const QString& nr : fuelNrs) {
            if (!seekFuelling(nr))
                continue;
            const QVariant v = tankdaten_.value(s.groupField);
            if (IsNull(v))
                continue;
            const QString text = StandardText(v);
            if (value != kNoGroup && text != value)
                ++changes;
            value = text;
        }
        groups = changes > 0 ? changes + 1 : 0;
    }

    // InsertTableRows is given neither table nor row, so the input position has to be in row 1
    // first.
    tx_.setSelectionStart(tx_.TableCellStart(t, 1, 1) - 1);
    tx_.setSelectionLength(0);
    // The placeholder row itself takes the first fuelling, hence the -1: three fuellings in two
    // groups add 4 rows and fill 5. With sums only, one row per group is added and row 1 is
    // deleted at the end.
    const int rowsToAdd = s.sumsOnly ? groups : int(fuelNrs.size()) + groups - 1;
    if (rowsToAdd > 0)
        tx_.InsertTableRows(2, rowsToAdd);

    // the placeholder row: field names and literal texts by column (index 0 unused)
    const int columns = tx_.TableColumnCount(t);
    // Row 1 must be read before the loop, because the first fuelling overwrites it.
    QStringList cellFields(columns + 2), cellTexts(columns + 2);
    for (int c = 1; c <= columns; ++c) {
        const QString text = TrimBlanks(tx_.TableCellText(t, 1, c));
        if (text.size() >= 2 && text.startsWith(QLatin1Char('%')) && text.endsWith(QLatin1Char('%')))
            cellFields[c] = text.mid(1, text.size() - 2);
        else
            cellTexts[c] = text;
    }
    // The literal text beside a quantity or price column, such as a unit, is repeated in the group
    // rows. A neighbour that is itself a placeholder gives an empty text.
    auto symbol = [&](int column) { return column >= 1 && column <= columns ? cellTexts[column] : QString(); };

    // r is the row last used. With sums only it starts at 2, the first group's row, since row 1 is
    // kept until the end.
    int r = s.sumsOnly ? 2 : 0;
    QString groupValue = kNoGroup;
    qint64 groupAmount = 0; // hundredths of a litre
    Currency groupPrice;
    int gradesInGroup = 1;
    bool firstOfGroup = true;
    int amountCol = 0, priceCol = 0;

    for (const QString& nr : fuelNrs) {
        // Counted before the lookup, so that a number without a record still uses up its row and
        // the count stays in step with rowsToAdd.
        if (!s.sumsOnly)
            ++r;
        if (!seekFuelling(nr))
            continue;

        if (s.groupingOn) {
            const QVariant v = tankdaten_.value(s.groupField);
            // A fuelling with a Null group field stays in the group running at that point. Ahead
            // of the first group value, its amounts go into the first group.
            if (!IsNull(v)) {
                const QString text = StandardText(v);
                if (groupValue == kNoGroup) {
                    groupValue = text;
                } else if (text != groupValue) {
                    // The finished group's row goes directly before the current fuelling. For A,
                    // A, B the third fuelling has r = 3; r becomes 4, the group row is written to
                    // 3 and the fuelling to 4.
                    ++r;
                    InsertGroupRowData(t, r - 1, s.groupField + QStringLiteral(": ") + groupValue,
                                       gradesInGroup > 1 ? 0 : groupAmount, groupPrice, amountCol, priceCol,
                                       symbol(amountCol + 1), symbol(priceCol + 1));
                    groupValue = text;
                    groupAmount = 0;
                    groupPrice = Currency();
                    gradesInGroup = 1;
                    firstOfGroup = true;
                }
            }
        }

        // sums of stored extremes are held at the limits, as the report holds its own
        const Currency price = Currency::fromRaw(jet::currencyUnits(tankdaten_.value(QStringLiteral("Preis"))));
        // Taken from the record and not from a cell, so the invoice total is right even when the
        // table shows no Preis column.
        totals_[0].total = heldSum(totals_[0].total, price);

        const QVariant sorte = tankdaten_.value(QStringLiteral("Sorte"));
        // A Null grade counts in the invoice total only, while an empty grade text gets a slot of
        // its own under "Unbekannt".
        if (!IsNull(sorte)) {
            QString grade = StandardText(sorte);
            if (grade.isEmpty())
                grade = QStringLiteral("Unbekannt");
            if (grade != currentGrade) {
                // The group's first fuelling may well differ from the last grade of the group
                // before, so it must not count as a change within the group.
                if (!firstOfGroup)
                    ++gradesInGroup;
                // Slots fill in the order the grades first appear. A grade that returns later
                // finds its old slot by name, so its amounts are added up in one place.
                int slot = -1;
                for (int k = 1; k <= slotsInUse; ++k)
                    if (totals_[size_t(k)].name == grade)
                        slot = k;
                if (slot < 0) {
                    for (int k = 1; k <= kGradeSlots && slot < 0; ++k)
                        if (totals_[size_t(k)].name.isEmpty())
                            slot = slotsInUse = k;
                }
                // a grade beyond the last slot counts in the invoice total only
                if (slot > 0)
                    totals_[size_t(slot)].name = grade;
                currentSlot = slot;
                currentGrade = grade;
            }
            if (currentSlot > 0)
                totals_[size_t(currentSlot)].total = heldSum(totals_[size_t(currentSlot)].total, price);
        }

        // The cells are worked out with sums only too, because the group's quantity and price and
        // their columns are gathered here; just the writing is left out.
        for (int c = 1; c <= columns; ++c) {
            QString text;
            if (!cellFields[c].isEmpty()) {
                const QString& field = cellFields[c];
                const QVariant v = tankdaten_.value(field);
                text = FuelCellText(field, v);
                if (!text.isEmpty() && field == QLatin1String("Menge")) {
                    // the quantity as its cell shows it, held at the Long field's limits
                    groupAmount = jet::heldSum(groupAmount, jet::heldLong(v));
                    amountCol = c;
                }
                if (!text.isEmpty() && field == QLatin1String("Preis")) {
                    groupPrice = heldSum(groupPrice, Currency::fromRaw(jet::currencyUnits(v)));
                    priceCol = c;
                }
            } else {
                text = cellTexts[c];
            }
            if (!s.sumsOnly)
                tx_.setTableCellText(t, r, c, text);
        }
        firstOfGroup = false;
    }

    if (s.groupingOn) {
        if (!s.sumsOnly)
            ++r;
        // Closes the last group, which no change of value has closed. In a table that began with
        // one row, the row count is what suppresses the row of a single group: no row was inserted
        // for it, so r lies one past the end.
        if (groupValue != kNoGroup && tx_.TableRowCount(t) >= r)
            InsertGroupRowData(t, r, s.groupField + QStringLiteral(": ") + groupValue,
                               gradesInGroup > 1 ? 0 : groupAmount, groupPrice, amountCol, priceCol,
                               symbol(amountCol + 1), symbol(priceCol + 1));
    }
    // The placeholder row was left untouched above and goes now, once the group rows below it have
    // been written. DeleteTableRows acts on the selection, so that is put into row 1 first.
    if (s.sumsOnly) {
        tx_.setSelectionStart(tx_.TableCellStart(t, 1, 1) - 1);
        tx_.setSelectionLength(0);
        tx_.DeleteTableRows();
    }
}

void InvoiceMerge::InsertGroupRowData(int tid, int row, const QString& header, qint64 amountHundredths,
                                      Currency price, int amountCol, int priceCol, const QString& amountSymbol,
                                      const QString& priceSymbol)
{
    const int columns = tx_.TableColumnCount(tid);
    auto inRow = [columns](int column) { return column >= 1 && column <= columns; };
    tx_.setTableCellText(tid, row, 1, header);
    // a row without a quantity or price column gets no amount there
    if (amountHundredths != 0 && inRow(amountCol)) {
        tx_.setTableCellText(tid, row, amountCol, FormatNumber(double(amountHundredths) * 0.01, QStringLiteral("0.00")));
        if (inRow(amountCol + 1))
            tx_.setTableCellText(tid, row, amountCol + 1, amountSymbol);
    }
    if (inRow(priceCol)) {
        tx_.setTableCellText(tid, row, priceCol, CentsText(price.raw(), 1, 1));
        if (inRow(priceCol + 1))
            tx_.setTableCellText(tid, row, priceCol + 1, priceSymbol);
    }
    tx_.setBatchFormatting(true);
    // Start and length are asked for only now, after all texts of the row are written, because
    // each text moves the positions behind it. Columns that were never found are 0 and are
    // skipped.
    for (int column : {1, amountCol, priceCol}) {
        if (!inRow(column))
            continue;
        tx_.setSelectionStart(tx_.TableCellStart(tid, row, column) - 1);
        tx_.setSelectionLength(tx_.TableCellLength(tid, row, column));
        tx_.setSelectionAttributeA(1);
        if (column == priceCol)
            tx_.setSelectionAttributeB(1);
    }
    tx_.setTableCellAttribute(tid, row, 0, 4, kGroupRowColour);
    tx_.setBatchFormatting(false);
}

void InvoiceMerge::FillSumValue(const QString& fld, const QString& srpl1, const QString& srpl2)
{
    ResetSearchOptions(tx_);
    // Without a leading text the amount is dropped too and the placeholder simply disappears.
    // Otherwise a tab separates the text from the amount, so the template's tab stops align the
    // figures.
    const QString text =
        srpl1.isEmpty() ? QString() : QString(srpl1 + QLatin1Char('\t') + srpl2 + QStringLiteral(" €"));
    ReplacePlaceholder(tx_, fld, text);
    ResetSearchOptions(tx_);
}

void InvoiceMerge::FillSumData()
{
    const SumDescriptors& d = settings_.descriptors;
    BulkEdit bulk(tx_);
    // Two readings of one stored total are printed. For 10.00, the placeholders without "B" add
    // the tax: 10.00, 2.00 and 12.00. Those with "B" take it as contained: 8.33, 1.67 and 10.00.
    // The factors 10/12 and 2/12 follow from the rate of 20 %.
    const qint64 total = totals_[0].total.raw();
    FillSumValue(QStringLiteral("%Summe%"), d.sum, CentsText(total, 1, 1));
    FillSumValue(QStringLiteral("%BSumme%"), d.netSum, CentsText(total, 10, 12));
    // All slots are visited, unused ones included, so that their placeholders vanish from the
    // page.
    for (int n = 1; n <= kGradeSlots; ++n) {
        const SorteTotal& slot = totals_[size_t(n)];
        const bool used = !slot.name.isEmpty();
        // arg replaces just the "%1"; the outer signs belong to the placeholder, so n = 3 gives
        // "%Summe3%".
        FillSumValue(QStringLiteral("%Summe%1%").arg(n), used ? QString(d.partSum + QLatin1Char(' ') + slot.name) : QString(),
                     CentsText(slot.total.raw(), 1, 1));
        FillSumValue(QStringLiteral("%BSumme%1%").arg(n),
                     used ? QString(d.netPartSum + QLatin1Char(' ') + slot.name) : QString(),
                     CentsText(slot.total.raw(), 10, 12));
    }
    FillSumValue(QStringLiteral("%MwSt%"), d.mwSt, CentsText(total, 2, 10));
    FillSumValue(QStringLiteral("%GSumme%"), d.total, CentsText(total, 12, 10));
    FillSumValue(QStringLiteral("%BMwSt%"), d.netMwSt, CentsText(total, 2, 12));
    FillSumValue(QStringLiteral("%BGSumme%"), d.netTotal, CentsText(total, 1, 1));
}

} // namespace Invoices
