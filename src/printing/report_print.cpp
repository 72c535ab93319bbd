/*
 * Builds the report's printed document row by row from a ReportPrintView while summing quantities
 * and prices per fuel grade. For each row with a fuelling number the caller's lookup supplies the
 * amounts, which go into a GradeTotals. The row itself goes out as a table row, and totals tables
 * follow each group or stand once at the end, depending on Umbruch. Amounts can be read ahead for
 * a range of numbers or one record at a time. Sums are kept as scaled whole numbers and become
 * text only for the printed cells.
 */
#include "printing/report_print.h"

#include "platform/JetForwardCursor.h"
#include "platform/PrintDocument.h"
#include "platform/StoredLimits.h"
#include "shell/conversions.h"

#include <cmath>
#include <stdexcept>

namespace {

// Near-black: the print component takes a colour of 0 for "none".
const QColor kNearBlack(1, 1, 1);
const QColor kWhite(255, 255, 255);

QString litres(qint64 hundredths) { return FormatNumber(double(hundredths) * 0.01, QStringLiteral("0.00")) + QStringLiteral(" L"); }
QString euros(Currency amount) { return FormatNumber(amount.toDouble(), QStringLiteral("0.00")) + QStringLiteral(" €"); }

// The result is a valid colour for any input: 0 is caught first and gives near-black, a value
// without a valid colour gives white.
QColor background(qint32 value)
{
    if (value == 0)
        return kNearBlack;
    const QColor c = print::ColorFromValue(value);
    return c.isValid() ? c : kWhite;
}

QColor textColour(qint32 value)
{
    const QColor c = print::ColorFromValue(value);
    return c.isValid() ? c : kNearBlack;
}

} // namespace

QColor SumRowTextColour(qint32 text, qint32 back)
{
    // the row colours' panels start out all white: a sum row in its text colour on its own
    // background would be an empty band, so such a row is printed in black (in white on a
    // dark background); the stored colours stay as they are
    const QColor ground = background(back);
    const QColor shown = textColour(text);
    // The raw values are compared first, then the resolved colours, since different values can
    // look the same: text 65793 on a background of 0 is (1, 1, 1) on near-black, also (1, 1, 1).
    if (text != back && shown.rgb() != ground.rgb())
        return shown;
    // qGray weighs green most and blue least: pure blue gives 39 and so white text, pure yellow
    // 215 and so near-black text.
    return qGray(ground.rgb()) < 128 ? kWhite : kNearBlack;
}

namespace {

} // namespace

void GradeTotals::add(const FuellingAmounts& f)
{
    // current_ remembers the slot of the last fuelling, so a run of the same grade needs no
    // search.
    if (f.grade != slots_[size_t(current_)].name) {
        int found = -1;
        // An empty grade may match slot 0 only. Without that condition it could land in a slot
        // that is merely unused and that a later grade would then take over.
        for (int i = 0; i <= 31; ++i)
            if (slots_[size_t(i)].name == f.grade && (i == 0 || !f.grade.isEmpty())) {
                found = i;
                break;
            }
        if (found < 0) {
            // Thrown before anything is changed, so the totals stay as they were before this
            // fuelling.
            if (taken_ + 1 > 31)
                throw std::runtime_error("Index außerhalb des gültigen Bereichs");
            found = ++taken_;
            slots_[size_t(found)].name = f.grade;
        }
        current_ = found;
    }
    Slot& s = slots_[size_t(current_)];
    s.hundredths = jet::heldSum(s.hundredths, f.hundredths);
    s.amount = Currency::fromRaw(jet::heldSum(s.amount.raw(), f.amount.raw()));
}

// Amounts in a slot without a name are not counted as a grade here, yet totalHundredths and
// totalAmount include them.
int GradeTotals::gradeCount() const
{
    int n = 0;
    for (int i = 0; i <= 31; ++i)
        if (!slots_[size_t(i)].name.isEmpty())
            ++n;
    return n;
}

qint64 GradeTotals::totalHundredths() const
{
    qint64 sum = 0;
    for (int i = 0; i <= 31; ++i)
        sum = jet::heldSum(sum, slots_[size_t(i)].hundredths);
    return sum;
}

Currency GradeTotals::totalAmount() const
{
    qint64 sum = 0;
    for (int i = 0; i <= 31; ++i)
        sum = jet::heldSum(sum, slots_[size_t(i)].amount.raw());
    return Currency::fromRaw(sum);
}

void FuellingAmountTable::add(qint64 nr, const FuellingAmounts& f)
{
    // Numbers must rise strictly, so a duplicate throws too. The check stands before the first
    // append, which keeps the four columns the same length.
    if (!nrs_.empty() && nr <= nrs_.back())
        throw std::logic_error("FuellingAmountTable: Nr out of order");
    qsizetype grade = gradeNames_.indexOf(f.grade);   // a report holds a few grades
    if (grade < 0) {
        grade = gradeNames_.size();
        gradeNames_ << f.grade;
    }
    nrs_.push_back(nr);
    grades_.push_back(grade);
    hundredths_.push_back(f.hundredths);
    amounts_.push_back(f.amount.raw());
}

std::optional<FuellingAmounts> FuellingAmountTable::find(qint64 nr) const
{
    // The position in nrs_ is also the index into the grade, quantity and amount columns.
    const int at = nrs_.find(nr, true);
    if (at < 0)
        return std::nullopt;
    FuellingAmounts f;
    f.grade = gradeNames_.at(qsizetype(grades_[size_t(at)]));
    f.hundredths = hundredths_[size_t(at)];
    f.amount = Currency::fromRaw(amounts_[size_t(at)]);
    return f;
}

namespace {

// The amounts of the cursor's row (Nr, Sorte, Menge, Preis); grades keeps one copy of each
// grade's name.
FuellingAmounts amountsAt(const jet::ForwardCursor& cursor, QHash<QByteArray, QString>& grades)
{
    using Type = jet::ForwardCursor::Type;
    FuellingAmounts f;
    // A Null grade leaves the name unset; the grade cache is not touched.
    if (cursor.type(1) != Type::Null) {
        const QByteArray name = cursor.textView(1);
        auto known = grades.constFind(name);
        if (known == grades.constEnd())   // the view is the cursor's: the key keeps a copy
            known = grades.insert(QByteArray(name.constData(), name.size()), QString::fromUtf8(name));
        f.grade = *known;
    }
    // Whole and real values both occur, so each is handled by its type. A whole Menge is taken
    // directly as hundredths and a real one is rounded to them; for other types, Null included,
    // the field keeps its initial value.
    switch (cursor.type(2)) {
    case Type::Integer: f.hundredths = cursor.integer(2); break;
    case Type::Real: f.hundredths = jet::heldRound(cursor.real(2)); break;
    default: break;
    }
    switch (cursor.type(3)) {
    case Type::Integer: f.amount = Currency::fromRaw(jet::currencyUnitsOfWhole(cursor.integer(3))); break;
    case Type::Real: f.amount = Currency::fromRaw(jet::currencyUnitsOfReal(cursor.real(3))); break;
    default: break;
    }
    return f;
}

} // namespace

FuellingAmountTable ReadFuellingAmounts(const jet::Database& db, qint64 first, qint64 last)
{
    FuellingAmountTable amounts;
    // The ORDER BY is needed: FuellingAmountTable::add throws on a number that does not rise. Both
    // bounds belong to the range, and a first above last gives an empty table.
    jet::ForwardCursor cursor(db,
                              QStringLiteral("SELECT Nr, Sorte, Menge, Preis FROM Tankdaten WHERE Nr BETWEEN ? AND ? ORDER BY Nr"),
                              {first, last});
    QHash<QByteArray, QString> grades;
    while (cursor.next())
        amounts.add(cursor.integer(0), amountsAt(cursor, grades));
    return amounts;
}

std::optional<FuellingAmounts> ReadFuellingAmount(const jet::Database& db, qint64 nr)
{
    jet::ForwardCursor cursor(db, QStringLiteral("SELECT Nr, Sorte, Menge, Preis FROM Tankdaten WHERE Nr = ?"), {nr});
    // Serves only as the name cache amountsAt expects; with one record it saves nothing.
    QHash<QByteArray, QString> grades;
    if (!cursor.next())
        return std::nullopt;
    return amountsAt(cursor, grades);
}

std::optional<std::pair<qint64, qint64>> NrRange(const ReportPrintView& view)
{
    std::optional<std::pair<qint64, qint64>> range;
    for (int r = 0; r < view.rowCount(); ++r) {
        const qint64 nr = view.nr(r);
        // Rows with a negative number have no fuelling and must not pull the lower bound down: 7,
        // -1, 3 gives 3 to 7. When no row has a number, the result is empty.
        if (nr < 0)
            continue;
        if (!range)
            range.emplace(nr, nr);
        range->first = std::min(range->first, nr);
        range->second = std::max(range->second, nr);
    }
    return range;
}

QString ReportColumnWidthText(qint32 screenWidth)
{
    // worked in tenths, so that 1000 gives exactly 1100
    const qint64 tenths = qint64(screenWidth) * 11;
    const qint64 whole = tenths / 10;
    const qint64 rest = std::abs(tenths % 10);
    // The decimal sign is a comma in every locale: 1005 gives 11055 tenths and so "1105,5", while
    // 1000 gives "1100".
    return rest == 0 ? QString::number(whole) : QStringLiteral("%1,%2").arg(whole).arg(rest);
}

ListTableLayout LayoutReportTable(const std::vector<ReportPrintColumn>& columns, int usableWidth)
{
    ListTableLayout table;
    double remaining = usableWidth;
    qint64 last = 0;
    for (const ReportPrintColumn& c : columns) {
        table.format += QLatin1Char('~');
        if (c.right)
            table.format += QLatin1Char('>');
        table.format += ReportColumnWidthText(c.width) + QLatin1Char('|');
        table.header += c.caption + QLatin1Char('|');
        table.captions << c.caption;
        const double printed = double(c.width) * 1.1;
        // The rest is rounded after each column, not once at the end, so the roundings add up
        // along the row. From 10000, a column of 1001 takes 1101.1 and leaves 8899, with last at
        // 1101.
        remaining = std::nearbyint(remaining - printed);
        last = qint64(std::nearbyint(printed));
    }
    FinishTableLayout(table, qint64(remaining), last);
    return table;
}

QStringList GradeLineRow(const GradeTotals::Slot& slot)
{
    return {QStringLiteral("Summe ") + slot.name, QStringLiteral("Menge:"), litres(slot.hundredths),
            QStringLiteral("Preis:"), euros(slot.amount)};
}

// Format and row choose by the same gradeCount test and must stay in step, or the cells would not
// suit the columns. From two named grades on, only the price is totalled here; quantities then
// appear in the grade lines alone.
QString GroupTotalFormat(const GradeTotals& t)
{
    return t.gradeCount() < 2 ? QStringLiteral("4100|>2000|>1500|>2000|>1500;") : QStringLiteral("3000|>7000;");
}

QStringList GroupTotalRow(const GradeTotals& t)
{
    // The name is read from slot 1, so this relies on a single named grade standing there. With no
    // named grade at all, the label is just "Summe ".
    if (t.gradeCount() < 2)
        return {QStringLiteral("Summe ") + t.slot(1).name, litres(t.totalHundredths()), QStringLiteral("Preis:"),
                euros(t.totalAmount())};
    return {QStringLiteral("Gesamtpreis"), euros(t.totalAmount())};
}

QString GrandTotalFormat(const GradeTotals& t)
{
    return t.gradeCount() < 2 ? QStringLiteral("3000|>2000|>1500|>2000|>1500;") : QStringLiteral("3000|>7000;");
}

QStringList GrandTotalRow(const GradeTotals& t)
{
    if (t.gradeCount() < 2)
        return {QStringLiteral("Gesamtmenge:"), litres(t.totalHundredths()), QStringLiteral("Preis:"),
                euros(t.totalAmount())};
    return {QStringLiteral("GesamtPreis"), euros(t.totalAmount())};
}

namespace {

// the sum tables' heading row: five empty cells
const QStringList kSumHeader(5);
const QString kGradeFormat = QStringLiteral("3000|>2000|>1500|>2000|>1500;");

// Keeps references to the caller's document, settings and hooks, so it must not outlive the build
// that creates it.
class ReportBuilder {
public:
    ReportBuilder(print::PrintDocument& doc, const Printing::PrintSettingsRecord& s, qint16 sumFontSize,
                  const ReportBuildHooks& hooks)
        : doc_(doc), s_(s), sumFontSize_(sumFontSize), hooks_(hooks)
    {
    }

    // Has to run before every totals table, because each report row sets the document's text
    // colour to its own.
    void sumLook()
    {
        doc_.Font.size = sumFontSize_;
        doc_.TextColor = kNearBlack;
    }
    // "X" is reported ahead of totals tables and "B" when the build returns to the report's rows.
    // The hook may be unset.
    void mode(const char* m)
    {
        if (hooks_.modeChanged)
            hooks_.modeChanged(QString::fromLatin1(m));
    }
    // The grade lines when more than one grade was seen and they are wanted; true when any
    // was added.
    bool gradeLines(const GradeTotals& totals, bool backToB)
    {
        // The result tells the caller whether its totals row continues the table begun here or has
        // to start one.
        if (totals.gradeCount() <= 1 || s_.ShowSubSum == 0)
            return false;
        bool append = false;
        for (int i = 0; i <= 31; ++i) {
            const GradeTotals::Slot& slot = totals.slot(i);
            // Amounts without a grade name get no line of their own, though they are part of the
            // overall total.
            if (slot.name.isEmpty())
                continue;
            sumLook();
            mode("X");
            doc_.AddTable(kGradeFormat, kSumHeader, GradeLineRow(slot), kWhite, kWhite, append);
            if (backToB)
                mode("B");
            // The first line opens a table and the later ones are appended to it.
            append = true;
        }
        return true;
    }

    print::PrintDocument& doc_;
    const Printing::PrintSettingsRecord& s_;
    qint16 sumFontSize_;
    const ReportBuildHooks& hooks_;
};

} // namespace

int BuildReportDocument(print::PrintDocument& doc, const ReportPrintView& view,
                        const Printing::PrintSettingsRecord& settings, qint16 sumFontSize,
                        const std::function<std::optional<FuellingAmounts>(int row, qint64 nr)>& lookup,
                        const QString& today, const ReportBuildHooks& hooks, const QMargins& printerEdges)
{
    ReportBuilder b(doc, settings, sumFontSize, hooks);
    GradeTotals totals;
    SetUpPrintDocument(doc, settings, today, printerEdges);
    doc.LineStyle = 0;
    // Row 0 is announced before StartDoc, so the hook already knows a row when the document
    // starts; the loop announces it again.
    if (hooks.rowReached)
        hooks.rowReached(0);
    doc.StartDoc();

    // Uses the document's margins, not those of the settings, because SetUpPrintDocument may have
    // moved them inside the printable area.
    const int usable = doc.PageWidth() - doc.MarginRight - doc.MarginLeft;
    const ListTableLayout table = LayoutReportTable(view.columns, usable);
    doc.LineStyle = 5;
    const QColor shade = print::ColorFromValue(settings.Kopfschattierung);
    // any page break after the groups ends each group with its own totals (the dialog hands
    // over -1 for the box, older presets 1)
    const bool groupBlocks = settings.Umbruch != 0;
    const int rows = view.rowCount();
    bool newTable = true;
    for (int r = 0; r < rows; ++r) {
        if (hooks.rowReached)
            hooks.rowReached(r);
        const qint64 nr = view.nr(r);
        // Stands before the test for printing, so fuellings count in the totals even when Summen
        // suppresses their rows.
        if (nr >= 0 && lookup)
            if (const std::optional<FuellingAmounts> f = lookup(r, nr))
                totals.add(*f);
        const QString marker = view.marker(r);
        QColor back = kWhite;
        QColor text = kNearBlack;
        if (marker == QLatin1String("G")) {
            back = background(settings.GHFarbe);
            text = SumRowTextColour(settings.GSFarbe, settings.GHFarbe);
        } else if (marker == QLatin1String("S")) {
            back = background(settings.SHFarbe);
            text = SumRowTextColour(settings.SSFarbe, settings.SHFarbe);
        }
        doc.TextColor = text;
        const bool sumRow = marker == QLatin1String("G") || marker == QLatin1String("S");
        if (settings.Summen == 0 || sumRow) {
            QStringList row;   // cell by cell: a text may hold "|"
            for (const ReportPrintColumn& c : view.columns)
                row << view.cellText(r, c.key);
            // newTable stays true until a row is really printed, so suppressed rows at the start
            // of a group do not make the first printed one append.
            doc.AddTable(table.format, table.captions, row, shade, back, !newTable);
            newTable = false;
        }
        if (marker == QLatin1String("G") && groupBlocks) {
            const bool lines = b.gradeLines(totals, true);
            if (settings.ShowSum != 0) {
                b.sumLook();
                b.mode("X");
                doc.AddTable(GroupTotalFormat(totals), kSumHeader, GroupTotalRow(totals), kWhite, kWhite, lines);
                b.mode("B");
            }
            // The next group starts from zero. Without group blocks this is not reached, and the
            // totals run on to the grand total.
            totals.clear();
            // No page break after the last row, which would leave an empty page at the end.
            if (r < rows - 1)
                doc.NewPage();
            newTable = true;
        }
        if (hooks.yield)
            hooks.yield();
        // Checked straight after the yield, the point where other code can run: rows was counted
        // once before the loop and would no longer fit a reloaded view. The exception leaves the
        // document without EndDoc.
        if (view.reloaded())
            throw std::runtime_error("Der Bericht wurde während des Ausdrucks neu geladen");
    }
    // With group blocks each group has already printed its own totals and cleared them, so no
    // grand total follows.
    if (!groupBlocks) {
        b.mode("X");
        const bool lines = b.gradeLines(totals, false);
        if (settings.ShowSum != 0) {
            b.sumLook();
            doc.AddTable(GrandTotalFormat(totals), kSumHeader, GrandTotalRow(totals), kWhite, kWhite, lines);
        }
    }
    doc.EndDoc();
    return doc.PageCount();
}
