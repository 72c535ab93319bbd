/*
 * Turns a print dialog's settings into five "#"-separated texts and back, and steps the rule
 * width. Writing and reading are held together by token order alone, so ListLayoutValues and
 * ApplyListLayoutValues must change together. Reading goes over a layout that already holds
 * defaults, which survive where fonts, margins or colours have an empty or unreadable token. The
 * INI access at the end only moves the five texts and the tick string, one key each.
 */
#include "printing/print_layout.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"

#include <QLocale>

namespace {
const QString kQuorvel = QStringLiteral("Quorvel");
const QChar kHash = QLatin1Char('#');
} // namespace

// "20##5" yields "20", "", "5" and from then on empty texts, so a caller cannot tell a missing
// token from an empty one.
QString TokenReader::next()
{
    const qsizetype at = rest_.indexOf(kHash);
    if (at < 0) {
        QString last = rest_;
        rest_.clear();
        return last;
    }
    QString token = rest_.left(at);
    rest_.remove(0, at + 1);
    return token;
}

bool ReadsBackWhole(const QString& value)
{
    constexpr qsizetype kReadBack = 79;
    const QString stored = value.trimmed();
    // 80 characters pass only when the 80th is "#": cut to 79, the value still holds every token
    // in full.
    return stored.size() <= kReadBack || (stored.size() == kReadBack + 1 && stored.endsWith(kHash));
}

bool ColourFromToken(const QString& token, qint32& colour)
{
    bool ok = false;
    const qint64 v = token.trimmed().toLongLong(&ok);
    // The range covers the signed and the unsigned way of writing 32 bits. 2147483656 and
    // -2147483640 both give the system colour 0x80000008, because the cast below keeps the bit
    // pattern.
    if (!ok || v < qint64(INT32_MIN) || v > qint64(UINT32_MAX))
        return false;
    colour = qint32(quint32(v));
    return true;
}

QString FontKonfigText(const BoxFont& font)
{
    QString flags;
    flags += font.bold ? QLatin1Char('B') : QLatin1Char('-');
    flags += font.italic ? QLatin1Char('I') : QLatin1Char('-');
    flags += font.underline ? QLatin1Char('U') : QLatin1Char('-');
    return FormatNumber(font.size, QStringLiteral("0.####")) + kHash + QString::number(font.colour) + kHash + flags
           + kHash + font.name + kHash;
}

void LoadFontKonfig(TokenReader& tokens, BoxFont& font)
{
    // All four tokens are taken before any is checked, so the reader stands at the token after the
    // font even when one of them is unreadable.
    const QString size = tokens.next();
    const QString colour = tokens.next();
    const QString flags = tokens.next();
    const QString name = tokens.next();
    if (!size.isEmpty()) {
        bool ok = false;
        const double points = QLocale().toDouble(size.trimmed(), &ok);
        if (ok && points > 0 && points < 1639)
            font.size = points;
    }
    qint32 c = 0;
    if (!colour.isEmpty() && ColourFromToken(colour, c))
        font.colour = c;
    // a letter switches its style on, "-" off; anything else leaves it
    const auto flag = [&](int place, char on, bool& style) {
        // A flags token of just "B" switches bold on and leaves italic and underline alone.
        if (flags.size() <= place)
            return;
        if (flags[place] == QLatin1Char(on))
            style = true;
        else if (flags[place] == QLatin1Char('-'))
            style = false;
    };
    flag(0, 'B', font.bold);
    flag(1, 'I', font.italic);
    flag(2, 'U', font.underline);
    if (!name.isEmpty())
        font.name = name;
}

void ApplyRuleWidthToken(const QString& token, PrintLayout& layout)
{
    const QString text = token.isEmpty() ? QStringLiteral("0") : token;
    // The box takes over the text even when it is no width: "abc" shows there while the rules keep
    // their state.
    layout.widthText = text;
    bool ok = false;
    const int w = text.trimmed().toInt(&ok);
    if (!ok || w < 0)
        return;   // not a width: the rules stay as they are
    if (w == 0) {
        layout.ruleWidth = 1;
        layout.rulesShown = false;
    } else {
        layout.ruleWidth = w;
        layout.rulesShown = true;
    }
}

QString RuleWidthToken(const PrintLayout& layout)
{
    // The width of hidden rules is not stored; after reading back they stand at width 1.
    return layout.rulesShown ? QString::number(layout.ruleWidth) : QStringLiteral("0");
}

void StepRuleWidth(PrintLayout& layout, bool up)
{
    // The step counts from the text in the box, not from ruleWidth. A stored 9 stays 9 on the up
    // arrow and becomes 8 on the down arrow.
    bool ok = false;
    int w = layout.widthText.trimmed().toInt(&ok);
    if (!ok)
        w = 0;
    if (up && w < 6)
        ++w;
    else if (!up && w > 0)
        --w;
    layout.widthText = QString::number(w);
    if (w == 0) {
        layout.rulesShown = false;
    } else {
        layout.ruleWidth = w;
        layout.rulesShown = true;
    }
}

std::array<QString, 5> ListLayoutValues(const PrintLayout& l, bool blankAfterHeaderFonts)
{
    std::array<QString, 5> v;
    for (const QString& m : l.margins)
        v[0] += m + kHash;
    // After the four margins the first value goes on with rule colour, rule width, wrap, the four
    // body font tokens, shading and orientation: 13 tokens in all.
    v[0] += QString::number(l.ruleColour) + kHash + RuleWidthToken(l) + kHash + (l.wrap ? u'1' : u'0') + kHash;
    v[0] += FontKonfigText(l.body) + QString::number(l.shading) + kHash + QString::number(l.orientation) + kHash;
    v[1] = FontKonfigText(l.fonts[PrintLayout::KopfL]) + FontKonfigText(l.fonts[PrintLayout::KopfR]);
    // The blank stands behind the last "#", past the eight font tokens the reader takes from this
    // value.
    if (blankAfterHeaderFonts)
        v[1] += QLatin1Char(' ');
    v[2] = FontKonfigText(l.fonts[PrintLayout::FussL]) + FontKonfigText(l.fonts[PrintLayout::FussR]);
    v[3] = TrimBlanks(l.texts[PrintLayout::KopfL]) + kHash + TrimBlanks(l.texts[PrintLayout::KopfR]) + kHash;
    v[4] = TrimBlanks(l.texts[PrintLayout::FussL]) + kHash + TrimBlanks(l.texts[PrintLayout::FussR]) + kHash;
    return v;
}

// With nothing stored, margins, colours and fonts keep their defaults, but the rules are hidden,
// wrapping goes off, the orientation becomes portrait and the four texts are emptied.
void ApplyListLayoutValues(const std::array<QString, 5>& values, PrintLayout& l)
{
    TokenReader first(values[0]);
    for (QString& m : l.margins) {
        const QString t = first.next();
        if (!t.isEmpty())
            m = t;
    }
    qint32 colour = 0;
    if (ColourFromToken(first.next(), colour))
        l.ruleColour = colour;
    ApplyRuleWidthToken(first.next(), l);
    l.wrap = first.next() == QLatin1String("1");
    LoadFontKonfig(first, l.body);
    if (ColourFromToken(first.next(), colour))
        l.shading = colour;
    l.orientation = first.next() == QLatin1String("1") ? 1 : 0;

    TokenReader heads(values[1]);
    LoadFontKonfig(heads, l.fonts[PrintLayout::KopfL]);
    LoadFontKonfig(heads, l.fonts[PrintLayout::KopfR]);
    TokenReader feet(values[2]);
    LoadFontKonfig(feet, l.fonts[PrintLayout::FussL]);
    LoadFontKonfig(feet, l.fonts[PrintLayout::FussR]);
    TokenReader headTexts(values[3]);
    l.texts[PrintLayout::KopfL] = headTexts.next();
    l.texts[PrintLayout::KopfR] = headTexts.next();
    TokenReader footTexts(values[4]);
    l.texts[PrintLayout::FussL] = footTexts.next();
    l.texts[PrintLayout::FussR] = footTexts.next();
}

QString PrintContentText(const std::vector<bool>& ticks)
{
    QString text;
    for (bool t : ticks)
        text += t ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

void ApplyPrintContent(const QString& stored, std::vector<bool>& ticks)
{
    // "10" applied to three ticked boxes leaves the first and third ticked and unticks the second.
    for (size_t k = 0; k < ticks.size() && qsizetype(k) < stored.size(); ++k)
        ticks[k] = stored[qsizetype(k)] == QLatin1Char('1');
}

std::array<QString, 5> ReadLayoutValues(const QString& prefix)
{
    std::array<QString, 5> v;
    for (int k = 0; k < 5; ++k)
        v[size_t(k)] = ReadIniValue(kQuorvel, prefix + QStringLiteral("PrintConfig_%1").arg(k + 1), QString());
    return v;
}

bool WriteLayoutValues(const QString& prefix, const std::array<QString, 5>& values)
{
    bool written = true;
    // The write stands left of the "&&", so a failed value does not keep the later ones from being
    // written; the result is still false.
    for (int k = 0; k < 5; ++k)
        written = WriteIniValue(kQuorvel, prefix + QStringLiteral("PrintConfig_%1").arg(k + 1), values[size_t(k)]) && written;
    return written;
}

QString ReadPrintContent(const QString& prefix)
{
    return ReadIniValue(kQuorvel, prefix + QStringLiteral("PrintContent"), QString());
}

bool WritePrintContent(const QString& prefix, const QString& content)
{
    return WriteIniValue(kQuorvel, prefix + QStringLiteral("PrintContent"), content);
}
