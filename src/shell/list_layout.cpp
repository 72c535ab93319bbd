/*
 * Turns a list's column layout into the texts kept for it and back again. LayoutToStore builds the
 * texts; JoinedWidthList makes of the two width halves the single list that StoredWidths reads,
 * and StoredPositions reads the order. LayoutByCaption runs both readers over a layout stored for
 * another set of columns and matches the two sets by caption. The functions work on their
 * arguments alone, and a text that cannot be read comes out as a thrown BadStoredLayout.
 */
#include "shell/list_layout.h"

#include "shell/ini_access.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

namespace {

// The INI reader keeps at most 79 characters, so the width list is stored in two halves
// with a "#" at the seam, which keeps the blanks there from being trimmed.
constexpr int kFirstHalf = 70;
// Values read per list, whatever the column count.
constexpr int kMostValues = 101;

std::optional<double> NumberOf(const QString& token)
{
    bool ok = false;
    const double v = token.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace

StoredListLayout LayoutToStore(int sortColumn, const std::vector<int>& widthsTwips,
                               const std::vector<bool>& hidden, const std::vector<int>& positions)
{
    QString widths;
    for (size_t i = 0; i < widthsTwips.size(); ++i) {
        // A column beyond the end of `hidden` counts as shown. Widths 1200, 3 and a hidden 900
        // give "1200 5 5 ".
        const bool isHidden = i < hidden.size() && hidden[i];
        const int w = isHidden || widthsTwips[i] < 5 ? 5 : widthsTwips[i];
        widths += QString::number(w) + QLatin1Char(' ');
    }
    QString sequence;
    for (int p : positions)
        sequence += QString::number(p) + QLatin1Char(' ');
    StoredListLayout out;
    out.sortColumn = QString::number(sortColumn);
    out.widths1 = widths.left(kFirstHalf) + QLatin1Char('#');
    out.widths2 = widths.size() > kFirstHalf ? QLatin1Char('#') + widths.mid(kFirstHalf) : QString();
    out.sequence = sequence;
    return out;
}

// The halves are joined with nothing between them because the cut counts characters, not values:
// 1200 may be stored as "12#" and "#00 ". The last character of the first half is taken off
// unchecked, so that half must still carry its mark.
QString JoinedWidthList(const QString& widths1, const QString& widths2)
{
    QString first = widths1;
    if (!first.isEmpty())
        first.chop(1);
    const QString second = widths2.size() >= 2 ? widths2.mid(1) : QString();
    return first + second;
}

std::vector<std::optional<int>> StoredWidths(QString widthList, int columnCount)
{
    std::vector<std::optional<int>> widths(std::max(columnCount, 0));
    const int served = std::min(columnCount, kMostValues);
    for (int i = 0; i < served; ++i) {
        const QString token = NextToken(widthList, QLatin1Char(' '));
        if (token.isEmpty())
            break;
        const auto v = NumberOf(token);
        if (!v)
            throw BadStoredLayout{token};
        // a value beyond every width (or none at all, NaN) is held at the widest one
        widths[i] = int(std::isnan(*v) ? 20000.0 : std::clamp(*v, 5.0, 20000.0));
    }
    return widths;
}

StoredSequence StoredPositions(QString sequence, int columnCount)
{
    StoredSequence out;
    out.positions.resize(std::max(columnCount, 0));
    const int served = std::min(columnCount, kMostValues);
    for (int i = 0; i < served; ++i) {
        const QString token = NextToken(sequence, QLatin1Char(' '));
        if (token.isEmpty())
            break;
        auto v = NumberOf(token);
        if (!v && i == 0)
            throw BadStoredLayout{token};
        // a hand-edited or damaged value is held within what a position can be, so that
        // converting it cannot overflow
        const int position = v && !std::isnan(*v) ? int(std::trunc(std::clamp(*v, double(std::numeric_limits<int>::min()), 200.0))) : 200;
        // When several columns claim position 0, the last of them becomes leftColumn.
        out.positions[i] = position;
        if (position == 0)
            out.leftColumn = i;
    }
    return out;
}

int StoredValueCount(QString list)
{
    int count = 0;
    while (count < kMostValues && !NextToken(list, QLatin1Char(' ')).isEmpty())
        ++count;
    return count;
}

// Stored columns A, B, C with the sequence "2 0 1 " stand as B, C, A. Carried over to the columns
// C, D, A, B drops out, C and A come first and D follows, so positions becomes 0, 2, 1; leftColumn
// is -1 because B is gone.
CarriedLayout LayoutByCaption(const QString& widthList, const QString& sequence, const QStringList& storedCaptions,
                              const QStringList& captions)
{
    const int stored = int(storedCaptions.size());
    const int n = int(captions.size());
    const auto storedWidths = StoredWidths(widthList, stored);
    const StoredSequence storedOrder = StoredPositions(sequence, stored);

    std::vector<int> byPosition(stored);
    std::iota(byPosition.begin(), byPosition.end(), 0);
    // A column without a stored position sorts as if it stood at `stored`, behind the regular
    // positions; the stable sort keeps equal positions in index order.
    std::stable_sort(byPosition.begin(), byPosition.end(), [&](int a, int b) {
        return storedOrder.positions[a].value_or(stored) < storedOrder.positions[b].value_or(stored);
    });
    CarriedLayout out;
    out.widths.resize(n);
    std::vector<int> order;
    std::vector<bool> placed(n, false);
    for (int s : byPosition) {
        const int column = int(captions.indexOf(storedCaptions[s]));
        // indexOf finds the first column of a name, so a repeated stored caption is skipped here
        // and a repeated current one joins the rest without a width.
        if (column < 0 || placed[column])
            continue;
        placed[column] = true;
        order.push_back(column);
        out.widths[column] = storedWidths[s];
    }
    for (int column = 0; column < n; ++column)
        if (!placed[column])
            order.push_back(column);
    out.positions.resize(n);
    for (int position = 0; position < n; ++position)
        out.positions[order[position]] = position;
    if (storedOrder.leftColumn >= 0)
        out.leftColumn = int(captions.indexOf(storedCaptions[storedOrder.leftColumn]));
    return out;
}

int StoredSortColumn(const QString& text)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok)
        throw BadStoredLayout{text};
    return v;
}
