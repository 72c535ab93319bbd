#include "shell/pincode.h"
#include "shell/shell_state.h"

#include <gtest/gtest.h>

namespace {

class PincodeSizeScope {
public:
    explicit PincodeSizeScope(short size) : previous_(Shell::PincodeSize) { Shell::PincodeSize = size; }
    ~PincodeSizeScope() { Shell::PincodeSize = previous_; }

private:
    short previous_;
};

} // namespace

TEST(Pincode, TableHoldsTenEightDigitNumbers)
{
    for (qint32 v : kPincodeTable) {
        EXPECT_GE(v, 10000000);
        EXPECT_LE(v, 99999999);
    }
}

// Worked out by hand from the table of a new installation. The digit at position p (from 1)
// picks entry (p * digit) mod 10:
//   "0"    entry 0                       48152379
//   "21"   entries 2, 2                  26584013 + 26584013 = 53168026
//   "4711" entries 4, 4, 3, 4            3 * 15069842 + 93417265 = 138626791
//   "1999999999" entries 1 8 7 6 5 4 3 2 1 0                   = 562668756
//   "12"   entries 1, 4                  71930486 + 15069842 = 87000328
//   "1"    entry 1                       71930486
// A PIN cut to "0…" gets as its first digit the last digit of the sum of its character codes:
//   "0328": 48 + 51 + 50 + 56 = 205 -> "5328";  "000328": 3 * 48 + 51 + 50 + 56 = 301 -> "100328"
//   "0486": 48 + 52 + 56 + 54 = 210, last digit 0 -> "1" -> "1486"
TEST(Pincode, WorkedExamples)
{
    struct Case { short size; const char* code; const char* pin; };
    const Case cases[] = {
        {4, "0", "2379"},
        {4, "21", "8026"},
        {4, "4711", "6791"},
        {4, "1999999999", "8756"},
        {4, "12", "5328"},
        {4, "1", "1486"},
        {6, "4711", "626791"},
        {6, "12", "100328"},
        {8, "12", "87000328"},
        {2, "4711", "91"},
        {12, "4711", "138626791"},   // fewer digits than asked: all of them
        {0, "4711", ""},
        {0, "", "---"},
        {4, "", "---"},
        {12, "", "---"},
    };
    for (const Case& c : cases) {
        PincodeSizeScope size(c.size);
        EXPECT_EQ(DerivePincode(c.code), c.pin) << c.code << " with " << c.size << " digits";
    }
}
