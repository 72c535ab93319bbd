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

// The sum the PIN is cut from, written out independently of the routine.
qint64 tableSum(const QString& code)
{
    qint64 sum = 0;
    for (int p = 1; p <= code.size(); ++p)
        sum += kPincodeTable[size_t(p * (code[p - 1].unicode() - '0') % 10)];
    return sum;
}

} // namespace

TEST(Pincode, TableHoldsTenEightDigitNumbers)
{
    for (qint32 v : kPincodeTable) {
        EXPECT_GE(v, 10000000);
        EXPECT_LE(v, 99999999);
    }
}

TEST(Pincode, LastDigitsOfThePositionalSum)
{
    PincodeSizeScope size(4);
    // 12 adds the entries 1 and 4, 21 the entry 2 twice
    EXPECT_EQ(tableSum("12"), qint64(kPincodeTable[1]) + kPincodeTable[4]);
    EXPECT_EQ(tableSum("21"), 2 * qint64(kPincodeTable[2]));
    for (const QString code : {"12", "21", "4711", "1999999999", "0"}) {
        const QString pin = DerivePincode(code);
        const QString sum = QString::number(tableSum(code));
        ASSERT_EQ(pin.size(), 4) << code.toStdString();
        EXPECT_NE(pin[0], '0');
        EXPECT_EQ(pin.mid(1), sum.right(3)) << code.toStdString();
        if (sum.right(4)[0] != '0') {
            EXPECT_EQ(pin, sum.right(4));
        }
        EXPECT_EQ(DerivePincode(code), pin); // always the same
    }
    EXPECT_NE(DerivePincode("12"), DerivePincode("21"));
}

TEST(Pincode, LeadingZeroIsReplaced)
{
    // search a code whose last four sum digits begin with "0"
    QString found;
    for (int n = 0; n < 100000 && found.isEmpty(); ++n) {
        const QString code = QString::number(n);
        if (QString::number(tableSum(code)).right(4)[0] == '0')
            found = code;
    }
    ASSERT_FALSE(found.isEmpty());
    PincodeSizeScope size(4);
    const QString raw = QString::number(tableSum(found)).right(4);
    int codes = 0;
    for (QChar c : raw)
        codes += c.unicode();
    const char first = codes % 10 == 0 ? '1' : char('0' + codes % 10);
    EXPECT_EQ(DerivePincode(found), QString(first) + raw.mid(1));
}

TEST(Pincode, EmptyCodeAndSizes)
{
    {
        PincodeSizeScope size(0);
        EXPECT_EQ(DerivePincode(""), "---");
        EXPECT_EQ(DerivePincode("4711"), "");
    }
    {
        PincodeSizeScope size(12);
        EXPECT_EQ(DerivePincode(""), "---");
        EXPECT_EQ(DerivePincode("4711"), QString::number(tableSum("4711"))); // fewer digits: all of them
    }
}
