#include "platform/RowIds.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <limits>
#include <random>

using jet::detail::RowIds;

namespace {

constexpr int kBlock = RowIds::kBlock;

void fill(RowIds& ids, const std::vector<qint64>& from)
{
    for (const qint64 id : from)
        ids.push_back(id);
}

// Every position of the store against the plain list it should hold.
void expectSame(const RowIds& ids, const std::vector<qint64>& expected)
{
    ASSERT_EQ(ids.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i)
        ASSERT_EQ(ids[i], expected[i]) << "at " << i;
    if (!expected.empty()) {
        EXPECT_EQ(ids.back(), expected.back());
    }
}

struct Layout {
    const char* name;
    std::vector<qint64> ids;
};

// Ids as lists hold them: a table in its order, a list sorted by another column (ids all
// over the table), ids at the ends of their type, and counts around a block's size.
std::vector<Layout> layouts()
{
    std::mt19937_64 random(57);
    std::vector<Layout> all;
    std::vector<qint64> inOrder, scattered, extremes, repeated;
    for (qint64 i = 1; i <= 3 * kBlock + 17; ++i)
        inOrder.push_back(i * 3);
    for (int i = 0; i < 2 * kBlock + 5; ++i)
        scattered.push_back(qint64(random() % 10000000) + 1);
    for (int i = 0; i < kBlock + 3; ++i)
        extremes.push_back(i % 3 == 0   ? std::numeric_limits<qint64>::max()
                           : i % 3 == 1 ? std::numeric_limits<qint64>::min()
                                        : -qint64(i) - 1000000);
    for (int i = 0; i < kBlock; ++i)
        repeated.push_back(42);
    all.push_back({"in table order", inOrder});
    all.push_back({"scattered", scattered});
    all.push_back({"at the type's limits", extremes});
    all.push_back({"one id repeated, exactly a block", repeated});
    all.push_back({"one block less one", std::vector<qint64>(inOrder.begin(), inOrder.begin() + kBlock - 1)});
    all.push_back({"one block and one", std::vector<qint64>(scattered.begin(), scattered.begin() + kBlock + 1)});
    all.push_back({"a single id", {7}});
    return all;
}

} // namespace

TEST(RowIds, HoldsEveryIdAtItsPosition)
{
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        RowIds ids;
        fill(ids, l.ids);
        expectSame(ids, l.ids);
    }
    RowIds none;
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.size(), 0u);
}

TEST(RowIds, FindsTheFirstPositionOfAnId)
{
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        RowIds ids;
        fill(ids, l.ids);
        std::mt19937 random(3);
        for (int probe = 0; probe < 50; ++probe) {
            const size_t at = random() % l.ids.size();
            const int first = int(std::find(l.ids.begin(), l.ids.end(), l.ids[at]) - l.ids.begin());
            EXPECT_EQ(ids.find(l.ids[at], false), first);
        }
        // an id that is not held
        EXPECT_EQ(ids.find(-5, false), -1);
    }
    RowIds ascending;
    fill(ascending, layouts()[0].ids);   // multiples of three
    EXPECT_EQ(ascending.find(3, true), 0);
    EXPECT_EQ(ascending.find(3 * 5000, true), 4999);
    EXPECT_EQ(ascending.find(3 * 5000 + 1, true), -1);
    EXPECT_EQ(ascending.find(0, true), -1);
    EXPECT_EQ(ascending.find(std::numeric_limits<qint64>::max(), true), -1);
}

TEST(RowIds, EraseMovesTheIdsAfterUpOnePlace)
{
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        RowIds ids;
        fill(ids, l.ids);
        std::vector<qint64> expected = l.ids;
        std::mt19937 random(11);
        // the first, the last, inside packed blocks and inside the newest ids
        for (int round = 0; round < 40 && !expected.empty(); ++round) {
            const size_t at = round == 0 ? 0 : round == 1 ? expected.size() - 1 : random() % expected.size();
            ids.erase(at);
            expected.erase(expected.begin() + qsizetype(at));
            expectSame(ids, expected);
        }
        // ids added after erasing follow the others
        for (qint64 more = 0; more < kBlock + 2; ++more) {
            ids.push_back(more * 7 + 1);
            expected.push_back(more * 7 + 1);
        }
        expectSame(ids, expected);
    }
}

TEST(RowIds, ErasingAWholeBlockLeavesTheOthers)
{
    RowIds ids;
    std::vector<qint64> expected;
    for (qint64 i = 0; i < 3 * kBlock; ++i) {
        ids.push_back(i);
        expected.push_back(i);
    }
    for (int i = 0; i < kBlock; ++i) {
        ids.erase(kBlock);   // the second block, one by one
        expected.erase(expected.begin() + kBlock);
    }
    expectSame(ids, expected);
    EXPECT_EQ(ids.find(2 * kBlock, true), kBlock);
}

TEST(RowIds, SortsBothWays)
{
    for (const Layout& l : layouts()) {
        SCOPED_TRACE(l.name);
        for (const bool descending : {false, true}) {
            RowIds ids;
            fill(ids, {5, 4, 3});   // replaced
            ids.assignSorted(l.ids, descending);
            std::vector<qint64> expected = l.ids;
            std::sort(expected.begin(), expected.end());
            if (descending)
                std::reverse(expected.begin(), expected.end());
            expectSame(ids, expected);
        }
    }
    RowIds none;
    fill(none, {1, 2});
    none.assignSorted({}, false);
    EXPECT_TRUE(none.empty());
    // ids added after sorting follow the others
    none.assignSorted(layouts()[1].ids, false);
    none.push_back(-1);
    EXPECT_EQ(none.back(), -1);
    EXPECT_EQ(none.size(), layouts()[1].ids.size() + 1);
}

TEST(RowIds, PacksIdsInTableOrderInTwoBytesOrLess)
{
    // a list of every row of a large table: what a list keeps per row
    RowIds ids;
    const int rows = 100 * kBlock;
    for (qint64 i = 1; i <= rows; ++i)
        ids.push_back(1000000 + i);
    EXPECT_LE(ids.bytes(), size_t(rows) * 2 + 64 * 1024);
    EXPECT_EQ(ids[size_t(rows) - 1], 1000000 + rows);

    // scattered over ten million rows: at most four bytes a row
    RowIds scattered;
    std::mt19937 random(5);
    for (int i = 0; i < rows; ++i)
        scattered.push_back(qint64(random() % 10000000));
    EXPECT_LE(scattered.bytes(), size_t(rows) * 4 + 64 * 1024);
}

TEST(RowIds, ANumberRepeatedOverABlockTakesNoBytesPerNumber)
{
    // a report column whose text or value stays the same for thousands of rows
    RowIds same;
    const int rows = 100 * kBlock;
    for (int i = 0; i < rows; ++i)
        same.push_back(i < rows - kBlock ? 3 : (i % 2 ? std::numeric_limits<qint64>::min() : 3));
    EXPECT_LE(same.bytes(), size_t(kBlock) * 8 + 64 * 1024);
    EXPECT_EQ(same[0], 3);
    EXPECT_EQ(same[size_t(rows) - kBlock - 1], 3);
    // the last block, one number changing, is packed wide and stays right
    EXPECT_EQ(same[size_t(rows) - kBlock + 1], std::numeric_limits<qint64>::min());
    EXPECT_EQ(same[size_t(rows) - kBlock + 2], 3);
    // an erase in a block of one number leaves it one number shorter
    same.erase(5);
    EXPECT_EQ(same.size(), size_t(rows) - 1);
    EXPECT_EQ(same[5], 3);
    EXPECT_EQ(same[size_t(rows) - kBlock], std::numeric_limits<qint64>::min());
}
