#pragma once
#include "platform/JetDatabase.h"
#include "platform/PackedInts.h"
#include "shell/SumRowsModel.h"

#include <QAbstractProxyModel>
#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

// The grid of a fuel report: a marker column, one column per shown field and the hidden Nr
// column, with data rows and the sum rows of groups ("G") and sub-groups ("S").
//
// A column's logical index is its key: 0 the marker, 1..n the shown fields in their order,
// n + 1 the Nr column. The order the user sees is the header view's; a moved column keeps
// its key, header and cells.
//
// Data rows keep their raw values, per column and compactly: numbers as integers or
// doubles, amounts as Currency units, texts as an index into one shared list of the
// different texts, each column packed in blocks of as few bytes a value as the block needs
// (a text or number that stays the same over a block costs nothing). A double that is
// exactly a whole number of hundredths or thousandths (a consumption, a deviation in
// percent, a price per litre) is kept as that number: two or three bytes where its bits
// take seven or eight. A cell's text is made when it is shown, printed or exported, always
// by cellText(), so every reader sees the same text.
namespace Reports {

// A growing array in fixed blocks: appending never moves what is stored, so a load of a
// million rows does not copy its columns over and over as a vector would while it grows.
template <typename T>
class BlockArray {
public:
    void push_back(T value)
    {
        if (blocks_.empty() || blocks_.back().size() == kBlock) {
            blocks_.emplace_back();
            blocks_.back().reserve(kBlock);
        }
        blocks_.back().push_back(value);
        ++size_;
    }
    T operator[](size_t i) const { return blocks_[i >> kShift][i & kMask]; }
    size_t size() const { return size_; }
    void clear()
    {
        blocks_.clear();
        size_ = 0;
    }

private:
    static constexpr size_t kShift = 14;
    static constexpr size_t kBlock = size_t(1) << kShift;
    static constexpr size_t kMask = kBlock - 1;
    std::vector<std::vector<T>> blocks_;
    size_t size_ = 0;
};

enum class RowKind : quint8 { Data, SubSum, GroupSum };

// What a load needs: the query and how it is grouped and shown.
struct ReportLoadRequest {
    QString sql;
    QString layoutOrder;       // grouping field, empty for none
    QString subLayoutOrder;    // sub-grouping field, empty for none
    QStringList shownFields;
    bool groupMarker = false;  // sum rows carry a label in the Datum column
};

struct ReportLoadResult {
    bool ok = false;
    int fuellings = 0;         // data rows read
    QString error;             // the database's text of a failure
};

// Group sums are the outer sums, sub-group sums the inner ones.
class ReportGridModel : public SumRowsModel {
    Q_OBJECT
public:
    explicit ReportGridModel(QObject* parent = nullptr);
    ~ReportGridModel() override;

    // Lays out the columns for the shown fields and drops every row.
    void SetGridHeader(const QStringList& shownFields);
    // Reads the query forwards once, writing data rows and sum rows (see the load's rules in
    // report_model.cpp). On a failure the rows written so far stay.
    ReportLoadResult Load(const jet::Database& db, const ReportLoadRequest& request);

    const QStringList& shownFields() const { return shown_; }
    int fieldColumnCount() const { return int(shown_.size()); }
    int nrColumn() const override { return int(shown_.size()) + 1; }
    QString headerText(int column) const;
    // Qt::AlignRight for the numbers of a fuelling, Qt::AlignLeft for other fields, 0 for
    // the marker and Nr columns (the grid's default).
    int columnAlignment(int column) const override;
    SumLevel sumLevel(int row) const override;

    RowKind rowKind(int row) const;
    QString marker(int row) const;     // "", "S" or "G"
    QString cellText(int row, int column) const override;
    // Tankdaten.Nr of a data row; -1 for a sum row or a Null Nr.
    qint64 rowNr(int row) const;
    int dataRowCount() const { return dataRows_; }
    // Rows that are sum rows, in order (the "Nur Summen" view).
    const std::vector<int>& sumRows() const { return sumRowIndexes_; }

    // What the report read of a fuelling for the sums of its printout: the grade (Sorte, empty
    // for Null), Menge in hundredths and Preis in Currency units, each as a reading of the
    // fuelling from the database takes it (see ReadFuellingAmounts).
    struct FuellingFigures {
        QString grade;
        qint64 hundredths = 0;
        qint64 units = 0;
    };
    // Whether the report shows Sorte, Menge and Preis, and so holds every fuelling's figures.
    bool holdsFigures() const;
    // The figures of a data row; nullopt for a sum row, without holdsFigures(), and for a
    // value the report keeps in another form than such a reading gives (a grade stored as a
    // fraction). They are the database's as long as it is unchangedSince(readStamp()).
    std::optional<FuellingFigures> figuresOf(int row) const;
    // The database's stamp from before the rows were read (see jet::Database::changeStamp).
    const jet::ChangeStamp& readStamp() const { return readStamp_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    // Real holds a double's bits; Hundredths and Thousandths a double that is exactly that
    // many hundredths or thousandths, as the whole number (see realOf)
    enum class Tag : quint8 { Null, Integer, Real, Text, Currency, Hundredths, Thousandths };
    static bool isReal(Tag tag) { return tag == Tag::Real || tag == Tag::Hundredths || tag == Tag::Thousandths; }
    // The double of a Real, Hundredths or Thousandths value.
    static double realOf(Tag tag, qint64 value);
    // How a double is kept: the smallest whole number of hundredths or thousandths that gives
    // back exactly its bits, else its bits.
    static std::pair<Tag, qint64> keptReal(double d);
    enum class Format : quint8 {
        Plain, Menge, ZeroEmpty, Preis, KM, Verbrauch, PreisL, KMStand, Schnitt, BKBezahlung
    };
    struct Column {
        Format format = Format::Plain;
        bool isDate = false;
        bool isCurrency = false;
        jet::PackedInts values;
        jet::PackedInts tags;
        Tag tag(size_t i) const { return Tag(tags[i]); }
        qint64 value(size_t i) const { return values[i]; }
        void push_back(Tag t, qint64 v)
        {
            tags.push_back(qint64(t));
            values.push_back(v);
        }
        void clear()
        {
            values.clear();
            tags.clear();
        }
    };
    struct SumRow {
        RowKind kind;
        QStringList cells;   // columns 1 .. n + 1
    };
    struct Accumulators;
    class Reader;

    QString plainText(const Column& c, size_t i) const;
    // Menge in hundredths and Preis in Currency units, as the sums take them.
    static qint64 hundredthsAt(const Column& c, size_t i);
    static qint64 unitsAt(const Column& c, size_t i);
    QString dataCellText(int dataIndex, int column) const;
    quint32 intern(const QByteArray& utf8);
    void appendSumRow(RowKind kind, const ReportLoadRequest& request, const QString& value, const Accumulators& acc);
    void clearRows();
    // A grid row: a sum row and its index into sums_, or a data row and its index.
    struct RowRef {
        bool sum;
        size_t index;
    };
    RowRef rowRef(int row) const;
    // The column whose values a column shows: the Nr column shows the shown Nr field's.
    const Column& valuesOf(int column) const;

    QStringList shown_;
    std::vector<Column> columns_;        // 0: unused (marker), 1..n fields, n + 1: Nr
    Column overflow_;                    // #Overflow beside Schnitt
    bool keepOverflow_ = false;
    // per grid row: the sum rows above it, times two, plus one for a sum row itself; a data
    // row's index is its row less the sum rows above it, a sum row's the sum rows above it
    jet::PackedInts rows_;
    int nrSource_ = 0;                   // the column holding the Nr values (see valuesOf)
    int sorteColumn_ = -1, mengeColumn_ = -1, preisColumn_ = -1;   // -1: not shown
    jet::ChangeStamp readStamp_;
    std::vector<SumRow> sums_;
    std::vector<int> sumRowIndexes_;
    int dataRows_ = 0;
    std::vector<QString> texts_;         // the different texts of all cells
    QHash<QByteArray, quint32> textIndex_;
};

// The "Nur Summen" view over a report grid: all rows, or only the sum rows. The rows stay in
// the grid; switching needs no query and no pass over the data rows.
class ReportRowsFilter : public QAbstractProxyModel {
    Q_OBJECT
public:
    explicit ReportRowsFilter(QObject* parent = nullptr);
    void setSourceModel(QAbstractItemModel* source) override;
    void setSumsOnly(bool on);
    bool sumsOnly() const { return sumsOnly_; }

    QModelIndex mapToSource(const QModelIndex& proxy) const override;
    QModelIndex mapFromSource(const QModelIndex& source) const override;
    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex&) const override { return {}; }
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    ReportGridModel* grid() const;
    bool sumsOnly_ = false;
};

} // namespace Reports
