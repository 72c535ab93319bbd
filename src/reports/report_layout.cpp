#include "reports/report_layout.h"

#include "reports/report_query.h"

#include "shell/conversions.h"
#include "shell/ini_access.h"

#include <algorithm>

namespace Reports {

namespace {

constexpr int kWidthCut = 70;

std::optional<int> WholeNumber(const QString& token)
{
    bool ok = false;
    const int v = token.toInt(&ok);
    return ok ? std::optional<int>(v) : std::nullopt;
}

QString ListText(const std::vector<int>& numbers)
{
    QString text;
    for (int n : numbers)
        text += QString::number(n) + QLatin1Char(' ');
    return text;
}

} // namespace

int ClampColumnWidth(int twips)
{
    return std::clamp(twips, kMinColumnWidth, kMaxColumnWidth);
}

QString KeySequenceText(const std::vector<int>& keys)
{
    return ListText(keys);
}

std::vector<int> KeySequenceFromText(const QString& text)
{
    std::vector<int> keys;
    QString rest = text;
    for (QString token = NextToken(rest, QLatin1Char(' ')); !token.isEmpty(); token = NextToken(rest, QLatin1Char(' ')))
        keys.push_back(WholeNumber(token).value_or(-1));
    return keys;
}

QString WidthListText(const std::vector<int>& widths)
{
    return ListText(widths);
}

SplitWidths SplitWidthList(const QString& list)
{
    SplitWidths parts;
    parts.first = list.left(kWidthCut) + QLatin1Char('#');
    if (list.size() > kWidthCut)
        parts.second = QLatin1Char('#') + list.mid(kWidthCut);
    return parts;
}

QString JoinWidthList(const QString& first, const QString& second)
{
    QString list = first;
    if (!list.isEmpty())
        list.chop(1);
    if (second.size() >= 2)
        list += second.mid(1);
    return list;
}

std::vector<std::optional<int>> WidthsFromList(const QString& list, int positions)
{
    std::vector<std::optional<int>> widths;
    QString rest = list;
    const int most = std::min(positions, kMaxStoredWidths);
    while (!rest.trimmed().isEmpty() && int(widths.size()) < most) {
        const std::optional<int> w = WholeNumber(NextToken(rest, QLatin1Char(' ')));
        widths.push_back(w ? std::optional<int>(ClampColumnWidth(*w)) : std::nullopt);
    }
    return widths;
}

QString SelectionValuesText(const QStringList& values)
{
    QString text(kSelectionSeparator);
    for (int i = 0; i < kStoredSelectionValues; ++i)
        text += (i < values.size() ? values.at(i) : QString()) + QLatin1Char(' ') + kSelectionSeparator;
    return text;
}

QStringList SelectionValuesFromText(QString text, int slotCount, bool* overflow)
{
    QStringList values;
    if (overflow)
        *overflow = false;
    while (!text.isEmpty()) {
        const QString token = NextToken(text, kSelectionSeparator);
        if (token.isEmpty() && text.isEmpty())
            break;
        if (values.size() >= slotCount) {
            if (overflow) {
                *overflow = true;
                return {};
            }
            break;
        }
        values << TrimBlanks(token);
    }
    while (values.size() < slotCount)
        values << QString();
    return values;
}

QStringList SelectionStorePieces(const QStringList& values)
{
    const QString text = SelectionValuesText(values);
    QStringList pieces;
    for (int k = 0; k < kSelectionPieces; ++k)
        pieces << QLatin1Char('-') + text.mid(k * kSelectionPieceLength, kSelectionPieceLength) + QLatin1Char('-');
    return pieces;
}

QStringList SelectionValuesFromPieces(const QStringList& pieces)
{
    QString text;
    for (QString piece : pieces) {
        if (!piece.isEmpty())
            piece.remove(0, 1);
        if (!piece.isEmpty())
            piece.chop(1);
        text += piece;
    }
    if (!text.isEmpty())
        text.remove(0, 1);
    return SelectionValuesFromText(text, kSelectionValueSlots);
}

QString ReportPresetText(const QString& layoutOrder, const QString& subLayoutOrder, const QString& widthList,
                         const QString& keyList, const QString& fieldSettings, const QString& select,
                         const QStringList& selectionValues)
{
    const QChar end = QLatin1Char('$');
    QString spacedSettings;
    for (QChar c : fieldSettings)
        spacedSettings += c + QLatin1Char(' ');
    if (spacedSettings.isEmpty())
        spacedSettings = QStringLiteral(" ");
    return (layoutOrder.isEmpty() ? QStringLiteral("<Keine>") : layoutOrder) + end
           + (subLayoutOrder.isEmpty() ? QStringLiteral("<Keine>") : subLayoutOrder) + end + widthList + end
           + keyList + end + spacedSettings + end + (select.isEmpty() ? QStringLiteral(" ") : select) + end
           + SelectionValuesText(selectionValues) + end;
}

std::optional<ReportPresetValue> ParseReportPreset(const QString& text, const jet::Database& db, QString* error)
{
    const auto fail = [error](const QString& reason) -> std::optional<ReportPresetValue> {
        if (error)
            *error = reason;
        return std::nullopt;
    };
    QString rest = text;
    QStringList fields;
    for (int i = 0; i < 7; ++i) {
        const QString field = NextToken(rest, QLatin1Char('$'));
        if (field.isEmpty())
            return fail(QStringLiteral("Die Vorgabe ist unvollständig"));
        fields << field;
    }

    ReportPresetValue preset;
    preset.layoutOrder = fields.at(0);
    preset.subLayoutOrder = fields.at(1);

    QString widths = fields.at(2);
    widths.chop(1);
    for (QString token = NextToken(widths, QLatin1Char(' ')); !token.isEmpty(); token = NextToken(widths, QLatin1Char(' '))) {
        const std::optional<int> w = WholeNumber(token);
        if (!w)
            return fail(QStringLiteral("Typen unverträglich"));
        if (int(preset.widths.size()) < kMaxStoredWidths)
            preset.widths.push_back(ClampColumnWidth(*w));
    }

    QString keys = TrimBlanks(fields.at(3));
    for (QString token = NextToken(keys, QLatin1Char(' ')); !token.isEmpty(); token = NextToken(keys, QLatin1Char(' '))) {
        const std::optional<int> k = WholeNumber(token);
        if (!k)
            return fail(QStringLiteral("Typen unverträglich"));
        preset.keys.push_back(*k);
    }

    preset.fieldSettings = fields.at(4);
    preset.fieldSettings.remove(QLatin1Char(' '));
    preset.select = TrimBlanks(fields.at(5));
    // the condition is run as it stands: only one the database reads as a single condition
    // over the fuellings is taken
    if (const QString fault = StoredConditionFault(db, preset.select); !fault.isEmpty())
        return fail(fault);

    bool overflow = false;
    preset.selectionValues = SelectionValuesFromText(TrimBlanks(fields.at(6)), kSelectionValueSlots, &overflow);
    if (overflow)
        return fail(QStringLiteral("Index außerhalb des gültigen Bereichs"));
    return preset;
}

} // namespace Reports
