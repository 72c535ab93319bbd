#pragma once
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace jet { class Database; }

// The stored forms of a report grid's layout and of the report's selection entries, shared
// by every window that keeps a report grid (the fuel report, the invoice run).
namespace Reports {

// ---- Column layout -------------------------------------------------------------------------

inline constexpr int kMinColumnWidth = 5;
inline constexpr int kMaxColumnWidth = 20000;
inline constexpr int kMaxStoredWidths = 101;
int ClampColumnWidth(int twips);

// The key list: the column key standing at each grid position from 0 on, each followed by
// one blank ("0 1 2 3 ").
QString KeySequenceText(const std::vector<int>& keys);
// The keys of a key list, from position 0 on; a token that is no number is -1 (no column
// has that key).
std::vector<int> KeySequenceFromText(const QString& text);

// The width list: the width in twips at each grid position from 1 on, each followed by one blank.
QString WidthListText(const std::vector<int>& widths);
// The width list cut for the INI file: the first 70 characters and "#"; "#" and the rest, or
// empty when there is no rest. The cut may fall inside a number.
struct SplitWidths {
    QString first;
    QString second;
};
SplitWidths SplitWidthList(const QString& list);
// Joins the two stored parts again (the last character of the first and the first of the
// second dropped).
QString JoinWidthList(const QString& first, const QString& second);
// The widths of grid positions 1, 2, ... from a width list, each held to 5..20000 twips; an
// entry is empty for a token that is no number. At most `positions` and at most 101 entries.
std::vector<std::optional<int>> WidthsFromList(const QString& list, int positions);

// ---- Selection entries ---------------------------------------------------------------------

inline constexpr int kStoredSelectionValues = 51;    // entries 0..50 are kept
inline constexpr int kSelectionValueSlots = 101;     // entries 0..100 exist
inline constexpr int kSelectionPieces = 5;
inline constexpr int kSelectionPieceLength = 76;
// The separator of the stored entries: character 254 of the ANSI code page.
inline constexpr QChar kSelectionSeparator = QChar(0xFE);

// The entries 0..50 as one text: the separator, then each entry, one blank and the separator.
QString SelectionValuesText(const QStringList& values);
// The entries of such a text, trimmed, from entry 0 on (the leading separator is skipped
// like any other). Empty when more than `slotCount` entries are found and `overflow` is given
// (it is set then); without `overflow` the surplus is ignored.
QStringList SelectionValuesFromText(QString text, int slotCount, bool* overflow = nullptr);

// The five INI values BFieldSettings_1..5: the text of the entries cut into pieces of 76
// characters, each written between "-" and "-" (an empty piece as "--"). What lies beyond
// 380 characters is lost.
QStringList SelectionStorePieces(const QStringList& values);
// The 101 entries read back from the five stored values.
QStringList SelectionValuesFromPieces(const QStringList& pieces);

// ---- Report preset -------------------------------------------------------------------------

// A report preset: seven fields, each followed by "$".
struct ReportPresetValue {
    QString layoutOrder;          // "<Keine>" for none
    QString subLayoutOrder;       // "<Keine>" for none
    std::vector<int> widths;      // grid positions 1, 2, ..., held to 5..20000
    std::vector<int> keys;        // column keys of positions 0, 1, ...
    QString fieldSettings;        // BFieldSettings
    QString select;               // the selection condition, empty for none
    QStringList selectionValues;  // entries 0..100
};

QString ReportPresetText(const QString& layoutOrder, const QString& subLayoutOrder, const QString& widthList,
                         const QString& keyList, const QString& fieldSettings, const QString& select,
                         const QStringList& selectionValues);
// Reads all seven fields; nothing when one is missing or cannot be read (a width or key that
// is no number, more than 101 selection entries, a condition the database does not read as
// one condition over the fuellings: StoredConditionFault), with the reason in `error`.
std::optional<ReportPresetValue> ParseReportPreset(const QString& text, const jet::Database& db,
                                                   QString* error = nullptr);

} // namespace Reports
