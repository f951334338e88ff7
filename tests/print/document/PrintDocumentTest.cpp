// The print document: admission and outer-mark filter, placements, dot
// scaling, static queries, updates and replacement of copies.
#include "print/document/OuterMarkData.h"
#include "print/document/PrintDocument.h"

#include "PrintTestDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/DPIPathHandler.h"
#include "core/Settings.h"
#include "doc/BarcodeEntity.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocTransformData.h"
#include "doc/DocumentReader.h"
#include "doc/FillMarkData.h"
#include "core/fill/FillData.h"
#include "laser/SubMarkParams.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace PrintTest;
using Print::OuterMarkData;
using Print::PrintDocument;

namespace {

// This comes to 500 dots per mm. Expected values are written in mm and multiplied by it, so an
// edge at 10 mm is expected at 5000 dots. The number is spelled out here rather than asked of
// PrintDocument, so that a changed resolution shows as a failure.
const double kDotsPerMm = 12700.0 / 25.4; // 100 mm field: 50000 dots

// Each test starts from a cleared settings store and a document with two open layers and no
// entities. A PrintDocument takes its copies in its constructor, so a test must finish its changes
// to the document and the run values before it builds one, unless it means to show that the copies
// are separate.
class PrintDocumentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test framework skip the test body, so no test runs with
        // the settings pointing at a directory that could not be created.
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
        // The settings are one instance for the whole process. A filter, selection switch or
        // placement list left by an earlier test would change which entities are copied and how
        // often.
        Core::Settings::instance()->clearRunValues();
        Core::ConsoleSingleton::instance()->startCapture();
        // A is added before B, and the tests rely on that: layer copies are expected in storage
        // order, whatever order the entities use the layers in.
        layerA = doc.addLayer("A");
        layerB = doc.addLayer("B");
    }
    void TearDown() override
    {
        // The capture and the run values belong to singletons that outlive the fixture, so both
        // are handed back even when the test body stopped at a failed assertion.
        Core::ConsoleSingleton::instance()->stopCapture();
        Core::Settings::instance()->clearRunValues();
    }

    static QVariant runValue(const Core::SettingKey& key) { return Core::Settings::instance()->runValue(key); }
    static void setRunValue(const Core::SettingKey& key, const QVariant& v) { Core::Settings::instance()->setRunValue(key, v); }

    static void setPlacements(const QList<Doc::DocTransformData>& placements)
    {
        Doc::DocTransformData::registerMetaTypes();
        // The constructor reads this value back as a list of exactly this type. Any other type
        // counts as no placements and leads to the plain build, which
        // EmptyOrUnconvertibleTransformValueStaysInTheStore shows with a string.
        setRunValue(Core::RunValue::transform, QVariant::fromValue(placements));
    }

    // Keeps the order of the list, so comparing the result checks the order of the copies as well
    // as which ones exist.
    static QStringList names(const QList<Doc::Entity*>& entities)
    {
        QStringList out;
        for (Doc::Entity* e : entities)
            out.append(e->name());
        return out;
    }

    // The directory is removed together with the fixture, so the path given to the settings is
    // good for one test only and SetUp has to set it again each time.
    QTemporaryDir home;
    PrintTestDocument doc;
    int layerA = -1;
    int layerB = -1;
};

// ---- Admission and outer-mark filter, both builds and printEntityIDs ----

struct AdmissionCase {
    // Becomes part of the test's name, so it must be unique among the rows and hold only letters,
    // digits and underscores.
    const char* name;
    // Adjusts the document and the run values; the entity under test is
    // named "E" on layer A unless the row changes it.
    std::function<void(PrintTestDocument&, PrintTestEntity& e, int layerA)> setup;
    // The two expectations are separate because the build and printEntityIDs apply different
    // rules: they disagree when only one of port and name matches, and when the match comes from
    // the name of a group.
    bool copiedByBuild;
    bool listedByPrintEntityIDs;
};

// Found by the test framework through argument-dependent lookup. Without it a failing row would be
// printed as the raw bytes of the struct, which holds a std::function and says nothing readable.
void PrintTo(const AdmissionCase& c, std::ostream* os) { *os << c.name; }

// Port -1 and an empty name list each leave their half out of the decision. With port 3 and no
// names, an entity on port 3 passes both checks; with port -1 and the name "e", the entity "E"
// fails both, since names are compared with their case.
void setFilter(int port, const QStringList& names)
{
    OuterMarkData filter;
    filter.setPort(port);
    filter.setNames(names);
    Core::Settings::instance()->setRunValue(Core::RunValue::outerMark, OuterMarkData::toVariant(filter));
}

// PrintDocumentTest already derives from ::testing::Test for the plain tests, so the parameter is
// added through WithParamInterface; TestWithParam would bring in a second Test base.
class Admission : public PrintDocumentTest, public ::testing::WithParamInterface<AdmissionCase> {};

TEST_P(Admission, DecidesWhatPrints)
{
    QSharedPointer<PrintTestEntity> e = doc.addRect("E", layerA);
    // The row has to run before the build, because the constructor decides admission from the live
    // entity and the run values. It gets the live entity itself, so moving it to another layer or
    // changing its mark control takes effect in both checks.
    GetParam().setup(doc, *e, layerA);

    PrintDocument printDocument(doc.document(), 0);
    EXPECT_EQ(printDocument.entityIDs().contains(e->getID()), GetParam().copiedByBuild);
    // Asked after the build on purpose of the same run values: unlike the placement list, the
    // filter and the selection switch are not used up by a build, so the rows that reject an
    // entity are rejected here too.
    EXPECT_EQ(PrintDocument::printEntityIDs(doc.document()).contains(e->getID()),
              GetParam().listedByPrintEntityIDs);
}

INSTANTIATE_TEST_SUITE_P(
    PrintDocument, Admission,
    ::testing::Values(
        AdmissionCase{"Plain", [](PrintTestDocument&, PrintTestEntity&, int) {}, true, true},
        AdmissionCase{"LayerMarkClosed",
                      [](PrintTestDocument& d, PrintTestEntity& e, int) { e.setLayerID(d.addLayer("closed", true)); },
                      false, false},
        // An identifier that does not resolve must not stop the build.
        AdmissionCase{"LayerMissing", [](PrintTestDocument&, PrintTestEntity& e, int) { e.setLayerID(4711); },
                      false, false},
        AdmissionCase{"EntityMarkClosed",
                      [](PrintTestDocument&, PrintTestEntity& e, int) { PrintTestDocument::setMarkControl(&e, true, -1); },
                      false, false},
        AdmissionCase{"SelectionOnNotSelected",
                      [](PrintTestDocument&, PrintTestEntity&, int) {
                          Core::Settings::instance()->setRunValue(Core::RunValue::selectMark, true);
                      },
                      false, false},
        AdmissionCase{"SelectionOnSelected",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          Core::Settings::instance()->setRunValue(Core::RunValue::selectMark, true);
                          e.setSelected(true);
                      },
                      true, true},
        AdmissionCase{"PortMatches",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          PrintTestDocument::setMarkControl(&e, false, 3);
                          setFilter(3, {});
                      },
                      true, true},
        AdmissionCase{"PortDiffers",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          PrintTestDocument::setMarkControl(&e, false, 2);
                          setFilter(3, {});
                      },
                      false, false},
        AdmissionCase{"NameMatches", [](PrintTestDocument&, PrintTestEntity&, int) { setFilter(-1, {"E"}); }, true, true},
        AdmissionCase{"NameDiffers", [](PrintTestDocument&, PrintTestEntity&, int) { setFilter(-1, {"e"}); }, false, false},
        // The build admits on either match, printEntityIDs needs both.
        AdmissionCase{"PortMatchesNameDiffers",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          // The port agrees at 3, but "E" is not among the names {"A"}. One match
                          // is enough for the build and not enough for printEntityIDs.
                          PrintTestDocument::setMarkControl(&e, false, 3);
                          setFilter(3, {"A"});
                      },
                      true, false},
        AdmissionCase{"NameMatchesPortDiffers",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          PrintTestDocument::setMarkControl(&e, false, 2);
                          setFilter(3, {"E"});
                      },
                      true, false},
        AdmissionCase{"PortAndNameMatch",
                      [](PrintTestDocument&, PrintTestEntity& e, int) {
                          PrintTestDocument::setMarkControl(&e, false, 3);
                          setFilter(3, {"E"});
                      },
                      true, true},
        // A group's name admits its members in the build only.
        AdmissionCase{"GroupNameMatches",
                      [](PrintTestDocument& d, PrintTestEntity& e, int) {
                          // The group lies on a closed layer, so it does not print itself, and the
                          // filter does not contain "E". Only the way from the member's group
                          // identifier to the name "G" can admit the entity. A plain rectangle
                          // serves as the group, since just its identifier and name matter here.
                          QSharedPointer<PrintTestEntity> g = d.addRect("G", d.addLayer("off", true));
                          e.setObjectGroupID(g->getID());
                          setFilter(-1, {"G"});
                      },
                      true, false},
        AdmissionCase{"UnconvertibleFilterFiltersNothing",
                      [](PrintTestDocument&, PrintTestEntity&, int) {
                          // The string reads like a port number but holds no OuterMarkData. It
                          // must be treated as no filter at all, not as port 3, which would reject
                          // this entity.
                          Core::Settings::instance()->setRunValue(Core::RunValue::outerMark, QStringLiteral("3"));
                      },
                      true, true}),
    [](const ::testing::TestParamInfo<AdmissionCase>& row) { return std::string(row.param.name); });

TEST_F(PrintDocumentTest, SplitGroupPrintsThroughItsMembersButIsListed)
{
    QSharedPointer<Doc::ObjectGroupEntity> group(new Doc::ObjectGroupEntity());
    group->setName("group");
    // The layer is open, so the split is the only reason left for the group to be missing from the
    // copies.
    group->setLayerID(layerA);
    group->setSplitPrint(true);
    doc.storage()->appendEntity(group);
    // A precondition of the test: if the group did not count as one to be split, its absence from
    // the copies would have to come from something else.
    ASSERT_TRUE(Doc::needSpiltObjectGroup(group.data()));

    PrintDocument printDocument(doc.document(), 0);
    EXPECT_FALSE(printDocument.entityIDs().contains(group->getID()));
    EXPECT_TRUE(PrintDocument::printEntityIDs(doc.document()).contains(group->getID()));
}

// ---- Plain build ----

TEST_F(PrintDocumentTest, EmptyDocumentBuildsNothing)
{
    // Both values are set to something stale first, so the false and the 1 expected below can only
    // come from the constructor resetting them.
    setRunValue(Core::RunValue::transformActive, true);
    setRunValue(Core::RunValue::transformCount, 7);
    PrintDocument printDocument(doc.document(), 0);
    EXPECT_FALSE(printDocument.hasEntities());
    EXPECT_TRUE(printDocument.layers().isEmpty());
    EXPECT_EQ(runValue(Core::RunValue::transformActive).toBool(), false);
    EXPECT_EQ(runValue(Core::RunValue::transformCount).toInt(), 1);
    EXPECT_EQ(printDocument.maxPointCount(), 20000);
    EXPECT_EQ(printDocument.document(), doc.document());
}

TEST_F(PrintDocumentTest, CopiesInStorageOrderAndLayersOnce)
{
    doc.addLayer("closed", true);
    // The first entity uses B and the second A, which makes the order of first use (B, A) differ
    // from the storage order (A, B). The third uses B again, to show that a layer is not repeated.
    auto e1 = doc.addRect("e1", layerB);
    auto e2 = doc.addRect("e2", layerA);
    auto e3 = doc.addRect("e3", layerB);

    PrintDocument printDocument(doc.document(), 0);
    EXPECT_EQ(names(printDocument.entities()), (QStringList{"e1", "e2", "e3"}));
    EXPECT_EQ(printDocument.entityIDs(), (QList<int>{e1->getID(), e2->getID(), e3->getID()}));
    // The closed layer gets no copy. Being open is enough for one:
    // PlacementsRepeatTheContentAndAreConsumedOnce expects two layer copies although its only
    // entity lies on A.
    ASSERT_EQ(printDocument.layers().size(), 2);
    EXPECT_EQ(printDocument.layers().at(0)->getID(), layerA);
    EXPECT_EQ(printDocument.layers().at(1)->getID(), layerB);
    EXPECT_EQ(printDocument.layer(layerB), printDocument.layers().at(1));
    EXPECT_EQ(printDocument.layer(4711), nullptr);
    EXPECT_EQ(printDocument.entity(e2->getID()), printDocument.entities().at(1));
    // Copies, prepared for printing; the live entities are untouched.
    EXPECT_NE(printDocument.entities().at(0), e1.data());
    // The cast holds because a copy has the class of its live entity. The count shows that the
    // copy was prepared exactly once, and the next check that the preparation did not reach the
    // original.
    EXPECT_EQ(static_cast<PrintTestEntity*>(printDocument.entities().at(0))->prepareCount(), 1);
    EXPECT_EQ(e1->prepareCount(), 0);
    // Layers in order of first use, each once.
    EXPECT_EQ(PrintDocument::printLayerIDs(doc.document()), (QList<int>{layerB, layerA}));
}

TEST_F(PrintDocumentTest, CopiesAreScaledToDots)
{
    EXPECT_EQ(PrintDocument::laserFieldDpi(), 12700);
    doc.addRect("e", layerA, QRectF(1, 2, 4, 2));
    PrintDocument printDocument(doc.document(), 0);
    ASSERT_NE(printDocument.dpiPathHandler(), nullptr);
    EXPECT_DOUBLE_EQ(printDocument.dpiPathHandler()->dotTransformFactor(), kDotsPerMm);
    // The rectangle at (1, 2) mm with a size of 4 by 2 mm becomes (500, 1000) dots with a size of
    // 2000 by 1000. The position is scaled along with the size.
    const QRectF r = printDocument.printRegion();
    EXPECT_NEAR(r.left(), 1 * kDotsPerMm, 1e-6);
    EXPECT_NEAR(r.top(), 2 * kDotsPerMm, 1e-6);
    EXPECT_NEAR(r.width(), 4 * kDotsPerMm, 1e-6);
    EXPECT_NEAR(r.height(), 2 * kDotsPerMm, 1e-6);
}

TEST_F(PrintDocumentTest, RegionsLeaveOutExcludedAndSourceData)
{
    // Both rectangles lie far from the later ones, at -50 and 50 mm, so a region that took either
    // of them in would be wrong by tens of mm and not just slightly too large.
    auto excluded = doc.addRect("excluded", layerA, QRectF(-50, -50, 1, 1));
    excluded->setOutlineExcluded(true);
    auto source = doc.addRect("source", layerA, QRectF(50, 50, 1, 1));
    PrintTestDocument::setMarkControl(source.data(), false, -1, true);
    {
        PrintDocument printDocument(doc.document(), 0);
        EXPECT_TRUE(printDocument.printRegion().isNull());
        // A recognisable value, to show that a failing documentRegion leaves its argument as it
        // was. Callers therefore have to look at the return value and cannot expect an empty
        // rectangle.
        QRectF out(7, 7, 7, 7);
        EXPECT_FALSE(PrintDocument::documentRegion(doc.document(), out));
        EXPECT_EQ(out, QRectF(7, 7, 7, 7));
        EXPECT_FALSE(PrintDocument::documentDotRegion(doc.document(), out));
        EXPECT_TRUE(PrintDocument::regionEntityIDs(doc.document()).isEmpty());
    }
    doc.addRect("a", layerA, QRectF(0, 0, 1, 1));
    doc.addRect("b", layerB, QRectF(2, 3, 1, 1));
    QRectF mm;
    ASSERT_TRUE(PrintDocument::documentRegion(doc.document(), mm));
    // The union of (0, 0) to (1, 1) and (2, 3) to (3, 4). In dots the same region is 1500 wide and
    // 2000 high.
    EXPECT_EQ(mm, QRectF(0, 0, 3, 4));
    QRectF dots;
    ASSERT_TRUE(PrintDocument::documentDotRegion(doc.document(), dots));
    EXPECT_NEAR(dots.width(), 3 * kDotsPerMm, 1e-6);
    EXPECT_NEAR(dots.height(), 4 * kDotsPerMm, 1e-6);
    PrintDocument printDocument(doc.document(), 0);
    EXPECT_NEAR(printDocument.printRegion().width(), 3 * kDotsPerMm, 1e-6);
}

TEST_F(PrintDocumentTest, AuxiliaryPathIsEmptyAsSoonAsOneEntityHasNone)
{
    EXPECT_TRUE(PrintDocument::auxiliaryPath(doc.document()).isEmpty());
    Core::PathVariant p1;
    p1.addRect(QRectF(0, 0, 1, 1), true);
    Core::PathVariant p2;
    p2.addRect(QRectF(5, 5, 1, 1), true);
    doc.addRect("a", layerA)->setAuxiliaryPath(true, p1);
    auto b = doc.addRect("b", layerA);
    b->setAuxiliaryPath(true, p2);
    const Core::PathVariant merged = PrintDocument::auxiliaryPath(doc.document());
    // One polygon for each entity. Once b loses its path below, the result becomes empty and does
    // not fall back to the path of a alone.
    EXPECT_EQ(merged.toPolygonList().size(), 2);
    b->setAuxiliaryPath(false);
    EXPECT_TRUE(PrintDocument::auxiliaryPath(doc.document()).isEmpty());
}

TEST_F(PrintDocumentTest, ActionEntityAndUpdateDataAreAskedOfTheCopies)
{
    auto a = doc.addRect("a", layerA);
    auto b = doc.addRect("b", layerA);
    {
        PrintDocument printDocument(doc.document(), 0);
        EXPECT_FALSE(printDocument.hasActionEntity());
        EXPECT_FALSE(printDocument.hasUpdateData());
    }
    // Only b gets the flags, so one such copy among several is enough for a yes. The print
    // document above was built before this and keeps its own copies, so a new one is needed to see
    // the change.
    b->setActionPrint(true);
    b->setVariable(true);
    PrintDocument printDocument(doc.document(), 0);
    EXPECT_TRUE(printDocument.hasActionEntity());
    EXPECT_TRUE(printDocument.hasUpdateData());
    // The fixed answers of the data-update interface.
    EXPECT_FALSE(printDocument.checkUpdateEnd(nullptr, 1));
    EXPECT_TRUE(printDocument.isUpdateEnabled());
    EXPECT_TRUE(printDocument.isUpdatePersistent());
}

// ---- Placements ----

TEST_F(PrintDocumentTest, PlacementsRepeatTheContentAndAreConsumedOnce)
{
    auto e = doc.addRect("e", layerA, QRectF(0, 0, 1, 1));
    e->setVariable(true);
    // Each entry is an offset in mm and a turn in degrees. The third one combines both, to fix the
    // order in which they are applied.
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(10, 0), 0),
                   Doc::DocTransformData(QPointF(0, 20), 90)});
    {
        PrintDocument printDocument(doc.document(), 0);
        ASSERT_EQ(printDocument.entities().size(), 3);
        EXPECT_TRUE(runValue(Core::RunValue::transformActive).toBool());
        EXPECT_EQ(runValue(Core::RunValue::transformCount).toInt(), 3);
        // The constructor takes the list out of the store. If it stayed there, the next print
        // document would repeat the content again.
        EXPECT_TRUE(runValue(Core::RunValue::transform).value<QList<Doc::DocTransformData>>().isEmpty());
        // Placement k is updated k steps ahead.
        QList<int> counters;
        for (Doc::Entity* copy : printDocument.entities())
            counters.append(static_cast<PrintTestEntity*>(copy)->counter());
        EXPECT_EQ(counters, (QList<int>{0, 1, 2}));
        // Moved (and turned) in mm, then scaled to dots.
        const QRectF second = printDocument.entities().at(1)->regionRect();
        EXPECT_NEAR(second.left(), 10 * kDotsPerMm, 1e-6);
        // The unit square is turned by 90 degrees about the origin first, which takes it to x from
        // -1 to 0 and y from 0 to 1, and then moved by (0, 20). Its left edge is at -1 mm and its
        // top at 20 mm; moving first would give another place.
        const QRectF third = printDocument.entities().at(2)->regionRect();
        EXPECT_NEAR(third.left(), -1 * kDotsPerMm, 1e-6);
        EXPECT_NEAR(third.top(), 20 * kDotsPerMm, 1e-6);
        // Layers are copied once, not per placement.
        EXPECT_EQ(printDocument.layers().size(), 2);
    }
    // The next print document uses the plain build.
    PrintDocument next(doc.document(), 0);
    EXPECT_EQ(next.entities().size(), 1);
    EXPECT_FALSE(runValue(Core::RunValue::transformActive).toBool());
    EXPECT_EQ(runValue(Core::RunValue::transformCount).toInt(), 1);
}

TEST_F(PrintDocumentTest, PlacementTurnsTheFillsWithTheContent)
{
    auto e = doc.addRect("e", layerA);
    Fill::FillData fill;
    fill.setEnable(true);
    fill.setRotateAngle(30.0);
    e->setFillMarkDatas({Doc::FillMarkData(fill, Laser::SubMarkParams())});
    // Both placements sit at the origin, so the angle is the only difference between the copies:
    // 30 degrees stay 30 in the first and become 30 + 90 = 120 in the second.
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(0, 0), 90)});
    PrintDocument printDocument(doc.document(), 0);
    ASSERT_EQ(printDocument.entities().size(), 2);
    EXPECT_DOUBLE_EQ(printDocument.entities().at(0)->fillMarkDatas().at(0).fillData().rotateAngle(), 30.0);
    EXPECT_DOUBLE_EQ(printDocument.entities().at(1)->fillMarkDatas().at(0).fillData().rotateAngle(), 120.0);
    EXPECT_DOUBLE_EQ(e->fillMarkDatas().at(0).fillData().rotateAngle(), 30.0);
}

// The copy of a barcode without a fill of its own is filled, with the
// spacing its layer's spot asks for; the live entity stays as it is, and a
// code asked for as outlines stays hollow.
TEST_F(PrintDocumentTest, BarcodeCopiesGetTheDefaultFill)
{
    QSharedPointer<Doc::Layer> layer = doc.storage()->queryLayer(layerA);
    // A local copy of the parameters, so the new dot diameter counts only once it is set back on
    // the layer, and that has to happen before the build.
    Laser::MarkParams params = layer->markParams();
    params.setDotDiameter(0.05);
    layer->setMarkParams(params);
    auto makeCode = [&](const QString& name, bool outline) {
        auto code = QSharedPointer<Doc::BarcodeEntity>::create();
        code->setName(name);
        code->setContent(Doc::VariableText({Doc::VariableSegment::fixed(QStringLiteral("SN1"))}));
        code->setOutline(outline);
        // The code is rebuilt after its content and outline flag are set and before it enters the
        // storage, so the print document finds it complete.
        code->rebuild();
        code->setLayerID(layerA);
        doc.storage()->addEntity(code);
        return code;
    };
    auto filled = makeCode(QStringLiteral("filled"), false);
    makeCode(QStringLiteral("hollow"), true);
    PrintDocument printDocument(doc.document(), 0);
    ASSERT_EQ(printDocument.entities().size(), 2);
    const QList<Doc::FillMarkData> fills = printDocument.entities().at(0)->validFillMarkDatas();
    ASSERT_EQ(fills.size(), 1);
    // A dot diameter of 0.05 mm gives a spacing of 0.04 mm. The value stays in mm although the
    // outlines of the copy are already in dots, so it must not be compared with a scaled one.
    EXPECT_NEAR(fills.first().fillData().spacing(), 0.04, 1e-12) << "mm, mapped to dots by the generator";
    EXPECT_TRUE(printDocument.entities().at(1)->validFillMarkDatas().isEmpty());
    EXPECT_TRUE(filled->fillMarkDatas().isEmpty());
}

TEST_F(PrintDocumentTest, PlacementWithFailingUpdateIsDropped)
{
    auto first = doc.addRect("first", layerA);
    auto second = doc.addRect("second", layerA);
    // The copies of placement k are updated once with step k. The entity refuses step 1 only, so
    // placement 1 fails, while placement 2 gets there with a single update by 2 and passes.
    second->setFailAtStep(1); // the update of placement 1 fails
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(10, 0), 0),
                   Doc::DocTransformData(QPointF(20, 0), 0)});

    PrintDocument printDocument(doc.document(), 0);
    // Placements 0 and 2, each whole and in storage order.
    ASSERT_EQ(printDocument.entities().size(), 4);
    // The copy of "first" in placement 1 could be updated, yet it is gone too: a placement prints
    // whole or not at all. Index 2 is therefore the start of placement 2, at 20 mm, and the count
    // in the run values drops from 3 to 2.
    EXPECT_EQ(names(printDocument.entities()), (QStringList{"first", "second", "first", "second"}));
    EXPECT_NEAR(printDocument.entities().at(2)->regionRect().left(), 20 * kDotsPerMm, 1e-6);
    EXPECT_EQ(runValue(Core::RunValue::transformCount).toInt(), 2);
    EXPECT_TRUE(runValue(Core::RunValue::transformActive).toBool());
    EXPECT_TRUE(runValue(Core::RunValue::transform).value<QList<Doc::DocTransformData>>().isEmpty());
}

TEST_F(PrintDocumentTest, PlacementsWithNothingAdmittedLeaveTheCountAtOne)
{
    // Two placements are asked for but the document has no entities. The count must not be taken
    // from the length of the list.
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(1, 0), 0)});
    PrintDocument printDocument(doc.document(), 0);
    EXPECT_FALSE(printDocument.hasEntities());
    EXPECT_FALSE(runValue(Core::RunValue::transformActive).toBool());
    EXPECT_EQ(runValue(Core::RunValue::transformCount).toInt(), 1);
}

TEST_F(PrintDocumentTest, EmptyOrUnconvertibleTransformValueStaysInTheStore)
{
    doc.addRect("e", layerA);
    setRunValue(Core::RunValue::transform, QStringLiteral("not a list"));
    PrintDocument printDocument(doc.document(), 0);
    EXPECT_EQ(printDocument.entities().size(), 1);
    EXPECT_EQ(runValue(Core::RunValue::transform).toString(), QStringLiteral("not a list"));
}

// ---- Updates ----

TEST_F(PrintDocumentTest, UpdateDataSkipsListedCopiesAndStopsAtAFailure)
{
    {
        // Built before the entities are added, so it has no copies. An update with nothing to do
        // succeeds and leaves the recorder's status at 0.
        PrintDocument empty(doc.document(), 0);
        Doc::DataUpdateRecorder recorder;
        EXPECT_TRUE(empty.updateData(&recorder, 1, nullptr));
        EXPECT_EQ(recorder.status(), 0);
    }
    auto a = doc.addRect("a", layerA);
    auto b = doc.addRect("b", layerA);
    auto c = doc.addRect("c", layerA);
    PrintDocument printDocument(doc.document(), 0);
    auto copy = [&](int i) { return static_cast<PrintTestEntity*>(printDocument.entities().at(i)); };

    Doc::DataUpdateRecorder recorder;
    // The list holds the identifiers of the live entities, which the copies share. Each call
    // replaces the previous list, so the empty one further down lets b be updated again.
    printDocument.setSkipUpdateEntityIDs({b->getID()});
    EXPECT_TRUE(printDocument.updateData(&recorder, 1, nullptr));
    EXPECT_EQ(copy(0)->counter(), 1);
    EXPECT_EQ(copy(1)->counter(), 0);
    printDocument.setSkipUpdateEntityIDs({});
    EXPECT_TRUE(printDocument.updateData(&recorder, 1, nullptr));
    EXPECT_EQ(copy(1)->counter(), 1);

    copy(1)->setFailAtStep(2);
    // Before this call the counters are 2, 1 and 2. The copies are updated in order: a goes to 4,
    // b refuses step 2, and c is never reached. The update of a is not taken back when a later
    // copy fails.
    EXPECT_FALSE(printDocument.updateData(&recorder, 2, nullptr));
    EXPECT_TRUE(recorder.isUpdateError());
    EXPECT_EQ(copy(0)->counter(), 4);
    EXPECT_EQ(copy(2)->counter(), 2); // after the failing copy: untouched
}

TEST_F(PrintDocumentTest, UpdateEntityReplacesEveryPlacementCopyInItsPlaceWithItsContent)
{
    auto e = doc.addRect("e", layerA, QRectF(0, 0, 1, 1));
    auto other = doc.addRect("other", layerA, QRectF(3, 3, 1, 1));
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(10, 0), 0),
                   Doc::DocTransformData(QPointF(20, 0), 0)});
    PrintDocument printDocument(doc.document(), 0);
    ASSERT_EQ(printDocument.entities().size(), 6);
    // The copies lie placement by placement, so those of placement k are at 2k and 2k + 1. Index 3
    // is the second entity in placement 1; the pointer is kept to show that its neighbour's
    // replacement leaves it alone.
    Doc::Entity* otherCopy = printDocument.entities().at(3);

    // The copies keep the old name until updateEntity reads the live entity again, so the new name
    // proves that a copy is fresh.
    e->setName("e changed");
    printDocument.updateEntity(e->getID());
    // A fresh copy (after a skip of a recorded content, say) stays a part of
    // its own: in its placement's place, with its placement's content.
    for (int k : {0, 1, 2}) {
        Doc::Entity* fresh = printDocument.entities().at(2 * k);
        EXPECT_EQ(fresh->name(), QStringLiteral("e changed")) << k;
        EXPECT_NEAR(fresh->regionRect().left(), 10.0 * k * kDotsPerMm, 1e-6) << k;
        EXPECT_NEAR(fresh->regionRect().width(), kDotsPerMm, 1e-6) << k;
        EXPECT_EQ(static_cast<PrintTestEntity*>(fresh)->counter(), k) << k;
        EXPECT_EQ(static_cast<PrintTestEntity*>(fresh)->prepareCount(), 1) << k;
    }
    EXPECT_EQ(printDocument.entities().at(3), otherCopy);

    // Unknown identifiers change nothing.
    const QList<Doc::Entity*> before = printDocument.entities();
    printDocument.updateEntity(4711);
    // The lists hold pointers, so equality means that not a single copy was replaced or moved.
    EXPECT_EQ(printDocument.entities(), before);
}

TEST_F(PrintDocumentTest, UpdateEntityOfSplitGroupReplacesItsMembers)
{
    QSharedPointer<Doc::ObjectGroupEntity> group(new Doc::ObjectGroupEntity());
    group->setName("group");
    group->setLayerID(layerA);
    group->setSplitPrint(true);
    // Members split into the storage, as the group watcher does.
    auto m1 = doc.addRect("m1", layerA);
    auto m2 = doc.addRect("m2", layerA);
    auto lone = doc.addRect("lone", layerA);
    // The members are in the storage as well as in the group. The build copies them from the
    // storage and leaves the group out, while updateEntity with the group's identifier has to find
    // its way back to them.
    group->setEntities({m1, m2});
    doc.storage()->appendEntity(group);

    PrintDocument printDocument(doc.document(), 0);
    ASSERT_EQ(names(printDocument.entities()), (QStringList{"m1", "m2", "lone"}));
    Doc::Entity* loneCopy = printDocument.entities().at(2);
    m1->setName("m1'");
    m2->setName("m2'");
    printDocument.updateEntity(group->getID());
    EXPECT_EQ(names(printDocument.entities()), (QStringList{"m1'", "m2'", "lone"}));
    EXPECT_EQ(printDocument.entities().at(2), loneCopy);
}

TEST_F(PrintDocumentTest, UpdateEntityKeepsTheCopyWhenNoFreshOneCanBeMade)
{
    auto e = doc.addRect("e", layerA);
    PrintDocument printDocument(doc.document(), 0);
    Doc::Entity* copy = printDocument.entities().at(0);
    // The entity leaves the storage but stays alive through the shared pointer, so its identifier
    // can still be asked for below. With no source for a fresh copy, the old one has to stay
    // usable.
    doc.storage()->removeEntity(e->getID());
    printDocument.updateEntity(e->getID());
    ASSERT_EQ(printDocument.entities().size(), 1);
    EXPECT_EQ(printDocument.entities().at(0), copy);
}

TEST_F(PrintDocumentTest, UpdateLayerReplacesTheCopyAndLogs)
{
    doc.addRect("a", layerA);
    doc.addRect("b", layerB);
    PrintDocument printDocument(doc.document(), 0);
    Laser::MarkParams changed;
    changed.setPower(77.0);
    doc.storage()->queryLayer(layerB)->setMarkParams(changed);

    // Starting the capture again drops the lines collected so far, including those of the build.
    // The second start below does the same for the line just logged, so its check sees only what
    // the unknown identifier caused.
    Core::ConsoleSingleton::instance()->startCapture();
    printDocument.updateLayer(layerB);
    EXPECT_DOUBLE_EQ(printDocument.layer(layerB)->markParams().power(), 77.0);
    const QString line = QStringLiteral("PrintDocument::updateLayer:: 1,%1.").arg(layerB);
    EXPECT_EQ(Core::ConsoleSingleton::instance()->capturedLines().count(line), 1);

    Core::ConsoleSingleton::instance()->startCapture();
    printDocument.updateLayer(4711);
    EXPECT_FALSE(Core::ConsoleSingleton::instance()->capturedLines().join('\n').contains("updateLayer"));

    // A layer gone from the document keeps its copy.
    Doc::Layer* kept = printDocument.layer(layerA);
    doc.storage()->removeLayer(layerA);
    printDocument.updateLayer(layerA);
    EXPECT_EQ(printDocument.layer(layerA), kept);
}

TEST_F(PrintDocumentTest, DestroysEntityCopiesThenLayerCopiesFromLastToFirst)
{
    doc.addRect("e1", layerA);
    doc.addRect("e2", layerB);
    doc.storage()->queryLayer(layerA)->setName("A");
    // Created on the heap so that the moment of destruction is under the test's control and can be
    // enclosed by the recording switch.
    auto* printDocument = new PrintDocument(doc.document(), 0);
    // Copies may also be destroyed during the build, so the log is emptied just before the
    // deletion. The recording is switched off right after it, before the fixture destroys the live
    // document.
    destructionLog().clear();
    recordDestructions() = true;
    delete printDocument;
    recordDestructions() = false;
    // Entity copies go first, so a layer copy outlives the entities placed on it. Within each kind
    // the order is the reverse of the order of creation.
    EXPECT_EQ(destructionLog(), (QStringList{"entity e2", "entity e1", "layer B", "layer A"}));
}

} // namespace

// ---- Every placement a part of its own ----

namespace {

struct OwnContentCase {
    const char* name;
    int placements;
    QList<int> updates;     // steps of the updates after the build, one per mark
    QList<int> contentsNow; // content index of each placement's copy afterwards
};

void PrintTo(const OwnContentCase& c, std::ostream* os) { *os << c.name; }

class PlacementContents : public PrintDocumentTest, public ::testing::WithParamInterface<OwnContentCase> {};

// With n placements, an update by step s moves each copy by n * s, so the copy of placement k ends
// at k + n times the sum of the steps. Three placements and two marks give k + 3 * 2, that is 6,
// 7, 8; two placements and a step of 2 give k + 2 * 2, that is 4, 5. Moving by s alone would
// repeat contents: 0, 1, 2 would become 1, 2, 3.
const OwnContentCase kOwnContents[] = {
    {"onePlacementOneMark", 1, {1}, {1}},
    {"threePlacementsBuilt", 3, {}, {0, 1, 2}},
    {"threePlacementsOneMark", 3, {1}, {3, 4, 5}},
    {"threePlacementsTwoMarks", 3, {1, 1}, {6, 7, 8}},
    {"twoPlacementsAStepOfTwoMarks", 2, {2}, {4, 5}},
};

} // namespace

TEST_P(PlacementContents, NoPlacementRepeatsAnothersContent)
{
    const OwnContentCase& c = GetParam();
    auto e = doc.addRect("e", layerA, QRectF(0, 0, 1, 1));
    e->setVariable(true);
    QList<Doc::DocTransformData> placements;
    for (int k = 0; k < c.placements; ++k)
        placements.append(Doc::DocTransformData(QPointF(10.0 * k, 0), 0));
    setPlacements(placements);
    PrintDocument printDocument(doc.document(), 0);
    ASSERT_EQ(printDocument.placementCount(), c.placements);
    for (int step : c.updates) {
        Doc::DataUpdateRecorder recorder;
        ASSERT_TRUE(printDocument.updateData(&recorder, step, nullptr));
    }
    QList<int> counters;
    for (Doc::Entity* copy : printDocument.entities())
        counters.append(static_cast<PrintTestEntity*>(copy)->counter());
    // With one entity in the document there is one copy per placement, so the index in this list
    // is the placement's number.
    EXPECT_EQ(counters, c.contentsNow);
}

INSTANTIATE_TEST_SUITE_P(Placements, PlacementContents, ::testing::ValuesIn(kOwnContents),
                         [](const ::testing::TestParamInfo<OwnContentCase>& row) { return std::string(row.param.name); });

TEST_F(PrintDocumentTest, LinkedCopiesShowTheContentOfTheirOwnPlacement)
{
    // A serial (10), a code showing it (11), and a text (14) showing a
    // serial (13) that does not print itself.
    const char* plate = R"({
      "format": "vxdoc", "version": 1,
      "layers": [{"id": 1, "name": "L"}, {"id": 2, "name": "off", "closeMark": true}],
      "entities": [
        {"kind": "text", "id": 10, "layer": 1, "segments": [{"type": "fixed", "text": "SN "}, {"type": "serial", "digits": 4}]},
        {"kind": "barcode", "id": 11, "layer": 1, "symbology": "datamatrix", "origin": [0, 10],
         "segments": [{"type": "link", "entity": 10}]},
        {"kind": "text", "id": 13, "layer": 2, "segments": [{"type": "serial", "start": 500}]},
        {"kind": "text", "id": 14, "layer": 1, "origin": [0, 30], "segments": [{"type": "link", "entity": 13}]}
      ]
    })";
    QString error;
    auto live = Doc::DocumentReader::readData(plate, QStringLiteral("plate.vxdoc"), QString(), &error);
    ASSERT_TRUE(live) << error.toStdString();
    setPlacements({Doc::DocTransformData(QPointF(0, 0), 0), Doc::DocTransformData(QPointF(20, 0), 0),
                   Doc::DocTransformData(QPointF(40, 0), 0)});
    PrintDocument printDocument(live.get(), 0);
    ASSERT_EQ(printDocument.placementCount(), 3);

    // The argument is the serial number expected in placement 0; placement k shows k more. The
    // lambda returns nothing, as a fatal assertion needs, and such a failure leaves the lambda
    // only, not the test.
    auto expectPlates = [&](int first, const char* when) {
        for (int k = 0; k < 3; ++k) {
            const QList<Doc::Entity*> part = printDocument.placementEntities(k);
            // Entity 13 lies on the closed layer, so a placement has three copies, in storage
            // order: the serial 10, the code 11 and the text 14.
            ASSERT_EQ(part.size(), 3) << when;
            const QString serial = QStringLiteral("SN %1").arg(first + k, 4, 10, QLatin1Char('0'));
            EXPECT_EQ(part.at(0)->contentText(), serial) << when << " placement " << k;
            EXPECT_EQ(part.at(1)->contentText(), serial) << when << " placement " << k;
            // The second serial starts at 500 where the first starts at 1, hence the 499. With
            // first = 1 the placements show 500, 501, 502, and after one mark, with first = 4,
            // they show 503, 504, 505.
            EXPECT_EQ(part.at(2)->contentText(), QString::number(499 + first + k)) << when << " placement " << k;
        }
    };
    expectPlates(1, "built");
    Doc::DataUpdateRecorder recorder;
    ASSERT_TRUE(printDocument.updateData(&recorder, 1, nullptr));
    expectPlates(4, "after one mark");
    // A fresh copy of the source (a skip) keeps its placement's content and
    // the code follows it.
    printDocument.updateEntity(10);
    const QList<Doc::Entity*> second = printDocument.placementEntities(1);
    // The fresh copy comes from the live entity, which the updates never moved, and is then set
    // one step ahead for placement 1. It shows 0002 again, not the 0005 reached after the mark.
    // The code was not named in the call and still has to change with it.
    EXPECT_EQ(second.at(0)->contentText(), QStringLiteral("SN 0002"));
    EXPECT_EQ(second.at(1)->contentText(), QStringLiteral("SN 0002"));
    // So does a fresh copy of a source that does not print itself.
    printDocument.updateEntity(13);
    // The texts return from 503, 504, 505 to 500, 501, 502. Entity 13 has no copy among the
    // placement's entities, so its new content can only be seen through the text linked to it.
    for (int k = 0; k < 3; ++k)
        EXPECT_EQ(printDocument.placementEntities(k).at(2)->contentText(), QString::number(500 + k))
            << "placement " << k;
}
