#pragma once
#include "platform/FileWrites.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QString>
#include <functional>

// The station's journals as the maintenance window fetches them: the TDS journal of the
// fuellings (TDJNL_ files, read by the journal viewer) and the card terminal's journal
// (BKJNL_ files, the journal's own bytes).

namespace Journals {
// The clock of the fetches (file names, header stamp, range date); tests set their own.
extern std::function<QDateTime()> Now;
} // namespace Journals

// The ID8 filter of a number box: "FFFFFFFF" (any) for an empty text, else the number's five
// hexadecimal digits followed by the InstallationId. The text is trimmed in place.
QString JournalId8(QString& text);

// The first date of a time range as yyyymmdd: now minus the range's days, rounded to the
// nearest whole day (a half day to the even day number); "FFFFFFFF" for "Gesamt".
QString JournalRangeDate(const QString& range, const QDateTime& now);

// The filter of the read start: standard staff ID8 + vehicle ID8 + range date + "0000",
// mode "ATM" vehicle ID8 + range date + "0000". The box texts are trimmed in place.
QString JournalFilter(bool atm, QString& staffText, QString& vehicleText, const QString& range,
                      const QDateTime& now);

// folder + "\" (when it has none) + prefix + station name (trimmed) + "_" + yymmddhhnn + ".jnl"
QString JournalFileName(const QString& folder, const QString& prefix, const QString& stationName,
                        const QDateTime& when);

// Line 1 of a TDJNL_ file: "Header STD <path> <stamp> <range> <staff> <vehicle>", in mode
// "ATM" "Header BK <path> <stamp> <range> <vehicle>".
QString TdsJournalHeader(bool atm, const QString& path, const QDateTime& when, const QString& range,
                         const QString& staffText, const QString& vehicleText);

// The result text of the status line. Standard: by the last reply letter ("" when none came);
// a fetch that missed an entry part or ended without a reply is never "OK". Mode "ATM": by
// the last reply ("" when none came).
QString TdsStandardResult(const QString& letter, bool partMissing);
QString TdsAtmResult(const QString& reply);
// "Status: " (+ "Abgebrochen " after an abort) + result.
QString JournalStatusLine(bool aborted, const QString& result);

// Where the card journal lies: P bytes from byte 128 of sector 4009 on, read in whole
// paragraphs. N = P + 128, L the last sector's offset from 4009, E the paragraph after the
// last one of that sector (rounded half to even).
inline constexpr qint64 kCardJournalSector = 4009;
inline constexpr int kCardJournalFirstParagraph = 8;
struct CardGeometry {
    qint64 P = 0;
    qint64 N = 0;
    qint64 L = 0;
    qint64 E = 0;
};
CardGeometry CardJournalGeometry(qint64 pointer);
// The paragraphs read of sector 4009 + k: first .. last (an empty range when last < first).
struct ParagraphRange {
    int first = 0;
    int last = -1;
};
ParagraphRange CardParagraphs(const CardGeometry& g, qint64 k);

// The bytes of a paragraph reply's data (32 hexadecimal digits), every zero byte left out;
// a pair missing from a short reply adds nothing.
QByteArray JournalBytes(const QString& data);

// "Im Journal befinden sich " + P / 128 + " Einträge", the quotient in the locale's form.
QString CardJournalCountText(qint64 pointer);

// A journal file being written: created anew (a file of the same name is replaced).
class JournalFile {
public:
    bool create(const QString& path);
    // One text line in CP1252 with CR LF.
    void writeLine(const QString& text);
    void writeBytes(const QByteArray& bytes);
    void close();
    // Writes what is left through to the disk and closes: false when anything written
    // since the creation did not reach the file.
    bool finish();
    bool isOpen() const { return file_.isOpen(); }
    QString fileName() const { return file_.fileName(); }
    // Why create() failed: the file and the reason.
    QString errorString() const { return error_; }

private:
    FileWrites::TargetFile file_;
    QString error_;
    bool failed_ = false;
    // an open journal is one of the program's own files: no export goes over it
    FileWrites::OwnFileHold held_;
};
