#pragma once
#include "platform/IniFile.h"

#include <QList>
#include <QString>
#include <array>
#include <map>
#include <optional>
#include <set>
#include <utility>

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

// What a take of an invoice number found and did.
struct TakenInvoiceNr {
    qint32 nr = -1;     // the number to print; -1 when none is left below the 32-bit limit
    qint32 before = -1; // the counter in the file as it was read
    qint32 stored = -1; // the counter in the file afterwards
    bool ok = false;    // false: the lock or the write failed, and nr must not be printed
    // why the counter could not be stored; empty when that is not known
    std::optional<IniFile::WriteFailure> failure;
};
// The counter as the settings dialog read it when it opened.
struct CounterSeen {
    QString text;       // as stored
    qint32 last = -1;   // the last number issued; -1 when it held no valid number
    // the counter as the last run left it: `last` itself, unless `last` is a start stored in
    // the settings since, with no number given out after it
    qint32 runLeft = -1;
    // the note of the numbers runs gave out ("InvoiceNrGiven") as stored; empty in a file no
    // run has noted its numbers in yet
    QString given;
};
// Reads the counter for the settings dialog, under the settings file's lock: the counter and
// the notes that say whether a run or the settings moved it are read as one write left them.
CounterSeen ReadCounterSeen();

// What storing a start number for the next run did.
struct ChosenStart {
    bool ok = false;  // false: the write failed (the settings action it belongs to learns why)
    qint32 last = -1; // the last number issued as the counter holds it now: the next run starts behind it
    // when the counter moved past the start chosen: by numbers a run gave out since the
    // dialog opened (true), or only by starts other copies stored in their settings (false)
    bool givenOut = true;
    // with givenOut: the last number a run gave out, which a start stored since may have
    // moved the counter past
    qint32 lastGivenOut = -1;
};
// What giving numbers back did to the counter.
enum class GiveBack {
    Returned, // the counter holds the number given back to
    Kept,     // another run took a number since: the numbers stay used, unprinted
    Failed,   // the lock or the write failed: the counter is as it was
};

// The last invoice number issued ("InvoiceNr") as one document window uses it, shared with
// every other copy of the program on the installation. A number belongs to another copy
// exactly when the stored counter rose to it or past it by a write that was not this
// window's, or when it is at or below a counter found lower than this window last saw it:
// another copy set the counter back and may give out every number up to it again. So it is
// at or below a counter found where this window left it while the note of the numbers given
// out changed: another copy set the counter back and gave out numbers up to it again between
// two looks of this window's. A number this window printed is never another copy's: it stays
// on its invoice. The window makes each of its changes of the counter here, under the
// settings file's lock, and keeps the value it last wrote or read: the next read compares
// against it. Every other number stays the window's own: those it loaded and has not
// printed, those its user set by hand, and the start the settings dialog stored.
class InvoiceCounter {
public:
    // The counter as the window read it when it numbered its invoices; -1 when it held no
    // valid number.
    explicit InvoiceCounter(qint32 read = -1) : seen_(read) {}

    // Takes nr for an invoice about to be printed: another copy's number moves on to the next
    // number behind the counter that is no other copy's. Stores the number as the last one
    // issued unless the file holds a higher one already, so the counter never goes back. A
    // negative nr takes nothing. A number stored is given out: the note of the numbers given
    // out ("InvoiceNrGiven", "<takes> <last>") changes with it, under the same lock, and goes
    // back when the counter cannot be stored.
    TakenInvoiceNr take(qint32 nr);
    // Stores nr, a number printed, unless the file holds a higher one; ok is false on failure.
    // The number was given out when it was taken: the note stays.
    TakenInvoiceNr keep(qint32 nr);
    // Gives numbers taken but never printed back (the printer failed before their first
    // page, or no queue took the job): the counter goes back from nr to `before` only while
    // it still holds nr, and never behind a number another copy took meanwhile: not at all
    // when another copy's take changed the note since this window's own, for that copy may
    // have given out nr itself after the counter was set back. Numbers given back were never
    // given out: the note goes back with the counter to what this window's take found.
    GiveBack giveBack(qint32 nr, qint32 before);
    // Stores `last` as the last number issued, a start the user chose in the settings, as one
    // of the settings action the caller runs (it tells a failed write). `seen` is the counter
    // he chose it against (seen.last -1: no valid number, a missing one included). A start
    // below the counter sets it back, which he meant only for the counter he saw: when it no
    // longer holds seen.last, another copy moved it, and it stays; the next run starts behind
    // it. A start at or above the counter is stored as chosen. Whether a run gave out numbers
    // since the dialog opened is told by the note every take that gives out a number changes
    // ("InvoiceNrGiven"), compared with the one the dialog read, when it changed and names a
    // number up to the counter. Otherwise it is told as in a file without that note, which is
    // how an unchanged note reads beside a copy that keeps none: a start stored is noted
    // beside the counter ("InvoiceNrChosen"), which no run writes, and a counter that still
    // holds it had its last move from the settings, not from numbers given out. A start whose
    // note or counter cannot be written is not stored (ok false): the note goes back.
    ChosenStart storeChosen(qint32 last, const CounterSeen& seen);

    // Notes nr as printed by this window (a page of it drawn); false when it was already.
    bool notePrinted(qint32 nr);
    // Forgets a number noted as printed whose job never reached a queue.
    void forgetPrinted(qint32 nr) { printed_.erase(nr); }
    bool printedHere(qint32 nr) const { return printed_.contains(nr); }

    // Whether nr is another copy's, as far as this window has seen the counter.
    bool othersNumber(qint32 nr) const;
    // The first number above `after` that is neither another copy's nor one this window
    // printed; -1 when none is left.
    qint32 nextOwn(qint32 after) const;
    // The counter as this window last read or wrote it.
    qint32 seen() const { return seen_; }

private:
    TakenInvoiceNr raise(qint32 nr, bool printed);
    // Reads the counter, and with the lock held the note of the numbers given out, and notes
    // what they tell (read()).
    qint32 readCounter(const IniFile::Lock& lock);
    // Notes a counter read under the lock: what it rose by since the last read or write, or
    // that it was set back.
    void read(qint32 stored);
    // Changes the note of the numbers given out for nr, a number about to be stored as the
    // counter from `from`; returns the note it found, nothing when it could not be written.
    std::optional<QString> noteGivenOut(qint32 from, qint32 nr);
    // Writes back the note the take from `from` found: its numbers were not given out.
    void putNoteBack(qint32 from, QString note);
    qint32 seen_;
    // another copy's numbers, from (exclusive) and to (inclusive): those the counter rose past
    // by other writes, and those up to a counter found set back, or found where this window
    // left it after another copy's take
    QList<std::pair<qint32, qint32>> others_;
    // the numbers this window printed
    std::set<qint32> printed_;
    // the note of the numbers given out as each take of this window found it, by the counter
    // it raised from, since another copy's take last changed it
    std::map<qint32, QString> givenBefore_;
    // the note as this window last read or wrote it under the lock; none before the first time
    std::optional<QString> noteSeen_;
};

} // namespace Invoices
