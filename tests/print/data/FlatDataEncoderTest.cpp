// Byte-exact checks of the flat record encoders, the coordinate rounding,
// the layer block and the corner rule.
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatLayerBlock.h"
#include "print/data/FlatOpcode.h"
#include "print/data/FlatRecord.h"

#include "core/ConsoleSingleton.h"
#include "laser/MarkParams.h"
#include "laser/SubMarkParams.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace Print;

namespace {

// Dropping the spaces lets the expected bytes be grouped freely, even where two joined literals
// meet without a space.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Comparing text instead of raw arrays makes a failure show readable bytes.
std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

// The record is made inside the test body, not while the table is built, so a failure in an
// encoder belongs to its own row.
struct RecordCase {
    const char* name;
    std::function<QByteArray()> make;
    const char* expected;
};

// Found by GoogleTest through the argument's namespace. Without it a failure would print the raw
// bytes of the struct.
void PrintTo(const RecordCase& c, std::ostream* os) { *os << c.name; }

class RecordBytes : public ::testing::TestWithParam<RecordCase> {};

TEST_P(RecordBytes, AreWrittenExactly)
{
    // The expected text is decoded and encoded again, so its uppercase digits and spacing match
    // the form that hexOf() gives.
    EXPECT_EQ(hexOf(GetParam().make()), hexOf(hex(GetParam().expected)));
}

// These records are one opcode byte and six payload bytes. Whole numbers are little-endian: -200
// is 0xFF38 and is stored as 38 FF. Power and pulse width are 32-bit floats: 37.5 is 0x42160000,
// stored as 00 00 16 42. Frequency and dot time are multiplied by 1000 first, so 20.0 becomes
// 20000 (20 4E) and 0.25 becomes 250 (FA). The short casts pick the makeXYRecord() overload that
// takes finished coordinates; the double overload rounds them itself.
INSTANTIATE_TEST_SUITE_P(
    FlatDataEncoder, RecordBytes,
    ::testing::Values(
        // XY shape: i16 x, i16 y, u16 third word, little-endian.
        RecordCase{"JumpToNegativeY", [] { return makeXYRecord(FlatOpcode::JumpTo, 100.0, -200.0); },
                   "01 64 00 38 FF 00 00"},
        RecordCase{"MarkTo", [] { return makeXYRecord(FlatOpcode::MarkTo, 300.0, -200.0); },
                   "02 2C 01 38 FF 00 00"},
        RecordCase{"XYThirdWord", [] { return makeXYRecord(FlatOpcode::DotTo, short(1), short(-1), 0xABCD); },
                   "15 01 00 FF FF CD AB"},
        // Out of the 16-bit range: only the low 16 bits are kept.
        RecordCase{"MarkPointBeyond16Bits", [] { return makeXYRecord(FlatOpcode::MarkPoint, 40000.0, 0.0); },
                   "04 40 9C 00 00 00 00"},
        RecordCase{"OpcodeZeroIsEmpty", [] { return makeXYRecord(0, short(5), short(5), 0); }, ""},
        RecordCase{"SegmentStart", [] { return makeSegmentStartRecord(); }, "92 00 00 00 00 00 00"},
        RecordCase{"Corner", [] { return makeCornerRecord(); }, "03 00 00 00 00 00 00"},
        RecordCase{"Delay5000", [] { return makeDelayRecord(5000); }, "8D 88 13 00 00 00 00"},
        // u8 power at 1, zero at 2, u32 duration at 3.
        RecordCase{"PowerRamp", [] { return makePowerRampRecord(50, 2000000); }, "86 32 00 80 84 1E 00"},
        RecordCase{"SetPower37_5", [] { return makeSetPowerRecord(37.5); }, "84 00 00 16 42 00 00"},
        RecordCase{"SetPulseWidth2", [] { return makeSetPulseWidthRecord(2.0); }, "85 00 00 00 40 00 00"},
        RecordCase{"SetFrequency20", [] { return makeSetFrequencyRecord(20.0); }, "83 20 4E 00 00 00 00"},
        // 19.9999 kHz is 19999.9, truncated to 19999.
        RecordCase{"SetFrequency19_9999", [] { return makeSetFrequencyRecord(19.9999); }, "83 1F 4E 00 00 00 00"},
        RecordCase{"SetMarkingSpeedTruncated", [] { return makeSetMarkingSpeedRecord(1000.7); },
                   "82 E8 03 00 00 00 00"},
        RecordCase{"SetDotTime", [] { return makeSetDotTimeRecord(0.25); }, "90 FA 00 00 00 00 00"}),
    [](const ::testing::TestParamInfo<RecordCase>& row) { return std::string(row.param.name); });

// Two results are kept because rounding and narrowing are separate steps: 40000 survives the first
// but becomes 40000 - 65536 = -25536 in the second.
struct RoundCase {
    const char* name;
    double value;
    int rounded;     // integer after rounding
    qint16 stored;   // value kept in the record
};

void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.name; }

class CoordinateRounding : public ::testing::TestWithParam<RoundCase> {};

// The results equal floor(value + 0.5), so -10.5 gives -10 and -10.6 gives -11. std::lround()
// rounds halves away from zero and would give -11 for both, which would shift negative
// coordinates.
TEST_P(CoordinateRounding, RoundsHalvesUpward)
{
    EXPECT_EQ(roundCoordinate(GetParam().value), GetParam().rounded);
    EXPECT_EQ(toRecordCoordinate(GetParam().value), GetParam().stored);
}

INSTANTIATE_TEST_SUITE_P(
    FlatDataEncoder, CoordinateRounding,
    ::testing::Values(RoundCase{"PositiveHalf", 10.5, 11, 11},
                      RoundCase{"NegativeHalfGoesUp", -10.5, -10, -10},
                      RoundCase{"NegativeBeyondHalf", -10.6, -11, -11},
                      RoundCase{"BelowHalf", 10.49, 10, 10},
                      RoundCase{"MinusHalf", -0.5, 0, 0},
                      RoundCase{"TinyNegative", -0.0001, 0, 0},
                      RoundCase{"ExactNegative", -200.0, -200, -200},
                      RoundCase{"Beyond16Bits", 40000.0, 40000, -25536},
                      RoundCase{"FarBeyond16BitsNegative", -70000.0, -70000, -4464}),
    [](const ::testing::TestParamInfo<RoundCase>& row) { return std::string(row.param.name); });

// Converting a double outside the target range, or a NaN, to an integer is undefined in C++, so
// the helpers have to settle these inputs before they cast.
TEST(FlatDataEncoder, TruncationSaturatesInsteadOfOverflowing)
{
    EXPECT_EQ(truncateToInt32(-2.9), -2);
    EXPECT_EQ(truncateToInt32(1e12), 2147483647);
    // Written as a subtraction because 2147483648 does not fit in an int literal.
    EXPECT_EQ(truncateToInt32(-1e12), -2147483647 - 1);
    EXPECT_EQ(truncateToInt32(std::nan("")), 0);
    // Negative input stops at zero and does not wrap round to a huge unsigned value.
    EXPECT_EQ(truncateToUInt32(-5.0), 0u);
    // Rounding has the same upper limit as truncation, in the 32-bit result before any narrowing
    // to 16 bits.
    EXPECT_EQ(roundCoordinate(1e300), 2147483647);
}

struct DotDiameterCase {
    const char* name;
    double diameterMm;
    qint32 field;
};

class DotDiameterField : public ::testing::TestWithParam<DotDiameterCase> {};

// The diameter in millimetres is multiplied by 1000 and rounded, then raised to 1 if it is
// smaller: 0.0015 gives 1.5 and then 2, while 0.0004 would round to 0 and becomes 1. The field is
// therefore never zero for small or zero diameters.
TEST_P(DotDiameterField, IsThousandthsAtLeastOne)
{
    EXPECT_EQ(dotDiameterField(GetParam().diameterMm), GetParam().field);
}

INSTANTIATE_TEST_SUITE_P(
    FlatDataEncoder, DotDiameterField,
    ::testing::Values(DotDiameterCase{"BelowOneThousandth", 0.0004, 1},
                      DotDiameterCase{"Zero", 0.0, 1},
                      DotDiameterCase{"FiftyThousandths", 0.05, 50},
                      DotDiameterCase{"HalfRoundsUp", 0.0015, 2}),
    [](const ::testing::TestParamInfo<DotDiameterCase>& row) { return std::string(row.param.name); });

// Distinct values in every field, so that a swapped field shows.
Laser::MarkParams distinctParams()
{
    Laser::MarkParams p;
    p.setMarkingCount(3);
    // The fraction shows that the block truncates: 500.9 is stored as 500, where rounding would
    // give 501. The frequency below does the same, 19.9999 becoming 19999.
    p.setMarkingSpeed(500.9);
    p.setPower(50.0);
    p.setFrequency(19.9999);
    p.setPulseWidth(2.0);
    p.setOpenLightLatency(100);
    p.setCloseLightLatency(120);
    p.setEndLatency(50);
    p.setCornerLatency(10);
    // Goes into the block unscaled, 1 as 1, unlike makeSetDotTimeRecord(), which multiplies its
    // argument by 1000.
    p.setDotTime(1);
    p.setJumpSpeed(3000);
    p.setJumpLatency(200);
    p.setJumpMaxLatency(400);
    // Stored in thousandths, as 500. The dot diameter below is scaled the same way, to 50.
    p.setJumpDistance(0.5);
    p.setDotMode(1);
    p.setDotDiameter(0.05);
    p.setWaveIOValue(3);
    p.setDelayTime(7);
    p.setCw(1);
    return p;
}

TEST(FlatDataEncoder, LayerBlockHoldsEveryFieldInOrder)
{
    // loadLayerData() writes a log line as it fills the block, so capture has to start before the
    // call. The console is shared by the whole process, so capture is stopped again before the
    // checks.
    Core::ConsoleSingleton::instance()->startCapture();
    FlatLayerBlock block;
    loadLayerData(distinctParams(), &block);
    Core::ConsoleSingleton::instance()->stopCapture();

    // Twenty 4-byte little-endian fields, 80 bytes in all. Power and pulse width are floats (50.0
    // is 0x42480000), the others integers. The reserved word at the end has to be zero.
    const QByteArray expected = hex(
        "03000000 F4010000 00004842 1F4E0000 00000040"   // count, speed, power, frequency, pulse width
        "64000000 78000000 32000000 0A000000 01000000"   // latencies: open, close, end, corner; dot time
        "B80B0000 C8000000 90010000 F4010000 01000000"   // jump speed, latency, max latency, distance; dot mode
        "32000000 03000000 07000000 01000000 00000000"); // dot diameter, wave IO, delay, cw, reserved
    EXPECT_EQ(hexOf(block.toByteArray()), hexOf(expected));
    // The log prints dot mode before the jump settings.
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured(
        "loadLayerData:: 3,500,50.000000,19999,2-100,120,50,10,1-1,3000,200,400,500-50,3,7,1"));
    // Reading back alone would not notice two fields swapped in both directions, so this adds to
    // the byte comparison above and does not replace it.
    EXPECT_EQ(FlatLayerBlock::fromBytes(block.toByteArray()), block);
}

// The block pointer may be null. The function then has to return before it logs, which the empty
// capture shows.
TEST(FlatDataEncoder, LayerDataIntoNullBlockDoesNothing)
{
    Core::ConsoleSingleton::instance()->startCapture();
    loadLayerData(distinctParams(), nullptr);
    Core::ConsoleSingleton::instance()->stopCapture();
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->capturedLines().isEmpty());
}

// The order is not that of the opcodes: the records come as 83, 84, 82, 85. Comparing with the
// single record makers tests only the order and the values passed on, as the bytes of each record
// have their own rows above.
TEST(FlatDataEncoder, ParameterSetOrderIsFrequencyPowerSpeedPulseWidth)
{
    const QByteArray set = makeParameterSet(distinctParams());
    const QByteArray expected = makeSetFrequencyRecord(19.9999) + makeSetPowerRecord(50.0)
        + makeSetMarkingSpeedRecord(500.9) + makeSetPulseWidthRecord(2.0);
    EXPECT_EQ(hexOf(set), hexOf(expected));

    // The sub-parameters are another type with the same four settings and must give the same
    // order. Here the bytes are spelled out: 30.0 becomes 30000, or 0x7530, and 800 is 0x0320.
    Laser::SubMarkParams sub;
    sub.setFrequency(30.0);
    sub.setPower(37.5);
    sub.setMarkingSpeed(800.0);
    sub.setPulseWidth(4.0);
    EXPECT_EQ(hexOf(makeParameterSet(sub)),
              hexOf(hex("83 30 75 00 00 00 00  84 00 00 16 42 00 00"
                        "82 20 03 00 00 00 00  85 00 00 80 40 00 00")));
}

// Two consecutive moves, the second starting where the first ends. Only their directions matter to
// the rule, not where they lie.
struct CornerCase {
    const char* name;
    QLine previous;
    QLine next;
    bool sharp;
};

void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }

class SharpCorner : public ::testing::TestWithParam<CornerCase> {};

// A corner is sharp when the angle between the two lines is below 100 degrees, which means a turn
// of more than 80. A turn of 90 leaves 90 and is sharp; a turn of 70 leaves 110 and is not. A move
// of zero length has no direction, so it makes no sharp corner.
TEST_P(SharpCorner, FollowsTheHundredDegreeRule)
{
    EXPECT_EQ(isSharpCorner(GetParam().previous, GetParam().next), GetParam().sharp);
}

// The nearest cases to the limit are turns of 70 and 90 degrees; turns close to 80 are covered by
// the CornerRule tests. In the two wrapping cases the first move points at 120 degrees: going on
// at 0 degrees is a turn of 120, while the other case goes straight on.
INSTANTIATE_TEST_SUITE_P(
    FlatDataEncoder, SharpCorner,
    ::testing::Values(
        // Interior angle 90 degrees (square corner).
        CornerCase{"RightAngle", QLine(0, 0, 100, 0), QLine(100, 0, 100, 100), true},
        CornerCase{"Straight", QLine(0, 0, 100, 0), QLine(100, 0, 200, 0), false},
        // Turn by 60 degrees: interior angle 120.
        CornerCase{"GentleTurn", QLine(0, 0, 1000, 0), QLine(1000, 0, 1500, 866), false},
        // Turn by 120 degrees: interior angle 60.
        CornerCase{"SharpTurn", QLine(0, 0, 1000, 0), QLine(1000, 0, 500, 866), true},
        // Straight back.
        CornerCase{"Reversal", QLine(0, 0, 100, 0), QLine(100, 0, 0, 0), true},
        // Turn by 70 degrees: interior 110, not sharp.
        CornerCase{"SeventyDegreeTurn", QLine(0, 0, 1000, 0), QLine(1000, 0, 1342, 940), false},
        CornerCase{"ZeroLengthPrevious", QLine(5, 5, 5, 5), QLine(5, 5, 5, 100), false},
        CornerCase{"ZeroLengthNext", QLine(0, 0, 100, 0), QLine(100, 0, 100, 0), false},
        // Incoming move pointing at 300 degrees backward: the window wraps through 0.
        CornerCase{"WrappingWindowInside", QLine(0, 0, -500, 866), QLine(-500, 866, 0, 866), true},
        CornerCase{"WrappingWindowOutside", QLine(0, 0, -500, 866), QLine(-500, 866, -1000, 1732), false}),
    [](const ::testing::TestParamInfo<CornerCase>& row) { return std::string(row.param.name); });

TEST(FlatRecord, ReadsBackEveryShape)
{
    // Coordinates come back as signed 16-bit values, so 40000 reads as -25536 and the original
    // cannot be recovered from the record.
    const FlatRecord xy(makeXYRecord(FlatOpcode::MarkTo, -3.0, 40000.0));
    EXPECT_EQ(xy.opcode(), FlatOpcode::MarkTo);
    EXPECT_EQ(xy.x(), -3);
    EXPECT_EQ(xy.y(), -25536);
    // 37.5 has an exact float form, so storing it loses nothing.
    EXPECT_FLOAT_EQ(FlatRecord(makeSetPowerRecord(37.5)).floatValue(), 37.5f);
    // 200 is above 127 and would come back negative if the power byte were read as signed. 123456
    // needs more than 16 bits, so the whole duration field has to be read.
    const FlatRecord ramp(makePowerRampRecord(200, 123456));
    EXPECT_EQ(ramp.rampPower(), 200);
    EXPECT_EQ(ramp.rampDuration(), 123456u);
    EXPECT_STREQ(FlatOpcode::name(FlatOpcode::SegmentStart), "SegmentStart");
    // An unknown opcode has no name, so callers must check for null before they use the result as
    // text.
    EXPECT_EQ(FlatOpcode::name(99), nullptr);
}

} // namespace
