#include "shell/list_model.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QLocale>
#include <QTimer>

namespace {
// A slice of keying between two turns of the event loop: short enough that typing and
// scrolling do not notice it.
constexpr int kSliceMs = 15;
constexpr int kSliceRows = 4096;

// The default locale without digit grouping, made again only when the default changes: a
// list or an export writes millions of numbers.
const QLocale& numberLocale()
{
    thread_local QLocale base;
    thread_local QLocale ungrouped = [] {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        return l;
    }();
    const QLocale now;
    if (now != base) {
        base = now;
        ungrouped = now;
        ungrouped.setNumberOptions(QLocale::OmitGroupSeparator);
    }
    return ungrouped;
}
} // namespace

QString StandardText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        const QString date = dt.date().toString(QStringLiteral("dd.MM.yyyy"));
        const QTime t = dt.time();
        if (t.hour() == 0 && t.minute() == 0 && t.second() == 0)
            return date;
        return date + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double:
    case QMetaType::Float:
        return numberLocale().toString(value.toDouble(), 'f', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Short:
        return QString::number(value.toLongLong());
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("-1") : QStringLiteral("0");
    case QMetaType::QString:
        return *static_cast<const QString*>(value.constData());
    default:
        return value.toString();
    }
}

ListModel::ListModel(QObject* parent) : QAbstractTableModel(parent), keying_(new QTimer(this))
{
    connect(keying_, &QTimer::timeout, this, &ListModel::keySlice);
}

void ListModel::setColumns(std::vector<ListColumn> columns)
{
    beginResetModel();
    columns_ = std::move(columns);
    highlighted_ = -1;
    mapFields();
    endResetModel();
}

void ListModel::setRecordset(jet::Recordset recordset)
{
    beginResetModel();
    keying_->stop();
    recordset_ = std::move(recordset);
    stepping_ = recordset_.isOpen() && !recordset_.KeysComplete();
    shownRows_ = stepping_ ? recordset_.KeyedCount() : 0;
    mapFields();
    endResetModel();
    if (!keyingDeferred_)
        StartKeying();
}

void ListModel::StartKeying()
{
    if (stepping_ && recordset_.isOpen() && !keying_->isActive())
        keying_->start();
}

void ListModel::keySlice()
{
    if (!stepping_ || !recordset_.isOpen()) {
        keying_->stop();
        return;
    }
    try {
        QElapsedTimer slice;
        slice.start();
        while (!recordset_.KeyMore(kSliceRows) && slice.elapsed() < kSliceMs) {
        }
    } catch (const jet::Error& e) {
        // the rows keyed so far stay; the window says why the others are missing
        if (dataError_)
            dataError_(e);
    }
    ShowKeyedRows();
}

void ListModel::ShowKeyedRows()
{
    if (!stepping_ || !recordset_.isOpen())
        return;
    const int keyed = recordset_.KeyedCount();
    if (keyed > shownRows_) {
        beginInsertRows({}, shownRows_, keyed - 1);
        shownRows_ = keyed;
        endInsertRows();
    }
    if (recordset_.KeysComplete()) {
        stepping_ = false;
        keying_->stop();
        emit keysComplete();
    }
}

void ListModel::clearRecordset()
{
    beginResetModel();
    keying_->stop();
    stepping_ = false;
    recordset_ = jet::Recordset();
    mapFields();
    endResetModel();
}

void ListModel::mapFields()
{
    fieldOf_.assign(columns_.size(), -1);
    if (!recordset_.isOpen())
        return;
    for (size_t c = 0; c < columns_.size(); ++c)
        if (!columns_[c].field.isEmpty())
            fieldOf_[c] = recordset_.fieldIndex(columns_[c].field);
}

int ListModel::recordCount() const { return recordset_.isOpen() ? recordset_.RecordCount() : 0; }

void ListModel::setHeaderHighlight(int column)
{
    highlighted_ = column;
    if (!columns_.empty())
        emit headerDataChanged(Qt::Horizontal, 0, int(columns_.size()) - 1);
}

QVariant ListModel::rawValue(int row, int column) const
{
    if (column < 0 || column >= int(fieldOf_.size()) || fieldOf_[column] < 0)
        return {};
    return recordset_.valueAt(row, fieldOf_[column]);
}

QVariant ListModel::fieldValue(int row, const QString& field) const
{
    if (!recordset_.isOpen())
        return {};
    const int f = recordset_.fieldIndex(field);
    return f < 0 ? QVariant() : recordset_.valueAt(row, f);
}

void ListModel::DeleteCurrent()
{
    // the delete keys the whole query first: the view hears of those rows before
    if (stepping_) {
        recordset_.RecordCount();
        ShowKeyedRows();
    }
    const int row = recordset_.AbsolutePosition();
    if (row < 0) {
        recordset_.Delete();   // reports that there is no current record
        return;
    }
    // The view must hear of the removal before the row count drops. Hearing of it, the
    // grid moves its current row off the doomed one, and the window makes that row the
    // recordset's current one: the delete goes back to the row it was asked for.
    const jet::Recordset::Bookmark doomed = recordset_.bookmark();
    beginRemoveRows({}, row, row);
    try {
        recordset_.setBookmark(doomed);
        recordset_.Delete();
    } catch (...) {
        // the row is still there: the view counts again from the recordset
        endRemoveRows();
        beginResetModel();
        endResetModel();
        throw;
    }
    endRemoveRows();
}

void ListModel::RowAppended()
{
    // the new row comes after the whole query, which the write has keyed
    if (stepping_) {
        const int keyed = recordset_.KeyedCount() - 1;
        if (keyed > shownRows_) {
            beginInsertRows({}, shownRows_, keyed - 1);
            shownRows_ = keyed;
            endInsertRows();
        }
        stepping_ = false;
        keying_->stop();
        emit keysComplete();
    }
    const int row = recordCount() - 1;
    beginInsertRows({}, row, row);
    endInsertRows();
}

void ListModel::RowChanged(int row)
{
    if (row >= 0 && row < rowCount() && !columns_.empty())
        emit dataChanged(index(row, 0), index(row, int(columns_.size()) - 1));
}

int ListModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid())
        return 0;
    return stepping_ && recordset_.isOpen() ? shownRows_ : recordCount();
}

int ListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant ListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || !recordset_.isOpen())
        return {};
    try {
        return cellData(index, role);
    } catch (const jet::Error& e) {
        // a row that cannot be read shows empty; the window says why
        if (dataError_)
            dataError_(e);
        return {};
    }
}

QVariant ListModel::cellData(const QModelIndex& index, int role) const
{
    const ListColumn& col = columns_[index.column()];
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant value = rawValue(index.row(), index.column());
        if ((col.formatted || col.computed) && cellText_)
            return cellText_(index.row(), index.column(), value);
        return StandardText(value);
    }
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignVCenter | (col.rightAligned ? Qt::AlignRight : Qt::AlignLeft));
    case Qt::ForegroundRole:
        if (cellColour_) {
            const QColor c = cellColour_(index.row(), index.column(), rawValue(index.row(), index.column()));
            if (c.isValid())
                return c;
        }
        return {};
    default:
        return {};
    }
}

QVariant ListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= int(columns_.size()))
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return columns_[section].caption;
    if (role == Qt::ForegroundRole)
        return section == highlighted_ ? QColor(0, 0, 224) : QColor(Qt::black);
    return {};
}
