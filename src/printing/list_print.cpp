/*
 * Builds a list print from its records. BuildListDocument has the margins, fonts and band texts
 * set first, since the width left between the margins goes into the table layout; LayoutListTable
 * then turns names and widths into format and captions, and each record becomes one row with its
 * texts from the cell formatters. The other functions fill placeholders and convert fonts, margins
 * and sizes. No state is kept here between calls: what lasts is in the document passed in.
 */
#include "printing/list_print.h"

#include "platform/Calendar.h"
#include "platform/JetError.h"
#include "platform/JetRecordset.h"
#include "platform/JetTypes.h"
#include "platform/PrintDocument.h"
#include "printing/list_cells.h"
#include "shell/conversions.h"

#include <QDateTime>
#include <QPageLayout>
#include <QPrinter>
#include <QtMath>
#include <cmath>

QString TodayText()
{
    return FormatDateText(jet::toSerial(Calendar::Today()));
}

// Fills one occurrence only; a second copy of the placeholder stays in the text.
QString ReplaceFirst(const QString& text, const QString& placeholder, const QString& with)
{
    const qsizetype at = text.indexOf(placeholder);
    if (at < 0)
        return text;
    return text.left(at) + with + text.mid(at + placeholder.size());
}

QString PageText(const QString& text, int page, const QString& today)
{
    return ReplaceFirst(ReplaceFirst(text, QStringLiteral("%s"), QString::number(page)), QStringLiteral("%d"), today);
}

// Gives the text as it reads on page 1, for setting up the document before a page event has run.
QString SeedText(const QString& text, const QString& today)
{
    return ReplaceFirst(ReplaceFirst(text, QStringLiteral("%d"), today), QStringLiteral("%s"), QStringLiteral("1"));
}

// Empty settings still give a usable font: Arial for a missing name, 10 for a size of zero or
// less. The flags are numbers, and -1 turns one on just as 1 does.
print::PrintFont PrintFontOf(const QString& name, qint16 size, qint16 bold, qint16 italic, qint16 underline)
{
    print::PrintFont f;
    f.name = name.isEmpty() ? QStringLiteral("Arial") : name;
    f.size = size > 0 ? size : 10;
    f.bold = bold != 0;
    f.italic = italic != 0;
    f.underline = underline != 0;
    return f;
}

print::PrintFont PrintFontOf(const Printing::PrintTextBlock& b)
{
    return PrintFontOf(b.FontName, b.FontSize, b.FontBold, b.FontItalic, b.FontUnderline);
}

print::PrintFont PrintFontOf(const Printing::PrintFontBlock& b)
{
    return PrintFontOf(b.FontName, b.FontSize, b.FontBold, b.FontItalic, b.FontUnderline);
}

ListTableLayout LayoutListTable(const QString& mode, const QStringList& names, const std::vector<qint32>& widths,
                                bool wrap, int usableWidth)
{
    ListTableLayout table;
    const QString zs = wrap ? QString() : QStringLiteral("~");
    qint64 remaining = usableWidth;
    qint64 last = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        // A name beyond the end of widths counts as width 0 and so is left out, like an empty
        // name.
        const qint32 width = size_t(i) < widths.size() ? widths[size_t(i)] : 0;
        if (names[i].isEmpty() || width <= 0)
            continue;
        const qsizetype from = table.header.size();
        ListColumnEntry(mode, names[i], width, table.header, table.format, zs);
        // The caption is read back from the header text just added, less its bar, so the list of
        // captions cannot drift from the header.
        table.captions << table.header.mid(from, table.header.size() - from - 1);
        // Keeps the field's position in names; ListRowCells goes by these, so that the cells match
        // the columns that were not left out.
        table.printed.push_back(int(i));
        remaining -= width;
        last = width;
    }
    FinishTableLayout(table, remaining, last);
    return table;
}

void FinishTableLayout(ListTableLayout& table, qint64 remaining, qint64 last)
{
    // The sum is the room left where the last column begins, so the filler is added as long as
    // that column starts inside the usable width. With 10000 usable and columns of 3000 and 4000,
    // the format ends in "~1|3000;" and the header in "ZZ;". With no column at all the filler
    // stands alone.
    if (remaining + last > 0) {
        table.format += QStringLiteral("~1|") + QString::number(remaining) + QLatin1Char(';');
        table.header += QStringLiteral("ZZ|");
        table.captions << QStringLiteral("ZZ");
    } else if (!table.format.isEmpty()) {
        // Without the filler, the bar after the last entry gives way to the semicolon that ends
        // the row.
        table.format.chop(1);
        table.format += QLatin1Char(';');
    }
    if (!table.header.isEmpty()) {
        table.header.chop(1);
        table.header += QLatin1Char(';');
    }
}

QStringList ListRowCells(const QString& mode, const jet::Recordset& rows, int position, const QStringList& names,
                         const std::vector<int>& printed)
{
    const auto fieldAt = [&](const QString& name) {
        const int index = rows.fieldIndex(name);
        // A field the records do not have stops the print with an error instead of leaving a
        // column empty.
        if (index < 0)
            throw jet::Error::fromNumber(jet::kItemNotFound, name);
        return rows.valueAt(position, index);
    };
    // The formatters use the same lookup, so a field they ask for, such as #Overflow for Schnitt,
    // must be in the records too.
    const RecordField record = [&](const QString& name) { return fieldAt(name); };
    QStringList cells;
    for (int slot : printed) {
        const QString& name = names[slot];
        const QVariant value = fieldAt(name);
        // The formatters rely on never getting a Null. A Null Schnitt therefore prints empty even
        // if the record has a mark.
        cells << (value.isValid() && !value.isNull() ? ListCellText(mode, name, value, record) : QString());
    }
    return cells;
}

QString ListRowText(const QString& mode, const jet::Recordset& rows, int position, const QStringList& names,
                    const std::vector<int>& printed)
{
    const QStringList cells = ListRowCells(mode, rows, position, names, printed);
    // Two cells give "a|b;", and no printed column gives an empty text without the semicolon.
    return cells.isEmpty() ? QString() : cells.join(QLatin1Char('|')) + QLatin1Char(';');
}

namespace {

// The height of the taller of a band's two texts (0 when both are empty), as the page events
// measure them.
int BandHeight(print::PrintDocument& doc, const Printing::PrintTextBlock& left, const Printing::PrintTextBlock& right)
{
    int height = 0;
    for (const Printing::PrintTextBlock* block : {&left, &right}) {
        if (block->Text.isEmpty())
            continue;
        // Measuring changes the document's font, so the caller has to set the body font
        // afterwards.
        doc.Font = PrintFontOf(*block);
        height = std::max(height, int(std::ceil(doc.TextHeight(QStringLiteral("Wg")))));
    }
    return height;
}

// The header's and footer's distance from the table, as the page events draw them.
constexpr int kBandGap = 200;

} // namespace

QMargins PrinterEdges(const QPrinter& printer)
{
    // This is a copy, so the change of unit does not touch the printer. The edges are rounded up
    // to whole twips, 240.2 to 241, so that a margin never falls short of them.
    QPageLayout layout = printer.pageLayout();
    layout.setUnits(QPageLayout::Point);
    const QMarginsF m = layout.minimumMargins() * print::kTwipsPerPoint;
    return QMargins(qCeil(m.left()), qCeil(m.top()), qCeil(m.right()), qCeil(m.bottom()));
}

void SetUpPrintDocument(print::PrintDocument& doc, const Printing::PrintSettingsRecord& settings, const QString& today,
                        const QMargins& printerEdges)
{
    const int header = BandHeight(doc, settings.KopfL, settings.KopfR);
    const int footer = BandHeight(doc, settings.FussL, settings.FussR);
    const int rules = settings.LineColor != -1 ? kBandGap : 0;
    // A band with text needs its height and the gap: 230 high takes 430. Without text it takes the
    // 200 of the gap if rules are drawn, otherwise nothing.
    const auto room = [&](int band) { return band > 0 ? kBandGap + band : rules; };
    doc.MarginLeft = std::max<int>(settings.MarginLeft, printerEdges.left());
    doc.MarginRight = std::max<int>(settings.MarginRight, printerEdges.right());
    // The chosen margin is raised only where it is too small: with 567 chosen, a printer edge of
    // 240 and 430 for the band, the top margin becomes 670.
    doc.MarginTop = std::max<int>(settings.MarginTop, printerEdges.top() + room(header));
    doc.MarginBottom = std::max<int>(settings.MarginBottom, printerEdges.bottom() + room(footer));
    // Has to follow the two BandHeight calls, which leave a header or footer font behind.
    doc.Font = PrintFontOf(settings.Koerper);
    doc.TextColor = print::ColorFromValue(settings.Koerper.ForeColor);
    doc.HeaderText = SeedText(settings.KopfL.Text, today);
    doc.FooterText = SeedText(settings.FussL.Text, today);
}

int BuildListDocument(print::PrintDocument& doc, const QString& mode, const jet::Recordset& rows,
                      const Printing::PrintSettingsRecord& settings, const QStringList& names,
                      const std::vector<qint32>& widths, const QString& today, const std::function<void()>& yield,
                      const QMargins& printerEdges)
{
    // Runs once before the document is touched and then after each row; an exception thrown from
    // it ends the build there, before EndDoc.
    if (yield)
        yield();
    SetUpPrintDocument(doc, settings, today, printerEdges);
    doc.StartDoc();

    const int usable = doc.PageWidth() - doc.MarginLeft - doc.MarginRight;
    const ListTableLayout table = LayoutListTable(mode, names, widths, settings.Umbruch != 0, usable);
    doc.LineStyle = 5;

    // A closed recordset counts as empty, and both end in the no-current-record error.
    const int count = rows.isOpen() ? rows.RecordCount() : 0;
    if (count == 0)
        throw jet::Error::fromNumber(jet::kNoCurrentRecord);
    const QColor shade = print::ColorFromValue(settings.Kopfschattierung);
    for (int position = 0; position < count; ++position) {
        const QStringList row = ListRowCells(mode, rows, position, names, table.printed);
        // The last argument is false for the first record only, which sets the row that begins the
        // table apart from those that continue it.
        doc.AddTable(table.format, table.captions, row, shade, QColor(), position > 0);
        if (yield)
            yield();
    }
    doc.EndDoc();
    return doc.PageCount();
}

QString ExpandHeading(const QString& src, const QStringList& fieldNames, const HeadingLookup& lookup,
                      const Printing::PrintSettingsRecord& settings, const QString& today)
{
    QString text = src;
    for (const QString& name : fieldNames) {
        // An empty name would make the placeholder "%%", so the empty slot at the end of the field
        // list is passed over.
        if (name.isEmpty())
            continue;
        const QString placeholder = QLatin1Char('%') + name + QLatin1Char('%');
        // The lookup is asked only for a field the heading really names.
        if (!text.contains(placeholder))
            continue;
        const std::optional<QVariant> value = lookup ? lookup(name) : std::nullopt;
        // Without a value the placeholder stays in the text as it is.
        if (value)
            text = ReplaceFirst(text, placeholder, ValueText(*value));
    }
    // The search respects case, so "%d" does not hit the start of "%DatumVon%".
    text = ReplaceFirst(text, QStringLiteral("%d"), today);
    text = ReplaceFirst(text, QStringLiteral("%Gliederung%"), settings.Gliederung);
    text = ReplaceFirst(text, QStringLiteral("%SubGliederung%"), settings.SubGliederung);
    text = ReplaceFirst(text, QStringLiteral("%DatumVon%"), settings.DatumVon);
    text = ReplaceFirst(text, QStringLiteral("%DatumBis%"), settings.DatumBis);
    return text;
}

QString TableReductionText(double scale)
{
    // Put as a negation so that NaN, too, gives no text. A scale of 0.996 reads 99 %, and one
    // below 0.01 still 1 %.
    if (!(scale < 1.0))
        return {};
    // rounded down, so that a table reduced at all never reads as 100 %
    const int percent = std::max(1, int(std::floor(scale * 100.0)));
    return QStringLiteral("Tabelle auf %1 % verkleinert").arg(percent);
}

int MarginTwips(int millimetres)
{
    // 56.7 = 567 / 10, worked in whole numbers so that a half is exactly a half
    const qint64 tenths = qint64(millimetres) * 567;
    qint64 whole = tenths / 10;
    const qint64 rest = std::abs(tenths % 10);
    // A half goes to the even number: 5 mm are 2835 tenths and give 284, 15 mm are 8505 and give
    // 850. Negative values are rounded the same way, away from or towards zero alike.
    if (rest > 5 || (rest == 5 && whole % 2 != 0))
        whole += tenths < 0 ? -1 : 1;
    return int(whole);
}

qint16 HandOverFontSize(double points)
{
    // So 10.5 becomes 10 and 11.5 becomes 12.
    return qint16(std::nearbyint(points));   // the default rounding mode: a half to the even number
}
