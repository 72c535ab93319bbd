#pragma once
#include "platform/JetError.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>

namespace jet {

namespace detail { struct Connection; struct RecordsetData; }

// A recordset over the result of a SELECT.
//
// Keys and pages: when every result column is a plain column of one table (SELECT *,
// SELECT T.* ... with joins used only to filter, SELECT Nr, Name FROM T ...), the
// recordset keeps only the row ids of the result, in query order, and reads the values
// in pages of a few hundred rows by row id when a row is first touched. The first page
// comes with the query itself. Such a recordset is writable: AddNew, Edit, Update and
// Delete go to that table by row id. Opening a million rows costs eight bytes a row.
// A page once read keeps its values (a snapshot); rows changed by others show their new
// values only on a page not yet read, and a row deleted meanwhile reads as all Null.
//
// Any other query (aggregates, DISTINCT, GROUP BY, UNION, expressions, columns of two
// tables) is read whole at opening and is read-only (kReadOnly on AddNew / Edit / Delete).
//
// Moving: after AddNew + Update the current record is the one before AddNew, the new
// row is appended at the end and LastModified() is its bookmark. After Delete there is
// no current record until the next move; MoveNext goes to the row that followed.
class Recordset {
public:
    using Bookmark = qint64;
    using Predicate = std::function<bool(const Recordset&)>;
    enum class EditMode { None, Edit, AddNew };

    Recordset();
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;

    bool isOpen() const;
    bool updatable() const;
    void Close();
    QString baseTable() const;   // the table written to, empty when read-only

    // Fields of the result, in query order. Lookup by name ignores case.
    int fieldCount() const;
    QString fieldName(int index) const;
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const;   // -1 when missing
    // Values of the current record (while editing: the edit buffer). kItemNotFound for an
    // unknown name, kNoCurrentRecord at BOF/EOF or after Delete.
    QVariant value(int index) const;
    QVariant value(const QString& name) const;
    bool isNull(const QString& name) const;
    // The stored value of any row by its position (0-based), without moving the current
    // record: what a grid shows while the user's current row stays where it is. Reads the
    // row's page when it is not loaded yet. kNoCurrentRecord for a position out of range.
    QVariant valueAt(int position, int index) const;
    // The stored values of the row at a position, in field order, read as valueAt reads them.
    // Valid until the next row is read: for a pass over many rows, one row at a time.
    const QVariant* rowAt(int position) const;
    // Only between AddNew / Edit and Update.
    void setValue(int index, const QVariant& v);
    void setValue(const QString& name, const QVariant& v);

    // Positions. An empty recordset is at BOF and EOF at once.
    void MoveFirst();
    void MoveLast();
    void MoveNext();
    void MovePrevious();
    bool IsEOF() const;
    bool IsBOF() const;
    int RecordCount() const;
    // A recordset opened in steps (Database::OpenRecordsetInSteps): the rows keyed so far,
    // whether all are, and keying up to `rows` more (true once all are). Every other call
    // keys as far as it needs, so RecordCount, MoveLast and bookmarks keep their meaning.
    int KeyedCount() const;
    bool KeysComplete() const;
    bool KeyMore(int rows);
    int AbsolutePosition() const;   // 0-based, -1 without a current record
    void setAbsolutePosition(int position);

    // Searches from the first (FindFirst) or the next record on (FindNext). On a match the
    // record becomes current and NoMatch() is false; otherwise the position stays.
    bool FindFirst(const Predicate& match);
    bool FindNext(const Predicate& match);
    bool FindLast(const Predicate& match);
    bool FindPrevious(const Predicate& match);
    // Positions on the first row whose index fields equal keys (by the base table's index,
    // "PrimaryKey" for the counter). Writable recordsets only.
    bool Seek(const QString& indexName, const QVariantList& keys);
    bool NoMatch() const;

    void AddNew();
    void Edit();
    void Update();
    void CancelUpdate();
    void Delete();
    EditMode editMode() const;

    Bookmark bookmark() const;          // of the current record
    void setBookmark(Bookmark b);       // kItemNotFound-like (kNoCurrentRecord) for a stale one
    Bookmark LastModified() const;      // of the row last added or changed; -1 none

private:
    friend class Database;
    explicit Recordset(std::unique_ptr<detail::RecordsetData> d);
    detail::RecordsetData& data() const;
    std::unique_ptr<detail::RecordsetData> d_;
};

} // namespace jet
