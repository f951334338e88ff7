// What an entity's copy shares with its source, and that a change on either
// side stays on that side: the print document holds a copy of every entity.
#include "DocBuilder.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/PathEntity.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "doc/VariableSegment.h"
#include "laser/SubMarkParams.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <memory>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

// Two records built from different paths compare unequal, and the history case relies on that: the
// source records to marks.csv and the case sets other.csv. With one path for both, the change
// would leave the data as it was.
Core::HistoryRecordData recordedTo(const QString& path)
{
    Core::HistoryRecordData history;
    history.setEnable(true);
    history.setOutputPath(path);
    return history;
}

// One change, taken as an Entity pointer so that the same function can be run first on a copy and
// later on the source itself.
struct EntityChange
{
    const char* name;
    std::function<void(Entity*)> change;
};

} // namespace

// Each case runs both ways on a new square: the change goes to a copy while the source is checked,
// then to the still unchanged source while a second copy is checked.
TEST(EntityCopies, ShareDataAndPlacementUntilOneSideChangesThem)
{
    // The first four cases change the marking data, the last four the placement. Both kinds have
    // to give the changed entity a block of its own, so placement must not be written into a block
    // that is still shared.
    const EntityChange changes[] = {
        {"mark control", [](Entity* e) {
             Core::MarkControlData control;
             control.setCloseMark(true);
             e->setMarkControlData(control);
         }},
        {"fills", [](Entity* e) {
             Fill::FillData fill;
             fill.setEnable(true);
             fill.setSpacing(0.3);
             e->setFillMarkDatas({FillMarkData(fill, Laser::SubMarkParams())});
         }},
        {"history", [](Entity* e) { e->setHistoryRecord(recordedTo(QStringLiteral("other.csv"))); }},
        {"whole data", [](Entity* e) {
             // This data has no history record set, so it differs from the source's block in more
             // than the print sync flag.
             EntityData data;
             data.setPrintSync(true);
             e->setEntityData(data);
         }},
        {"placement", [](Entity* e) { e->setPlacement(QTransform::fromTranslate(3, 4)); }},
        {"move", [](Entity* e) { e->move(QPointF(20, 0)); }},
        {"rotate", [](Entity* e) { e->rotate(90, QPointF(0, 0)); }},
        {"scale", [](Entity* e) { e->scale(2, QPointF(0, 0)); }},
    };
    for (const EntityChange& c : changes) {
        DocBuilder b;
        auto source = b.addSquare(0, 0, 10);
        source->setHistoryRecord(recordedTo(QStringLiteral("marks.csv")));
        // Kept by value, because a pointer would not notice a write into the shared block: source
        // and copy would still agree on the address while the contents had changed under both.
        const EntityData sourceData = *source->entityData();
        const QRectF sourceRegion = source->regionRect();
        std::unique_ptr<Entity> copy(source->clone());
        // entityData() gives a pointer, so this compares addresses. Equal contents in two blocks
        // would fail here.
        EXPECT_EQ(copy->entityData(), source->entityData()) << c.name << ": a fresh copy shares the block";

        c.change(copy.get());
        EXPECT_NE(copy->entityData(), source->entityData()) << c.name;
        EXPECT_EQ(*source->entityData(), sourceData) << c.name << ": the source keeps its data";
        EXPECT_EQ(source->placement(), QTransform()) << c.name << ": the source keeps its placement";
        EXPECT_EQ(source->regionRect(), sourceRegion) << c.name;
        // Either half is enough, as a data case need not alter the region. For a placement case
        // the region shows it: the move takes the square from x 0 to x 20, the scale makes it 20
        // wide instead of 10.
        EXPECT_TRUE(*copy->entityData() != sourceData || copy->regionRect() != sourceRegion)
            << c.name << ": the copy shows its change";

        // The other way round: the source changes, a second copy keeps what it copied.
        std::unique_ptr<Entity> second(source->clone());
        // Taken before the source changes, so the checks below compare against what the second
        // copy held when it was cloned.
        const EntityData secondData = *second->entityData();
        const QTransform secondPlacement = second->placement();
        c.change(source.data());
        EXPECT_EQ(*second->entityData(), secondData) << c.name;
        EXPECT_EQ(second->placement(), secondPlacement) << c.name;
    }
}

TEST(EntityCopies, EntitiesWithTheDefaultsShareOneBlock)
{
    PathEntity a;
    PathEntity b;
    EXPECT_EQ(a.entityData(), b.entityData());
    // Set to other data and back: the default again, shared again.
    a.setHistoryRecord(recordedTo(QStringLiteral("marks.csv")));
    EXPECT_NE(a.entityData(), b.entityData());
    // Returning to the default record makes the whole data equal to the default again. The entity
    // must then go back to the common block by value, not keep an equal one of its own.
    a.setHistoryRecord(Core::HistoryRecordData());
    EXPECT_EQ(a.entityData(), b.entityData());
    // The shared block must still hold the default values, so the detour through marks.csv was not
    // written into it.
    EXPECT_EQ(*a.entityData(), EntityData());
}

TEST(EntityCopies, CopiesPlacedAlikeShareThePlacedBlock)
{
    // The print document scales every copy from millimetres to the field's
    // units by one factor.
    DocBuilder b;
    auto first = b.addSquare(0, 0, 10);
    auto second = b.addSquare(20, 0, 10);
    std::unique_ptr<Entity> one(first->clone());
    std::unique_ptr<Entity> two(second->clone());
    // The copies come from different squares and are scaled in separate calls, yet must end up in
    // one block, since equal data and equal placement are enough for sharing.
    one->scale(3.5, QPointF(0, 0));
    two->scale(3.5, QPointF(0, 0));
    EXPECT_EQ(one->entityData(), two->entityData());
    EXPECT_EQ(one->placement(), QTransform::fromScale(3.5, 3.5));
    EXPECT_EQ(one->regionRect(), QRectF(0, 0, 35, 35));
    // The placement is shared but the geometry is not: 20 * 3.5 puts the second square at x 70,
    // while the first stays at 0.
    EXPECT_EQ(two->regionRect(), QRectF(70, 0, 35, 35));
    EXPECT_EQ(first->placement(), QTransform());
    // Another factor, or a change of one of them, is a block of its own.
    std::unique_ptr<Entity> three(first->clone());
    three->scale(2.0, QPointF(0, 0));
    EXPECT_NE(three->entityData(), one->entityData());
    EXPECT_EQ(three->placement(), QTransform::fromScale(2.0, 2.0));
    // The move comes after the scale and counts in scaled units, so x goes from 70 to 71, not to
    // 73.5. The block was shared with the first copy until here, whose placement must stay a pure
    // scale.
    two->move(QPointF(1, 0));
    EXPECT_EQ(one->placement(), QTransform::fromScale(3.5, 3.5));
    EXPECT_EQ(two->regionRect(), QRectF(71, 0, 35, 35));
}

namespace {

// The folder is passed to make because a file line needs a base directory that exists only at run
// time; the other cases ignore it.
struct SegmentCase
{
    const char* name;
    std::function<VariableSegment(const QString& dir)> make;
    // Moves the copy on as a mark (or a link's source) would.
    std::function<void(VariableSegment*)> moveOn;
};

} // namespace

TEST(SegmentCopies, ACopyMovedOnLeavesItsSourceAsItWas)
{
    const SegmentCase cases[] = {
        {"serial with a shared counter",
         [](const QString&) {
             VariableSegment s = VariableSegment::serial(1, 1, 99, 2, false);
             s.setSerialCounter(QStringLiteral("line-a"));
             return s;
         },
         [](VariableSegment* s) { s->advance(1, nullptr); }},
        {"random code", [](const QString&) { return VariableSegment::randomCode(12, QStringLiteral("ABCDEFGH")); },
         [](VariableSegment* s) { s->setRandomCurrent(QStringLiteral("HHHHHHHHHHHH")); }},
        {"data file line",
         [](const QString& dir) {
             VariableSegment s = VariableSegment::fileLine(QStringLiteral("lines.txt"), -1);
             // The file name is relative, so the segment needs the temporary folder to find it.
             // make runs only after the file has been written and closed.
             s.setBaseDir(dir);
             return s;
         },
         [](VariableSegment* s) { s->advance(1, nullptr); }},
        {"link", [](const QString&) { return VariableSegment::link(7, 1, 2); },
         [](VariableSegment* s) { s->setLinkedContent(QStringLiteral("XYZW")); }},
    };
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile lines(dir.filePath(QStringLiteral("lines.txt")));
    ASSERT_TRUE(lines.open(QIODevice::WriteOnly));
    // Two lines, so that advancing by one has a different text to move on to.
    lines.write("first\nsecond\n");
    lines.close();
    for (const SegmentCase& c : cases) {
        const VariableSegment source = c.make(dir.path());
        // Read before the copy moves on, as the reference for both the source's text and the
        // copy's text after it is assigned back.
        const QString sourceText = source.currentText();
        VariableSegment copy = source;
        EXPECT_TRUE(copy == source) << c.name;
        c.moveOn(&copy);
        EXPECT_FALSE(copy == source) << c.name;
        EXPECT_NE(copy.currentText(), sourceText) << c.name;
        EXPECT_EQ(source.currentText(), sourceText) << c.name << ": the source shows what it showed";
        // Moving on changes the state but not the settings, so counter name, file column and link
        // length still match the source.
        EXPECT_EQ(copy.serialCounter(), source.serialCounter()) << c.name;
        EXPECT_EQ(copy.fileColumn(), source.fileColumn()) << c.name;
        EXPECT_EQ(copy.linkLength(), source.linkLength()) << c.name;
        // Assigned back, the source's state is taken whole.
        copy = source;
        EXPECT_TRUE(copy == source) << c.name;
        EXPECT_EQ(copy.currentText(), sourceText) << c.name;
    }
}

namespace {

struct SettingCase
{
    const char* name;
    std::function<void(TextEntity*)> set;
};

// The guard keeps first() from being called on an empty list. Two entities without strokes give
// equal empty polygons, so an inequality check on them fails instead of passing unnoticed.
QPolygonF firstStroke(const Entity& e)
{
    const Core::PolygonList polygons = e.pathVariant().toPolygonList();
    return polygons.isEmpty() ? QPolygonF() : polygons.first();
}

} // namespace

TEST(TextEntity, ASettingChangedAfterTheRebuildWaitsForTheNextOne)
{
    // The geometry is laid out from the settings the last rebuild took, in
    // the text and in a copy made meanwhile; a second change does not move
    // those on either.
    const SettingCase cases[] = {
        {"height", [](TextEntity* t) { t->setHeight(7.0); }},
        {"spacing", [](TextEntity* t) { t->setSpacing(1.5); }},
        {"line spacing", [](TextEntity* t) { t->setLineSpacing(6.0); }},
        {"align", [](TextEntity* t) { t->setAlign(TextEntity::AlignRight); }},
        {"rotation", [](TextEntity* t) { t->setRotation(30.0); }},
        {"origin", [](TextEntity* t) { t->setOrigin(QPointF(12.0, -3.0)); }},
    };
    for (const SettingCase& c : cases) {
        DocBuilder b;
        // Two lines of unequal length, so that line spacing and right alignment have something to
        // move.
        auto text = b.addText(QStringLiteral("AB\nC"), 5.0);
        ASSERT_TRUE(text->rebuild()) << c.name;
        const Core::PathVariant laid = text->pathVariant();
        c.set(text.data());
        EXPECT_EQ(text->pathVariant(), laid) << c.name;
        // Cloned between the change and the next rebuild, so the copy carries the old geometry
        // together with the new setting.
        std::unique_ptr<Entity> copy(text->clone());
        EXPECT_EQ(copy->pathVariant(), laid) << c.name;
        // Set after the cloning, so it belongs to the text alone; in the origin case it replaces
        // the value the case set.
        text->setOrigin(QPointF(-20.0, 5.0));
        EXPECT_EQ(text->pathVariant(), laid) << c.name << ": after a second change";

        // The copy's rebuild takes its own settings: what the case set.
        auto* copyText = static_cast<TextEntity*>(copy.get());
        ASSERT_TRUE(copyText->rebuild()) << c.name;
        EXPECT_NE(copyText->pathVariant(), laid) << c.name;
        // A text that never had the old geometry serves as reference: if the copy's rebuild kept
        // anything from the earlier layout, the two would differ.
        TextEntity fresh;
        fresh.setContent(text->content());
        fresh.setHeight(5.0);
        // Must follow setHeight(5.0), or the height case would lose its 7.0.
        c.set(&fresh);
        ASSERT_TRUE(fresh.rebuild()) << c.name;
        EXPECT_EQ(copyText->pathVariant(), fresh.pathVariant()) << c.name;
        EXPECT_EQ(text->pathVariant(), laid) << c.name << ": the text waits for its own rebuild";
        ASSERT_TRUE(text->rebuild()) << c.name;
        // The text is now laid out from origin (-20, 5), which the copy never received, so their
        // strokes differ even though both took the case's setting.
        EXPECT_NE(firstStroke(*text), firstStroke(*copyText)) << c.name << ": both changes taken";
    }
}

TEST(DocumentFile, EqualFixedTextsReadShareOneString)
{
    // The same prefix on many texts is one string after the read; a change
    // of one text's prefix leaves the others as they were read.
    const QByteArray text = R"j({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "text", "id": 2, "layer": 1, "segments": [{"type": "fixed", "text": "LOT-"}, {"type": "serial", "digits": 3}]},
        {"kind": "text", "id": 3, "layer": 1, "segments": [{"type": "fixed", "text": "LOT-"}, {"type": "serial", "start": 7}]},
        {"kind": "text", "id": 4, "layer": 1, "segments": [{"type": "fixed", "text": "BATCH"}]}]})j";
    QString error;
    auto doc = DocumentReader::readData(text, QStringLiteral("texts.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // The cast gives null for a missing entity or one of another kind, so the three are asserted
    // before they are dereferenced.
    auto textOf = [&doc](int id) { return doc->storage()->queryEntity(id).dynamicCast<TextEntity>(); };
    ASSERT_TRUE(textOf(2) && textOf(3) && textOf(4));
    const QString first = textOf(2)->content().segments().at(0).text();
    const QString second = textOf(3)->content().segments().at(0).text();
    EXPECT_EQ(first, QStringLiteral("LOT-"));
    // QString is implicitly shared and constData() does not detach, so equal addresses mean one
    // buffer, not merely equal text.
    EXPECT_EQ(first.constData(), second.constData());
    EXPECT_EQ(textOf(4)->contentText(), QStringLiteral("BATCH"));

    // The 1 addresses the segment that segments() holds at index 0: the prefix changes and the
    // serial after it still shows 001.
    ASSERT_TRUE(textOf(2)->setTextData(1, QStringLiteral("KIT-")));
    EXPECT_EQ(textOf(2)->contentText(), QStringLiteral("KIT-001"));
    EXPECT_EQ(textOf(3)->contentText(), QStringLiteral("LOT-7"));
    EXPECT_EQ(textOf(3)->content().segments().at(0).text(), QStringLiteral("LOT-"));
}
