// Action frames: the byte layout, round trips, and the elements that are
// not frames.
#include "print/data/ActionFrame.h"

#include "laser/LaserFrameVerify.h"

#include <gtest/gtest.h>

using Print::ActionFrame;

namespace {

TEST(ActionFrameTest, LayoutOfAFrame)
{
    const QByteArray bytes = ActionFrame(0x01020304, QStringLiteral("Ab")).toBytes();
    ASSERT_EQ(bytes.size(), 262);
    QByteArray expected(262, '\0');
    expected[0] = 0x04; // identifier, little endian
    expected[1] = 0x03;
    expected[2] = 0x02;
    expected[3] = 0x01;
    expected[4] = 'A'; // UTF-16 little endian, then a zero character
    expected[6] = 'b';
    expected[261] = char((0x04 + 0x03 + 0x02 + 0x01 + 'A' + 'b') & 0xff); // 8-bit sum of the bytes before it
    EXPECT_EQ(bytes.toHex(), expected.toHex());
}

struct RoundTripCase {
    const char* name;
    int id;
    QString entityName;
    QString expectedName;
};

class ActionFrameRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(ActionFrameRoundTripTest, ParsesWhatWasWritten)
{
    const RoundTripCase& c = GetParam();
    const ActionFrame frame = ActionFrame::parse(ActionFrame(c.id, c.entityName).toBytes());
    ASSERT_TRUE(frame.isValid());
    EXPECT_EQ(frame.entityID(), c.id);
    EXPECT_EQ(frame.entityName(), c.expectedName);
}

const RoundTripCase kRoundTrips[] = {
    // a plain name
    {"plain", 7, QStringLiteral("Motor"), QStringLiteral("Motor")},
    // an empty name
    {"emptyName", 0, QString(), QString()},
    // characters beyond Latin-1 keep their UTF-16 code units
    {"unicode", 42, QStringLiteral("Achse \u00e4\u4e2d"), QStringLiteral("Achse \u00e4\u4e2d")},
    // 127 characters fit before the terminating zero, more are cut
    {"longName", 3, QString(140, QChar('x')), QString(127, QChar('x'))},
    // the identifier travels as 32 bits
    {"negativeId", -5, QStringLiteral("n"), QStringLiteral("n")},
};

INSTANTIATE_TEST_SUITE_P(Frames, ActionFrameRoundTripTest, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTripCase>& p) { return p.param.name; });

struct NotAFrameCase {
    const char* name;
    QByteArray bytes;
};

QByteArray sealed(int size)
{
    QByteArray bytes(size, '\x11');
    Laser::LaserFrameVerify::seal(bytes);
    return bytes;
}

QByteArray badCheck()
{
    QByteArray bytes = ActionFrame(1, QStringLiteral("a")).toBytes();
    bytes[261] = char(bytes.at(261) + 1);
    return bytes;
}

class ActionFrameRejectTest : public ::testing::TestWithParam<NotAFrameCase> {};

TEST_P(ActionFrameRejectTest, IsNoFrame)
{
    const ActionFrame frame = ActionFrame::parse(GetParam().bytes);
    EXPECT_FALSE(frame.isValid());
    EXPECT_FALSE(ActionFrame::isFrame(GetParam().bytes));
    EXPECT_EQ(frame.entityID(), -1);
    EXPECT_TRUE(frame.entityName().isEmpty());
}

const NotAFrameCase kNotFrames[] = {
    // nothing at all
    {"empty", QByteArray()},
    // a valid check byte but one byte short
    {"shortByOne", sealed(261)},
    // a valid check byte but one byte long
    {"longByOne", sealed(263)},
    // the right length with a wrong check byte
    {"badCheckByte", badCheck()},
    // a generated piece of one segment and 9 records is 263 bytes, never 262
    {"generatedPiece", sealed(80 + 120 + 7 * 9)},
};

INSTANTIATE_TEST_SUITE_P(Elements, ActionFrameRejectTest, ::testing::ValuesIn(kNotFrames),
                         [](const ::testing::TestParamInfo<NotAFrameCase>& p) { return p.param.name; });

} // namespace
