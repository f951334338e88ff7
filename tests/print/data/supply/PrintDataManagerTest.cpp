// The data manager: answers without a supplier, the choice of supplier,
// the region check, the first piece, and the dynamic updates.
#include "SupplyFixture.h"

#include "print/data/PrintDataManager.h"

#include "ConsoleCapture.h"
#include "EventLoop.h"

#include "core/Settings.h"

#include <functional>

namespace SupplyTest {
namespace {

using Print::PrintDataManager;

TEST(PrintDataManagerEmptyTest, AnswersAsAnEmptySupplyer)
{
    TestSupport::TestHome home;
    TestSupport::ConsoleCapture console;
    PrintDataManager manager;
    manager.setPrintDocument(nullptr);
    EXPECT_TRUE(manager.currentData().isEmpty());
    EXPECT_FALSE(manager.requestDocument(Laser::DocumentSerialNumber(3)));
    EXPECT_EQ(manager.documentSerialNumber(), Laser::DocumentSerialNumber());
    EXPECT_EQ(manager.updateStep(), 1);
    EXPECT_TRUE(manager.nextDocument());
    EXPECT_FALSE(manager.isDocumentSplit());
    EXPECT_EQ(manager.printDocument(), nullptr);
    EXPECT_TRUE(manager.dynamicUpdate({1, 2}).isEmpty());
    EXPECT_TRUE(manager.dynamicUpdateWithoutGenerate({1}).isEmpty());
    EXPECT_FALSE(manager.isBeyondRegion(nullptr));
    manager.restartSupply();
    manager.beginFeeding();
    manager.clearSupplyer();
    EXPECT_TRUE(console.lines().filter("setPrintDocument").isEmpty());
}

struct KindCase {
    const char* name;
    bool actionEntity;
    int startMode;
    bool lowDelayBuffer;
    const char* line; //!< the log line naming the chosen kind
};

class ManagerKindTest : public SupplyFixture, public ::testing::WithParamInterface<KindCase> {};

TEST_P(ManagerKindTest, ChoosesSupplyer)
{
    const KindCase& c = GetParam();
    addSquare(0, 0)->setActionPrint(c.actionEntity);
    setStartMode(c.startMode);
    Core::Settings::instance()->setValue(Core::Setting::lowDelayBuffer, c.lowDelayBuffer);
    TestSupport::ConsoleCapture console;
    PrintDataManager manager;
    manager.setPrintDocument(buildPrintDocument());
    EXPECT_TRUE(console.has(c.line)) << console.lines().join('\n').toStdString();
    EXPECT_EQ(console.lines().filter("PrintDataManager::setPrintDocument::").size(), 1);
    ASSERT_FALSE(manager.currentData().isEmpty());
    EXPECT_TRUE(decode(manager.currentData()).isDocumentEnd());
}

const KindCase kKindCases[] = {
    // an action entity wins over everything
    {"action", true, 1, true, "PrintDataManager::setPrintDocument:: action."},
    // start mode 1 with the low-delay buffer
    {"flatBuffer", false, 1, true, "PrintDataManager::setPrintDocument:: flat buffer."},
    // start mode 1 without it
    {"mode1NoBuffer", false, 1, false, "PrintDataManager::setPrintDocument:: flat."},
    // the buffer setting alone does not choose it
    {"mode2Buffer", false, 2, true, "PrintDataManager::setPrintDocument:: flat."},
    {"mode0", false, 0, false, "PrintDataManager::setPrintDocument:: flat."},
};

INSTANTIATE_TEST_SUITE_P(Kinds, ManagerKindTest, ::testing::ValuesIn(kKindCases),
                         [](const ::testing::TestParamInfo<KindCase>& p) { return p.param.name; });

struct RegionCase {
    const char* name;
    QVariant lenRegion; //!< run value "LenRegion" (mm); invalid: absent
    QRectF rectMm;      //!< the only entity
    bool beyond;
};

class ManagerRegionTest : public SupplyFixture, public ::testing::WithParamInterface<RegionCase> {};

TEST_P(ManagerRegionTest, ChecksTheField)
{
    const RegionCase& c = GetParam();
    if (c.lenRegion.isValid())
        Core::Settings::instance()->setRunValue(Core::RunValue::lenRegion, c.lenRegion);
    Core::PathVariant path;
    path.addRect(c.rectMm, true);
    QSharedPointer<SupplyTestEntity> entity(new SupplyTestEntity(path, probe));
    entity->setLayerID(layerID);
    document->storage()->appendEntity(entity);
    std::unique_ptr<Print::PrintDocument> printDocument(buildPrintDocument());
    PrintDataManager manager;
    EXPECT_EQ(manager.isBeyondRegion(printDocument.get()), c.beyond);
    EXPECT_EQ(manager.printDocument(), nullptr); // the probe supplier is gone
}

const RegionCase kRegionCases[] = {
    // a 100 mm field takes -50.04 .. 50.04
    {"insideField", 100.0, QRectF(-50.04, -1, 100.08, 2), false},
    // but not 50.06
    {"beyondRight", 100.0, QRectF(-50.04, -1, 100.10, 2), true},
    {"beyondLeft", 100.0, QRectF(-50.06, -1, 60, 2), true},
    {"beyondTop", 100.0, QRectF(-1, 40, 2, 10.06), true},
    // without the run value the field is 0.1 mm wide
    {"noValueInside", QVariant(), QRectF(-0.04, -0.04, 0.08, 0.08), false},
    {"noValueBeyondX", QVariant(), QRectF(-0.04, -0.04, 0.10, 0.08), true},
    {"noValueBeyondY", QVariant(), QRectF(-0.04, -0.06, 0.08, 0.08), true},
};

INSTANTIATE_TEST_SUITE_P(Regions, ManagerRegionTest, ::testing::ValuesIn(kRegionCases),
                         [](const ::testing::TestParamInfo<RegionCase>& p) { return p.param.name; });

class ManagerTest : public SupplyFixture {
protected:
    //! A run of several pieces with feeding on: the queue holds three.
    void startMultiPiece()
    {
        addSquares(8);
        manager.setPrintDocument(buildPrintDocument(10));
        manager.beginFeeding();
        ASSERT_TRUE(manager.isDocumentSplit());
    }
    PrintDataManager manager;
};

TEST_F(ManagerTest, FirstPieceAndSerialNumber)
{
    startMultiPiece();
    const Laser::Sim::FlatPieceInfo first = decode(manager.currentData());
    EXPECT_TRUE(first.isDocumentStart());
    EXPECT_FALSE(first.isDocumentEnd());
    EXPECT_EQ(manager.documentSerialNumber().index(), 0);
    EXPECT_NE(manager.printDocument(), nullptr);
}

TEST_F(ManagerTest, DynamicUpdateWithoutGenerateEmptyListLogsBeginOnly)
{
    startMultiPiece();
    TestSupport::ConsoleCapture console;
    EXPECT_TRUE(manager.dynamicUpdateWithoutGenerate({}).isEmpty());
    EXPECT_TRUE(console.has("PrintDataManager::dynamicUpdateWithoutGenerate::begin."));
    EXPECT_FALSE(console.has("PrintDataManager::dynamicUpdateWithoutGenerate::end."));
    EXPECT_FALSE(manager.currentData().isEmpty());
}

// Both updates replace copies while the generator is paused inside the
// document; generation then starts again from the document's beginning.
struct DynamicCase {
    const char* name;
    bool generate; //!< dynamicUpdate (true) or dynamicUpdateWithoutGenerate
};

class ManagerDynamicTest : public ManagerTest, public ::testing::WithParamInterface<DynamicCase> {};

TEST_P(ManagerDynamicTest, ReplacesCopiesAndRestarts)
{
    startMultiPiece();
    const QByteArray first = manager.currentData();
    const int id = document->storage()->queryInfiniteDrawEntities().first();
    board.clear();
    TestSupport::ConsoleCapture console;
    const QList<int> ids = GetParam().generate ? manager.dynamicUpdate({id}) : manager.dynamicUpdateWithoutGenerate({id});
    EXPECT_EQ(ids, QList<int>{id});
    EXPECT_EQ(board.count("executeClearPrintData"), 1);
    if (GetParam().generate) {
        EXPECT_EQ(manager.currentData(), first);
    } else {
        EXPECT_TRUE(manager.currentData().isEmpty());
        EXPECT_TRUE(console.has("PrintDataManager::dynamicUpdateWithoutGenerate::end."));
        // The per-mark update follows with nextDocument, which generates.
        EXPECT_TRUE(manager.nextDocument());
        EXPECT_EQ(manager.currentData(), first);
    }
    // The next request sends the head whatever number it quotes.
    EXPECT_TRUE(manager.requestDocument(Laser::DocumentSerialNumber(9)));
    EXPECT_EQ(manager.documentSerialNumber().index(), 9);
}

INSTANTIATE_TEST_SUITE_P(Updates, ManagerDynamicTest,
                         ::testing::Values(DynamicCase{"generate", true}, DynamicCase{"withoutGenerate", false}),
                         [](const ::testing::TestParamInfo<DynamicCase>& p) { return p.param.name; });

TEST_F(ManagerTest, NextDocumentFailsWhenDataCannotAdvance)
{
    addSquares(2);
    probe->failAtUpdate = 1;
    manager.setPrintDocument(buildPrintDocument());
    manager.beginFeeding();
    EXPECT_FALSE(manager.nextDocument());
    EXPECT_FALSE(manager.currentData().isEmpty()); // the copy being marked stays
}

TEST_F(ManagerTest, RestartSupplyBeginsAgain)
{
    startMultiPiece();
    const QByteArray first = manager.currentData();
    manager.requestDocument(Laser::DocumentSerialNumber(1));
    manager.restartSupply();
    EXPECT_EQ(manager.currentData(), first);
    EXPECT_EQ(manager.documentSerialNumber().index(), 0);
    // The first request after a restart sends the head without consuming it.
    EXPECT_TRUE(manager.requestDocument(Laser::DocumentSerialNumber(7)));
    EXPECT_EQ(manager.currentData(), first);
}

} // namespace
} // namespace SupplyTest
