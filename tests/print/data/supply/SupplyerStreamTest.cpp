// A document cut into many pieces streams through a supplier into the
// simulated board (its own thread asks for documents) and marks exactly
// what the same content marks as a single piece, copy after copy.
#include "BoardDriver.h"
#include "SupplyFixture.h"

#include "EventLoop.h"

#include "core/Settings.h"
#include "laser/sim/SimBoard.h"

namespace SupplyTest {
namespace {

QVector<Laser::Sim::SimStroke> laserStrokes(const QVector<Laser::Sim::SimStroke>& strokes)
{
    QVector<Laser::Sim::SimStroke> out;
    for (const Laser::Sim::SimStroke& s : strokes)
        if (s.kind == Laser::Sim::SimStroke::Mark || s.kind == Laser::Sim::SimStroke::Dot)
            out.append(s);
    return out;
}

bool sameStrokes(const QVector<Laser::Sim::SimStroke>& a, const QVector<Laser::Sim::SimStroke>& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i].kind != b[i].kind || a[i].from != b[i].from || a[i].to != b[i].to || a[i].grey != b[i].grey)
            return false;
    return true;
}

struct StreamCase {
    const char* name;
    int startMode;        //!< document start mode (with lowDelayBuffer it picks the flat buffer kind)
    bool lowDelayBuffer;
    bool syncEntity;      //!< the fourth square waits until everything before it is marked
    bool nextByDriver;    //!< the driver prepares each copy after a finished mark
};

class SupplyerStreamTest : public SupplyFixture, public ::testing::WithParamInterface<StreamCase> {
protected:
    void SetUp() override
    {
        SupplyFixture::SetUp();
        Laser::CmdExecuteWin::setBoard(&sim);
        sim.setTimeFactor(0.0);
        sim.setRequestPeriodMs(1);
    }

    //! What the board marks for one copy sent as a single piece.
    QVector<Laser::Sim::SimStroke> singlePieceStrokes()
    {
        Print::PrintDataManager manager;
        manager.setPrintDocument(buildPrintDocument(1000000));
        EXPECT_FALSE(manager.isDocumentSplit());
        Laser::DocumentSerialNumber serial;
        EXPECT_TRUE(Laser::CmdExecuteWin::executeSendDocument(manager.currentData(), serial));
        EXPECT_TRUE(Laser::CmdExecuteWin::executeSwitchMark(1, false));
        EXPECT_TRUE(sim.waitForDocuments(1));
        Laser::CmdExecuteWin::executeSwitchMark(0, true);
        const QVector<Laser::Sim::SimStroke> strokes = laserStrokes(sim.strokes());
        sim.clearField();
        sim.resetStatistics();
        return strokes;
    }

    Laser::Sim::SimBoard sim;
};

TEST_P(SupplyerStreamTest, MarksWhatASinglePieceMarks)
{
    const StreamCase& c = GetParam();
    addSquares(8);
    setStartMode(c.startMode);
    Core::Settings::instance()->setValue(Core::Setting::lowDelayBuffer, c.lowDelayBuffer);
    const QVector<Laser::Sim::SimStroke> single = singlePieceStrokes();
    ASSERT_FALSE(single.isEmpty());
    if (c.syncEntity) {
        const QList<int> ids = document->storage()->queryInfiniteDrawEntities();
        auto* entity = static_cast<SupplyTestEntity*>(document->storage()->queryEntity(ids.at(3)).data());
        entity->setPrintSync(true);
    }

    const int kCopies = 3;
    Print::PrintDataManager manager;
    manager.setPrintDocument(buildPrintDocument(12));
    ASSERT_TRUE(manager.isDocumentSplit());
    BoardDriver driver(&manager);
    ASSERT_TRUE(driver.start());
    for (int copy = 1; copy <= kCopies; ++copy) {
        ASSERT_TRUE(TestSupport::waitUntil([&] { return sim.statistics().documents >= copy; }, 10000))
            << "copy " << copy << " not finished";
        if (c.nextByDriver && copy < kCopies) {
            ASSERT_TRUE(driver.nextDocument());
        }
    }
    driver.stop();
    sim.waitIdle();

    const QVector<Laser::Sim::SimStroke> marked = laserStrokes(sim.strokes());
    ASSERT_GE(marked.size(), kCopies * single.size());
    for (int copy = 0; copy < kCopies; ++copy)
        EXPECT_TRUE(sameStrokes(marked.mid(copy * single.size(), single.size()), single)) << "copy " << copy;
    EXPECT_EQ(sim.statistics().formatErrors, 0);
    EXPECT_GT(sim.statistics().piecesAccepted, kCopies);
    // Each further copy advanced the data of all eight squares (the flat
    // buffer kind may have run ahead).
    EXPECT_GE(probe->updates.load(), (kCopies - 1) * 8);
}

const StreamCase kStreamCases[] = {
    // the flat kind: the next copy after each finished mark
    {"flat", 0, false, false, true},
    // with a synchronised entity in every copy
    {"flatSync", 0, false, true, true},
    // the flat buffer kind generates copy after copy by itself
    {"flatBuffer", 1, true, false, false},
    {"flatBufferSync", 1, true, true, false},
};

INSTANTIATE_TEST_SUITE_P(Kinds, SupplyerStreamTest, ::testing::ValuesIn(kStreamCases),
                         [](const ::testing::TestParamInfo<StreamCase>& p) { return p.param.name; });

} // namespace
} // namespace SupplyTest
