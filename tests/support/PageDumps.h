#pragma once
#include "build_paths.h"
#include "platform/PrintDocument.h"
#include "support/TestCalendar.h"

#include <QFile>
#include <QHashFunctions>
#include <QFontMetricsF>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

// Pages recorded once from the program's own output, to hold a later change of how pages are
// kept, shown or printed to the very same pages. The files live in tests/printing/golden;
// with QUORVEL_RECORD_PAGES=1 in the environment a test writes its file instead of comparing
// (and fails, so that a recording is never taken for a pass). Printed PDFs embed only the
// glyphs their pages use, today's date among them: they are recorded and compared on the tests'
// calendar day, never on the machine's.

// Every page's drawing commands (text, box, clip, font, colour, rules, fills), page by page;
// today's date, which some texts print, as "TT.MM.JJJJ".
inline QString PageDump(const print::PrintDocument& doc, const QString& today)
{
    QString out;
    for (int p = 1; p <= doc.PageCount(); ++p)
        out += QStringLiteral("== Seite %1\n").arg(p) + doc.dumpPage(p);
    return out.replace(today, QStringLiteral("TT.MM.JJJJ"));
}

// The recorded tables are ones whose drawing no change of the table layout should touch: each
// table within the margins (its filler column may reach one twip beyond), every cell's text
// within its column, and no text in the colour of what lies under it.
inline void ExpectTablesFit(const print::PrintDocument& doc)
{
    QImage twips(1, 1, QImage::Format_RGB32);   // a device of 1440 dots an inch
    twips.setDotsPerMeterX(qRound(print::kTwipsPerInch / 0.0254));
    twips.setDotsPerMeterY(qRound(print::kTwipsPerInch / 0.0254));
    const int right = doc.PageWidth() - doc.MarginRight;
    for (int p = 1; p <= doc.PageCount(); ++p) {
        QRgb under = 0xffffffffu;   // the paper
        for (const print::PageItem& i : doc.page(p).items) {
            if (i.kind == print::PageItem::Kind::Line) {
                EXPECT_LE(std::max(i.line.x1(), i.line.x2()), right + 1) << "page " << p;
            }
            if (i.kind == print::PageItem::Kind::Rect) {
                EXPECT_LE(i.box.right() + 1, right + 1) << "page " << p;
                under = i.colour;
            }
            if (i.kind != print::PageItem::Kind::Text || i.clip.isEmpty())
                continue;
            const QFontMetricsF metrics(print::QFontFor(doc.fontAt(i.font)), &twips);
            EXPECT_LE(metrics.horizontalAdvance(i.text), i.box.width()) << "page " << p << ": " << i.text.toStdString();
            EXPECT_NE(i.colour | 0xff000000u, under | 0xff000000u) << "page " << p << ": " << i.text.toStdString();
        }
    }
}

inline QString RecordedPagesPath(const QString& name)
{
    return QStringLiteral(QUORVEL_SOURCE_DIR "/tests/printing/golden/") + name;
}

inline bool RecordingPages()
{
    return qEnvironmentVariable("QUORVEL_RECORD_PAGES") == QLatin1String("1");
}

// While it lives, Qt's hashes take a fixed seed, so that a PDF lists its fonts in the same
// order every time.
struct SteadyPdf {
    SteadyPdf() { QHashSeed::setDeterministicGlobalSeed(); }
    ~SteadyPdf() { QHashSeed::resetRandomGlobalSeed(); }
    SteadyPdf(const SteadyPdf&) = delete;
    SteadyPdf& operator=(const SteadyPdf&) = delete;
};

// A PDF as Qt writes it, without its creation time: the same pages give the same bytes, in
// every time zone. The time carries the zone ("Z" in UTC, "+01'00'" in Berlin), so the objects
// after it move with it: their places in the cross-reference table, and the table's own, are
// given as they are with an empty time, so that what is compared is a whole file still.
inline QByteArray PdfWithoutDate(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromLatin1(file.readAll());
    static const QRegularExpression date(QStringLiteral("/CreationDate \\([^)]*\\)"));
    const QRegularExpressionMatch found = date.match(text);
    const qsizetype table = text.lastIndexOf(QLatin1String("\nxref\n"));
    if (!found.hasMatch() || table < 0)
        return text.toLatin1();
    const QString empty = QStringLiteral("/CreationDate ()");
    const qsizetype at = found.capturedStart();
    const qsizetype removed = found.capturedLength() - empty.size();
    text.replace(at, found.capturedLength(), empty);
    const auto moved = [&](qsizetype offset) { return offset > at ? offset - removed : offset; };
    // the table's entries keep their ten digits, so the places after them stay as they are
    static const QRegularExpression entry(QStringLiteral("^(\\d{10}) 00000 n $"), QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(text, table - removed); it.hasNext();) {
        const QRegularExpressionMatch e = it.next();
        text.replace(e.capturedStart(1), 10,
                     QStringLiteral("%1").arg(moved(e.captured(1).toLongLong()), 10, 10, QLatin1Char('0')));
    }
    static const QRegularExpression start(QStringLiteral("\nstartxref\n(\\d+)"));
    const QRegularExpressionMatch s = start.match(text, table - removed);
    if (s.hasMatch())
        text.replace(s.capturedStart(1), s.capturedLength(1), QString::number(moved(s.captured(1).toLongLong())));
    return text.toLatin1();
}

// Compares bytes with a recorded file, telling the first line that differs.
inline void ExpectRecorded(const QByteArray& actual, const QString& name)
{
    ASSERT_EQ(Calendar::Today(), kTestDay) << "pages are recorded and compared on the tests' day";
    const QString path = RecordedPagesPath(name);
    if (RecordingPages()) {
        QFile out(path);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
        out.write(actual);
        FAIL() << "recorded " << path.toStdString();
    }
    QFile in(path);
    ASSERT_TRUE(in.open(QIODevice::ReadOnly)) << path.toStdString();
    const QByteArray expected = in.readAll();
    if (expected == actual)
        return;
    const QList<QByteArray> want = expected.split('\n');
    const QList<QByteArray> got = actual.split('\n');
    for (qsizetype i = 0; i < std::max(want.size(), got.size()); ++i) {
        const QByteArray w = i < want.size() ? want[i] : QByteArray("(end)");
        const QByteArray g = i < got.size() ? got[i] : QByteArray("(end)");
        if (w != g) {
            ADD_FAILURE() << name.toStdString() << " line " << i + 1 << "\n  recorded: " << w.left(200).toStdString()
                          << "\n  now:      " << g.left(200).toStdString();
            return;
        }
    }
    ADD_FAILURE() << name.toStdString() << " differs";
}

inline void ExpectRecordedPages(const print::PrintDocument& doc, const QString& today, const QString& name)
{
    ExpectRecorded(PageDump(doc, today).toUtf8(), name);
}
