#pragma once
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

// Reading a station journal file ("TDJNL_*.jnl") as the journal fetch of the maintenance window
// wrote it: a header line, one line per journal entry (running number, blank, the station's
// hexadecimal entry data) and a status line. Two kinds exist: the standard journal ("STD") and
// the card terminal's ("BK"), each with its own entry layout.
namespace JournalView {

enum class Kind { Standard, Card };

// The grade names of pumps A to D, as the opener passes them in ("" for no name).
using PumpNames = std::array<QString, 4>;

// Captions and widths (twips) of the grid columns of a kind; the price column, the last, is
// right-aligned.
struct Column {
    QString caption;
    int width;
};
const std::vector<Column>& Columns(Kind kind);

// One hexadecimal digit as the station's data is read: above "9" the character code minus 55,
// else minus 48. Only upper-case digits give their value; nothing is refused.
int HexDigit(QChar c);
// Two digits, blanks at both ends removed; 0 for an empty field, nullopt for a field cut after
// its first digit.
std::optional<int> HexPairValue(const QString& field);
// The field (its first eight characters, blanks at both ends removed) read in pairs of digits,
// the first pair the lowest byte. Empty: 0. A field that ends after an odd number of digits
// cannot be read: nullopt.
std::optional<quint32> LittleEndianValue(const QString& field);

// The station's packed date and time: bits 0-5 seconds, 6-11 minutes, 12-16 hours, 17-21 day,
// 22-25 month, 26-31 the year minus 1980; shown "yyyy.mm.dd hh:nn:ss" as stored.
QString PackedDateTimeText(quint32 value);
// A staff or vehicle identity (number times 4096 plus the installation): "00000123.010", or
// "Overflow" above 2147483647.
QString IdentityText(quint32 value);
// A value with the number pattern of `digits` integer digits (leading zeros) and `decimals`
// decimals, the locale's decimal separator between; a wider value shows all its digits.
QString PatternText(double value, int digits, int decimals);
// The pump digit "1".."4" with its grade name in brackets when it has one; any other character
// as it is.
QString PumpText(const QString& digit, const PumpNames& names);
// The card terminal's status byte: with bit 7 set the letters of bits 1-6 (Z, K, J, D, S, A)
// joined by "," or "+" when none is set; otherwise the character with that code.
QString CardStatusText(int byte);

// The price column follows the stations' price decimals: 3 gives 00.000 (divisor 1000).
struct PriceFormat {
    int digits = 2;
    int decimals = 3;
    double divisor = 1000;
};
PriceFormat PriceFormatFor(int priceDecimals);

// The cells after the running number of one entry line of a kind; nullopt when a field of the
// line cannot be read.
std::optional<QStringList> EntryCells(Kind kind, const QString& data, const PumpNames& names,
                                      const PriceFormat& price);

// The header line. Its fields are separated by single blanks and an empty filter is an empty
// field, so they are taken from the end (vehicle filter, in the standard kind the staff
// filter, range, date) and what lies between the kind word and the date is the path, blanks
// and all.
struct Header {
    Kind kind = Kind::Standard;
    QString file;
    QString date; // shown as yyyy.mm.dd hh:nn:ss
    QString range;
    QString staff;
    QString vehicle;
};
// nullopt when the line does not begin with "Header".
std::optional<Header> ParseHeader(const QString& line);
// The fetch's stamp yyyymmddhhnnss as "yyyy.mm.dd hh:nn:ss"; a shorter word is filled with zeros.
QString StampText(const QString& word);

// A file read whole, or as far as it could be read.
struct Journal {
    Header header;
    QString status;          // the status line's text after its first word
    std::vector<QStringList> rows; // running number, then the cells of the kind
    QString error;           // why the read stopped; "" when it went to the end
    bool headerOk = false;   // false: the first line is no header (or the file is empty)
    bool empty = false;      // the file holds nothing
};
Journal ReadJournal(const QString& path, const PumpNames& names, int priceDecimals);

// The text the clipboard gets: the header labels, then the caption row and every row, cells
// joined by tabs, every line ended by CR LF.
struct Labels {
    QString file, date, range, staff, vehicle, status;
};
QString ClipboardText(Kind kind, const Labels& labels, const std::vector<QStringList>& rowsWithCaptions);

} // namespace JournalView
