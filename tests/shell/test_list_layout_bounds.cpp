// Column widths and positions from an INI file edited by hand: values far beyond what a
// column can take are held within it before they become whole numbers.
#include "shell/list_layout.h"

#include <gtest/gtest.h>
#include <limits>

TEST(ListLayout, ValuesBeyondTheColumnsAreHeldWithinThem)
{
    const StoredSequence s = StoredPositions("-1000000000000 1e300 -7", 3);
    EXPECT_EQ(*s.positions[0], std::numeric_limits<int>::min());
    EXPECT_EQ(*s.positions[1], 200);
    EXPECT_EQ(*s.positions[2], -7);
    const auto widths = StoredWidths("1e300 -1e300 700", 3);
    EXPECT_EQ(*widths[0], 20000);
    EXPECT_EQ(*widths[1], 5);
    EXPECT_EQ(*widths[2], 700);
}
