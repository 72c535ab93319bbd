#pragma once
#include <QString>
#include <optional>

// The fields of the repair tab: the station's memory (EEPROM paragraphs) and its storage
// card (512-byte sectors through the station's sector buffer, 16-byte paragraphs), the
// journal pointers and the card diagnostics.

// A paragraph reply's data shown as hexadecimal pairs and as characters.
struct ParagraphView {
    QString hex;        // the pairs as received, each followed by a blank (16 blanks when none)
    QString characters; // 16 characters, "." for a code below 32 or above 254
};
ParagraphView ParagraphDump(const QString& data);

// The typed characters' codes as 16 hexadecimal pairs ("<" beside the character column).
QString ConvertToHexPairs(const QString& characters);

// The command fields: the sector as eight characters (MTR, MTW), the paragraph as two (MR,
// MW), the memory paragraph as four (X8), the 32 data digits of MW, a pointer as eight.
QString SectorField(const QString& text);
QString BufferParagraphField(const QString& text);
QString EepromParagraphField(const QString& text);
QString ParagraphDataField(const QString& text);
QString PointerField(const QString& text);

// The next paragraph of the memory (FFFF steps to 0) and of the sector buffer (at most 1F),
// in hexadecimal without leading zeros; an empty text counts as 0.
QString NextEepromParagraph(const QString& text);
QString NextBufferParagraph(const QString& text);

// Where a journal pointer points on the card. The card journal and the TDS journal in mode
// "ATM" count bytes from their first sector on (sector and paragraph); the TDS journal in the
// standard mode counts eighths of a sector (no paragraph).
enum class JournalPointerKind { Card, TdsAtm, TdsStandard };
struct CardAddress {
    QString sector;                   // hexadecimal
    std::optional<QString> paragraph; // hexadecimal
};
CardAddress PointerToCardAddress(JournalPointerKind kind, const QString& pointerText);

// The check of a hexadecimal field when it is left: trimmed, upper case, "0" for an empty
// text when emptyIsZero (else an empty text stays and is valid); a value above limit becomes
// limitText. text is what the field shows afterwards.
struct HexFieldCheck {
    bool valid = true;
    QString text;
};
HexFieldCheck CheckHexField(const QString& typed, bool emptyIsZero, std::optional<quint64> limit = std::nullopt,
                            const QString& limitText = QString());
// The sector field: as CheckHexField with an empty text as 0, and invalid with more than
// eight significant digits. The command carries eight digits; a longer number would be cut
// to its last eight and name another sector.
HexFieldCheck CheckSectorField(const QString& typed);

// The card diagnostics' results as the user reads them; "" for no message.
QString CardDiagnosticsText(const QString& reply);  // MTD, MTS
QString CardTaskfileText(const QString& reply);     // MTT
// The messages of a refused card command by its reply letter ("" for none).
QString CardRefusalText(const QString& letter);
