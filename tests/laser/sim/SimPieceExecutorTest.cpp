// The motion model: model time of each record from lengths, speeds and the
// latencies of the layer block.
#include "SimPieceBuilder.h"
#include "laser/sim/FlatPieceReader.h"
#include "laser/sim/SimPieceExecutor.h"

#include <gtest/gtest.h>

using Laser::Sim::FlatLayerInfo;
using Laser::Sim::FlatRecordInfo;
using Laser::Sim::SimPieceExecutor;
using Laser::Sim::SimStroke;
using namespace SimTest;

namespace {

FlatRecordInfo record(const QByteArray& bytes)
{
    return FlatRecordInfo(bytes, 0);
}

FlatLayerInfo layer()
{
    FlatLayerInfo l;
    l.markingSpeed = 1000;      // mm/s
    l.jumpSpeed = 5000;         // mm/s
    l.openLightLatency = 100;   // us
    l.closeLightLatency = 200;  // us
    l.endLatency = 50;          // us
    l.cornerLatency = 30;       // us
    l.jumpLatency = 400;        // us
    l.jumpMaxLatency = 1400;    // us
    l.jumpDistance = 10000;     // 10 mm
    l.dotTime = 70;             // us
    return l;
}

} // namespace

struct MotionCase
{
    const char* name;
    QList<QByteArray> before;  //!< records executed first (time not counted)
    QByteArray record;
    double us;                 //!< model time of the record, us
};

class SimPieceExecutorTest : public ::testing::TestWithParam<MotionCase>
{
};

TEST_P(SimPieceExecutorTest, RecordTakesItsModelTime)
{
    SimPieceExecutor executor(100.0);  // 100 mm over 50000 dots: 500 dots per mm
    executor.beginSegment(layer());
    for (const QByteArray& r : GetParam().before)
        executor.execute(record(r), nullptr);
    EXPECT_NEAR(executor.execute(record(GetParam().record), nullptr), GetParam().us, 1e-6);
}

const MotionCase kMotionCases[] = {
    // 10 mm at 1000 mm/s = 10000 us, plus the laser-on latency of the first mark.
    {"firstMark", {}, markTo(5000, 0), 10000.0 + 100.0},
    {"followingMark", {markTo(5000, 0)}, markTo(10000, 0), 10000.0},
    {"markAfterSpeedChange", {setMarkingSpeed(500)}, markTo(5000, 0), 20000.0 + 100.0},
    // 5 mm at 5000 mm/s = 1000 us; settling half way from 400 to 1400 us.
    {"shortJump", {}, jumpTo(2500, 0), 1000.0 + 900.0},
    // 20 mm: 4000 us and the full settling time.
    {"longJump", {}, jumpTo(10000, 0), 4000.0 + 1400.0},
    // A jump after a mark switches the laser off first.
    {"jumpAfterMark", {markTo(5000, 0)}, jumpTo(5000, 0), 200.0 + 50.0 + 400.0},
    {"corner", {}, corner(), 30.0},
    {"delay", {}, delay(5000), 5000.0},
    {"dotUsesDotTime", {}, dotTo(0, 0), 70.0},
    {"parameterRecordsTakeNoTime", {}, setFrequency(30000), 0.0},
};

INSTANTIATE_TEST_SUITE_P(Records, SimPieceExecutorTest, ::testing::ValuesIn(kMotionCases),
                         [](const ::testing::TestParamInfo<MotionCase>& row) { return row.param.name; });

TEST(SimPieceExecutorStrokesTest, MarksAndJumpsLeaveStrokesFromThePreviousPosition)
{
    SimPieceExecutor executor;
    executor.beginSegment(layer());
    QVector<SimStroke> strokes;
    executor.execute(record(jumpTo(100, 200)), &strokes);
    executor.execute(record(markTo(300, 200)), &strokes);
    executor.execute(record(markPoint(-5, -5)), &strokes);
    ASSERT_EQ(strokes.size(), 3);
    EXPECT_EQ(strokes[0].kind, SimStroke::Jump);
    EXPECT_EQ(strokes[0].from, QPoint(0, 0));
    EXPECT_EQ(strokes[1].kind, SimStroke::Mark);
    EXPECT_EQ(strokes[1].from, QPoint(100, 200));
    EXPECT_EQ(strokes[1].to, QPoint(300, 200));
    EXPECT_EQ(strokes[1].grey, 0);
    EXPECT_EQ(strokes[2].kind, SimStroke::Dot);
    EXPECT_EQ(executor.position(), QPoint(-5, -5));
    EXPECT_NEAR(executor.endSegment(), 0.0, 1e-9);  // the laser is already off after a dot
}
