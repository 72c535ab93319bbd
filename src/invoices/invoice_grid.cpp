/*
 * Runs a query and keeps its result as the finished texts of one grid, for addresses or for
 * fuellings. SetGridHeader has to come first, since it fixes the columns that a load looks up in
 * the query. Load then turns each record into texts, adds the raw values to the running sums and
 * puts group and total rows between and after the records. Rows are held by column as indexes into
 * a shared pool of texts, with one marker per row telling records from sum rows. The model
 * functions at the end only read this store.
 */
#include "invoices/invoice_grid.h"

#include "platform/JetForwardCursor.h"
#include "platform/JetTypes.h"
#include "platform/StoredLimits.h"
#include "reports/report_fields.h"
#include "shell/conversions.h"
#include "shell/field_values.h"
#include "shell/list_model.h"

#include <cmath>

namespace Invoices {

namespace {

// The kinds of row held in markers_. Both marker() and sumLevel() translate them and treat an
// unknown kind as a record, so a new kind needs a case in each.
constexpr quint8 kRecord = 0;
constexpr quint8 kGroup = 1;
constexpr quint8 kTotal = 2;

// Dates become day serials, so that a zero date can be tested like any other number.
double NumberOf(const QVariant& v)
{
    if (v.typeId() == QMetaType::QDateTime)
        return DaySerialFromDateTime(v.toDateTime());
    return v.toDouble();
}

enum class Format : quint8 {
    Plain, Sperre, ZeroDate, Menge, Rabatt, Preis, Verbrauch, KM, PreisL, KMStand, Schnitt, BKBezahlung
};

// The grid kind picks the table, so a field name with a format in one grid is plain in the other.
// Names must match exactly.
Format FormatOf(GridKind kind, const QString& field)
{
    static const QHash<QString, Format> address{
        {"Sperre", Format::Sperre}, {"Termin1", Format::ZeroDate}, {"Termin2", Format::ZeroDate},
        {"GebDatum", Format::ZeroDate}};
    static const QHash<QString, Format> fuelling{
        {"Menge", Format::Menge},       {"Rabatt", Format::Rabatt}, {"Preis", Format::Preis},
        {"Verbrauch", Format::Verbrauch}, {"KM", Format::KM},       {"Preis/L", Format::PreisL},
        {"KM-Stand", Format::KMStand},  {"Schnitt", Format::Schnitt}, {"BK-Bezahlung", Format::BKBezahlung}};
    return (kind == GridKind::Address ? address : fuelling).value(field, Format::Plain);
}

// The text of a cell from its stored value (never Null here).
QString CellText(Format format, const QVariant& v, const QVariant& overflow)
{
    const QString plain = StandardText(v);
    switch (format) {
    case Format::Plain:
        return plain;
    case Format::Sperre:
        // Only -1 counts as set; any other number leaves the cell empty.
        return NumberOf(v) == -1 ? QStringLiteral("Sperre") : QString();
    case Format::ZeroDate:
        return NumberOf(v) == 0 ? QString() : plain;
    case Format::Menge:
        // Menge is stored in hundredths: 4550 is formatted as 45.5 with two decimals.
        return FormatNumber(NumberOf(v) * 0.01, QStringLiteral("0.00"));
    case Format::Rabatt:
        return plain == QLatin1String("0") ? QString() : plain;
    case Format::Preis:
        return plain == QLatin1String("0") ? QString() : FormatNumber(NumberOf(v), QStringLiteral("0.00"));
    case Format::Verbrauch:
        return plain == QLatin1String("0") ? QString() : FormatNumber(NumberOf(v), QStringLiteral("0.00"));
    case Format::KM:
        return NumberOf(v) == 0 ? QString() : plain;
    case Format::PreisL:
        return NumberOf(v) == 0 ? QString() : FormatNumber(NumberOf(v), QStringLiteral("0.000"));
    case Format::KMStand: {
        const double n = NumberOf(v);
        // Readings of 0 and 1 both stand for no reading. A negative one is shown without its sign
        // behind an "N": -12345 gives "N 12345".
        if (n == 0 || n == 1)
            return QStringLiteral("N.A.");
        if (n < 0)
            return QStringLiteral("N ") + (plain.startsWith(QLatin1Char('-')) ? plain.mid(1) : plain);
        return plain;
    }
    case Format::Schnitt:
        if (NumberOf(v) == 0)
            return {};
        // The overflow text comes from another field of the same record and is appended without a
        // space; a zero average drops both.
        return plain + StandardText(overflow);
    case Format::BKBezahlung:
        return NumberOf(v) == -1 ? QStringLiteral("Ja") : QStringLiteral("Nein");
    }
    return plain;
}

} // namespace

InvoiceGridModel::InvoiceGridModel(GridKind kind, QObject* parent) : SumRowsModel(parent), kind_(kind)
{
    // Puts the empty text into the pool, so the model is consistent before a header is set.
    clearRows();
}

void InvoiceGridModel::clearRows()
{
    for (auto& c : cells_)
        c.clear();
    markers_.clear();
    records_ = 0;
    // Index 0 is reserved for the empty text. The pool and its lookup table must be reset
    // together, or old indexes would point to wrong texts.
    texts_.assign(1, QString());
    textIndex_.clear();
    textIndex_.insert(QString(), 0);
}

void InvoiceGridModel::SetGridHeader(const QStringList& fields)
{
    beginResetModel();
    fields_ = fields;
    // One list per column: 0 for the marker, which stays empty because markers_ holds it, then the
    // fields, and Nr last. With 5 fields that makes 7 lists, Nr being column 6.
    cells_.assign(size_t(fields_.size()) + 2, {});
    clearRows();
    endResetModel();
}

// Returns the index of a text and adds it to the pool on first use, so repeated values such as
// station names take memory once.
quint32 InvoiceGridModel::intern(const QString& text)
{
    const auto it = textIndex_.constFind(text);
    if (it != textIndex_.constEnd())
        return it.value();
    const quint32 index = quint32(texts_.size());
    texts_.push_back(text);
    textIndex_.insert(text, index);
    return index;
}

// Expects an entry for each column up to Nr; entry 0 is ignored. Every column grows along with
// markers_, as cellText() uses one row number for both.
void InvoiceGridModel::appendRow(quint8 marker, const std::vector<QString>& cells)
{
    markers_.push_back(marker);
    for (int c = 1; c <= nrColumn(); ++c)
        cells_[size_t(c)].push_back(intern(cells[size_t(c)]));
}

// The grouping column shows the value of the group, every other column its sum or nothing. The
// total row never shows a group value.
void InvoiceGridModel::appendSumRow(quint8 marker, const FuellingGrouping& grouping, const QString& groupValue,
                                    const FuellingSums& sums)
{
    std::vector<QString> cells(size_t(nrColumn()) + 1);
    for (int c = 1; c <= nrColumn(); ++c) {
        const QString h = headerText(c);
        QString& text = cells[size_t(c)];
        if (marker == kGroup && h == grouping.field)
            text = grouping.field == QLatin1String("BK-Bezahlung") ? CardPaymentText(groupValue) : groupValue;
        else
            text = SumCellText(h, sums).value_or(QString());
    }
    appendRow(marker, cells);
}

GridLoadResult InvoiceGridModel::LoadAddresses(const jet::Database& db, const QString& sql)
{
    return Load(db, sql, {});
}

GridLoadResult InvoiceGridModel::LoadFuellings(const jet::Database& db, const QString& sql,
                                               const FuellingGrouping& grouping)
{
    return Load(db, sql, grouping);
}

// The load: one forward pass over the query. For a fuelling, the group test comes first:
// only when the grouping field is shown and the record's value is not Null, the first value
// opens the first group and a value of another text closes the running group with its row
// (while "Gliederung" is on). The record's cells and sums follow. After the last fuelling the
// running group gets its row (when a grouping field is set) and the total row comes.
GridLoadResult InvoiceGridModel::Load(const jet::Database& db, const QString& sql, const FuellingGrouping& grouping)
{
    // The reset brackets the whole load, and a database error is caught inside it, so
    // endResetModel() is reached then too. Rows read before the error stay in the model, without a
    // total row.
    beginResetModel();
    clearRows();
    GridLoadResult result;
    const bool fuellings = kind_ == GridKind::Fuelling;
    try {
        jet::ForwardCursor cursor(db, sql);
        const int n = int(fields_.size());
        std::vector<int> source(size_t(n) + 2, -1);
        std::vector<Format> formats(size_t(n) + 2, Format::Plain);
        int groupColumn = -1;
        int kmColumn = -1, mengeColumn = -1, preisColumn = -1;
        for (int k = 1; k <= n; ++k) {
            const QString& f = fields_.at(k - 1);
            source[size_t(k)] = cursor.fieldIndex(f);
            formats[size_t(k)] = FormatOf(kind_, f);
            // The grouping field may come with or without square brackets; both forms find the
            // same column.
            if (groupColumn < 0 && !grouping.field.isEmpty()
                && (grouping.field == f || grouping.field == QLatin1Char('[') + f + QLatin1Char(']')))
                groupColumn = k;
            if (fuellings && f == QLatin1String("KM")) kmColumn = k;
            if (fuellings && f == QLatin1String("Menge")) mengeColumn = k;
            if (fuellings && f == QLatin1String("Preis")) preisColumn = k;
        }
        source[size_t(n) + 1] = cursor.fieldIndex(QStringLiteral("Nr"));
        const int overflowIndex = fuellings ? cursor.fieldIndex(QStringLiteral("#Overflow")) : -1;

        FuellingSums total, group;
        QString groupValue;
        bool groupBegun = false;
        const auto closeGroup = [&] {
            if (!grouping.groupRows)
                return;   // the group sums keep running unseen until the next load
            appendSumRow(kGroup, grouping, groupValue, group);
            group = FuellingSums();
        };
        std::vector<QVariant> values(size_t(n) + 2);
        std::vector<QString> cells(size_t(n) + 2);
        while (cursor.next()) {
            // The whole record is read first, because the group test must see its value before the
            // record is added to any sum.
            for (int k = 1; k <= n + 1; ++k)
                values[size_t(k)] = source[size_t(k)] >= 0 ? cursor.value(source[size_t(k)]) : QVariant();
            // Only a change of text ends a group, so the query has to sort by the grouping field:
            // A, B, A would give three groups. A record with Null joins the running group, and
            // Nulls ahead of the first value count in the first group.
            if (groupColumn > 0 && !IsNull(values[size_t(groupColumn)])) {
                const QString text = StandardText(values[size_t(groupColumn)]);
                if (!groupBegun) {
                    groupBegun = true;
                    groupValue = text;
                } else if (text != groupValue) {
                    closeGroup();
                    groupValue = text;
                }
            }
            const QVariant overflow = overflowIndex >= 0 ? cursor.value(overflowIndex) : QVariant();
            for (int k = 1; k <= n; ++k) {
                const QVariant& v = values[size_t(k)];
                cells[size_t(k)] = IsNull(v) ? QString() : CellText(formats[size_t(k)], v, overflow);
            }
            cells[size_t(n) + 1] = StandardText(values[size_t(n) + 1]);
            // Sums use the stored values, not the formatted texts, and only for columns that are
            // shown. Null adds nothing. Kilometres and amounts are added as whole numbers and
            // prices as currency units, so no floating-point error builds up.
            if (kmColumn > 0 && !IsNull(values[size_t(kmColumn)])) {
                const qint64 km = jet::heldRound(NumberOf(values[size_t(kmColumn)]));
                total.addKm(km);
                group.addKm(km);
            }
            if (mengeColumn > 0 && !IsNull(values[size_t(mengeColumn)])) {
                const qint64 menge = jet::heldRound(NumberOf(values[size_t(mengeColumn)]));
                total.addMenge(menge);
                group.addMenge(menge);
            }
            if (preisColumn > 0 && !IsNull(values[size_t(preisColumn)])) {
                const qint64 units = jet::currencyUnits(values[size_t(preisColumn)]);
                total.addPreis(units);
                group.addPreis(units);
            }
            appendRow(kRecord, cells);
            ++records_;
        }
        // The last group has no following value to close it, so it is closed here, ahead of the
        // total. An empty result gets no sum rows, and sum rows are not counted in records_.
        if (fuellings && records_ > 0) {
            if (!grouping.field.isEmpty())
                closeGroup();
            appendSumRow(kTotal, grouping, QString(), total);
        }
        // Reached only after the full pass, so a load that broke off does not report success.
        result.ok = true;
    } catch (const jet::Error& e) {
        result.error = e.description();
    }
    result.records = records_;
    endResetModel();
    return result;
}

QString InvoiceGridModel::headerText(int column) const
{
    if (column <= 0 || column > nrColumn())
        return {};
    return column == nrColumn() ? QStringLiteral("Nr") : fields_.at(column - 1);
}

bool InvoiceGridModel::rightAligned(int column) const
{
    return kind_ == GridKind::Fuelling && column > 0 && Reports::IsRightAligned(headerText(column));
}

QString InvoiceGridModel::marker(int row) const
{
    if (row < 0 || row >= rowCount())
        return {};
    switch (markers_[size_t(row)]) {
    case kGroup: return QStringLiteral("S");
    case kTotal: return QStringLiteral("G");
    default: return {};
    }
}

QString InvoiceGridModel::cellText(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column > nrColumn())
        return {};
    if (column == 0)
        return marker(row);
    // Two steps: column and row give the index, the index gives the text.
    return texts_[cells_[size_t(column)][size_t(row)]];
}

int InvoiceGridModel::rowCount(const QModelIndex& parent) const
{
    // The rows form a flat table, so no row has children.
    return parent.isValid() ? 0 : int(markers_.size());
}

int InvoiceGridModel::columnAlignment(int column) const
{
    return int(rightAligned(column) ? Qt::AlignRight : Qt::AlignLeft);
}

SumRowsModel::SumLevel InvoiceGridModel::sumLevel(int row) const
{
    // Unlike marker(), this does not test the row; callers must pass one below rowCount().
    switch (markers_[size_t(row)]) {
    case kGroup: return SumLevel::Inner;
    case kTotal: return SumLevel::Outer;
    default: return SumLevel::None;
    }
}

QVariant InvoiceGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    // The role wants both directions in one value, so vertical centring is added to the column's
    // left or right alignment.
    if (orientation == Qt::Horizontal && role == Qt::TextAlignmentRole)
        return columnAlignment(section) | int(Qt::AlignVCenter);
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace Invoices
