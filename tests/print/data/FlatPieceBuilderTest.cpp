// Segment closing and piece assembly, checked against pieces written out
// byte for byte.
#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatOpcode.h"
#include "print/data/FlatPiece.h"
#include "print/data/FlatPieceBuilder.h"
#include "print/data/FlatPieceHeader.h"
#include "print/data/FlatSegmentHeader.h"

#include "core/Settings.h"
#include "laser/MarkParams.h"
#include "laser/sim/FlatPieceReader.h"

#include "FlatTestParams.h"

#include <gtest/gtest.h>

using namespace Print;

namespace {

// The spaces only group the digits for reading. Numbers are written as they lie in memory, lowest
// byte first: 228 is 0xE4 and appears as E4000000.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Comparing hex text instead of raw arrays makes a failed check show the differing bytes.
std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

QByteArray zeros(int n)
{
    return QByteArray(n, '\0');
}

TEST(FlatPieceBuilder, OneLineDocumentIsThe228BytePiece)
{
    // What the generator writes for one line (100, -200) to (300, -200):
    // jump, mark, closing jump to the current position.
    FlatPieceBuilder builder;
    // Coordinates are stored as signed 16-bit values, low byte first: 100 becomes 64 00, -200
    // becomes 38 FF and 300 becomes 2C 01.
    builder.appendRecord(makeXYRecord(FlatOpcode::JumpTo, 100.0, -200.0));
    builder.appendRecord(makeXYRecord(FlatOpcode::MarkTo, 300.0, -200.0));
    builder.appendRecord(makeXYRecord(FlatOpcode::JumpTo, 300.0, -200.0));
    // Closing puts a SegmentStart record in front of the three appended ones. With 7 bytes a
    // record and a 120-byte header, the segment takes 120 + 4 * 7 = 148 bytes, and the 80-byte
    // piece header brings the piece to 228.
    builder.closeSegment(FlatTest::layerParams());
    const QByteArray piece = builder.buildPiece(0, 0, 0, 0);

    const QByteArray expected =
        // Piece header: totalBytes 228, its complement, one segment at 80,
        // single piece, no buffer index, not cut inside a path.
        hex("E4000000 1BFFFFFF 01000000 50000000 00000000 00000000 00000000 00000000") + zeros(48)
        // Segment header: 148 bytes, 4 records, last segment.
        + hex("94000000 04000000 00000000") + FlatTest::layerBlockBytes() + zeros(28)
        + hex("92 00 00 00 00 00 00"
              "01 64 00 38 FF 00 00"
              "02 2C 01 38 FF 00 00"
              "01 2C 01 38 FF 00 00");
    ASSERT_EQ(piece.size(), 228);
    EXPECT_EQ(hexOf(piece), hexOf(expected));
    // The simulator's reader is a second check, independent of the bytes written out above.
    const Laser::Sim::FlatPieceReader reader(piece);
    EXPECT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
}

TEST(FlatPieceBuilder, TwoSegmentsAre376BytesWithAbsoluteNextOffset)
{
    FlatPieceBuilder builder;
    // recordCount 3 and 5 once SegmentStart is counted.
    for (int i = 0; i < 2; ++i)
        builder.appendRecord(makeXYRecord(FlatOpcode::MarkTo, 10.0 * i, 0.0));
    // Two marks and the SegmentStart make 3 records, so this segment has 120 + 3 * 7 = 141 bytes.
    builder.closeSegment(FlatTest::layerParams());
    // Without this the next segment could not be relied on to hold only its own four marks and its
    // SegmentStart.
    builder.clearRecords();
    for (int i = 0; i < 4; ++i)
        builder.appendRecord(makeXYRecord(FlatOpcode::MarkPoint, 0.0, 10.0 * i));
    builder.closeSegment(Laser::MarkParams());
    builder.clearRecords();

    const QByteArray piece = builder.buildPiece(0, 0, 0, 0);
    // 80 for the piece header, 141 for the first segment and 155 for the second.
    ASSERT_EQ(piece.size(), 376);
    const Laser::Sim::FlatPieceReader reader(piece);
    EXPECT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    const FlatPieceHeader header = FlatPieceHeader::fromBytes(piece);
    EXPECT_EQ(header.totalBytes, 376u);
    // The bitwise complement of the size: 4294967295 - 376.
    EXPECT_EQ(header.totalBytesCheck, 4294966919u);
    EXPECT_EQ(header.segmentCount, 2u);
    EXPECT_EQ(header.firstSegmentOffset, 80u);

    const FlatSegmentHeader first = FlatSegmentHeader::fromBytes(piece, 80);
    EXPECT_EQ(first.segmentBytes, 141u);
    EXPECT_EQ(first.recordCount, 3u);
    // Counted from the start of the piece, not of the segment: 80 + 141 = 221. The last segment
    // has 0 here.
    EXPECT_EQ(first.nextSegmentOffset, 221u);
    // Records begin right behind the 120-byte segment header, at 80 + 120 = 200; for the second
    // segment that is 221 + 120 = 341.
    EXPECT_EQ(hexOf(piece.mid(200, 7)), hexOf(makeSegmentStartRecord()));

    const FlatSegmentHeader second = FlatSegmentHeader::fromBytes(piece, 221);
    EXPECT_EQ(second.segmentBytes, 155u);
    EXPECT_EQ(second.recordCount, 5u);
    EXPECT_EQ(second.nextSegmentOffset, 0u);
    EXPECT_EQ(hexOf(piece.mid(341, 7)), hexOf(makeSegmentStartRecord()));
    // Reserved bytes of both headers stay zero.
    EXPECT_EQ(piece.mid(80 + 92, 28), zeros(28));
    EXPECT_EQ(piece.mid(221 + 92, 28), zeros(28));
}

TEST(FlatPieceBuilder, FlagsGoToTheirFieldsAndSegmentsStay)
{
    FlatPieceBuilder builder;
    builder.appendRecord(makeXYRecord(FlatOpcode::JumpTo, 0.0, 0.0));
    builder.closeSegment(Laser::MarkParams());
    // The arguments are, in order, multiPiece, piecePosition, bufferIndex and continuesPath.
    const QByteArray piece = builder.buildPiece(1, 2, 5, 1);
    const Laser::Sim::FlatPieceReader reader(piece);
    EXPECT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    const FlatPieceHeader header = FlatPieceHeader::fromBytes(piece);
    EXPECT_EQ(header.multiPiece, 1u);
    EXPECT_EQ(header.piecePosition, 2u);
    EXPECT_EQ(header.bufferIndex, 5u);
    EXPECT_EQ(header.continuesPath, 1u);
    // Building does not consume the closed segments; clearPieceData does.
    EXPECT_EQ(builder.segmentCount(), 1);
    // Clears closed segments and pending records together, so the builder is ready for the next
    // piece.
    builder.clearPieceData();
    EXPECT_FALSE(builder.hasSegments());
    EXPECT_FALSE(builder.hasRecords());
    EXPECT_EQ(builder.segmentBytesTotal(), 0u);
}

TEST(FlatPieceBuilder, NoClosedSegmentBuildsNothing)
{
    FlatPieceBuilder builder;
    builder.appendRecord(makeXYRecord(FlatOpcode::JumpTo, 1.0, 1.0));
    // A record that is still pending does not count: without a closed segment the result is an
    // empty array, not a bare piece header.
    EXPECT_TRUE(builder.buildPiece(0, 0, 0, 0).isEmpty());
}

TEST(FlatPieceBuilder, OnlyWholeRecordsAreAppended)
{
    FlatPieceBuilder builder;
    // A record is 7 bytes, so one byte less or more is refused and leaves the count unchanged.
    EXPECT_FALSE(builder.appendRecord(QByteArray(6, '\1')));
    EXPECT_FALSE(builder.appendRecord(QByteArray(8, '\1')));
    // The length is right here, but opcode 0 is refused as well.
    EXPECT_FALSE(builder.appendRecord(makeXYRecord(0, short(1), short(1), 0)));
    EXPECT_EQ(builder.recordCount(), 0u);
    EXPECT_TRUE(builder.appendRecord(makeCornerRecord()));
    EXPECT_EQ(builder.recordCount(), 1u);
}

TEST(FlatPieceBuilder, EmptySegmentGetsNoSegmentStart)
{
    FlatPieceBuilder builder;
    builder.closeSegment(Laser::MarkParams());
    ASSERT_EQ(builder.segmentHeaders().size(), 1);
    // Just the segment header: SegmentStart is added only when there are records to start.
    EXPECT_EQ(builder.segmentHeaders().first().segmentBytes, 120u);
    EXPECT_EQ(builder.segmentHeaders().first().recordCount, 0u);
}

TEST(FlatPiece, MismatchedListsAssembleNothing)
{
    // Each segment header needs its own block of record bytes; one without the other gives an
    // empty array.
    EXPECT_TRUE(FlatPiece::assemble(FlatPieceHeader(), {FlatSegmentHeader()}, {}).isEmpty());
    EXPECT_TRUE(FlatPiece::assemble(FlatPieceHeader(), {}, {QByteArray()}).isEmpty());
}

// One row of the table below: present tells a run value that was never set from one that is set,
// and index is the expected result.
struct BufferIndexCase {
    const char* name;
    bool present;
    QVariant value;
    quint32 index;
};

// GoogleTest finds this by its name and prints the row's name in place of its raw bytes.
void PrintTo(const BufferIndexCase& c, std::ostream* os) { *os << c.name; }

class BufferIndex : public ::testing::TestWithParam<BufferIndexCase> {
protected:
    // The settings object is shared by the whole process, so a value left behind would reach later
    // tests.
    void TearDown() override { Core::Settings::instance()->removeRunValue(Core::RunValue::printFlatBufferIndex); }
};

TEST_P(BufferIndex, ComesFromTheRunValueWhenAtLeastOne)
{
    // Cleared beforehand too, so the Absent row does not depend on what ran earlier.
    Core::Settings::instance()->removeRunValue(Core::RunValue::printFlatBufferIndex);
    if (GetParam().present)
        Core::Settings::instance()->setRunValue(Core::RunValue::printFlatBufferIndex, GetParam().value);
    // Anything below 1 gives 0: -3 must not wrap round to a huge unsigned index. The text "4" is
    // converted and gives 4.
    EXPECT_EQ(currentFlatBufferIndex(), GetParam().index);
}

INSTANTIATE_TEST_SUITE_P(
    FlatPieceBuilder, BufferIndex,
    ::testing::Values(BufferIndexCase{"Absent", false, QVariant(), 0},
                      BufferIndexCase{"Zero", true, QVariant(0), 0},
                      BufferIndexCase{"Negative", true, QVariant(-3), 0},
                      BufferIndexCase{"One", true, QVariant(1), 1},
                      BufferIndexCase{"FromString", true, QVariant(QStringLiteral("4")), 4}),
    [](const ::testing::TestParamInfo<BufferIndexCase>& row) { return std::string(row.param.name); });

} // namespace
