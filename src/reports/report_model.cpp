#include "reports/report_model.h"

#include "platform/JetForwardCursor.h"
#include "platform/JetTypes.h"
#include "platform/StoredLimits.h"
#include "reports/report_fields.h"
#include "shell/conversions.h"
#include "shell/fuelling_sums.h"
#include "shell/list_model.h"

#include <cmath>
#include <cstring>
#include <tuple>

namespace Reports {

namespace {

const QString kMixedGrades = QStringLiteral("$$$%%%");

qint64 bitsOf(double d)
{
    qint64 bits;
    std::memcpy(&bits, &d, sizeof bits);
    return bits;
}

double doubleOf(qint64 bits)
{
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// The scales of Hundredths and Thousandths; a value is read back as its whole number divided
// by its scale, the very division keptReal checks.
constexpr double kHundredths = 100.0;
constexpr double kThousandths = 1000.0;
// below 2^53 every whole number is a double of its own
constexpr double kExactWhole = 9007199254740992.0;

} // namespace

double ReportGridModel::realOf(Tag tag, qint64 value)
{
    switch (tag) {
    case Tag::Hundredths: return double(value) / kHundredths;
    case Tag::Thousandths: return double(value) / kThousandths;
    default: return doubleOf(value);
    }
}

std::pair<ReportGridModel::Tag, qint64> ReportGridModel::keptReal(double d)
{
    for (const auto& [tag, scale] : {std::pair{Tag::Hundredths, kHundredths}, std::pair{Tag::Thousandths, kThousandths}}) {
        const double scaled = d * scale;
        if (!(std::fabs(scaled) < kExactWhole))   // also NaN and the infinities
            continue;
        const qint64 whole = std::llround(scaled);
        if (bitsOf(realOf(tag, whole)) == bitsOf(d))   // read back bit for bit
            return {tag, whole};
    }
    return {Tag::Real, bitsOf(d)};
}

// Sums of one group or sub-group: the held sums of both fuelling grids, and the consumption
// as a double, as it is stored, for its average.
struct ReportGridModel::Accumulators : FuellingSums {
    double verbrauch = 0;
    int verbrauchCount = 0;
    // the grade tracker: no grade seen, one grade (its text index), or several
    enum class Grades { None, One, Several } grades = Grades::None;
    quint32 grade = 0;

    void clear() { *this = Accumulators(); }
    void addGrade(quint32 textIndex, bool emptyText)
    {
        if (grades == Grades::None) {
            if (!emptyText) {
                grades = Grades::One;
                grade = textIndex;
            }
        } else if (grades == Grades::One && grade != textIndex) {
            grades = Grades::Several;
        }
    }
};

ReportGridModel::ReportGridModel(QObject* parent) : SumRowsModel(parent)
{
    texts_.emplace_back();
    textIndex_.insert(QByteArray(""), 0);
}

ReportGridModel::~ReportGridModel() = default;

void ReportGridModel::clearRows()
{
    rows_.clear();
    sums_.clear();
    sumRowIndexes_.clear();
    dataRows_ = 0;
    for (Column& c : columns_)
        c.clear();
    overflow_.clear();
    texts_.resize(1);
    textIndex_.clear();
    textIndex_.insert(QByteArray(""), 0);
}

void ReportGridModel::SetGridHeader(const QStringList& shownFields)
{
    beginResetModel();
    clearRows();
    shown_ = shownFields;
    columns_.assign(size_t(shown_.size()) + 2, Column());
    static const QHash<QString, Format> formats{
        {"Menge", Format::Menge},   {"FPtr", Format::ZeroEmpty},      {"PPtr", Format::ZeroEmpty},
        {"Rabatt", Format::ZeroEmpty}, {"Preis", Format::Preis},      {"KM", Format::KM},
        {"Verbrauch", Format::Verbrauch}, {"Preis/L", Format::PreisL}, {"KM-Stand", Format::KMStand},
        {"Schnitt", Format::Schnitt}, {"BK-Bezahlung", Format::BKBezahlung}};
    keepOverflow_ = false;
    nrSource_ = nrColumn();
    sorteColumn_ = mengeColumn_ = preisColumn_ = -1;
    readStamp_ = {};
    for (int k = 1; k <= int(shown_.size()); ++k) {
        columns_[size_t(k)].format = formats.value(shown_.at(k - 1), Format::Plain);
        if (columns_[size_t(k)].format == Format::Schnitt)
            keepOverflow_ = true;
    }
    endResetModel();
}

QString ReportGridModel::headerText(int column) const
{
    if (column <= 0 || column > nrColumn())
        return {};
    return column == nrColumn() ? QStringLiteral("Nr") : shown_.at(column - 1);
}

int ReportGridModel::columnAlignment(int column) const
{
    if (column <= 0 || column >= nrColumn())
        return 0;
    return IsRightAligned(shown_.at(column - 1)) ? int(Qt::AlignRight) : int(Qt::AlignLeft);
}

quint32 ReportGridModel::intern(const QByteArray& utf8)
{
    const auto it = textIndex_.constFind(utf8);
    if (it != textIndex_.constEnd())
        return it.value();
    const quint32 index = quint32(texts_.size());
    const QByteArray copy(utf8.constData(), utf8.size());
    texts_.push_back(QString::fromUtf8(copy));
    textIndex_.insert(copy, index);
    return index;
}

QString ReportGridModel::plainText(const Column& c, size_t i) const
{
    const qint64 v = c.value(i);
    switch (c.tag(i)) {
    case Tag::Null:
        return {};
    case Tag::Integer:
        return c.isDate ? StandardText(jet::fromSerial(double(v))) : QString::number(v);
    case Tag::Real:
    case Tag::Hundredths:
    case Tag::Thousandths:
        return c.isDate ? StandardText(jet::fromSerial(realOf(c.tag(i), v))) : StandardText(realOf(c.tag(i), v));
    case Tag::Currency:
        return StandardText(double(v) / 10000.0);
    case Tag::Text:
        return texts_[size_t(v)];
    }
    return {};
}

QString ReportGridModel::dataCellText(int dataIndex, int column) const
{
    const Column& c = valuesOf(column);
    const size_t i = size_t(dataIndex);
    const Tag tag = c.tag(i);
    if (tag == Tag::Null)
        return {};
    const bool numeric = tag == Tag::Integer || isReal(tag) || tag == Tag::Currency;
    if (c.format == Format::Plain || !numeric)
        return plainText(c, i);
    const double v = tag == Tag::Integer ? double(c.value(i))
                     : isReal(tag)       ? realOf(tag, c.value(i))
                                         : double(c.value(i)) / 10000.0;
    switch (c.format) {
    case Format::Plain:
        break;
    case Format::Menge:
        return FormatNumber(v * 0.01, QStringLiteral("0.00"));
    case Format::ZeroEmpty: {
        const QString t = plainText(c, i);
        return t == QLatin1String("0") ? QString() : t;
    }
    case Format::Preis:
        return v == 0 ? QString() : FormatNumber(v, QStringLiteral("0.00"));
    case Format::KM:
        return v == 0 ? QString() : plainText(c, i);
    case Format::Verbrauch:
        return v == 0 ? QString() : FormatNumber(v, QStringLiteral("0.00"));
    case Format::PreisL:
        return v == 0 ? QString() : FormatNumber(v, QStringLiteral("0.000"));
    case Format::KMStand:
        if (v == 0 || v == 1)
            return QStringLiteral("N.A.");
        if (v < 0)
            // negated unsigned: the lowest 64-bit number has no negative
            return QStringLiteral("N ")
                   + (tag == Tag::Integer ? QString::number(0 - quint64(c.value(i))) : StandardText(-v));
        return plainText(c, i);
    case Format::Schnitt:
        if (v == 0)
            return {};
        return keepOverflow_ ? plainText(c, i) + plainText(overflow_, i) : plainText(c, i);
    case Format::BKBezahlung:
        if (v == 0)
            return QStringLiteral("Nein");
        if (v == -1)
            return QStringLiteral("Ja");
        return plainText(c, i);
    }
    return plainText(c, i);
}

ReportGridModel::RowRef ReportGridModel::rowRef(int row) const
{
    const qint64 r = rows_[size_t(row)];
    const size_t above = size_t(r >> 1);
    return (r & 1) ? RowRef{true, above} : RowRef{false, size_t(row) - above};
}

const ReportGridModel::Column& ReportGridModel::valuesOf(int column) const
{
    return columns_[size_t(column == nrColumn() ? nrSource_ : column)];
}

RowKind ReportGridModel::rowKind(int row) const
{
    const RowRef r = rowRef(row);
    return r.sum ? sums_[r.index].kind : RowKind::Data;
}

QString ReportGridModel::marker(int row) const
{
    switch (rowKind(row)) {
    case RowKind::Data: return {};
    case RowKind::SubSum: return QStringLiteral("S");
    case RowKind::GroupSum: return QStringLiteral("G");
    }
    return {};
}

QString ReportGridModel::cellText(int row, int column) const
{
    if (row < 0 || row >= int(rows_.size()) || column < 0 || column > nrColumn())
        return {};
    if (column == 0)
        return marker(row);
    const RowRef r = rowRef(row);
    if (r.sum)
        return sums_[r.index].cells.at(column - 1);
    return dataCellText(int(r.index), column);
}

qint64 ReportGridModel::rowNr(int row) const
{
    const RowRef r = rowRef(row);
    if (r.sum)
        return -1;
    const Column& c = valuesOf(nrColumn());
    return c.tag(r.index) == Tag::Integer ? c.value(r.index) : -1;
}

qint64 ReportGridModel::hundredthsAt(const Column& c, size_t i)
{
    const Tag tag = c.tag(i);
    // stored values beyond any quantity are held at the limits, the sums too
    return tag == Tag::Integer ? c.value(i) : isReal(tag) ? jet::heldRound(realOf(tag, c.value(i))) : 0;
}

qint64 ReportGridModel::unitsAt(const Column& c, size_t i)
{
    const Tag tag = c.tag(i);
    const qint64 v = c.value(i);
    return tag == Tag::Currency ? v
           : tag == Tag::Integer ? jet::currencyUnitsOfWhole(v)
           : isReal(tag)         ? jet::currencyUnitsOfReal(realOf(tag, v))
                                 : 0;
}

bool ReportGridModel::holdsFigures() const
{
    return sorteColumn_ > 0 && mengeColumn_ > 0 && preisColumn_ > 0;
}

std::optional<ReportGridModel::FuellingFigures> ReportGridModel::figuresOf(int row) const
{
    if (!holdsFigures() || row < 0 || row >= int(rows_.size()))
        return std::nullopt;
    const RowRef r = rowRef(row);
    if (r.sum)
        return std::nullopt;
    const Column& sorte = columns_[size_t(sorteColumn_)];
    const Column& menge = columns_[size_t(mengeColumn_)];
    FuellingFigures f;
    switch (sorte.tag(r.index)) {
    case Tag::Null: break;
    case Tag::Text: f.grade = texts_[size_t(sorte.value(r.index))]; break;
    // a number in a text field reads as SQLite's text of it, which only a whole number's is ours
    case Tag::Integer: f.grade = QString::number(sorte.value(r.index)); break;
    default: return std::nullopt;
    }
    // a Menge converted to Currency units on reading no longer holds its stored hundredths
    if (menge.tag(r.index) == Tag::Currency)
        return std::nullopt;
    f.hundredths = hundredthsAt(menge, r.index);
    f.units = unitsAt(columns_[size_t(preisColumn_)], r.index);
    return f;
}

int ReportGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(rows_.size());
}

SumRowsModel::SumLevel ReportGridModel::sumLevel(int row) const
{
    switch (rowKind(row)) {
    case RowKind::GroupSum: return SumLevel::Outer;
    case RowKind::SubSum: return SumLevel::Inner;
    default: return SumLevel::None;
    }
}

QVariant ReportGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return headerText(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

void ReportGridModel::appendSumRow(RowKind kind, const ReportLoadRequest& request, const QString& value,
                                   const Accumulators& acc)
{
    const QString& field = kind == RowKind::GroupSum ? request.layoutOrder : request.subLayoutOrder;
    const bool cardPayment = field.compare(QLatin1String("BK-Bezahlung"), Qt::CaseInsensitive) == 0;
    const QString shownValue = cardPayment ? CardPaymentText(value) : value;
    SumRow sum{kind, {}};
    sum.cells.reserve(nrColumn());
    for (int column = 1; column <= nrColumn(); ++column) {
        const QString h = headerText(column);
        QString text;
        if (!field.isEmpty() && h.compare(field, Qt::CaseInsensitive) == 0) {
            text = shownValue;
        } else if (std::optional<QString> sum = SumCellText(h, acc)) {
            text = std::move(*sum);
        } else if (h == QLatin1String("Verbrauch")) {
            if (acc.grades != Accumulators::Grades::Several && acc.verbrauchCount != 0) {
                const double average = acc.verbrauch / acc.verbrauchCount;
                if (average != 0)
                    text = FormatNumber(average, QStringLiteral("0.00"));
            }
        } else if (h == QLatin1String("Datum") && request.groupMarker) {
            if (kind == RowKind::GroupSum && field.isEmpty())
                text = QStringLiteral("Gesamt: ") + value;
            else
                text = field + QStringLiteral(": ") + shownValue;
        }
        sum.cells << text;
    }
    sumRowIndexes_.push_back(int(rows_.size()));
    rows_.push_back(qint64(sums_.size()) * 2 + 1);
    sums_.push_back(std::move(sum));
}

// Reads the values of one record into the columns, keeping the last text of each text column
// so that a run of equal texts costs a comparison, not a lookup.
class ReportGridModel::Reader {
public:
    Reader(ReportGridModel& m, jet::ForwardCursor& cursor) : m_(m), cursor_(cursor) {}

    int fieldIndex(const QString& name) const { return cursor_.fieldIndex(name); }

    void prepare(Column& c, int cursorIndex)
    {
        sources_.push_back({&c, cursorIndex, {}, 0});
        const jet::FieldType type = cursorIndex >= 0 ? jet::fieldTypeOf(cursor_.declaredType(cursorIndex))
                                                     : jet::FieldType::Text;
        c.isDate = cursorIndex >= 0 && type == jet::FieldType::Date && !cursor_.declaredType(cursorIndex).isEmpty();
        c.isCurrency = cursorIndex >= 0 && type == jet::FieldType::Currency && !cursor_.declaredType(cursorIndex).isEmpty();
    }

    void readRow()
    {
        for (Source& s : sources_) {
            Tag tag = Tag::Null;
            qint64 value = 0;
            if (s.index >= 0) {
                switch (cursor_.type(s.index)) {
                case jet::ForwardCursor::Type::Null:
                    break;
                case jet::ForwardCursor::Type::Integer:
                    value = cursor_.integer(s.index);
                    tag = Tag::Integer;
                    if (s.column->isCurrency) {
                        value = jet::currencyUnitsOfWhole(value);
                        tag = Tag::Currency;
                    }
                    break;
                case jet::ForwardCursor::Type::Real: {
                    const double d = cursor_.real(s.index);
                    if (s.column->isCurrency) {
                        value = jet::currencyUnitsOfReal(d);
                        tag = Tag::Currency;
                    } else {
                        std::tie(tag, value) = keptReal(d);
                    }
                    break;
                }
                case jet::ForwardCursor::Type::Text:
                case jet::ForwardCursor::Type::Blob: {
                    const QByteArray text = cursor_.textView(s.index);
                    if (!s.hasLast || text != s.lastText) {
                        s.lastIndex = m_.intern(text);
                        s.lastText = QByteArray(text.constData(), text.size());
                        s.hasLast = true;
                    }
                    value = s.lastIndex;
                    tag = Tag::Text;
                    break;
                }
                }
            }
            s.column->push_back(tag, value);
        }
    }

private:
    struct Source {
        Column* column;
        int index;
        QByteArray lastText;
        quint32 lastIndex;
        bool hasLast = false;
    };
    ReportGridModel& m_;
    jet::ForwardCursor& cursor_;
    std::vector<Source> sources_;
};

// The load: one forward pass over the query.
// - Group test, only when the grouping field is shown and the record's value is not Null:
//   the first value is taken; a different text notes a group change, and with a sub-grouping
//   a sub-group sum row becomes owed.
// - Sub-group test, alike for the sub-grouping field: a different text writes the sub-group
//   sum row at once (still with the old value) and pays what was owed.
// - A sub-group sum row still owed is written, then the group sum row of a change.
// - The record's values go into the data row and into the sums after the sum rows it
//   triggered, so a sum row holds exactly the data rows above it since the previous one.
// - After the last record: a sub-group sum row when there is a sub-grouping, and a group sum
//   row in every case (without grouping the total of the whole result).
ReportLoadResult ReportGridModel::Load(const jet::Database& db, const ReportLoadRequest& request)
{
    SetGridHeader(request.shownFields);
    beginResetModel();
    ReportLoadResult result;
    try {
        // taken before the first row is read: a write while the rows are read makes it old
        readStamp_ = db.changeStamp();
        jet::ForwardCursor cursor(db, request.sql);
        Reader reader(*this, cursor);
        const int n = int(shown_.size());
        int groupColumn = -1;
        int subColumn = -1;
        int kmColumn = -1, verbrauchColumn = -1;
        for (int k = 1; k <= n; ++k) {
            const QString& f = shown_.at(k - 1);
            reader.prepare(columns_[size_t(k)], reader.fieldIndex(f));
            if (!request.layoutOrder.isEmpty() && f.compare(request.layoutOrder, Qt::CaseInsensitive) == 0 && groupColumn < 0)
                groupColumn = k;
            if (!request.subLayoutOrder.isEmpty() && f.compare(request.subLayoutOrder, Qt::CaseInsensitive) == 0 && subColumn < 0)
                subColumn = k;
            if (f == QLatin1String("Menge")) mengeColumn_ = k;
            else if (f == QLatin1String("Preis")) preisColumn_ = k;
            else if (f == QLatin1String("KM")) kmColumn = k;
            else if (f == QLatin1String("Verbrauch")) verbrauchColumn = k;
            else if (f == QLatin1String("Sorte")) sorteColumn_ = k;
        }
        // a shown Nr field holds the Nr column's values already
        const int shownNr = int(shown_.indexOf(QStringLiteral("Nr"))) + 1;
        if (shownNr > 0)
            nrSource_ = shownNr;
        else
            reader.prepare(columns_[size_t(n + 1)], reader.fieldIndex(QStringLiteral("Nr")));
        if (keepOverflow_)
            reader.prepare(overflow_, reader.fieldIndex(QStringLiteral("#Overflow")));

        Accumulators group, sub;
        QString groupValue, subValue;
        // the stored form of the last grouping values, so that an unchanged value costs no text
        struct Last { Tag tag = Tag::Null; qint64 value = 0; QString text; bool set = false; };
        Last lastGroup, lastSub;
        const auto textOf = [this](int column, size_t i, Last& last) -> const QString& {
            const Column& c = columns_[size_t(column)];
            if (!last.set || last.tag != c.tag(i) || last.value != c.value(i)) {
                last.tag = c.tag(i);
                last.value = c.value(i);
                last.text = plainText(c, i);
                last.set = true;
            }
            return last.text;
        };
        const bool hasSub = !request.subLayoutOrder.isEmpty();

        while (cursor.next()) {
            reader.readRow();
            const size_t i = size_t(dataRows_);
            bool groupChange = false;
            bool subOwed = false;
            QString newGroup;
            if (groupColumn > 0 && columns_[size_t(groupColumn)].tag(i) != Tag::Null) {
                const QString& t = textOf(groupColumn, i, lastGroup);
                if (groupValue.isEmpty()) {
                    groupValue = t;
                } else if (t != groupValue) {
                    groupChange = true;
                    newGroup = t;
                    subOwed = hasSub;
                }
            }
            if (subColumn > 0 && columns_[size_t(subColumn)].tag(i) != Tag::Null) {
                const QString& t = textOf(subColumn, i, lastSub);
                if (subValue.isEmpty()) {
                    subValue = t;
                } else if (t != subValue) {
                    appendSumRow(RowKind::SubSum, request, subValue, sub);
                    sub.clear();
                    subValue = t;
                    subOwed = false;
                }
            }
            if (subOwed) {
                appendSumRow(RowKind::SubSum, request, subValue, sub);
                sub.clear();
            }
            if (groupChange) {
                appendSumRow(RowKind::GroupSum, request, groupValue, group);
                group.clear();
                groupValue = newGroup;
            }

            const auto numberAt = [this, i](int column, Tag& tag) -> qint64 {
                const Column& c = columns_[size_t(column)];
                tag = c.tag(i);
                return c.value(i);
            };
            Tag tag;
            if (mengeColumn_ > 0) {
                const qint64 hundredths = hundredthsAt(columns_[size_t(mengeColumn_)], i);
                group.addMenge(hundredths);
                sub.addMenge(hundredths);
            }
            if (preisColumn_ > 0) {
                const qint64 units = unitsAt(columns_[size_t(preisColumn_)], i);
                group.addPreis(units);
                sub.addPreis(units);
            }
            if (kmColumn > 0) {
                const qint64 v = numberAt(kmColumn, tag);
                const qint64 km = tag == Tag::Integer ? v : isReal(tag) ? jet::heldRound(realOf(tag, v)) : 0;
                group.addKm(km);
                sub.addKm(km);
            }
            if (verbrauchColumn > 0) {
                const qint64 v = numberAt(verbrauchColumn, tag);
                const double d = isReal(tag) ? realOf(tag, v) : tag == Tag::Integer ? double(v) : 0.0;
                if (isReal(tag) || tag == Tag::Integer) {
                    group.verbrauch += d;
                    sub.verbrauch += d;
                    if (d != 0) {
                        ++group.verbrauchCount;
                        ++sub.verbrauchCount;
                    }
                }
            }
            if (sorteColumn_ > 0) {
                const Column& c = columns_[size_t(sorteColumn_)];
                if (c.tag(i) != Tag::Null) {
                    const quint32 index = c.tag(i) == Tag::Text ? quint32(c.value(i)) : intern(plainText(c, i).toUtf8());
                    const bool empty = index == 0;
                    group.addGrade(index, empty);
                    sub.addGrade(index, empty);
                }
            }
            rows_.push_back(qint64(sums_.size()) * 2);
            ++dataRows_;
        }
        if (dataRows_ > 0) {
            if (hasSub)
                appendSumRow(RowKind::SubSum, request, subValue, sub);
            appendSumRow(RowKind::GroupSum, request, groupValue, group);
        }
        result.ok = true;
    } catch (const jet::Error& e) {
        result.error = e.description();
    } catch (const std::exception& e) {
        result.error = QString::fromLocal8Bit(e.what());
    }
    result.fuellings = dataRows_;
    endResetModel();
    return result;
}

// ---- "Nur Summen" ------------------------------------------------------------------------

ReportRowsFilter::ReportRowsFilter(QObject* parent) : QAbstractProxyModel(parent) {}

ReportGridModel* ReportRowsFilter::grid() const
{
    return static_cast<ReportGridModel*>(sourceModel());
}

void ReportRowsFilter::setSourceModel(QAbstractItemModel* source)
{
    beginResetModel();
    if (sourceModel())
        disconnect(sourceModel(), nullptr, this, nullptr);
    QAbstractProxyModel::setSourceModel(source);
    if (source) {
        connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
        connect(source, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
        connect(source, &QAbstractItemModel::dataChanged, this,
                [this](const QModelIndex& a, const QModelIndex& b) {
                    const QModelIndex pa = mapFromSource(a);
                    const QModelIndex pb = mapFromSource(b);
                    if (pa.isValid() && pb.isValid())
                        emit dataChanged(pa, pb);
                });
    }
    endResetModel();
}

void ReportRowsFilter::setSumsOnly(bool on)
{
    if (on == sumsOnly_)
        return;
    beginResetModel();
    sumsOnly_ = on;
    endResetModel();
}

QModelIndex ReportRowsFilter::mapToSource(const QModelIndex& proxy) const
{
    if (!proxy.isValid() || !grid())
        return {};
    const int row = sumsOnly_ ? grid()->sumRows()[size_t(proxy.row())] : proxy.row();
    return grid()->index(row, proxy.column());
}

QModelIndex ReportRowsFilter::mapFromSource(const QModelIndex& source) const
{
    if (!source.isValid())
        return {};
    if (!sumsOnly_)
        return index(source.row(), source.column());
    const auto& sums = grid()->sumRows();
    const auto it = std::lower_bound(sums.begin(), sums.end(), source.row());
    if (it == sums.end() || *it != source.row())
        return {};
    return index(int(it - sums.begin()), source.column());
}

QModelIndex ReportRowsFilter::index(int row, int column, const QModelIndex& parent) const
{
    if (parent.isValid() || row < 0 || column < 0 || row >= rowCount() || column >= columnCount())
        return {};
    return createIndex(row, column);
}

int ReportRowsFilter::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !grid())
        return 0;
    return sumsOnly_ ? int(grid()->sumRows().size()) : grid()->rowCount();
}

int ReportRowsFilter::columnCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !grid())
        return 0;
    return grid()->columnCount();
}

} // namespace Reports

namespace Reports {

QVariant ReportRowsFilter::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!grid())
        return {};
    if (orientation == Qt::Horizontal)
        return grid()->headerData(section, orientation, role);
    if (role == Qt::DisplayRole && sumsOnly_ && section >= 0 && section < rowCount())
        return grid()->sumRows()[size_t(section)] + 1;
    return grid()->headerData(section, orientation, role);
}

} // namespace Reports
