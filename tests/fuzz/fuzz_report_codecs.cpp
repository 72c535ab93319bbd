// The stored forms of a report's layout and selection (INI values and report presets, which
// the user may have edited by hand): every reader takes any text, refuses with a reason or
// gives values within their bounds, and what it gives is written back and read again alike.
#include "fuzz_support.h"
#include "platform/JetDatabase.h"
#include "reports/report_layout.h"
#include "shell/schema.h"

#include <QDir>
#include <algorithm>

namespace {
// the database a preset's condition is read against
jet::Database* database = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    fuzzSetUp(argc, argv);
    static jet::Database db = jet::Database::create(QDir(fuzzDir().path()).filePath(QStringLiteral("Quorvel.mdb")));
    CreateDatabaseTables(db);
    database = &db;
    return 0;
}

namespace {
void checkWidths(const std::vector<int>& widths)
{
    FUZZ_CHECK(int(widths.size()) <= Reports::kMaxStoredWidths);
    for (int w : widths)
        FUZZ_CHECK(w >= Reports::kMinColumnWidth && w <= Reports::kMaxColumnWidth);
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const int positions = data[0];
    const QList<QByteArray> parts = fuzzParts(fuzzBytes(data + 1, size - 1), 4);
    const QString preset = Cp1252::decode(parts[0]);
    const QString widthList = Cp1252::decode(parts[1]);
    const QString keyList = Cp1252::decode(parts[2]);
    const QString selection = Cp1252::decode(parts[3]);

    QString error;
    if (const auto value = Reports::ParseReportPreset(preset, *database, &error)) {
        checkWidths(value->widths);
        FUZZ_CHECK(value->selectionValues.size() <= Reports::kSelectionValueSlots);
        // written as the report window writes it, it reads again to the same values
        if (!value->widths.empty() && !value->keys.empty()) {
            const QString again = Reports::ReportPresetText(
                value->layoutOrder, value->subLayoutOrder, Reports::WidthListText(value->widths),
                Reports::KeySequenceText(value->keys), value->fieldSettings, value->select, value->selectionValues);
            const auto reread = Reports::ParseReportPreset(again, *database);
            FUZZ_CHECK(reread.has_value());
            FUZZ_CHECK(reread->widths == value->widths);
            FUZZ_CHECK(reread->keys == value->keys);
        }
    } else {
        FUZZ_CHECK(!error.isEmpty());
    }

    const auto widths = Reports::WidthsFromList(widthList, positions);
    FUZZ_CHECK(int(widths.size()) <= std::min(positions, Reports::kMaxStoredWidths));
    for (const auto& w : widths)
        FUZZ_CHECK(!w || (*w >= Reports::kMinColumnWidth && *w <= Reports::kMaxColumnWidth));
    const Reports::SplitWidths split = Reports::SplitWidthList(widthList);
    (void)Reports::JoinWidthList(split.first, split.second);
    (void)Reports::KeySequenceFromText(keyList);

    bool overflow = false;
    const QStringList values = Reports::SelectionValuesFromText(selection, Reports::kSelectionValueSlots, &overflow);
    FUZZ_CHECK(values.size() <= Reports::kSelectionValueSlots);
    FUZZ_CHECK(!overflow || values.isEmpty());
    const QStringList pieces = Reports::SelectionStorePieces(values);
    FUZZ_CHECK(pieces.size() == Reports::kSelectionPieces);
    (void)Reports::SelectionValuesFromPieces(pieces);
    return 0;
}
