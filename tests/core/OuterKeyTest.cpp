/*
 * Checks the reading of single input signals from one integer, in which each signal has its own
 * bit. Each row of the table is put through all the test functions, so a function that looks at a
 * wrong bit fails on some row. A separate test changes the stop bit and watches that the others
 * stay as they are.
 */
#include "core/OuterKey.h"

#include <gtest/gtest.h>

namespace {

struct KeyCase {
    const char* name;
    int key;
    bool start, stop, infrared, extend, trigger, forbid;
};

// Bits may be combined: 3 is start with stop, and 63 is the sum of all six. Bits above 32 are
// ignored, and -1 has all bits set in two's complement, so it reads like 63.
const KeyCase kKeyCases[] = {
    {"none", 0, false, false, false, false, false, false},
    {"start", 1, true, false, false, false, false, false},
    {"stop", 2, false, true, false, false, false, false},
    {"forbidMark", 4, false, false, false, false, false, true},
    {"redLight", 8, false, false, true, false, false, false},
    {"extension", 16, false, false, false, true, false, false},
    {"trigger", 32, false, false, false, false, true, false},
    {"startAndStop", 3, true, true, false, false, false, false},
    {"allBits", 63, true, true, true, true, true, true},
    {"unknownHighBitsOnly", 64 | 128 | 0x10000, false, false, false, false, false, false},
    {"negativeWord", -1, true, true, true, true, true, true},
};

class OuterKeyTest : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(OuterKeyTest, EachTestReadsItsOwnBit)
{
    const KeyCase& c = GetParam();
    EXPECT_EQ(Core::isStartPrintOuterKey(c.key), c.start);
    EXPECT_EQ(Core::isStopPrintOuterKey(c.key), c.stop);
    EXPECT_EQ(Core::isStartInfraredPreviewOuterKey(c.key), c.infrared);
    EXPECT_EQ(Core::isExtendOuterKey(c.key), c.extend);
    EXPECT_EQ(Core::isTriggerInputKey(c.key), c.trigger);
    EXPECT_EQ(Core::isForbidMarkOuterKey(c.key), c.forbid);
}

INSTANTIATE_TEST_SUITE_P(Cases, OuterKeyTest, ::testing::ValuesIn(kKeyCases),
                         [](const ::testing::TestParamInfo<KeyCase>& row) { return std::string(row.param.name); });

TEST(OuterKeyBitsTest, SetStopPrintTouchesOnlyTheStopBit)
{
    // Start and trigger give 1 + 32 = 33; with the stop bit it is 35.
    int key = Core::StartKeyBit | Core::TriggerInputBit;
    Core::setStopPrintOuterKey(key, true);
    EXPECT_EQ(key, 1 | 2 | 32);
    // Repeating a call must change nothing, which adding 2 or toggling the bit would not satisfy.
    Core::setStopPrintOuterKey(key, true);
    EXPECT_EQ(key, 1 | 2 | 32);
    Core::setStopPrintOuterKey(key, false);
    EXPECT_EQ(key, 1 | 32);
    Core::setStopPrintOuterKey(key, false);
    EXPECT_EQ(key, 1 | 32);
}

} // namespace
