// The stored column layout of a list window (section "FormParameters", which the user may
// have edited by hand): every value is read or refused as a bad stored layout, and what is
// read lies within the list's bounds.
#include "fuzz_support.h"
#include "shell/list_layout.h"

#include <algorithm>

// Turns one input into hand-edited layout texts and feeds them to the readers of widths,
// positions, captions and sort column, each in its own try block so that a refusal by one still
// lets the next run. Afterwards it builds a layout from the same bytes, stores it and reads it
// back; there a refusal is not caught, since a layout the program stored itself must be readable.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    // Gives 0 to 39 columns, so a list without columns is covered too.
    const int columns = data[0] % 40;
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data + 1, size - 1), 5);
    const QString widths1 = Cp1252::decode(parts[0]);
    const QString widths2 = Cp1252::decode(parts[1]);
    const QString sequence = Cp1252::decode(parts[2]);
    const QString sortColumn = Cp1252::decode(parts[3]);
    QStringList storedCaptions;
    for (const QByteArray& caption : parts[4].split(','))
        storedCaptions << Cp1252::decode(caption);
    QStringList captions;
    // Every third column takes a stored caption while they last (column 6 takes the third), the
    // others a made-up one, so the match by caption meets both hits and misses.
    for (int c = 0; c < columns; ++c)
        captions << (c % 3 == 0 && c / 3 < storedCaptions.size() ? storedCaptions[c / 3] : QStringLiteral("Spalte %1").arg(c));

    const QString widthList = JoinedWidthList(widths1, widths2);
    try {
        const auto widths = StoredWidths(widthList, columns);
        FUZZ_CHECK(int(widths.size()) == columns);
        for (const auto& w : widths)
            FUZZ_CHECK(!w || (*w >= 5 && *w <= 20000));
    } catch (const BadStoredLayout&) {
    }
    try {
        const StoredSequence s = StoredPositions(sequence, columns);
        FUZZ_CHECK(int(s.positions.size()) == columns);
        for (const auto& p : s.positions)
            FUZZ_CHECK(!p || *p <= 200);
        FUZZ_CHECK(s.leftColumn >= -1 && s.leftColumn < columns);
    } catch (const BadStoredLayout&) {
    }
    FUZZ_CHECK(StoredValueCount(widthList) <= 101);
    try {
        const CarriedLayout carried = LayoutByCaption(widthList, sequence, storedCaptions, captions);
        FUZZ_CHECK(int(carried.widths.size()) == columns);
        FUZZ_CHECK(int(carried.positions.size()) == columns);
        // every column has its own place
        std::vector<bool> taken(size_t(columns), false);
        // As many places as columns, each in range and none taken twice, make a full permutation.
        for (int p : carried.positions) {
            FUZZ_CHECK(p >= 0 && p < columns && !taken[size_t(p)]);
            taken[size_t(p)] = true;
        }
    } catch (const BadStoredLayout&) {
    }
    try {
        (void)StoredSortColumn(sortColumn);
    } catch (const BadStoredLayout&) {
    }
    // what a closing window stores reads back
    std::vector<int> shownWidths;
    std::vector<bool> hidden;
    std::vector<int> order;
    for (int c = 0; c < columns; ++c) {
        // Spans -100 to 24635, past both limits: a byte of 1 gives -3, stored as 5, and 255 gives
        // 24635, stored as 20000. The modulo reuses bytes when the input is shorter than the
        // column count.
        shownWidths.push_back(int(data[(c + 1) % size]) * 97 - 100);
        hidden.push_back(data[(c + 2) % size] & 1);
        order.push_back(columns - 1 - c);
    }
    const StoredListLayout stored = LayoutToStore(0, shownWidths, hidden, order);
    const auto back = StoredWidths(JoinedWidthList(stored.widths1, stored.widths2), columns);
    FUZZ_CHECK(int(back.size()) == columns);
    // A hidden column comes back as 5 whatever its width; a missing value fails the comparison.
    for (int c = 0; c < columns; ++c)
        FUZZ_CHECK(back[size_t(c)] == std::clamp(hidden[size_t(c)] ? 5 : shownWidths[size_t(c)], 5, 20000));
    return 0;
}
