/*
 * Checks doc entities one property at a time: regions after move, rotate and scale, cloning, path
 * content, printing, fills, groups and the registry of kinds. The transform cases run as a table,
 * each on a newly built square. The printing tests pass an entity's print handler a recording
 * printer and then compare the lists it has filled. Expected rectangles are worked out by hand and
 * compared with a small tolerance.
 */
#include "DocBuilder.h"

#include "doc/EntityInfoRegistry.h"
#include "doc/EntityPrintHandler.h"
#include "doc/EntityPrintInterface.h"
#include "doc/EntityType.h"
#include "doc/Storage.h"
#include "laser/SubMarkParams.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

// Records what an entity prints.
class RecordingPrinter : public EntityPrintInterface
{
public:
    void printPath(const Core::PathVariant& path) override { paths << path; }
    void addDelay(int ms) override { delays << ms; }
    // The parameter brackets are accepted but not recorded, so these tests say nothing about
    // whether or when an entity emits them.
    void beginSubMarkParams(const Laser::SubMarkParams&) override {}
    void endSubMarkParams() override {}
    void addSingleAction(const QByteArray& record) override { actions << record; }

    // The lists only grow: a printer used for several print calls holds the output of all of them,
    // in call order.
    QList<Core::PathVariant> paths;
    QList<int> delays;
    QList<QByteArray> actions;
};

// Absolute tolerance per edge and size, since rotations and scalings work in floating point and
// may miss the exact value by a rounding error.
bool near(const QRectF& a, const QRectF& b)
{
    return std::fabs(a.left() - b.left()) < 1e-9 && std::fabs(a.top() - b.top()) < 1e-9
        && std::fabs(a.width() - b.width()) < 1e-9 && std::fabs(a.height() - b.height()) < 1e-9;
}

struct TransformCase
{
    // Serves as failure message and as test name suffix, so it must be unique in the table and use
    // only characters GoogleTest accepts in names.
    const char* name;
    // A plain function pointer: the lambdas in the table can't capture, so each one carries its
    // own numbers.
    void (*apply)(Entity&);
    QRectF region; // of the 10 x 10 mm square at (0, 0) after the transform
};

class EntityTransform : public ::testing::TestWithParam<TransformCase> {};

} // namespace

TEST_P(EntityTransform, RegionOfSquare)
{
    auto square = DocBuilder::square(0, 0, 10);
    GetParam().apply(*square);
    EXPECT_TRUE(near(square->regionRect(), GetParam().region)) << GetParam().name;
}

INSTANTIATE_TEST_SUITE_P(
    ByHand, EntityTransform,
    ::testing::Values(
        // untouched
        TransformCase{"identity", [](Entity&) {}, QRectF(0, 0, 10, 10)},
        // moved by (5, -2)
        TransformCase{"move", [](Entity& e) { e.move(QPointF(5, -2)); }, QRectF(5, -2, 10, 10)},
        // 90 degrees counter-clockwise about the origin: x -> -y
        TransformCase{"rotate90", [](Entity& e) { e.rotate(90, QPointF(0, 0)); }, QRectF(-10, 0, 10, 10)},
        // 180 degrees about the square's centre: same place
        TransformCase{"rotate180Centre", [](Entity& e) { e.rotate(180, QPointF(5, 5)); }, QRectF(0, 0, 10, 10)},
        // doubled about the origin
        TransformCase{"scale2", [](Entity& e) { e.scale(2, QPointF(0, 0)); }, QRectF(0, 0, 20, 20)},
        // halved about the centre
        TransformCase{"scaleHalfCentre", [](Entity& e) { e.scale(0.5, QPointF(5, 5)); }, QRectF(2.5, 2.5, 5, 5)},
        // rotate then move (a placement), then scale to dots
        TransformCase{"placementThenDots",
                      [](Entity& e) {
                          // The order matters. Rotating puts the square at x -10..0, moving at x
                          // 10..20, and scaling by 100 about the origin at x 1000..2000, y
                          // 0..1000. Moving before rotating would end at x -10..0, y 20..30 before
                          // the scaling.
                          e.rotate(90, QPointF(0, 0));
                          e.move(QPointF(20, 0));
                          e.scale(100, QPointF(0, 0));
                      },
                      QRectF(1000, 0, 1000, 1000)}),
    [](const ::testing::TestParamInfo<TransformCase>& p) { return std::string(p.param.name); });

TEST(Entity, CloneIsIndependentCopy)
{
    DocBuilder b;
    auto square = b.addSquare(0, 0, 10);
    square->setName(QStringLiteral("sq"));
    // The clone comes back as a raw pointer that the caller must delete, hence the unique_ptr.
    std::unique_ptr<Entity> copy(square->clone());
    EXPECT_EQ(copy->getID(), square->getID());
    EXPECT_EQ(copy->name(), QStringLiteral("sq"));
    EXPECT_EQ(copy->layerID(), square->layerID());
    // Only the copy moves. If the two shared their geometry, the original's region would shift to
    // x = 100 as well.
    copy->move(QPointF(100, 0));
    EXPECT_TRUE(near(square->regionRect(), QRectF(0, 0, 10, 10)));
    EXPECT_TRUE(near(copy->regionRect(), QRectF(100, 0, 10, 10)));
    // The copy prints itself, not the original.
    RecordingPrinter printer;
    copy->printHandler()->print(&printer);
    ASSERT_EQ(printer.paths.size(), 1);
    EXPECT_TRUE(near(printer.paths.first().boundingRect(), QRectF(100, 0, 10, 10)));
}

TEST(Entity, PathContentPolylinesPolygonsPoints)
{
    PathEntity e;
    // The vector is spelled out because two braced points could also build a QRectF, from which a
    // QPolygonF can be made too; with three points there is no such ambiguity.
    e.addPolyline(QPolygonF(QVector<QPointF>{QPointF(0, 0), QPointF(5, 0)}));
    e.addPolygon(QPolygonF({QPointF(0, 0), QPointF(1, 0), QPointF(1, 1)}));
    e.setPoints({QPointF(3, 3), QPointF(4, 4)});
    // Polygons are closed.
    EXPECT_EQ(e.polygons().first().size(), 4);
    EXPECT_EQ(e.polygons().first().first(), e.polygons().first().last());
    const Core::PathVariant p = e.pathVariant();
    // The polyline and the polygon share one list, while the single points stay in a list of their
    // own.
    EXPECT_EQ(p.toPolygonList().size(), 2);
    EXPECT_EQ(p.toPoints().size(), 2);
    // The region spans all three sorts of content: the width 5 comes from the polyline, the height
    // 4 from the point (4, 4).
    EXPECT_TRUE(near(e.regionRect(), QRectF(0, 0, 5, 4)));
}

TEST(Entity, DelayAndOutputPrintThroughTheirCallbacks)
{
    DocBuilder b;
    auto delay = b.addDelay(250);
    const QByteArray record = QByteArray::fromHex("8d0a0000000000");
    auto output = b.addOutput(record);
    RecordingPrinter printer;
    delay->printHandler()->print(&printer);
    output->printHandler()->print(&printer);
    EXPECT_EQ(printer.delays, QList<int>({250}));
    EXPECT_EQ(printer.actions, QList<QByteArray>({record}));
    EXPECT_TRUE(printer.paths.isEmpty());
    EXPECT_TRUE(delay->isOutlineExcluded());
    // This record has six bytes where the accepted one has seven. The setter reports the refusal
    // by returning false and leaves the former record in place.
    EXPECT_FALSE(output->setRecord(QByteArray(6, '\0')));
    EXPECT_EQ(output->record(), record);
    // Clones print their own data.
    std::unique_ptr<Entity> copy(delay->clone());
    // The cast is unchecked; it holds because the clone of a delay is itself a DelayEntity.
    static_cast<DelayEntity*>(copy.get())->setDelayMs(7);
    copy->printHandler()->print(&printer);
    // The printer still holds the 250 printed by the original, so the clone's 7 is appended to it.
    EXPECT_EQ(printer.delays, QList<int>({250, 7}));
}

TEST(Entity, ValidFillsAreTheEnabledOnes)
{
    PathEntity e;
    // Neither fill is enabled at first; only the second is switched on below, so the first must be
    // filtered out.
    Fill::FillData on, off;
    on.setEnable(true);
    on.setSpacing(0.2);
    e.setFillMarkDatas({FillMarkData(off, Laser::SubMarkParams()), FillMarkData(on, Laser::SubMarkParams())});
    ASSERT_EQ(e.validFillMarkDatas().size(), 1);
    EXPECT_EQ(e.validFillMarkDatas().first().fillData(), on);
    // The filter applies to the query alone: the entity data keeps both fills, the disabled one
    // included.
    EXPECT_EQ(e.entityData()->fillMarkDatas().size(), 2);
}

TEST(ObjectGroup, SplitFlagMembersAndTransforms)
{
    DocBuilder b;
    auto split = b.addGroup({DocBuilder::square(0, 0, 1), DocBuilder::square(4, 0, 1)}, true);
    auto whole = b.addGroup({DocBuilder::square(0, 0, 1)}, false);
    auto plain = b.addSquare(0, 0, 1);
    // The answer is true just for the group built with the flag set; a group without it, an entity
    // that is no group and a null pointer all give false.
    EXPECT_TRUE(needSpiltObjectGroup(split.data()));
    EXPECT_FALSE(needSpiltObjectGroup(whole.data()));
    EXPECT_FALSE(needSpiltObjectGroup(plain.data()));
    EXPECT_FALSE(needSpiltObjectGroup(nullptr));

    // The group's region is the union of its members: x 0..1 and x 4..5 give a width of 5.
    EXPECT_TRUE(near(split->regionRect(), QRectF(0, 0, 5, 1)));
    split->move(QPointF(1, 1));
    // Moving the group moves its members: the second one goes from (4, 0) to (5, 1).
    EXPECT_TRUE(near(split->entities().at(1)->regionRect(), QRectF(5, 1, 1, 1)));

    // A clone holds copies of the members.
    std::unique_ptr<Entity> copy(split->clone());
    auto* g = static_cast<ObjectGroupEntity*>(copy.get());
    ASSERT_EQ(g->entities().size(), 2);
    // The member objects differ but keep their identifiers, so an identifier alone doesn't tell a
    // copy's member from the original's.
    EXPECT_NE(g->entities().first(), split->entities().first());
    EXPECT_EQ(g->entities().first()->getID(), split->entities().first()->getID());
    g->move(QPointF(10, 0));
    EXPECT_TRUE(near(split->regionRect(), QRectF(1, 1, 5, 1)));
}

TEST(EntityInfoRegistry, EveryKindHasADisplayName)
{
    EntityInfoRegistry* r = EntityInfoRegistry::instance();
    // The number of kinds is fixed here and again below, so registering another kind means
    // changing both, as well as the index used for the out-of-range check.
    ASSERT_EQ(r->count(), 7);
    QSet<int> types;
    for (int i = 0; i < r->count(); ++i) {
        EXPECT_FALSE(r->infoAt(i).displayName().isEmpty());
        types.insert(r->infoAt(i).type());
    }
    // Collecting the types in a set proves them distinct: two entries of the same type would leave
    // fewer than seven.
    EXPECT_EQ(types.size(), 7);
    EXPECT_EQ(r->displayName(EntityType::Barcode), QStringLiteral("Barcode"));
    // Valid indexes run from 0 to 6. One past the end yields an entry of type Invalid, which
    // callers can test for.
    EXPECT_EQ(r->infoAt(7).type(), EntityType::Invalid);
    PathEntity p;
    EXPECT_EQ(r->infoOfType(p.entityType()).kindName(), QStringLiteral("path"));
}
