#include "platform/Twips.h"
#include "reports/keyed_columns.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <gtest/gtest.h>

using namespace Reports;

namespace {

// A grid of a marker column, `fields` field columns and the Nr column.
class KeyedColumnsTest : public ::testing::Test {
protected:
    void build(int fields)
    {
        model.clear();
        model.setColumnCount(fields + 2);
        model.setRowCount(2);
        columns.ApplyColumnLook();
    }
    QStringList keysInOrder() const
    {
        QStringList keys;
        for (int i = 0; i < columns.columnCount(); ++i)
            keys << QString::number(columns.ColumnKeyAt(i));
        return keys;
    }

    QStandardItemModel model;
    QTableView grid;
    KeyedColumns& columns = *new KeyedColumns(&grid, 200);

    void SetUp() override { grid.setModel(&model); }
};

TEST_F(KeyedColumnsTest, StoredOrdersKeepTheMarkerFirstAndTheNrColumnLast)
{
    struct Case {
        int fields;
        std::vector<int> sequence;
        QString expected;
    };
    const Case cases[] = {
        // the second field first; the hidden column stays last
        {2, {0, 2, 1, 3}, "0 2 1 3"},
        // the Nr column's key first and a key no column has: skipped
        {4, {0, 5, 99, 3}, "0 1 2 3 4 5"},
        {4, {0, 4, 3}, "0 4 3 1 2 5"},
        // the marker's key elsewhere, an order longer than the grid
        {2, {0, 1, 0, 2, 7, 8, 9}, "0 1 2 3"},
        {3, {}, "0 1 2 3 4"},
    };
    for (const Case& c : cases) {
        build(c.fields);
        columns.RecreateColLayout(c.sequence, {}, false);
        EXPECT_EQ(keysInOrder().join(' '), c.expected) << c.fields;
        EXPECT_TRUE(grid.horizontalHeader()->isSectionHidden(columns.nrColumn()));
    }
}

TEST_F(KeyedColumnsTest, ADraggedEndColumnGoesBack)
{
    build(3);
    QHeaderView* header = grid.horizontalHeader();
    header->moveSection(4, 1);   // the Nr column dragged to the front
    header->moveSection(0, 2);   // the marker dragged between fields
    header->moveSection(3, 1);   // a field moved: kept
    EXPECT_EQ(keysInOrder().join(' '), "0 3 1 2 4");
    EXPECT_EQ(columns.KeyListNow(), "0 3 1 2 4 ");
}

TEST_F(KeyedColumnsTest, StoredWidthsAreHeldToTheirLimitsInTwips)
{
    build(4);
    columns.SetColumnWidthAt(3, 1234);
    columns.ApplyStoredWidths("30000 2 abc 700 ");
    EXPECT_EQ(columns.ColumnWidthAt(0), 200);
    EXPECT_EQ(columns.ColumnWidthAt(1), 20000);
    EXPECT_EQ(columns.ColumnWidthAt(2), 5);
    EXPECT_EQ(columns.ColumnWidthAt(3), 1234);
    EXPECT_EQ(columns.ColumnWidthAt(4), 700);
    // twips that are no whole pixels come back as stored
    EXPECT_EQ(columns.WidthListNow().left(16), "20000 5 1234 700");
    EXPECT_EQ(grid.horizontalHeader()->sectionSize(4), Twips::toPixels(700));
}

TEST_F(KeyedColumnsTest, LayoutTakenAndPutBackAfterARebuild)
{
    build(3);
    grid.horizontalHeader()->moveSection(3, 1);
    columns.SetColumnWidthAt(1, 900);
    columns.SetColumnWidthAt(2, 1100);
    // the user's sizing is kept in twips of whole pixels
    grid.horizontalHeader()->resizeSection(2, 40);
    std::vector<int> sequence, widths;
    columns.GetColLayout(sequence, widths);
    EXPECT_EQ(sequence, (std::vector<int>{0, 3, 1, 2, 4, 0}));
    EXPECT_EQ(widths[1], 900);
    EXPECT_EQ(widths[3], 600);
    EXPECT_EQ(widths.back(), 0);

    // a rebuild puts the columns back in key order; the positions keep their widths
    const std::vector<int> byPosition = columns.WidthsByPosition();
    build(3);
    columns.RestoreWidthsByPosition(byPosition);
    EXPECT_EQ(keysInOrder().join(' '), "0 1 2 3 4");
    EXPECT_EQ(columns.ColumnWidthAt(1), 900);

    columns.RecreateColLayout(sequence, widths, true);
    EXPECT_EQ(keysInOrder().join(' '), "0 3 1 2 4");
    EXPECT_EQ(columns.ColumnWidthAt(1), 900);
    EXPECT_EQ(columns.ColumnWidthAt(2), 1100);
    EXPECT_EQ(columns.ColumnWidthAt(3), 600);

    columns.ResetOrder();
    EXPECT_EQ(keysInOrder().join(' '), "0 1 2 3 4");
    columns.SetDefaultWidthOf([](int key) { return 1000 + key; });
    columns.SetDefaultWidths();
    EXPECT_EQ(columns.ColumnWidthAt(0), 200);
    EXPECT_EQ(columns.ColumnWidthAt(1), 1001);
    EXPECT_EQ(columns.ColumnWidthAt(4), 1004);

    // a rebuild with more fields: only the columns new to the grid start at their default
    columns.SetColumnWidthAt(1, 700);
    build(4);
    EXPECT_EQ(columns.ColumnWidthAt(1), 700);
    EXPECT_EQ(columns.ColumnWidthAt(5), 1005);
}

} // namespace
