// Check byte of board frames and the document serial number.

#include "laser/DocumentSerialNumber.h"
#include "laser/LaserFrameVerify.h"

#include <gtest/gtest.h>

namespace {

using Laser::DocumentSerialNumber;
using Laser::LaserFrameVerify;

struct FrameCase
{
    const char* name;
    QByteArray frame;
    bool valid;
};

class FrameVerifyTest : public ::testing::TestWithParam<FrameCase>
{
};

TEST_P(FrameVerifyTest, LastByteIsTheSumOfTheOthers)
{
    const FrameCase& c = GetParam();
    EXPECT_EQ(LaserFrameVerify::verifySum(c.frame.constData(), c.frame.size()), c.valid);
}

QByteArray sealedActionFrame()
{
    QByteArray f(262, '\0');
    f[0] = char(0x2a);                 // entity id 42, little endian
    f[4] = 'A';                        // name "A" in UTF-16
    f[259] = char(0xff);
    LaserFrameVerify::seal(f);
    return f;
}

QByteArray corrupted(QByteArray f, int at)
{
    f[at] = char(f[at] ^ 0x01);
    return f;
}

const FrameCase kFrames[] = {
    // 0x01 + 0x02 = 0x03
    {"smallValid", QByteArray("\x01\x02\x03", 3), true},
    // bytes taken unsigned: 0xff + 0x02 = 0x101, low byte 0x01
    {"sumWrapsAt256", QByteArray("\xff\x02\x01", 3), true},
    {"wrongCheckByte", QByteArray("\x01\x02\x04", 3), false},
    // a zero frame sums to zero
    {"allZero", QByteArray(262, '\0'), true},
    {"sealedActionFrame", sealedActionFrame(), true},
    {"actionFrameBitFlipInName", corrupted(sealedActionFrame(), 4), false},
    {"actionFrameBitFlipInCheck", corrupted(sealedActionFrame(), 261), false},
    // too short to hold data and check byte
    {"oneByte", QByteArray("\x00", 1), false},
    {"empty", QByteArray(), false},
};

INSTANTIATE_TEST_SUITE_P(Frames, FrameVerifyTest, ::testing::ValuesIn(kFrames),
                         [](const ::testing::TestParamInfo<FrameCase>& row) { return row.param.name; });

TEST(FrameVerify, NullFrameIsInvalidAndSealNeedsTwoBytes)
{
    EXPECT_FALSE(LaserFrameVerify::verifySum(nullptr, 10));
    QByteArray one(1, 'x');
    EXPECT_FALSE(LaserFrameVerify::seal(one));
    EXPECT_EQ(one, QByteArray(1, 'x'));
}

TEST(DocumentSerialNumber, ComparesByIndexAndResets)
{
    DocumentSerialNumber a;
    DocumentSerialNumber b(3);
    EXPECT_EQ(a.index(), 0);
    EXPECT_NE(a, b);
    EXPECT_LT(a, b);
    a.setIndex(3);
    EXPECT_EQ(a, b);
    EXPECT_EQ(b.next().index(), 4);
    b.reset();
    EXPECT_EQ(b, DocumentSerialNumber());
}

} // namespace
