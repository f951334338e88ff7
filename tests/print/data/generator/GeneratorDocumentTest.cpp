// The generator's document walk: layer groups, marking counts, pieces at the
// point limit, the synthetic last segment, synchronisation pauses and the
// small entity callbacks.
#include "GeneratorHarness.h"

#include "../FlatTestParams.h"

#include "ConsoleCapture.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatLayerBlock.h"
#include "laser/SubMarkParams.h"

using namespace GenTest;
using Laser::Sim::FlatPieceInfo;

namespace {

// The x is captured by value at both levels because the script runs later, when the generator
// walks the document, long after this call has returned. The inner lambda is invoked at once to
// build the path. A path of a single point comes out as one "P x,0" record, with no jump before
// it, so tests can tell entities apart by x.
PrintScript markPoint(int x)
{
    return [x](Doc::EntityPrintInterface* p) { p->printPath([x] {
        Core::PathVariant path;
        path.addPoint(QPointF(x, 0));
        return path;
    }()); };
}

// Printed as three records after the SegmentStart: a jump to a, a mark to b and a closing jump
// that stays at b.
PrintScript line(QPointF a, QPointF b)
{
    return ScriptEntity::path(polyline({a, b}));
}

//! A zig-zag of n points (dots), no two joints sharp.
Core::PathVariant zigzag(int n)
{
    // The points step 100 dots in x while y alternates between 0 and 20, so n = 4 gives (0,0),
    // (100,20), (200,0), (300,20).
    QVector<QPointF> points;
    for (int i = 0; i < n; ++i)
        points.append(QPointF(100 * i, (i % 2) * 20));
    return polyline(points);
}

using GeneratorDocumentTest = GeneratorTest;

// Compares the raw bytes of the whole piece instead of its decoded form, so an error that the
// generator and the reader have in common cannot hide here.
TEST_F(GeneratorDocumentTest, SingleLineIsOneExactPiece)
{
    gdoc.addLayer(FlatTest::layerParams());
    gdoc.add(line(QPointF(100, -200), QPointF(300, -200)));
    const RunResult run = generate();
    ASSERT_EQ(run.pieces.size(), 1);

    // The 32 header bytes and the 48 zero bytes after them fill the 80 bytes in front of the
    // segment, which is the offset the header gives.
    const QByteArray expected = QByteArray::fromHex(
        // piece header: 228, ~228, 1 segment, at 80, single piece, no index
        "E4000000" "1BFFFFFF" "01000000" "50000000" "00000000" "00000000" "00000000" "00000000")
        + QByteArray(48, '\0')
        + QByteArray::fromHex("94000000" "04000000" "00000000") + FlatTest::layerBlockBytes() + QByteArray(28, '\0')
        + QByteArray::fromHex("92000000000000" "016400" "38FF0000" "022C01" "38FF0000" "012C01" "38FF0000");
    EXPECT_EQ(run.pieces.first().toHex(), expected.toHex());
}

// Keeps its own generator instead of calling generate(), because the end and split flags are read
// from it after the run. The entity exists but its script prints nothing, so the result must be no
// piece at all, not a piece with an empty segment.
TEST_F(GeneratorDocumentTest, NoContentYieldsNoPiece)
{
    gdoc.addLayer();
    gdoc.add([](Doc::EntityPrintInterface*) {});
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build();
    Print::PrintFlatDataGenerator gen;
    const RunResult run = runToEnd(gen, doc.get());
    EXPECT_TRUE(run.pieces.isEmpty());
    EXPECT_TRUE(gen.isEnd());
    EXPECT_FALSE(gen.isDocumentSplit());
}

// Grouping goes by neighbours in document order, not by layer: a, a, b, a gives three segments,
// and layer a opens a second one after b. Merging both runs of a would change the marking order.
TEST_F(GeneratorDocumentTest, EachAdjacentLayerRunIsOneSegment)
{
    const int a = gdoc.addLayer(layerParams(10.0));
    const int b = gdoc.addLayer(layerParams(20.0));
    gdoc.add(markPoint(1), a);
    gdoc.add(markPoint(2), a);
    gdoc.add(markPoint(3), b);
    gdoc.add(markPoint(4), a);
    const RunResult run = generate();
    ASSERT_EQ(run.infos.size(), 1);
    const FlatPieceInfo& piece = run.infos.first();
    ASSERT_EQ(piece.segments.size(), 3);
    EXPECT_EQ(piece.segments[0].layer.power, 10.0f);
    EXPECT_EQ(piece.segments[1].layer.power, 20.0f);
    EXPECT_EQ(piece.segments[2].layer.power, 10.0f);
    EXPECT_EQ(run.trace(), QStringList({"S", "P 1,0", "P 2,0", "S", "P 3,0", "S", "P 4,0"}));
}

// One row per repeat order. The expected records leave out the leading "S", which the test adds
// itself.
struct CountCase {
    const char* name;
    bool totalCalc;
    QStringList expected;
};

class GeneratorMarkingCountTest : public GeneratorTest, public ::testing::WithParamInterface<CountCase> {};

TEST_P(GeneratorMarkingCountTest, RepeatsInTheLayersOrder)
{
    const int layer = gdoc.addLayer(layerParams(50.0, 3, GetParam().totalCalc));
    gdoc.add(markPoint(1));
    gdoc.add(markPoint(2));
    const RunResult run = generate();
    ASSERT_EQ(run.infos.size(), 1);
    QStringList expected = GetParam().expected;
    // A single "S" in front of all six points shows that the repeats are written out inside one
    // segment, not as three segments.
    expected.prepend("S");
    EXPECT_EQ(run.trace(), expected);
    // The board marks each segment once; the layer copy gets its count back.
    EXPECT_EQ(run.infos.first().segments.first().layer.markingCount, 1);
    // A second run on a document that this test owns, since generate() destroys its print document
    // before returning. The segment's count of 1 must not stay behind in the layer, or a later run
    // over the same document would mark once instead of three times.
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build();
    Print::PrintFlatDataGenerator gen;
    runToEnd(gen, doc.get());
    EXPECT_EQ(doc->layer(layer)->markParams().markingCount(), 3);
}

INSTANTIATE_TEST_SUITE_P(Orders, GeneratorMarkingCountTest,
    ::testing::Values(
        // each entity repeated in turn
        CountCase{"EachEntity", false, {"P 1,0", "P 1,0", "P 1,0", "P 2,0", "P 2,0", "P 2,0"}},
        // the whole group repeated
        CountCase{"WholeGroup", true, {"P 1,0", "P 2,0", "P 1,0", "P 2,0", "P 1,0", "P 2,0"}}),
    CaseName());

// With a count of 0 the content is dropped entirely, so no piece is produced, not even one with an
// empty segment.
TEST_F(GeneratorDocumentTest, MarkingCountBelowOnePrintsNothing)
{
    gdoc.addLayer(layerParams(50.0, 0));
    gdoc.add(markPoint(1));
    EXPECT_TRUE(generate().pieces.isEmpty());
}

TEST_F(GeneratorDocumentTest, PointLimitSplitsIntoOrderedPieces)
{
    gdoc.addLayer();
    gdoc.add(ScriptEntity::path(zigzag(40)));
    // The same document without an effective limit serves as the reference for the record
    // comparison at the end.
    const RunResult whole = generate();
    ASSERT_EQ(whole.pieces.size(), 1);
    const RunResult split = generate(10);
    ASSERT_GE(split.pieces.size(), 3);

    for (int i = 0; i < split.infos.size(); ++i) {
        const FlatPieceInfo& p = split.infos[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(p.multiPiece, 1u);
        // Position is 0 for the first piece, 2 for the last and 1 for all between. The multi-piece
        // flag is already set on the first piece, so it has to be known when that piece is cut.
        const quint32 position = i == 0 ? 0u : (i + 1 == split.infos.size() ? 2u : 1u);
        EXPECT_EQ(p.piecePosition, position);
        // Every cut falls inside the marked path.
        if (i + 1 < split.infos.size()) {
            EXPECT_EQ(p.continuesPath, 1u);
            EXPECT_EQ(p.segments.first().recordCount, 12u); // SegmentStart + 11
        }
    }
    // Cutting changes where segments start, not what is marked.
    EXPECT_EQ(split.content(), whole.content());
}

TEST_F(GeneratorDocumentTest, PointLimitBoundsPiecesOfManyLayerGroups)
{
    // Alternating layers: every entity is a layer group of its own, a
    // segment of 4 records (SegmentStart, jump, mark, closing jump).
    const int a = gdoc.addLayer(layerParams(10.0));
    const int b = gdoc.addLayer(layerParams(20.0));
    // Even entities go on layer a and odd ones on b, so no two neighbours share a layer and none
    // of the 20 groups can merge.
    for (int i = 0; i < 20; ++i)
        gdoc.add(line(QPointF(i, 0), QPointF(i, 100)), i % 2 ? b : a);
    const RunResult whole = generate();
    ASSERT_EQ(whole.pieces.size(), 1);
    const RunResult split = generate(10);
    // Twenty groups of 4 records make 80, and at no more than 15 records per piece that needs at
    // least 6 pieces.
    ASSERT_GE(split.pieces.size(), 6);
    for (const FlatPieceInfo& p : split.infos)
        // checked after each mark: a closing jump, the next jump and the
        // SegmentStart records may run past the limit
        EXPECT_LE(p.recordTotal(), 15);
    EXPECT_EQ(split.content(), whole.content());
}

// The limit is crossed by the very last mark, so nothing of the document is left for another
// piece. A last piece must still follow, because the first one was handed over before the end was
// known.
TEST_F(GeneratorDocumentTest, CutAtTheEndLeavesOnlyTheSyntheticSegment)
{
    gdoc.addLayer(FlatTest::layerParams());
    // JumpTo then 10 MarkTo: the 10th MarkTo makes 11 records, over the limit.
    QVector<QPointF> points;
    for (int i = 0; i <= 10; ++i)
        points.append(QPointF(100 * i, (i % 2) * 20));
    gdoc.add([points](Doc::EntityPrintInterface* p) {
        // A polygon loop would close; print the marks without the closing jump.
        Core::PathVariant path;
        path.addPoints(points.mid(0, 11));
        p->printPath(path);
    });
    const RunResult run = generate(10);
    ASSERT_EQ(run.infos.size(), 2);
    EXPECT_EQ(run.infos[0].continuesPath, 0u); // cut by a point, not inside a path
    const FlatPieceInfo& last = run.infos[1];
    EXPECT_EQ(last.piecePosition, 2u);
    // The closing piece holds just a jump to the origin, so it marks nothing.
    EXPECT_EQ(pieceTrace(last), QStringList({"S", "J 0,0"}));
    // The expected values come from default mark parameters passed through the same loader, not
    // from the layer of the document. The test therefore follows any change of the defaults.
    Print::FlatLayerBlock block;
    Print::loadLayerData(Laser::MarkParams(), &block);
    EXPECT_EQ(last.segments.first().layer.power, block.power);
    EXPECT_EQ(last.segments.first().layer.jumpSpeed, block.jumpSpeed);
}

// A cut inside a sub-parameter block must write the block's parameters again at the start of the
// next segment, otherwise the rest of the path would be marked with the layer's values.
TEST_F(GeneratorDocumentTest, OpenSubParametersStartTheSegmentAfterACut)
{
    gdoc.addLayer(layerParams(50.0));
    Laser::SubMarkParams sub;
    sub.setEnable(true);
    sub.setFrequency(30.0);
    sub.setPower(70.0);
    sub.setMarkingSpeed(800.0);
    sub.setPulseWidth(4.0);
    const Core::PathVariant path = zigzag(8);
    gdoc.add([sub, path](Doc::EntityPrintInterface* p) {
        p->beginSubMarkParams(sub);
        p->printPath(path);
        p->endSubMarkParams();
    });
    // The four parameter records, the jump and six of the path's seven marks make 11 records, one
    // over the limit. The cut therefore falls before the last mark, while the block is still open.
    const RunResult run = generate(10);
    ASSERT_EQ(run.infos.size(), 2);
    // Frequency is written times 1000, so 30.0 becomes 30000; power, speed and pulse width keep
    // their numbers. The slices below start at index 1 to skip the "S".
    const QStringList subSet = {"freq 30000", "power 70", "speed 800", "pulse 4"};
    EXPECT_EQ(pieceTrace(run.infos[0]).mid(1, 4), subSet);
    EXPECT_EQ(pieceTrace(run.infos[1]).mid(1, 4), subSet);
    // After the block the layer's own set is in force again.
    EXPECT_EQ(pieceTrace(run.infos[1]).mid(pieceTrace(run.infos[1]).size() - 4),
              QStringList({"freq 20000", "power 50", "speed 500", "pulse 2"}));
}

struct BufferIndexCase {
    const char* name;
    QVariant runValue; // invalid: absent
    quint32 expected;
};

class GeneratorBufferIndexTest : public GeneratorTest, public ::testing::WithParamInterface<BufferIndexCase> {};

TEST_P(GeneratorBufferIndexTest, ComesFromTheRunValue)
{
    // An invalid variant is not stored at all, so the "Absent" row tests a missing run value and
    // not an invalid one. The value has to be set before generate() runs.
    if (GetParam().runValue.isValid())
        Core::Settings::instance()->setRunValue(Core::RunValue::printFlatBufferIndex, GetParam().runValue);
    gdoc.addLayer();
    gdoc.add(markPoint(1));
    const RunResult run = generate();
    ASSERT_EQ(run.infos.size(), 1);
    EXPECT_EQ(run.infos.first().bufferIndex, GetParam().expected);
}

// Negative values must be clamped to 0 before they reach the unsigned field; -3 stored directly
// would read as 4294967293.
INSTANTIATE_TEST_SUITE_P(Values, GeneratorBufferIndexTest,
    ::testing::Values(BufferIndexCase{"Absent", QVariant(), 0},
                      BufferIndexCase{"Zero", QVariant(0), 0},
                      BufferIndexCase{"Negative", QVariant(-3), 0},
                      BufferIndexCase{"Four", QVariant(4), 4}),
    CaseName());

// ---- Synchronised entities ----

TEST_F(GeneratorDocumentTest, SyncOnTheFirstEntityNeitherCutsNorPauses)
{
    gdoc.addLayer();
    // Being first in the document is what counts here. With another entity in front, even one that
    // prints nothing, the generator does pause, as the "AfterNothing" row further down shows.
    gdoc.add(markPoint(1))->setNeedsSync(true);
    gdoc.add(markPoint(2));
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build();
    Print::PrintFlatDataGenerator gen;
    const RunResult run = runToEnd(gen, doc.get());
    EXPECT_FALSE(run.sawWaitingSync);
    ASSERT_EQ(run.infos.size(), 1);
    EXPECT_EQ(run.infos.first().multiPiece, 0u);
    // The entity is flagged as synchronised although no pause took place.
    EXPECT_TRUE(doc->entities().first()->isPrintSynced());
}

// One row per state of the open segment when the synchronised entity is reached.
struct SyncCase {
    const char* name;
    bool firstWrites;           // the entity before the synchronised one writes a point
    QStringList firstPiece;
};

class GeneratorSyncTest : public GeneratorTest, public ::testing::WithParamInterface<SyncCase> {};

// Goes through the protocol by hand, because runToEnd releases a pause at once and would leave no
// moment to inspect the state in between.
TEST_P(GeneratorSyncTest, PausesWithThePieceBeforeTheEntity)
{
    gdoc.addLayer();
    gdoc.add(GetParam().firstWrites ? markPoint(1) : PrintScript([](Doc::EntityPrintInterface*) {}));
    gdoc.add(markPoint(2))->setNeedsSync(true);
    std::unique_ptr<Print::PrintDocument> doc = gdoc.build();
    Print::PrintFlatDataGenerator gen;
    gen.reset();
    gen.startGenerate(doc.get());
    gen.continueAndWait();
    // While paused the generator is neither at its end nor past the entity: the entity's synced
    // flag stays false until the wait has been released and generation continues.
    EXPECT_TRUE(gen.isWaitingSync());
    EXPECT_FALSE(gen.isEnd());
    EXPECT_FALSE(doc->entities().at(1)->isPrintSynced());
    const FlatPieceInfo first = decode(gen.pieceData());
    EXPECT_EQ(pieceTrace(first), GetParam().firstPiece);
    // The piece handed over at the pause is already numbered as the first of several, since the
    // synchronised entity is still to come.
    EXPECT_EQ(first.piecePosition, 0u);
    EXPECT_EQ(first.multiPiece, 1u);

    // Both the waiting flag and the old piece are cleared before continuing, in the same order as
    // in runToEnd.
    gen.clearWaitingSync();
    gen.clearPieceData();
    gen.continueAndWait();
    EXPECT_TRUE(gen.isEnd());
    EXPECT_TRUE(gen.isDocumentSplit());
    const FlatPieceInfo second = decode(gen.pieceData());
    EXPECT_EQ(pieceTrace(second), QStringList({"S", "P 2,0"}));
    EXPECT_EQ(second.piecePosition, 2u);
    EXPECT_TRUE(doc->entities().at(1)->isPrintSynced());
    // Hands the baton back so that the generator can be deleted. The checks above are EXPECTs,
    // which let the test go on to this call even when one of them fails.
    gen.doInterrupt();
}

INSTANTIATE_TEST_SUITE_P(Cases, GeneratorSyncTest,
    ::testing::Values(
        // the open segment is handed over as it stands
        SyncCase{"AfterContent", true, {"S", "P 1,0"}},
        // an empty open segment gets a short delay so the piece has content
        SyncCase{"AfterNothing", false, {"S", "delay 5000"}}),
    CaseName());

// A pause whose open segment is empty closes a delay segment with the first
// layer's parameters; for a layer that marks three times the board repeated
// that segment (and its delay).
TEST_F(GeneratorDocumentTest, DelaySegmentOfASyncPauseMarksOnce)
{
    const int thrice = gdoc.addLayer(layerParams(10.0, 3));
    const int once = gdoc.addLayer(layerParams(20.0));
    gdoc.add(markPoint(1), thrice);
    // Prints nothing but moves the walk on to the second layer, so the segment open at the pause
    // has no records and receives the delay.
    gdoc.add(PrintScript([](Doc::EntityPrintInterface*) {}), once);
    gdoc.add(markPoint(2), once)->setNeedsSync(true);
    const RunResult run = generate();
    ASSERT_TRUE(run.sawWaitingSync);
    ASSERT_EQ(run.infos.size(), 2);
    const Laser::Sim::FlatSegmentInfo& pause = run.infos.first().segments.last();
    const QStringList first = pieceTrace(run.infos.first());
    ASSERT_EQ(first.mid(first.size() - 2), QStringList({"S", "delay 5000"}));
    // The pause segment carries power 10 from the first layer, not 20 from the layer of the
    // entities around it. That first layer has a marking count of 3, which is why the count has to
    // be checked below.
    EXPECT_FLOAT_EQ(pause.layer.power, 10.0f); // the first layer's parameters
    // Covers all segments and not just the pause, since repeats are written out as records and a
    // count above 1 would multiply them again.
    for (int p = 0; p < run.infos.size(); ++p) {
        for (int seg = 0; seg < run.infos.at(p).segments.size(); ++seg)
            EXPECT_EQ(run.infos.at(p).segments.at(seg).layer.markingCount, 1) << "piece " << p << ", segment " << seg;
    }
}

// ---- Small callbacks ----

struct ActionCase {
    const char* name;
    QByteArray record;
    QStringList expected;
};

class GeneratorSingleActionTest : public GeneratorTest, public ::testing::WithParamInterface<ActionCase> {};

// The length alone decides: a record of 6 or 8 bytes is dropped without a log line, and one of 7
// is copied and logged.
TEST_P(GeneratorSingleActionTest, CopiesOnlySevenByteRecords)
{
    TestSupport::ConsoleCapture console;
    gdoc.addLayer();
    const QByteArray record = GetParam().record;
    gdoc.add([record](Doc::EntityPrintInterface* p) {
        p->addSingleAction(record);
        // This delay follows in every case, so a rejected record still leaves a piece to decode.
        // It appears as "delay 2000", the argument times 1000.
        p->addDelay(2);
    });
    const RunResult run = generate();
    ASSERT_EQ(run.infos.size(), 1);
    EXPECT_EQ(run.trace(), GetParam().expected);
    // The log line must be there exactly when the record was copied. The first byte, 0x8D or 141,
    // is logged as a signed char, so the text searched for ends in "-115.".
    const bool copied = record.size() == 7;
    EXPECT_EQ(console.has(QStringLiteral("PrintFlatDataGenerator::addSingleAction:: %1.")
                              .arg(int(static_cast<signed char>(record.at(0))))),
              copied);
}

// In the seven-byte row the bytes 01 02 03 04 are read with the lowest first, as 0x04030201, which
// is 67305985.
INSTANTIATE_TEST_SUITE_P(Lengths, GeneratorSingleActionTest,
    ::testing::Values(
        // copied unchanged whatever the opcode; logged as a signed byte
        ActionCase{"Seven", QByteArray::fromHex("8D010203040000"), {"S", "delay 67305985", "delay 2000"}},
        ActionCase{"Six", QByteArray::fromHex("8D0102030400"), {"S", "delay 2000"}},
        ActionCase{"Eight", QByteArray::fromHex("8D01020304000000"), {"S", "delay 2000"}}),
    CaseName());

TEST_F(GeneratorDocumentTest, SingleActionBytesAreCopiedUnchanged)
{
    gdoc.addLayer();
    const QByteArray record = QByteArray::fromHex("8D010203040000");
    gdoc.add([record](Doc::EntityPrintInterface* p) { p->addSingleAction(record); });
    const RunResult run = generate();
    ASSERT_EQ(run.infos.size(), 1);
    // Index 0 is the SegmentStart, so the copied record is at 1. Comparing bytes also covers the
    // two after the 32-bit value, which the text form of a delay does not show.
    EXPECT_EQ(run.infos.first().segments.first().records.at(1).bytes(), record);
}

// The record is still written, with 0 in place of the negative value. Without the clamp, -4 times
// 1000 would read as 4294963296 in the unsigned field.
TEST_F(GeneratorDocumentTest, NegativeDelayIsNoDelay)
{
    gdoc.addLayer();
    gdoc.add([](Doc::EntityPrintInterface* p) { p->addDelay(-4); });
    EXPECT_EQ(generate().trace(), QStringList({"S", "delay 0"}));
}

TEST_F(GeneratorDocumentTest, PieceLogLinesNameTheSplit)
{
    TestSupport::ConsoleCapture console;
    gdoc.addLayer();
    // Twelve points give a jump and 11 marks. The tenth mark makes 11 records and passes the limit
    // of 10, so the cut falls inside the path and one mark is left for the second piece.
    gdoc.add(ScriptEntity::path(zigzag(12)));
    const RunResult run = generate(10);
    ASSERT_EQ(run.pieces.size(), 2);
    EXPECT_TRUE(console.has("PrintFlatDataGenerator::generateCurrentPrintDocument::isEnd:: 0,0"));
    EXPECT_TRUE(console.has("PrintFlatDataGenerator::generateCurrentPrintDocument:: 1,0,1"));
    EXPECT_TRUE(console.has("PrintFlatDataGenerator::generateCurrentPrintDocument::isEnd:: 1,1"));
    EXPECT_TRUE(console.has("PrintFlatDataGenerator::generateCurrentPrintDocument:: 1,2,0"));
    // The size in bytes of the finished piece is logged as well.
    EXPECT_TRUE(console.has(QStringLiteral("PrintFlatDataGenerator::generateCurrentPrintDocument:: %1.")
                                .arg(run.pieces.first().size())));
}

} // namespace
