#pragma once
#include <QString>
#include <array>
#include <optional>

// The invoice document's settings as the INI file keeps them: the page margins (section
// "Position", key "PageBorders") and the last invoice number issued ("Quorvel", "InvoiceNr").
namespace Invoices {

// Margins are entered in whole millimetres and kept in twips: one millimetre is 56.69291
// twips, so 15 mm are 850.39365 and 17 mm 963.77947 twips.
inline constexpr double kTwipsPerMillimetre = 56.69291;

// Left, right, top, bottom, in this order.
enum MarginSide { kLeft, kRight, kTop, kBottom };
using Margins = std::array<int, 4>;

// What a missing value stands for, in twips, and the millimetres shown for it.
inline constexpr Margins kDefaultMarginTwips{850, 850, 992, 992};
inline constexpr Margins kDefaultMarginMillimetres{15, 15, 17, 17};
inline const QString kDefaultPageBorders = QStringLiteral("850 850 992 992");

// The margins in twips from the stored text: four blank-separated numbers, each with ","
// or "." as its decimal separator (older files carry either) and rounded to whole twips.
// A value that is missing, or that is not a number of the 32-bit range, is its position's
// default: "1134 1134" is 1134, 1134, 992, 992.
Margins MarginsFromPageBorders(const QString& stored);

// A margin in twips as the dialog shows it: whole millimetres, rounded; 0 shows as "".
QString MillimetreText(int twips);

// The millimetres in twips, as written to the file: "850,39365" for 15 (the program's
// decimal comma, no thousands separator, as many decimals as needed).
QString TwipsText(int millimetres);
// The millimetres in whole twips, for the text control: 15 mm are 850, 17 mm 964.
int TwipsFromMillimetres(int millimetres);

// The stored text for four margins in millimetres: their TwipsText joined by single blanks.
QString PageBordersText(const Margins& millimetres);

// The last invoice number issued as stored: a whole number of 0 or more, else nothing.
std::optional<qint32> StoredInvoiceNr(QString text);

// Takes invoice number nr for printing, under the INI file's lock so that no other run (a
// second user's copy of the program) can come between: reads the counter ("InvoiceNr")
// again, and when nr is at or below it, nr may have been printed by another run meanwhile:
// unless it is `mine` (a number this window took itself, or one its user chose), the number
// moves on behind the stored one. Then stores the number as the last one issued unless the
// file holds a higher one already (another run's, or a start number chosen for the next
// run), so the counter never goes back. A negative nr takes nothing.
struct TakenInvoiceNr {
    qint32 nr = -1;     // the number to print; -1 when none is left below the 32-bit limit
    qint32 before = -1; // the counter in the file as it was read
    qint32 stored = -1; // the counter in the file afterwards
    bool ok = false;    // false: the lock or the write failed, and nr must not be printed
};
TakenInvoiceNr TakeInvoiceNr(qint32 nr, bool mine);
// Gives numbers taken but never printed back (the printer failed before their first page,
// or no queue took the job): under the lock, the counter goes back from nr to `before` only
// while it still holds nr, so no number another run took since is ever given out again.
enum class GiveBack {
    Returned, // the counter holds `before` again
    Kept,     // another run took a number since: nr stays used, unprinted
    Failed,   // the lock or the write failed: the counter still holds nr
};
GiveBack GiveBackInvoiceNr(qint32 nr, qint32 before);

} // namespace Invoices
