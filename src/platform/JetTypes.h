#pragma once
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// Value and definition types of the database layer.
//
// Storage decisions, made once for every table:
// - Date fields are REAL day serials: days since 30.12.1899, the time of day as the
//   fraction, so that SQL such as "Datum >= 45352" works as written. Declared "DATETIME".
//   A recordset returns a Date field as a QDateTime whose date and time fields are the
//   stored wall-clock values (marked Qt::UTC only so that no time-zone or daylight-saving
//   shift is ever applied); QDate, QDateTime and QTime values are written by their date
//   and time fields, numbers as serials.
// - Currency fields are REAL holding at most four decimals (declared "CURRENCY"); every
//   write rounds to 1/10000, so sums and comparisons in SQL work on the amounts as they
//   read. Arithmetic on amounts happens in whole 1/10000 units (currencyUnits), never on
//   the doubles.
// - Counters are INTEGER PRIMARY KEY AUTOINCREMENT: a number once given out is never
//   given again, not even after the row with the highest number was deleted.
// - Text and Memo fields are declared COLLATE NOCASE. Flags hold -1 and 0 (a bool is
//   written as -1 / 0).
// - Null reads as an invalid QVariant.
namespace jet {

enum class FieldType { Boolean, Byte, Integer, Long, Counter, Currency, Single, Double, Date, Text, Memo, Binary };

struct FieldDef {
    QString name;
    FieldType type = FieldType::Text;
    int size = 0;            // Text: the most characters it takes (0 = no limit set)
    bool required = false;   // NOT NULL
    QString collation;       // as read back ("NOCASE" for text fields); ignored when creating
};

struct IndexDef {
    QString name;            // "PrimaryKey" for the counter key of a table
    QStringList fields;
    bool unique = false;
    bool primary = false;
};

struct TableDef {
    QString name;
    std::vector<FieldDef> fields;      // in table order (position 0 first)
    std::vector<IndexDef> indexes;

    // Position of a field, -1 when missing. Case-insensitive unless told otherwise.
    int fieldIndex(const QString& fieldName, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const;
    bool hasField(const QString& fieldName, Qt::CaseSensitivity cs = Qt::CaseInsensitive) const
    {
        return fieldIndex(fieldName, cs) >= 0;
    }
    QStringList fieldNames() const;
    const IndexDef* index(const QString& indexName) const;
};

// Day serial <-> date and time (see above).
double toSerial(const QDateTime& dt);
double toSerial(const QDate& d);
QDateTime fromSerial(double serial);

// Amounts in whole 1/10000 units; Null reads as 0.
qint64 currencyUnits(const QVariant& value);
double currencyValue(qint64 units);

// The SQL declaration of a field type ("VARCHAR(30) COLLATE NOCASE", "DATETIME", ...).
QString sqlTypeOf(const FieldDef& f);
// The field type of an SQL declaration; size gets the text size when the declaration has one.
FieldType fieldTypeOf(const QString& declaredType, int* size = nullptr);

// An identifier for SQL, double-quoted ("KM-Stand", "#Overflow", "Preis/L").
QString quoteName(const QString& name);

// The old engine's LIKE: * any run, ? one character, # one digit, [abc] [a-z] one of,
// [!abc] none of; letters compared without case, umlauts included. Every other character,
// % and _ included, stands for itself.
bool likeMatch(const QString& pattern, const QString& value);

// A LIKE pattern read once and matched against many values.
class LikePattern {
public:
    explicit LikePattern(const QString& pattern);
    ~LikePattern();
    LikePattern(const LikePattern&) = delete;
    LikePattern& operator=(const LikePattern&) = delete;
    bool matches(const QString& value) const;

    struct Token;   // one wildcard, class or character

private:
    std::vector<Token> tokens_;
};

} // namespace jet
