// The status report of a station: the usage marks of U and the decoded U0 reply, with the
// box each is shown in.
#include "link/station_frame.h"
#include "maintenance/station_status.h"

#include <gtest/gtest.h>

using Prompt::Icon;

namespace {
// The report separates its lines with a bare line feed, so splitting at this character leaves no
// carriage return at the line ends.
const QString kLf(QChar(10));

// A U0 reply "0" with the characters from position 2 on; every position not given reads "0".
QString reply(const QString& fromPosition2)
{
    return QStringLiteral("0") + fromPosition2;
}

// A reply with one character changed at a position (counted from 1 at the reply letter).
QString withAt(int position, QChar c)
{
    QString r = QStringLiteral("0") + QString(16, QLatin1Char('0'));
    r[position - 1] = c;
    return r;
}

// Splits the report so that tests can address a line by index. With no grade set the order is: 0
// user group, 1 identification, 2 automat, 3 lock, 4 card terminal, 5 note reader, 6 and 7 pumps A
// and B, 8 printer, and from 9 on the printer's faults. The tests read with value(), which yields
// an empty string past the end instead of failing.
QStringList lines(const QString& r)
{
    return AtmStatusMessage(r).text.split(kLf);
}
} // namespace

TEST(StationStatus, UsageValues)
{
    // Small values are bit marks with the lowest bit leftmost: 3 is 1 + 2 and marks the first two
    // places, 4 marks only the third. The values 8 and 9 are states of their own and are not read
    // as marks. -1 is what UsageValueFromReply gives when a reply tells no usage.
    const struct {
        int usage;
        const char* text;
    } cases[] = {
        {0, "Die Station ist derzeit unbenutzt"},
        {1, "Aktuelle Benutzung: X 0 0 0 "},
        {3, "Aktuelle Benutzung: X X 0 0 "},
        {4, "Aktuelle Benutzung: 0 0 X 0 "},
        {8, "Station gesperrt"},
        {9, "Station in Bedienermodus"},
        {-1, "Benutzung nicht ermittelt"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.usage);
        const StatusMessage m = UsageStatusMessage(c.usage);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.icon, Icon::Warning);
        EXPECT_EQ(m.title, QStringLiteral("Quorvel 3"));
    }
}

TEST(StationStatus, BareZeroDecodesEveryPositionAsZero)
{
    const StatusMessage m = AtmStatusMessage(QStringLiteral("0"));
    // The one-character reply is filled up with 32 zeros before it is decoded, which makes the 33
    // zeros here: '0' is no known automat state, so the whole filled reply is shown. The pumps
    // read "Tankend" because '0' is 0x30, whose upper half 3 is that state and whose lower half 0
    // names no nozzle.
    const QString expected = QStringLiteral("BK-Kasse: Nur mit Identifikation\nIdentifikation: Aus\nAutomat: Code: ")
        + QString(33, QLatin1Char('0'))
        + QStringLiteral("\nStation Offen\nBK-Kasse: Reset\nBanknotenleser: Status: 0\nZapfsäule A: Tankend\n"
                         "Zapfsäule B: Tankend\nDrucker:  OK");
    EXPECT_EQ(m.text, expected);
    EXPECT_FALSE(m.text.contains(QLatin1Char('\r')));
    // the plain box: no icon and no title of its own, so the program's title shows
    EXPECT_EQ(m.icon, Icon::None);
    EXPECT_EQ(m.title, QStringLiteral("Quorvel"));
}

TEST(StationStatus, RepliesThatCarryNoStatus)
{
    // The first character decides whether there is a status to decode at all. Only the empty reply
    // gets the warning icon and the other title; a refusal by the station uses the plain box.
    const struct {
        QString reply;
        const char* text;
        Icon icon;
        const char* title;
    } cases[] = {
        {QString(), "Status nicht übertragen", Icon::Warning, "Quorvel 3"},
        {QStringLiteral("8"), "Keine Antwort vom Drucker", Icon::None, "Quorvel"},
        {QStringLiteral("9"), "Staus nicht verfügbar: Unbekannter Befehl", Icon::None, "Quorvel"},
        {QStringLiteral("-1"), "Staus nicht verfügbar: Undefinierte Antwort", Icon::None, "Quorvel"},
        {QStringLiteral("?"), "Staus nicht verfügbar: Undefinierte Antwort", Icon::None, "Quorvel"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reply.toStdString());
        const StatusMessage m = AtmStatusMessage(c.reply);
        EXPECT_EQ(m.text, QString::fromUtf8(c.text));
        EXPECT_EQ(m.icon, c.icon);
        EXPECT_EQ(m.title, QString::fromUtf8(c.title));
    }
}

TEST(StationStatus, IdentificationLines)
{
    // Characters above 64 mean the open user group, so 'A' is the first of them and 64 itself,
    // just below, still belongs to the restricted one. '4' and 64 have no identification text.
    const struct {
        QChar c;
        const char* first;
        const char* second;
    } cases[] = {
        {QLatin1Char('0'), "BK-Kasse: Nur mit Identifikation", "Identifikation: Aus"},
        {QLatin1Char('3'), "BK-Kasse: Nur mit Identifikation", "Identifikation: Bezahlung BK-Kasse oder Lieferschein"},
        {QLatin1Char('4'), "BK-Kasse: Nur mit Identifikation", ""},
        {QLatin1Char('A'), "BK-Kasse: Offener Benutzerkreis", "Identifikation: Aus"},
        {QLatin1Char('B'), "BK-Kasse: Offener Benutzerkreis", "Identifikation: Bezahlung nur Lieferschein"},
        {QLatin1Char('C'), "BK-Kasse: Offener Benutzerkreis", "Identifikation: Bezahlung nur BK-Kasse"},
        {QChar(64), "BK-Kasse: Nur mit Identifikation", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QString(c.c).toStdString());
        const QStringList l = lines(withAt(2, c.c));
        EXPECT_EQ(l.value(0), QString::fromUtf8(c.first));
        EXPECT_EQ(l.value(1), QString::fromUtf8(c.second));
        // An identification without a text still takes up its line, empty, so the automat line
        // stays at index 2 and later lines do not move.
        EXPECT_TRUE(l.value(2).startsWith(QStringLiteral("Automat: ")));
    }
}

TEST(StationStatus, AutomatLines)
{
    const std::pair<char, const char*> cases[] = {
        {'I', "Automat: Bereit"},        {'E', "Automat: Fehler"},    {'L', "Automat: Gesperrt"},
        {'C', "Automat: Code Eingabe"},  {'K', "Automat: PIN Eingabe"}, {'J', "Automat: Journal"},
        {'A', "Automat: Tankbereit"},    {'X', "Automat: Tanken"},
    };
    for (const auto& [c, text] : cases)
        EXPECT_EQ(lines(withAt(3, QLatin1Char(c))).value(2), QString::fromUtf8(text)) << c;
    // an unknown state shows the whole reply as extended, not the one character
    const QString unknown = reply(QStringLiteral("0Z"));
    EXPECT_EQ(lines(unknown).value(2), QStringLiteral("Automat: Code: ") + unknown + QString(32, QLatin1Char('0')));
}

TEST(StationStatus, LockLines)
{
    // The digit is a sum of flags: 1 locked, 2 outside opening hours, 4 locked externally. So '6'
    // is 2 + 4 and joins two texts behind one "Station". '8' sets none of the three but is not
    // zero either, so its line is empty rather than "Station Offen".
    const std::pair<char, const char*> cases[] = {
        {'0', "Station Offen"},
        {'1', "Station gesperrt"},
        {'2', "Station ausserhalb Betriebszeit"},
        {'3', "Station gesperrt, ausserhalb Betriebszeit"},
        {'4', "Station extern gesperrt"},
        {'6', "Station ausserhalb Betriebszeit, extern gesperrt"},
        {'7', "Station gesperrt, ausserhalb Betriebszeit, extern gesperrt"},
        {'8', ""},
    };
    for (const auto& [c, text] : cases)
        EXPECT_EQ(lines(withAt(4, QLatin1Char(c))).value(3), QString::fromUtf8(text)) << c;
}

// The lock position is read as a number, so a letter there replaces the entire report with the
// error text instead of spoiling just one line.
TEST(StationStatus, LetterAsLockFlagsIsTheTypeError)
{
    const StatusMessage m = AtmStatusMessage(withAt(4, QLatin1Char('X')));
    EXPECT_EQ(m.text, QStringLiteral("Fehler, Code: Typen unverträglich"));
    EXPECT_EQ(m.icon, Icon::Warning);
    EXPECT_EQ(m.title, QStringLiteral("Quorvel 3"));
}

TEST(StationStatus, GradeLineOnlyWhenAGradeIsSet)
{
    EXPECT_FALSE(AtmStatusMessage(QStringLiteral("0")).text.contains(QStringLiteral("Sorte")));
    // The grade line is inserted after the lock line and pushes the card terminal from index 4 to
    // 5. The other tests keep '0' at position 5 so that their indexes hold.
    const QStringList l = lines(withAt(5, QLatin1Char('3')));
    EXPECT_EQ(l.value(4), QStringLiteral("Sorte: 3"));
    EXPECT_EQ(l.value(5), QStringLiteral("BK-Kasse: Reset"));
}

TEST(StationStatus, CardTerminalLines)
{
    // The order is the code itself: entry n belongs to the character 48 + n, so a text added or
    // moved in the middle shifts the meaning of those after it.
    const char* texts[] = {
        "Reset",
        "Bereit",
        "Warte auf Freigabe",
        "Warte auf Freigabe Antwort",
        "Warte auf Autorisierung",
        "Warte auf Autorisierung Antwort",
        "Autorisiert",
        "Warte auf AZB Senden",
        "Warte auf Zahlung Ende Senden",
        "Warte auf Zahlung Ende",
        "Warte auf Abbruch Senden",
        "Warte auf Abbruch",
        "Warte auf Transaktionsfreigabe",
        "Warte auf Tagessumme senden",
        "Warte auf Tagessumme",
        "Behebbarer Fehler",
        "Unbehebbarer Fehler",
        "Nicht bereit wegen Sperre oder Drucker",
    };
    // The codes run on from '9' through the punctuation characters to 'A': '?' is 63 and picks
    // entry 15, 'A' is 65 and picks the last, entry 17. The loop bounds must match the 18 entries.
    for (int code = 48; code <= 65; ++code)
        EXPECT_EQ(lines(withAt(6, QChar(code))).value(4), QStringLiteral("BK-Kasse: ") + QString::fromUtf8(texts[code - 48]))
            << code;
    EXPECT_EQ(lines(withAt(6, QLatin1Char('Q'))).value(4), QStringLiteral("BK-Kasse: Code: Q"));
}

TEST(StationStatus, NoteReaderLines)
{
    EXPECT_EQ(lines(withAt(7, QLatin1Char('R'))).value(5), QStringLiteral("Banknotenleser: Reset"));
    EXPECT_EQ(lines(withAt(7, QLatin1Char('I'))).value(5), QStringLiteral("Banknotenleser: OK"));
    // A character without a text of its own is shown raw behind "Status: ", as the '0' of a bare
    // reply is.
    EXPECT_EQ(lines(withAt(7, QLatin1Char('E'))).value(5), QStringLiteral("Banknotenleser: Status: E"));
}

TEST(StationStatus, PumpLines)
{
    // The upper four bits are the state, the lower four the nozzle: 0x23 is state 2 at nozzle 3,
    // and 65 is 0x41, state 4 at nozzle 1. A nozzle of 0 adds no text, as 0x10 shows, and 15
    // appears as "?".
    const std::pair<int, const char*> cases[] = {
        {128, "Keine Verbindung"},
        {224, "Nicht verwendet"},
        {65, "Tankung beendet Zapfhahn 1"},
        {255, "Status unbekannt Zapfhahn ?"},
        {0x10, "Bereit"},
        {0x23, "Autorisiert Zapfhahn 3"},
        {0x01, "Gesperrt Zapfhahn 1"},
    };
    for (const auto& [code, text] : cases) {
        SCOPED_TRACE(code);
        EXPECT_EQ(lines(withAt(8, AnsiChar(code))).value(6), QStringLiteral("Zapfsäule A: ") + QString::fromUtf8(text));
        EXPECT_EQ(lines(withAt(9, AnsiChar(code))).value(7), QStringLiteral("Zapfsäule B: ") + QString::fromUtf8(text));
    }
}

TEST(StationStatus, PrinterLines)
{
    // positions 10 to 12 "OFF": not available, no flag is read
    const QString off = reply(QStringLiteral("00000000OFF") + QString(5, QChar(0x0F)));
    EXPECT_EQ(lines(off).mid(8), QStringList{QStringLiteral("Drucker:  nicht verfügbar")});

    // Each position carries its own set of flags in the low bits of the character, so the code is
    // a sum: 11 is 1 + 2 + 8 and gives three texts at position 14. At position 17 the same 11
    // gives none, and only 4 has a text there.
    const struct {
        int position;
        int code;
        QStringList texts;
    } cases[] = {
        {10, 5, {"Kein Papier vorhanden", "Papier fast zu Ende"}},
        {11, 6, {"Ticket am Ausgang", "Virtuelles Papier Ende"}},
        {12, 5, {"Deckel offen", "Zugmotor ein"}},
        {13, 6, {"LF Taster gedrückt", "FF Taster gedrückt"}},
        {14, 11, {"Druckkopf Temperatur zu hoch", "Kommunikationsfehler", "Versorgungsspannung fehlerhaft"}},
        {15, 6, {"'Acknowledge' Fehler", "Papierstau"}},
        {16, 13, {"Schneidevorrichtung fehlerhaft", "RAM Fehler", "EEPROM Fehler"}},
        {17, 4, {"FLASH Fehler"}},
        {17, 11, {}}, // flags that mean nothing at that position
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        const QStringList l = lines(withAt(c.position, QChar(c.code)));
        if (c.texts.isEmpty()) {
            // Taking everything from index 8 on also proves that no fault line follows. The zeros
            // at the other printer positions add none, although '0' is 0x30 and has higher bits
            // set.
            EXPECT_EQ(l.mid(8), QStringList{QStringLiteral("Drucker:  OK")});
        } else {
            // With faults the heading stands alone with one blank after the colon, and each fault
            // follows on a line of its own; "OK" and "nicht verfügbar" share the heading's line
            // after two blanks.
            EXPECT_EQ(l.value(8), QStringLiteral("Drucker: "));
            EXPECT_EQ(l.mid(9), c.texts);
        }
    }
}
