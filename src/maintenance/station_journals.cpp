/*
 * Builds the filter, file name, header and status texts of a journal fetch, turns reply codes into
 * result texts, works out which paragraphs of a card journal are filled, and writes the journal
 * file. The text and arithmetic functions keep no state between calls. JournalFile does: after
 * create come the writes, then finish, which reports whether all of them succeeded, or close,
 * which reports nothing. A failed write is remembered, so the outcome can be checked once at the
 * end.
 */
#include "maintenance/station_journals.h"

#include "link/station_records.h"
#include "platform/Calendar.h"
#include "platform/Cp1252.h"
#include "platform/FileWrites.h"
#include "platform/PlainFile.h"

#include <QLocale>
#include <cmath>

namespace Journals {
std::function<QDateTime()> Now = [] { return Calendar::Now(); };
} // namespace Journals

namespace {
const QString kAny = QStringLiteral("FFFFFFFF");
const QString kNoAnswer = QStringLiteral("ERROR: Fehler beim Holen der Daten, Keine Antwort");

// x / d rounded to the nearest whole number, a half to the even one (d > 0).
qint64 DivideHalfEven(qint64 x, qint64 d)
{
    // Division truncates toward zero, so a negative remainder is first moved into 0 to d-1 and q
    // lowered to the floor. For -5 / 2, q -2 and r -1 become -3 and 1; that is a half with q odd,
    // so the result is -2.
    qint64 q = x / d;
    qint64 r = x % d;
    if (r < 0) {
        r += d;
        --q;
    }
    if (2 * r > d || (2 * r == d && (q % 2 != 0)))
        ++q;
    return q;
}
} // namespace

// Trims the caller's own string. Text that is not a number converts to 0 and gets the ID8 of 0,
// not kAny.
QString JournalId8(QString& text)
{
    text = text.trimmed();
    if (text.isEmpty())
        return kAny;
    return ID8(text.toLongLong());
}

QString JournalRangeDate(const QString& range, const QDateTime& now)
{
    int days = 0;
    if (range == QLatin1String("10-Tage"))
        days = 10;
    else if (range == QLatin1String("30-Tage"))
        days = 30;
    else if (range == QLatin1String("60-Tage"))
        days = 60;
    else if (range == QLatin1String("90-Tage"))
        days = 90;
    else
        return kAny;
    // the day serial of the moment, rounded as a whole: a half day goes to the even serial
    const QDate base(1899, 12, 30);
    const qint64 msPerDay = 86400000;
    // The time of day can move the date by one: "10-Tage" at 06:00 gives the date ten days back,
    // at 18:00 the date nine days back.
    const qint64 ms = (base.daysTo(now.date()) - days) * msPerDay + now.time().msecsSinceStartOfDay();
    return base.addDays(DivideHalfEven(ms, msPerDay)).toString(QStringLiteral("yyyyMMdd"));
}

QString JournalFilter(bool atm, QString& staffText, QString& vehicleText, const QString& range,
                      const QDateTime& now)
{
    QString filter;
    // The card filter has no staff part, and staffText then stays untrimmed. With both texts empty
    // the filter has 28 characters, or 20 for atm.
    if (!atm)
        filter += JournalId8(staffText);
    filter += JournalId8(vehicleText);
    return filter + JournalRangeDate(range, now) + QStringLiteral("0000");
}

QString JournalFileName(const QString& folder, const QString& prefix, const QString& stationName,
                        const QDateTime& when)
{
    QString name = folder;
    if (!name.endsWith(QLatin1Char('\\')) && !name.endsWith(QLatin1Char('/')))
        name += QLatin1Char('\\');
    return name + prefix + stationName.trimmed() + QLatin1Char('_') + when.toString(QStringLiteral("yyMMddhhmm"))
           + QStringLiteral(".jnl");
}

QString TdsJournalHeader(bool atm, const QString& path, const QDateTime& when, const QString& range,
                         const QString& staffText, const QString& vehicleText)
{
    const QString stamp = when.toString(QStringLiteral("yyyyMMddhhmmss"));
    if (atm)
        return QStringLiteral("Header BK ") + path + QLatin1Char(' ') + stamp + QLatin1Char(' ') + range
               + QLatin1Char(' ') + vehicleText;
    return QStringLiteral("Header STD ") + path + QLatin1Char(' ') + stamp + QLatin1Char(' ') + range
           + QLatin1Char(' ') + staffText + QLatin1Char(' ') + vehicleText;
}

QString TdsStandardResult(const QString& letter, bool partMissing)
{
    // A missing part outweighs the letter, so an incomplete reply is never reported as OK. Letters
    // not listed here count as OK.
    if (partMissing || letter.isEmpty() || letter == QLatin1String("0"))
        return kNoAnswer;
    if (letter == QLatin1String("1") || letter == QLatin1String("4"))
        return QStringLiteral("ERROR: Station in Verwendung");
    if (letter == QLatin1String("3"))
        return QStringLiteral("ERROR: Einrichtung fehlt");
    if (letter == QLatin1String("5"))
        return QStringLiteral("ERROR: Journalzeiger fehlerhaft");
    if (letter == QLatin1String("6"))
        return QStringLiteral("ERROR: Lesefehler von Einrichtung");
    return QStringLiteral("OK");
}

QString TdsAtmResult(const QString& reply)
{
    if (reply.isEmpty())
        return kNoAnswer;
    // Only the first character decides. Unlike in TdsStandardResult, a "0" ends in the default
    // branch and gives OK.
    switch (reply.at(0).unicode()) {
    case '1':
    case '4':
        return QStringLiteral("ERROR: Station in Verwendung oder nicht gesperrt");
    case '3':
        return QStringLiteral("ERROR: Einrichtung fehlt");
    case '5':
        return QStringLiteral("ERROR: Journalzeiger fehlerhaft");
    case '6':
        return QStringLiteral("ERROR: Lesefehler von Einrichtung");
    default:
        return QStringLiteral("OK");
    }
}

QString JournalStatusLine(bool aborted, const QString& result)
{
    return QStringLiteral("Status: ") + (aborted ? QStringLiteral("Abgebrochen ") : QString()) + result;
}

CardGeometry CardJournalGeometry(qint64 pointer)
{
    CardGeometry g;
    g.P = pointer;
    g.N = pointer + 128;
    g.L = g.N / 512;
    // E counts the paragraphs of 16 filled in the last block L. Pointer 1024 gives N 1152, L 2, a
    // rest of 128 and E 8, so CardParagraphs ends block 2 at paragraph 7.
    g.E = DivideHalfEven(g.N - 512 * g.L, 16);
    return g;
}

ParagraphRange CardParagraphs(const CardGeometry& g, qint64 k)
{
    ParagraphRange range;
    range.first = k == 0 ? kCardJournalFirstParagraph : 0;
    // When N is a multiple of 512, E is 0 and last becomes -1, an empty range: pointer 384 gives N
    // 512 and L 1, with nothing in block 1.
    range.last = k == g.L ? int(g.E) - 1 : 31;
    return range;
}

QByteArray JournalBytes(const QString& data)
{
    QByteArray bytes;
    for (int i = 0; i < 16; ++i) {
        const QString pair = data.mid(2 * i, 2);
        if (pair.isEmpty())
            break;
        // read as the station's hexadecimal: anything above "9" counts from "A" = 10
        int value = 0;
        for (const QChar c : pair)
            value = value * 16 + (c.unicode() <= '9' ? c.unicode() - 48 : c.unicode() - 55);
        // Zero bytes are dropped, so positions are not kept: "41004200" gives the two bytes "AB".
        if (value != 0)
            bytes.append(char(value));
    }
    return bytes;
}

QString CardJournalCountText(qint64 pointer)
{
    // The division is not rounded: a pointer of 192 shows as one and a half entries, with the
    // locale's decimal sign.
    return QStringLiteral("Im Journal befinden sich ") + QLocale().toString(double(pointer) / 128.0, 'g', 15)
           + QStringLiteral(" Einträge");
}

bool JournalFile::create(const QString& path)
{
    failed_ = false;
    error_.clear();
    // The journal folder may be shared: only a plain file of its own is written (PlainFile),
    // unbuffered, so that a piece that does not fit is taken back while it is still the last one.
    if (const PlainFile::Opened opened = PlainFile::open(file_, path, PlainFile::Access::Rewrite); !opened.ok()) {
        error_ = QStringLiteral("'%1': %2").arg(path, opened.reason());
        return false;
    }
    held_.hold(path);
    return true;
}

void JournalFile::writeLine(const QString& text)
{
    writeBytes(Cp1252::encode(text) + QByteArrayLiteral("\r\n"));
}

void JournalFile::writeBytes(const QByteArray& bytes)
{
    // After the first failure nothing more is appended, so no later piece follows a gap.
    if (failed_ || !FileWrites::append(file_, bytes).ok())
        failed_ = true;
}

bool JournalFile::finish()
{
    // Also false after a create that failed, since no file is open then.
    if (!file_.isOpen())
        return false;
    // Data that cannot be synced counts as a failed write, so this has to come before the close
    // and the verdict.
    if (!FileWrites::sync(file_))
        failed_ = true;
    file_.close();
    held_.release();
    return !failed_;
}

// Ends the file without a verdict: neither the flush's result nor failed_ is looked at.
void JournalFile::close()
{
    if (file_.isOpen()) {
        FileWrites::flush(file_);
        file_.close();
    }
    held_.release();
}
