#pragma once
#include <QString>
#include <array>
#include <vector>

// The settings of a print dialog as the INI file keeps them between uses. Every value is a
// row of tokens, each followed by "#", read by position: token k is the text between the
// (k-1)-th and the k-th "#"; an empty token keeps its place, and a token beyond the end of the
// value reads as empty. A value comes back from the INI file cut at 79 characters.

// Colours are 32-bit values: red + 256 x green + 65536 x blue, or a system colour (top bit
// set; such values are stored as negative numbers).
inline constexpr qint32 kWindowTextColour = qint32(0x80000008u);
inline constexpr qint32 kWhiteColour = 0xFFFFFF;

// Cuts the tokens of a stored value off its front, one by one, by position.
class TokenReader {
public:
    explicit TokenReader(QString value) : rest_(std::move(value)) {}
    // The text up to the next "#" (which is dropped), the rest when there is no further "#",
    // then empty texts.
    QString next();
    const QString& rest() const { return rest_; }

private:
    QString rest_;
};

// The font and text colour of one text box of a print dialog.
struct BoxFont {
    QString name = QStringLiteral("Times New Roman");
    double size = 11.25;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    qint32 colour = kWindowTextColour;
    bool operator==(const BoxFont&) const = default;
};

// The stored font of a box: size (the user's number format, up to four decimals), colour,
// the flags "B"/"-", "I"/"-", "U"/"-", and the name, each followed by "#".
QString FontKonfigText(const BoxFont& font);
// Applies the next four tokens: size, colour and name when not empty (and readable); bold,
// italic and underline switched on by "B", "I", "U" in places 1, 2 and 3 of the flags and off
// by "-" there, any other character (or none) leaving them.
void LoadFontKonfig(TokenReader& tokens, BoxFont& font);

// Whether a stored value comes back whole from the INI file, which gives back at most 79
// characters (blanks around it dropped). A lost final "#" loses nothing: the last token then
// reads to the value's end.
bool ReadsBackWhole(const QString& value);

// A colour token: a whole number within the 32-bit colour values; false when it is none.
bool ColourFromToken(const QString& token, qint32& colour);

// The settings a list print dialog keeps (the report's print dialog keeps the same and more).
struct PrintLayout {
    enum Box { KopfL, KopfR, FussL, FussR };
    std::array<QString, 4> margins{QStringLiteral("20"), QStringLiteral("20"), QStringLiteral("20"),
                                   QStringLiteral("20")};   // left, right, top, bottom, as typed
    qint32 ruleColour = kWindowTextColour;
    int ruleWidth = 1;
    bool rulesShown = true;
    QString widthText = QStringLiteral("1");   // what the width box shows
    bool wrap = false;
    BoxFont body;
    qint32 shading = kWhiteColour;
    qint16 orientation = 0;
    std::array<BoxFont, 4> fonts;               // by Box
    std::array<QString, 4> texts;               // by Box
};

// The rule-width token: "0" (or empty) hides the rules at width 1; another number shows
// them at that width. The width box shows the token ("0" for an empty one).
void ApplyRuleWidthToken(const QString& token, PrintLayout& layout);
// What the token stores: the width while the rules are shown, else "0".
QString RuleWidthToken(const PrintLayout& layout);

// The arrows of the width box: an empty box counts as 0; up raises by one below 6, down
// lowers by one above 0 (a stored width above 6 stays until the down arrow). The new value
// shows in the box and becomes the rules' width; at 0 the rules are hidden and keep their
// width.
void StepRuleWidth(PrintLayout& layout, bool up);

// The five values of a list print dialog (its "PrintConfig_1" to "_5"). The vehicle list's
// dialog writes one blank after its header fonts; it reads back the same.
std::array<QString, 5> ListLayoutValues(const PrintLayout& layout, bool blankAfterHeaderFonts = false);
// Applies stored values over the dialog's design values. The four header and footer texts
// take their tokens also when empty.
void ApplyListLayoutValues(const std::array<QString, 5>& values, PrintLayout& layout);

// The ticks of the field boxes as stored: "1" or "0" per box, box 1 first.
QString PrintContentText(const std::vector<bool>& ticks);
// Stored ticks by position: character k ticks box k for "1" and unticks it otherwise; boxes
// beyond the stored value keep their tick, characters beyond the boxes are ignored.
void ApplyPrintContent(const QString& stored, std::vector<bool>& ticks);

// Reads and writes the values of a dialog under its key prefix in section "Quorvel"
// ("P": "PPrintContent", "PPrintConfig_1" ... "PPrintConfig_5").
std::array<QString, 5> ReadLayoutValues(const QString& prefix);
bool WriteLayoutValues(const QString& prefix, const std::array<QString, 5>& values);
QString ReadPrintContent(const QString& prefix);
bool WritePrintContent(const QString& prefix, const QString& content);
