/*
 * Turns blank-separated lines of master data into framed station commands, and reads the price
 * decimals from the system file into Link::PriceDecimals. Every builder works on its own copy of
 * the line: head() takes off the kind and gives the start of the command, further tokens are cut
 * from the front and brought to their field form, and finish() adds checksum and line end. The
 * order of these calls is therefore the field order of the command.
 */
#include "link/station_records.h"

#include "link/fuel_records.h"
#include "link/link_messages.h"
#include "link/station_frame.h"
#include "platform/Cp1252.h"
#include "platform/PlainFile.h"
#include "platform/Paths.h"
#include "shell/ini_access.h"
#include "shell/shell_state.h"

#include <QFile>
#include <QRegularExpression>
#include <initializer_list>
#include <optional>

namespace {
const QString kCrLf = QStringLiteral("\r\n");

// The token fitted to its field: the rightmost characters, or "0"s on the left.
QString fit(const QString& token, int width)
{
    // With width 4, "12345" becomes "2345" and "12" becomes "0012"; an empty token becomes "0000".
    if (token.size() >= width)
        return token.right(width);
    return QString(width - token.size(), QLatin1Char('0')) + token;
}

QString nextToken(QString& rest)
{
    return NextToken(rest, QLatin1Char(' '));
}

// The command head when the line's first token is of the wanted kind; std::nullopt else.
std::optional<QString> head(QString& rest, const QString& kind, bool exact, const QString& stationSystemId,
                            const QString& command)
{
    const QString first = nextToken(rest);
    // With exact unset, a first token such as "F1" passes for kind "F" as well; an empty line
    // passes in neither case.
    if (exact ? first != kind : !first.startsWith(kind))
        return std::nullopt;
    return QLatin1Char('%') + stationSystemId + command;
}

QString fittedTokens(QString& rest, std::initializer_list<int> widths)
{
    QString data;
    // Each call shortens rest by one token, so the widths must stand in the order of the tokens on
    // the line.
    for (int width : widths)
        data += fit(nextToken(rest), width);
    return data;
}

QString finish(const QString& text, const QString& lineEnd = kCrLf)
{
    return AppendChecksum(text) + lineEnd;
}

int decimalValue(const QString& token)
{
    bool ok = false;
    const int v = token.trimmed().toInt(&ok);
    // An empty token or one that is no whole number counts as 0.
    return ok ? v : 0;
}
} // namespace

QString LocalFilePath(const QString& storedName)
{
    return Paths::resolveIn(storedName, Paths::folderOf(Shell::IniFilePath));
}

QString ID8(qint64 nr)
{
    // 255 gives "000FF"; 0x100000 gives "00000", the same digits as 0. Only the digits are put in
    // upper case, the InstallationId is appended as it is.
    return QStringLiteral("%1").arg(static_cast<quint64>(nr) & 0xFFFFFu, 5, 16, QLatin1Char('0')).toUpper()
           + Shell::InstallationId;
}

QString BuildStationRecordF(const QString& recordLine, const QString& stationSystemId, const QString& subCommand)
{
    QString rest = recordLine;
    const auto text = head(rest, QStringLiteral("F"), false, stationSystemId, QLatin1Char('F') + subCommand);
    if (!text)
        return {};
    QString data = fittedTokens(rest, {8, 8, 4, 8, 4, 4, 2});
    // Taken apart from the other fields because only this one goes out in upper case.
    data += fit(nextToken(rest), 2).toUpper();
    data += fittedTokens(rest, {2, 2});
    return finish(*text + data);
}

QString BuildStationRecordA(const QString& recordLine, const QString& stationSystemId, const QString& subCommand)
{
    QString rest = recordLine;
    const auto text = head(rest, QStringLiteral("A"), false, stationSystemId, QLatin1Char('A') + subCommand);
    if (!text)
        return {};
    return finish(*text + fittedTokens(rest, {8, 8}));
}

QString BuildStationRecordP(const QString& recordLine, const QString& stationSystemId, const QString& subCommand)
{
    QString rest = recordLine;
    const auto text = head(rest, QStringLiteral("P"), false, stationSystemId, QLatin1Char('P') + subCommand);
    if (!text)
        return {};
    QString data = fittedTokens(rest, {8, 8, 2, 2});
    // Unlike fit(), this keeps the leftmost characters: "Schneider" becomes "Schnei", and "Abc"
    // gets three blanks behind it.
    data += (nextToken(rest) + QString(10, QLatin1Char(' '))).left(6);
    return finish(*text + data);
}

QString BuildStationRecordS(const QString& recordLine, const QString& stationSystemId)
{
    QString rest = recordLine;
    const auto text = head(rest, QStringLiteral("S"), true, stationSystemId, QStringLiteral("S"));
    if (!text)
        return {};
    // The line counts from 1, the station command from 0: index 5 gives "00004", cut to "04".
    QString data = (QStringLiteral("0000") + QString::number(decimalValue(nextToken(rest)) - 1)).right(2);
    // In ATM mode no language token is taken off, so everything behind the index is text.
    if (!AtmModeActive())
        data += QString::number(decimalValue(nextToken(rest)) - 1).right(1);
    data += (rest.trimmed() + QString(33, QLatin1Char(' '))).left(31);
    return finish(*text + data, QStringLiteral("\n\r"));
}

QString SystemDataField(const QString& value)
{
    // The pattern is needed beside toInt(), which would also accept blanks around the number.
    static const QRegularExpression wholeNumber(QStringLiteral("^-?[0-9]+$"));
    bool ok = false;
    const int number = value.toInt(&ok);
    if (wholeNumber.match(value).hasMatch() && ok && number >= -32768 && number <= 32767) {
        // The cast gives the 16-bit two's complement: -2 becomes "FFFE".
        if (number < 0)
            return QStringLiteral("%1").arg(static_cast<quint16>(number), 4, 16, QLatin1Char('0')).toUpper();
        // Two digits are the least width: 10 gives "0A", 255 gives "FF".
        return QStringLiteral("%1").arg(number, 2, 16, QLatin1Char('0')).toUpper();
    }
    return value.size() == 1 ? QLatin1Char('0') + value : value;
}

QString BuildStationRecordV(const QString& recordLine, const QString& stationSystemId)
{
    QString rest = recordLine;
    const auto text = head(rest, QStringLiteral("V"), true, stationSystemId, QStringLiteral("V"));
    if (!text)
        return {};
    QString data;
    // The command carries 28 values whatever the length of the line: a missing one goes out as
    // "00", tokens beyond the 28th are ignored.
    for (int i = 0; i < 28; ++i) {
        const QString token = nextToken(rest);
        data += SystemDataField(token.isEmpty() ? QStringLiteral("0") : token);
    }
    return finish(*text + data);
}

void ReadPriceDecimals()
{
    // Set before anything can fail, so that each early return below leaves 3 in place.
    Link::PriceDecimals = 3;
    const QString path = LocalFilePath(ReadIniPath(QStringLiteral("Quorvel"), QStringLiteral("SystemFile"),
                                                   QStringLiteral("Quorvel.sys")));
    auto failed = [](int code) {
        LinkWarning(QStringLiteral("Fehler beim Ermitteln der Preisdezimalen, Code: %1").arg(code));
    };
    // the system file is read only as a plain file of its own: see PlainFile
    FileWrites::TargetFile file;
    if (const PlainFile::Opened opened = PlainFile::open(file, path, PlainFile::Access::Read); !opened.ok()) {
        if (opened.notPlain())
            LinkWarning(QStringLiteral("Fehler beim Ermitteln der Preisdezimalen, Code: 75, '%1': %2")
                            .arg(path, opened.reason()));
        else
            failed(53); // file not found
        return;
    }
    // Only an empty file is reported here; one with text but no "V" line ends the loop below
    // without a message.
    if (file.atEnd()) {
        failed(62); // input past end of file
        return;
    }
    while (!file.atEnd()) {
        QString line = Cp1252::decode(file.readLine());
        while (line.endsWith(QLatin1Char('\n')) || line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // The first "V" line decides, since every path after this check returns.
        if (!line.startsWith(QLatin1Char('V')))
            continue;
        QString token;
        // The "V" is itself the first token, so the twelfth is the eleventh value behind it. Only
        // the last token cut is kept.
        for (int i = 0; i < 12; ++i) {
            line = line.trimmed();
            token = nextToken(line);
        }
        if (token.isEmpty()) {
            LinkWarning(QStringLiteral("Ungültige Angabe der Preisdezimale in der .SYS Datei"));
            return;
        }
        bool ok = false;
        const int decimals = token.toInt(&ok);
        // The range is that of a short, so the cast below cannot change the value.
        if (!ok || decimals < -32768 || decimals > 32767) {
            failed(13); // type mismatch
            return;
        }
        // 6 is kept, 7 falls back to 3.
        Link::PriceDecimals = static_cast<short>(decimals > 6 ? 3 : decimals);
        return;
    }
}
