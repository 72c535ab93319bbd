/*
 * Turns a report's print layout into nine strings and back, for two stores: nine INI values, or
 * one preset text holding the same nine as chunks. Writing goes through firstValue() and
 * otherValues() for both, so the two differ only in the rule width's token. Reading shares
 * applyFirst(), applyCommon() and applyHeadings(), but the INI path skips what it can't read while
 * the preset path stops with an error. Tokens have no names, only positions, so the order of
 * writing and the order of the next() calls must change together.
 */
#include "reports/report_print_settings.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"

#include <QLocale>
#include <QStringList>

namespace {

const QString kQuorvel = QStringLiteral("Quorvel");
const QChar kHash = QLatin1Char('#');
const QChar kDollar = QLatin1Char('$');

QString colourText(qint32 c) { return QString::number(c); }

// Value 1 with the rule width given.
QString firstValue(const PrintLayout& l, const QString& widthToken)
{
    QString v;
    for (const QString& m : l.margins)
        v += m + kHash;
    // No separator is added after the font text: the shading follows it directly, just as
    // applyFirst() reads the shading straight after LoadFontKonfig().
    v += colourText(l.ruleColour) + kHash + widthToken + kHash + FontKonfigText(l.body);
    v += colourText(l.shading) + kHash + QString::number(l.orientation) + kHash;
    return v;
}

// Values 2 to 9.
void otherValues(const ReportPrintLayout& r, std::array<QString, 9>& v)
{
    const PrintLayout& l = r.base;
    const std::array<QString, 5> list = ListLayoutValues(l);
    // Starts at 1 because element 0 of the list is not used here; firstValue() builds the report's
    // own value 1.
    for (size_t k = 1; k < 5; ++k)
        v[k] = list[k];
    QStringList sixth;
    for (qint32 c : r.rowColours)
        sixth << colourText(c);
    // The switches follow the row colours, so sums on, sub-sums off and page break on end the
    // value in 1#0#1.
    for (bool b : {r.showSum, r.showSubSum, r.pageBreak})
        sixth << (b ? QStringLiteral("1") : QStringLiteral("0"));
    v[5] = sixth.join(kHash);
    v[6] = TrimBlanks(r.headings[0]);
    v[7] = TrimBlanks(r.headings[1]);
    v[8] = FontKonfigText(r.headingFonts[0]) + FontKonfigText(r.headingFonts[1]);
}

void applyFonts(const QString& value, BoxFont& first, BoxFont& second)
{
    // One reader serves both fonts, because the second begins where the first stopped.
    TokenReader t(value);
    LoadFontKonfig(t, first);
    LoadFontKonfig(t, second);
}

void applyTexts(const QString& value, QString& first, QString& second)
{
    TokenReader t(value);
    first = t.next();
    second = t.next();
}

// Values or chunks 2 to 5, 7 to 9.
void applyCommon(const std::array<QString, 9>& v, ReportPrintLayout& r)
{
    PrintLayout& l = r.base;
    applyFonts(v[1], l.fonts[PrintLayout::KopfL], l.fonts[PrintLayout::KopfR]);
    applyFonts(v[2], l.fonts[PrintLayout::FussL], l.fonts[PrintLayout::FussR]);
    applyTexts(v[3], l.texts[PrintLayout::KopfL], l.texts[PrintLayout::KopfR]);
    applyTexts(v[4], l.texts[PrintLayout::FussL], l.texts[PrintLayout::FussR]);
}

void applyHeadings(const std::array<QString, 9>& v, ReportPrintLayout& r)
{
    r.headings[0] = v[6];
    r.headings[1] = v[7];
    applyFonts(v[8], r.headingFonts[0], r.headingFonts[1]);
}

// The tokens of value or chunk 1 that the INI file and a preset apply alike: the margins, the
// body font and the orientation. The rule's colour and width and the shading are the
// caller's, since a preset is strict about them.
struct FirstTokens {
    QString ruleColour;
    QString ruleWidth;
    QString shading;
};
// Changes the layout at once, before the caller has checked the tokens handed back. An empty
// margin token keeps the margin, and an orientation other than exactly "1" becomes 0.
FirstTokens applyFirst(TokenReader& t, PrintLayout& l)
{
    for (QString& m : l.margins) {
        const QString token = t.next();
        if (!token.isEmpty())
            m = token;
    }
    FirstTokens rest;
    rest.ruleColour = t.next();
    rest.ruleWidth = t.next();
    LoadFontKonfig(t, l.body);
    rest.shading = t.next();
    l.orientation = t.next() == QLatin1String("1") ? 1 : 0;
    return rest;
}

} // namespace

// A token that is missing or no number counts as on; a number is on only if it equals 1, so "0"
// and "2" are off.
bool SwitchFromToken(const QString& token)
{
    bool ok = false;
    const double v = QLocale().toDouble(token.trimmed(), &ok);
    return !ok || v == 1;
}

std::array<QString, 9> ReportPrintValues(const ReportPrintLayout& r)
{
    std::array<QString, 9> v;
    v[0] = firstValue(r.base, RuleWidthToken(r.base));
    otherValues(r, v);
    return v;
}

void ApplyReportPrintValues(const std::array<QString, 9>& v, ReportPrintLayout& r)
{
    PrintLayout& l = r.base;
    TokenReader first(v[0]);
    const FirstTokens tokens = applyFirst(first, l);
    qint32 colour = 0;
    if (ColourFromToken(tokens.ruleColour, colour))
        l.ruleColour = colour;
    ApplyRuleWidthToken(tokens.ruleWidth, l);
    if (ColourFromToken(tokens.shading, colour))
        l.shading = colour;
    applyCommon(v, r);
    TokenReader sixth(v[5]);
    // next() runs even if its token is then rejected, so a bad colour keeps the current one
    // without shifting the tokens after it.
    for (qint32& c : r.rowColours)
        if (ColourFromToken(sixth.next(), colour))
            c = colour;
    r.showSum = SwitchFromToken(sixth.next());
    r.showSubSum = SwitchFromToken(sixth.next());
    r.pageBreak = SwitchFromToken(sixth.next());
    applyHeadings(v, r);
}

std::array<QString, 9> ReadReportPrintValues()
{
    std::array<QString, 9> v;
    for (int k = 0; k < 9; ++k)
        v[size_t(k)] = ReadIniValue(kQuorvel, QStringLiteral("BPrintConfig_%1").arg(k + 1), QString());
    return v;
}

bool WriteReportPrintValues(const std::array<QString, 9>& v)
{
    bool written = true;
    // The write stands left of &&, so the remaining values are still written after one has failed;
    // the result is true only if all nine succeeded.
    for (int k = 0; k < 9; ++k)
        written = WriteIniValue(kQuorvel, QStringLiteral("BPrintConfig_%1").arg(k + 1), v[size_t(k)]) && written;
    return written;
}

QString ReportPrintPresetText(const ReportPrintLayout& r)
{
    std::array<QString, 9> v;
    // a preset keeps the rules' width also while they are hidden
    v[0] = firstValue(r.base, QString::number(r.base.ruleWidth));
    otherValues(r, v);
    QString text;
    for (const QString& chunk : v)
        text += chunk + kDollar;
    return text;
}

// On false the layout is already partly changed: margins, body font and orientation are set before
// the first check, and the headings come last. A caller that needs all or nothing must pass a
// copy.
bool ApplyReportPrintPreset(const QString& value, ReportPrintLayout& r, QString& error)
{
    std::array<QString, 9> v;
    QString rest = value;
    // With too few chunks the remaining ones are empty: "a$b" gives "a", "b" and seven empty
    // strings. Text after the ninth separator is ignored.
    for (QString& chunk : v) {
        const qsizetype at = rest.indexOf(kDollar);
        chunk = at < 0 ? rest : rest.left(at);
        rest = at < 0 ? QString() : rest.mid(at + 1);
    }
    // a colour or switch that is no number stops the load where it stands
    const QString typeMismatch = QStringLiteral("Typen unverträglich");
    PrintLayout& l = r.base;
    TokenReader first(v[0]);
    const FirstTokens tokens = applyFirst(first, l);
    qint32 colour = 0;
    // An empty rule colour keeps the current one; only a filled token that can't be read is an
    // error.
    if (!tokens.ruleColour.isEmpty()) {
        if (!ColourFromToken(tokens.ruleColour, colour)) {
            error = typeMismatch;
            return false;
        }
        l.ruleColour = colour;
    }
    bool ok = false;
    const int width = tokens.ruleWidth.trimmed().toInt(&ok);
    // A width that is zero, negative or no whole number keeps the current width and is no error.
    if (ok && width > 0)
        l.ruleWidth = width;
    if (!ColourFromToken(tokens.shading, colour)) {
        error = typeMismatch;
        return false;
    }
    l.shading = colour;
    applyCommon(v, r);
    TokenReader sixth(v[5]);
    for (qint32& c : r.rowColours) {
        if (!ColourFromToken(sixth.next(), colour)) {
            error = typeMismatch;
            return false;
        }
        c = colour;
    }
    for (bool* b : {&r.showSum, &r.showSubSum, &r.pageBreak}) {
        // Stricter than SwitchFromToken(): an empty or missing switch fails the load here instead
        // of counting as on.
        const double n = QLocale().toDouble(sixth.next().trimmed(), &ok);
        if (!ok) {
            error = typeMismatch;
            return false;
        }
        *b = n == 1;
    }
    applyHeadings(v, r);
    return true;
}
