/*
 * Turns a station's answer into the text, icon and title of a message box. UsageStatusMessage
 * works from a number alone. AtmStatusMessage first sorts the reply by its letter and hands only a
 * "0" reply to decodeReport, which pads it and gives single characters to one helper per device. A
 * helper that cannot go on throws DecodeError, which AtmStatusMessage catches, so the exception
 * does not leave the file and a half-built report is dropped.
 */
#include "maintenance/station_status.h"

#include "link/station_frame.h"

#include <QStringList>
#include <array>

namespace {
const QChar kLf(10);

// The message of a run-time error the decode runs into.
struct DecodeError {
    QString text;
};

// extended is the padded reply from decodeReport; it is needed only for a state without a text of
// its own.
QString automatLine(QChar state, const QString& extended)
{
    switch (state.unicode()) {
    case 'I': return QStringLiteral("Automat: Bereit");
    case 'E': return QStringLiteral("Automat: Fehler");
    case 'L': return QStringLiteral("Automat: Gesperrt");
    case 'C': return QStringLiteral("Automat: Code Eingabe");
    case 'K': return QStringLiteral("Automat: PIN Eingabe");
    case 'J': return QStringLiteral("Automat: Journal");
    case 'A': return QStringLiteral("Automat: Tankbereit");
    case 'X': return QStringLiteral("Automat: Tanken");
    default:
        // the whole reply, not the one character: that is how the station's people read it
        return QStringLiteral("Automat: Code: ") + extended;
    }
}

QString lockLine(QChar digit)
{
    // This check must come before the subtraction below, which relies on a value from 0 to 9.
    if (digit < QLatin1Char('0') || digit > QLatin1Char('9'))
        throw DecodeError{QStringLiteral("Typen unverträglich")};
    const int flags = digit.unicode() - '0';
    if (flags == 0)
        return QStringLiteral("Station Offen");
    // The first set bit writes the full wording with "Station", later ones add only their part
    // after a comma: 5 is 1 + 4 and gives "Station gesperrt, extern gesperrt". Bit 3 has no text,
    // so 8 leaves the line empty.
    QString line;
    if (flags & 1)
        line = QStringLiteral("Station gesperrt");
    if (flags & 2)
        line += line.isEmpty() ? QStringLiteral("Station ausserhalb Betriebszeit") : QStringLiteral(", ausserhalb Betriebszeit");
    if (flags & 4)
        line += line.isEmpty() ? QStringLiteral("Station extern gesperrt") : QStringLiteral(", extern gesperrt");
    return line;
}

QString cardTerminalLine(QChar state)
{
    static const std::array<const char*, 18> texts = {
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
    // The codes 48 ("0") to 65 ("A") run without a gap over the 18 texts, index 0 to 17. The
    // bounds below and the table must change together, or the index leaves the array.
    const int code = AnsiCode(state);
    if (code >= 48 && code <= 65)
        return QStringLiteral("BK-Kasse: ") + QString::fromUtf8(texts[size_t(code - 48)]);
    return QStringLiteral("BK-Kasse: Code: ") + state;
}

QString noteReaderLine(QChar state)
{
    if (state == QLatin1Char('R'))
        return QStringLiteral("Banknotenleser: Reset");
    if (state == QLatin1Char('I'))
        return QStringLiteral("Banknotenleser: OK");
    return QStringLiteral("Banknotenleser: Status: ") + state;
}

QString pumpState(QChar state)
{
    // The two whole codes are tested before the split, since their upper halves have no case in
    // the switch and would end as "Status unbekannt". Otherwise the upper four bits are the state
    // and the lower four the Zapfhahn, 0 meaning none: 50 is 48 + 2 and gives "Tankend Zapfhahn
    // 2".
    const int code = AnsiCode(state);
    if (code == 128)
        return QStringLiteral("Keine Verbindung");
    if (code == 224)
        return QStringLiteral("Nicht verwendet");
    QString text;
    switch (code & 240) {
    case 0: text = QStringLiteral("Gesperrt"); break;
    case 16: text = QStringLiteral("Bereit"); break;
    case 32: text = QStringLiteral("Autorisiert"); break;
    case 48: text = QStringLiteral("Tankend"); break;
    case 64: text = QStringLiteral("Tankung beendet"); break;
    default: text = QStringLiteral("Status unbekannt"); break;
    }
    if ((code & 15) != 0)
        text += QStringLiteral(" Zapfhahn ") + AnsiChar(48 + (code & 15));
    return text;
}

QString printerText(const QString& extended)
{
    // "OFF" has to be caught before the flags are read, because its letters have flag bits set
    // themselves: "O" is code 79 and would report both paper messages of position 10.
    if (extended.mid(9, 3) == QLatin1String("OFF"))
        return QStringLiteral(" nicht verfügbar");
    struct Flag {
        int position;
        int bit;
        const char* text;
    };
    // Positions count from 1, as in decodeReport. One character can carry several flags: "5" at
    // position 10 is code 53, with bits 1 and 4 set, and gives both paper messages. The highest
    // position, 17, must stay within the padded reply.
    static const Flag flags[] = {
        {10, 1, "Kein Papier vorhanden"},
        {10, 4, "Papier fast zu Ende"},
        {11, 2, "Ticket am Ausgang"},
        {11, 4, "Virtuelles Papier Ende"},
        {12, 1, "Deckel offen"},
        {12, 4, "Zugmotor ein"},
        {13, 2, "LF Taster gedrückt"},
        {13, 4, "FF Taster gedrückt"},
        {14, 1, "Druckkopf Temperatur zu hoch"},
        {14, 2, "Kommunikationsfehler"},
        {14, 8, "Versorgungsspannung fehlerhaft"},
        {15, 2, "'Acknowledge' Fehler"},
        {15, 4, "Papierstau"},
        {16, 1, "Schneidevorrichtung fehlerhaft"},
        {16, 4, "RAM Fehler"},
        {16, 8, "EEPROM Fehler"},
        {17, 4, "FLASH Fehler"},
    };
    QString text;
    for (const Flag& f : flags)
        if (AnsiCode(extended.at(f.position - 1)) & f.bit)
            text += kLf + QString::fromUtf8(f.text);
    return text.isEmpty() ? QStringLiteral(" OK") : text;
}

QString decodeReport(const QString& reply)
{
    // The padding lets every position up to 17 be read even when the reply is just "0". A missing
    // character then counts as "0", which has none of the printer's flag bits set and means open
    // for the lock.
    const QString s = reply + QString(32, QLatin1Char('0'));
    const auto at = [&s](int position) { return s.at(position - 1); };

    QString report;
    // One character holds two facts: "0" to "3" are modes 0 to 3 with identification only, "A" to
    // "D" the same modes for open use. "C" is code 67, so it gives the open text and mode 2.
    const int group = AnsiCode(at(2));
    int mode = 0;
    if (group <= 64) {
        report = QStringLiteral("BK-Kasse: Nur mit Identifikation");
        mode = group - 48;
    } else {
        report = QStringLiteral("BK-Kasse: Offener Benutzerkreis");
        mode = group - 65;
    }
    report += kLf;
    static const char* const modes[] = {
        "Identifikation: Aus",
        "Identifikation: Bezahlung nur Lieferschein",
        "Identifikation: Bezahlung nur BK-Kasse",
        "Identifikation: Bezahlung BK-Kasse oder Lieferschein",
    };
    // A mode outside the table adds nothing, which leaves an empty line in the report.
    if (mode >= 0 && mode <= 3)
        report += QString::fromUtf8(modes[mode]);

    QStringList lines;
    lines << automatLine(at(3), s) << lockLine(at(4));
    // "0" stands for no Sorte, so the line is left out.
    if (at(5) != QLatin1Char('0'))
        lines << QStringLiteral("Sorte: ") + at(5);
    lines << cardTerminalLine(at(6)) << noteReaderLine(at(7));
    lines << QStringLiteral("Zapfsäule A: ") + pumpState(at(8));
    lines << QStringLiteral("Zapfsäule B: ") + pumpState(at(9));
    lines << QStringLiteral("Drucker: ") + printerText(s);
    for (const QString& line : lines)
        report += kLf + line;
    return report;
}

// Replaces the defaults of StatusMessage, the warning icon and Prompt::kTitle. The results here
// that are built from a text alone keep those defaults.
StatusMessage plain(const QString& text)
{
    return {text, Prompt::Icon::None, Prompt::kAppTitle};
}
} // namespace

StatusMessage UsageStatusMessage(int usage)
{
    if (usage == -1)
        return {QStringLiteral("Benutzung nicht ermittelt")};
    // 8 and 9 must be handled before the bits are: as bits they would read as bit 3, and as bits 3
    // and 0, and show as marks.
    if (usage == 8)
        return {QStringLiteral("Station gesperrt")};
    if (usage == 9)
        return {QStringLiteral("Station in Bedienermodus")};
    // The lowest bit comes first: 5 gives "X 0 X 0 ". Higher bits are ignored, so the unused
    // message depends on bits 0 to 3 alone.
    QString marks;
    for (int bit = 0; bit < 4; ++bit)
        marks += (usage & (1 << bit)) ? QStringLiteral("X ") : QStringLiteral("0 ");
    if (marks == QLatin1String("0 0 0 0 "))
        return {QStringLiteral("Die Station ist derzeit unbenutzt")};
    return {QStringLiteral("Aktuelle Benutzung: ") + marks};
}

StatusMessage AtmStatusMessage(const QString& reply)
{
    if (reply.isEmpty())
        return {QStringLiteral("Status nicht übertragen")};
    const QChar letter = reply.at(0);
    if (letter == QLatin1Char('9'))
        return plain(QStringLiteral("Staus nicht verfügbar: Unbekannter Befehl"));
    if (letter == QLatin1Char('8'))
        return plain(QStringLiteral("Keine Antwort vom Drucker"));
    // This also takes the "-1" of a station that was not asked, as its first character is "-".
    if (letter != QLatin1Char('0'))
        return plain(QStringLiteral("Staus nicht verfügbar: Undefinierte Antwort"));
    try {
        return plain(decodeReport(reply));
    } catch (const DecodeError& e) {
        // Unlike the other replies with a letter, this one shows as a warning with the default
        // title.
        return {QStringLiteral("Fehler, Code: ") + e.text};
    }
}
