// The flat piece reader against hand-built pieces: the two reference pieces,
// every layout rule broken in turn, and truncated input.
#include "SimPieceBuilder.h"
#include "laser/sim/FlatOpcodeTable.h"
#include "laser/sim/FlatPieceReader.h"

#include <gtest/gtest.h>
#include <functional>

using Laser::Sim::FlatOpcodeTable;
using Laser::Sim::FlatPieceReader;
using namespace SimTest;

namespace {

// Takes pieces built as byte arrays, damages or shortens them, and checks what the reader makes of
// the result. putU32 overwrites one 32-bit field in place, and fixTotals uses it to make the
// header agree with a changed length, so that the reader gets past its size check and reaches the
// rule under test. The two parameterised suites take their rows from tables that pair one kind of
// damage with the byte offset and message fragment expected. The offsets follow from three sizes:
// an 80-byte piece header, a 120-byte segment header and 7-byte records.
void putU32(QByteArray& b, int offset, quint32 v)
{
    qToLittleEndian<quint32>(v, b.data() + offset);
}

// Sets totalBytes and its complement to the actual length.
void fixTotals(QByteArray& b)
{
    // Both words come from the current size, so this must run after the array has been cut or
    // extended. For 235 bytes it writes 235 and then 4294967060.
    putU32(b, 0, quint32(b.size()));
    putU32(b, 4, ~quint32(b.size()));
}

} // namespace

TEST(FlatPieceReaderTest, OneLinePieceDecodesByteForByte)
{
    const QByteArray bytes = oneLinePiece();
    // Asserted first because the slice below starts at byte 200, behind 80 bytes of piece header
    // and 120 of segment header. Four 7-byte records make it 228.
    ASSERT_EQ(bytes.size(), 228);
    // The records as they stand on the wire.
    EXPECT_EQ(bytes.mid(200).toHex(' '),
              QByteArray("92 00 00 00 00 00 00 01 64 00 38 ff 00 00 02 2c 01 38 ff 00 00 01 2c 01 38 ff 00 00"));

    FlatPieceReader reader(bytes);
    // An assertion, since the checks below index into segments and records that a refused piece
    // may not have.
    ASSERT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    const auto& p = reader.piece();
    EXPECT_EQ(p.totalBytes, 228u);
    // 4294967295 - 228, the bitwise complement of the size.
    EXPECT_EQ(p.totalBytesCheck, 4294967067u);
    EXPECT_EQ(p.segmentCount, 1u);
    EXPECT_EQ(p.firstSegmentOffset, 80u);
    EXPECT_EQ(p.multiPiece, 0u);
    EXPECT_EQ(p.piecePosition, 0u);
    EXPECT_TRUE(p.isDocumentStart());
    EXPECT_TRUE(p.isDocumentEnd());
    ASSERT_EQ(p.segments.size(), 1);
    const auto& s = p.segments.first();
    // 120 + 4 * 7: the segment's own header counts towards its size, the piece header does not.
    EXPECT_EQ(s.segmentBytes, 148u);
    EXPECT_EQ(s.recordCount, 4u);
    EXPECT_EQ(s.nextSegmentOffset, 0u);
    EXPECT_EQ(s.layer.markingSpeed, 1000);
    EXPECT_FLOAT_EQ(s.layer.power, 50.0f);
    ASSERT_EQ(s.records.size(), 4);
    EXPECT_EQ(s.records[0].opcode(), FlatOpcodeTable::SegmentStart);
    EXPECT_EQ(s.records[1].name(), QStringLiteral("JumpTo"));
    EXPECT_EQ(s.records[1].x(), 100);
    // Bytes 38 ff are little-endian 0xff38, which is -200 as a signed 16-bit value.
    EXPECT_EQ(s.records[1].y(), -200);
    EXPECT_EQ(s.records[2].name(), QStringLiteral("MarkTo"));
    EXPECT_EQ(s.records[2].x(), 300);
    // Counted from the start of the piece, not of the segment: 200 + 2 * 7.
    EXPECT_EQ(s.records[2].offset(), 214);
    EXPECT_EQ(s.records[3].opcode(), FlatOpcodeTable::JumpTo);
}

// The second segment starts where the first one ends, at 80 + 141 = 221, and 221 + 155 = 376
// closes the piece. nextSegmentOffset counts from the start of the piece, and 0 marks the last
// segment.
TEST(FlatPieceReaderTest, TwoSegmentPieceChainsItsSegments)
{
    FlatPieceReader reader(twoSegmentPiece());
    ASSERT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    const auto& p = reader.piece();
    EXPECT_EQ(p.totalBytes, 376u);
    EXPECT_EQ(p.totalBytesCheck, 4294966919u);
    ASSERT_EQ(p.segments.size(), 2);
    EXPECT_EQ(p.segments[0].recordCount, 3u);
    EXPECT_EQ(p.segments[0].segmentBytes, 141u);
    EXPECT_EQ(p.segments[0].nextSegmentOffset, 221u);
    EXPECT_EQ(p.segments[1].offset, 221);
    EXPECT_EQ(p.segments[1].recordCount, 5u);
    EXPECT_EQ(p.segments[1].segmentBytes, 155u);
    EXPECT_EQ(p.segments[1].nextSegmentOffset, 0u);
    EXPECT_EQ(p.recordTotal(), 8);
}

// A segment without records is its 120-byte header alone. The rule that the first record is
// SegmentStart applies only when there is a first record.
TEST(FlatPieceReaderTest, EmptySegmentNeedsNoSegmentStart)
{
    FlatPieceReader reader(piece({Segment{{}, Layer()}}));
    ASSERT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    EXPECT_EQ(reader.piece().segments.first().segmentBytes, 120u);
}

// Values of each record shape, from their raw bytes.
TEST(FlatPieceReaderTest, RecordValuesDecodePerShape)
{
    // Six records go in and seven are read back: a SegmentStart stands in front, so each record
    // here is found one index higher in r.
    const QByteArray bytes = singleSegmentPiece({
        QByteArray::fromHex("84000016420000"),            // SetPower 37.5
        setFrequency(20000),
        xy(FlatOpcodeTable::MarkTo, qint16(quint16(40000)), -10, 7),
        QByteArray::fromHex("864b00e8030000"),            // PowerRamp to 75 % over 1000
        delay(5000),
        setMarkingSpeed(-3),
    });
    FlatPieceReader reader(bytes);
    ASSERT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
    const auto& r = reader.piece().segments.first().records;
    ASSERT_EQ(r.size(), 7);
    // Bytes 00 00 16 42 are the little-endian float 0x42160000, which is 37.5.
    EXPECT_FLOAT_EQ(r[1].float32(), 37.5f);
    EXPECT_EQ(r[2].int32(), 20000);
    // 40000 does not fit a signed 16-bit coordinate and reads back as 40000 - 65536.
    EXPECT_EQ(r[3].x(), -25536);
    EXPECT_EQ(r[3].y(), -10);
    EXPECT_EQ(r[3].word(), 7);
    // The six parameter bytes split into a 16-bit power, 4b 00 = 75, and a 32-bit duration, e8 03
    // 00 00 = 1000.
    EXPECT_EQ(r[4].rampPower(), 75);
    EXPECT_EQ(r[4].rampDuration(), 1000u);
    EXPECT_EQ(r[5].uint32(), 5000u);
    EXPECT_EQ(r[6].int32(), -3);
    EXPECT_EQ(r[3].valuesText(), QStringLiteral("x=-25536 y=-10 w=7"));
    EXPECT_EQ(r[4].valuesText(), QStringLiteral("power=75 duration=1000"));
}

// One damaged piece and the first error it must give. An edit may break later rules as well, since
// only the first violation is compared.
struct BrokenCase
{
    const char* name;
    std::function<void(QByteArray&)> breakIt;  //!< applied to the 376-byte two-segment piece
    int offset;                                //!< expected error offset
    const char* fragment;                      //!< expected part of the message
};

class FlatPieceReaderBrokenTest : public ::testing::TestWithParam<BrokenCase>
{
};

// Each row edits a fresh piece, so damage does not add up. Some rows need two edits to get past an
// earlier check: segmentBytes 148 with recordCount 4 satisfies 120 + 7 * 4, but moves the expected
// next segment to 80 + 148 = 228 while the field still says 221, so the error lies at 88.
TEST_P(FlatPieceReaderBrokenTest, ReportsFirstViolationWithItsOffset)
{
    QByteArray bytes = twoSegmentPiece();
    GetParam().breakIt(bytes);
    FlatPieceReader reader(bytes);
    EXPECT_FALSE(reader.isValid());
    EXPECT_EQ(reader.error().offset, GetParam().offset);
    EXPECT_TRUE(reader.error().message.contains(QLatin1String(GetParam().fragment)))
        << reader.error().message.toStdString();
}

// Offsets in the two-segment piece: header 0..79, first segment header 80
// (layer block 92, reserved 172), records 200 (SegmentStart), 207, 214;
// second segment header 221, records 341 ... 369.
const BrokenCase kBrokenCases[] = {
    {"totalBytesTooLarge", [](QByteArray& b) { putU32(b, 0, 377); putU32(b, 4, ~377u); }, 0, "totalBytes"},
    {"complementWrong", [](QByteArray& b) { putU32(b, 4, 0); }, 4, "complement"},
    {"noSegments", [](QByteArray& b) { putU32(b, 8, 0); }, 8, "segmentCount"},
    {"moreSegmentsThanPresent", [](QByteArray& b) { putU32(b, 8, 3); }, 229, "nextSegmentOffset"},
    {"fewerSegmentsThanPresent", [](QByteArray& b) { putU32(b, 8, 1); }, 88, "nextSegmentOffset"},
    {"firstSegmentOffsetNot80", [](QByteArray& b) { putU32(b, 12, 81); }, 12, "firstSegmentOffset"},
    {"multiPieceNotFlag", [](QByteArray& b) { putU32(b, 16, 2); }, 16, "multiPiece"},
    {"piecePositionOutOfRange", [](QByteArray& b) { putU32(b, 16, 1); putU32(b, 20, 3); }, 20, "piecePosition"},
    {"middlePositionInSinglePiece", [](QByteArray& b) { putU32(b, 20, 1); }, 20, "single-piece"},
    {"continuesPathNotFlag", [](QByteArray& b) { putU32(b, 28, 2); }, 28, "continuesPath"},
    {"headerReservedByte", [](QByteArray& b) { b[40] = 1; }, 40, "reserved byte of the piece header"},
    {"segmentBytesMismatch", [](QByteArray& b) { putU32(b, 80, 142); }, 80, "120 + 7"},
    {"recordCountMismatch", [](QByteArray& b) { putU32(b, 84, 4); }, 80, "120 + 7"},
    {"segmentLongerButConsistent", [](QByteArray& b) { putU32(b, 80, 148); putU32(b, 84, 4); }, 88, "expected 228"},
    {"nextOffsetWrong", [](QByteArray& b) { putU32(b, 88, 222); }, 88, "expected 221"},
    {"lastNextOffsetNotZero", [](QByteArray& b) { putU32(b, 229, 376); }, 229, "expected 0"},
    {"layerReservedField", [](QByteArray& b) { b[80 + 12 + 76] = 1; }, 168, "layer block"},
    {"segmentReservedByte", [](QByteArray& b) { b[80 + 100] = 1; }, 180, "reserved byte of the segment header"},
    {"firstRecordNotSegmentStart", [](QByteArray& b) { b[200] = 1; }, 200, "not SegmentStart"},
    {"secondSegmentWithoutSegmentStart", [](QByteArray& b) { b[341] = 3; }, 341, "not SegmentStart"},
    {"unknownOpcode", [](QByteArray& b) { b[207] = 99; }, 207, "unknown opcode 99"},
    {"segmentStartWithParameters", [](QByteArray& b) { b[203] = 5; }, 203, "unused parameter byte of SegmentStart"},
    {"cornerWithParameters", [](QByteArray& b) { b[355 + 6] = 1; }, 361, "unused parameter byte of Corner"},
    {"setPowerHighBytesUsed", [](QByteArray& b) { b[362 + 5] = 1; }, 367, "unused parameter byte of SetPower"},
};

// The row name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Rules, FlatPieceReaderBrokenTest, ::testing::ValuesIn(kBrokenCases),
                         [](const ::testing::TestParamInfo<BrokenCase>& row) { return row.param.name; });

struct TruncatedCase
{
    const char* name;
    int length;        //!< bytes kept of the 376-byte piece
    bool fixTotals;    //!< header rewritten to claim the shorter length
    int offset;        //!< expected error offset
    const char* fragment;
};

class FlatPieceReaderTruncatedTest : public ::testing::TestWithParam<TruncatedCase>
{
};

// With 300 bytes the first segment fits, but the second header would need bytes up to 341. With
// 370 that header fits and its records, ending at 376, do not. Both errors name 221, the start of
// the segment, rather than the place of the cut.
TEST_P(FlatPieceReaderTruncatedTest, RefusesShortInput)
{
    QByteArray bytes = twoSegmentPiece().left(GetParam().length);
    // A row may set this only if it keeps at least 8 bytes, because putU32 writes in place and
    // does not grow the array.
    if (GetParam().fixTotals)
        fixTotals(bytes);
    FlatPieceReader reader(bytes);
    EXPECT_FALSE(reader.isValid());
    EXPECT_EQ(reader.error().offset, GetParam().offset);
    EXPECT_TRUE(reader.error().message.contains(QLatin1String(GetParam().fragment)))
        << reader.error().message.toStdString();
}

const TruncatedCase kTruncatedCases[] = {
    {"empty", 0, false, 0, "truncated piece header"},
    {"insideHeader", 79, false, 79, "truncated piece header"},
    {"headerOnly", 80, false, 0, "totalBytes"},
    {"lastRecordCut", 370, false, 0, "totalBytes"},
    // The header claims the short length, so the segment walk finds the cut.
    {"insideFirstSegmentHeader", 150, true, 80, "truncated segment header"},
    {"insideFirstSegmentRecords", 210, true, 80, "runs past the end"},
    {"insideSecondSegmentHeader", 300, true, 221, "truncated segment header"},
    {"insideSecondSegmentRecords", 370, true, 221, "runs past the end"},
};

INSTANTIATE_TEST_SUITE_P(Input, FlatPieceReaderTruncatedTest, ::testing::ValuesIn(kTruncatedCases),
                         [](const ::testing::TestParamInfo<TruncatedCase>& row) { return row.param.name; });

TEST(FlatPieceReaderTest, TrailingBytesAfterLastSegment)
{
    // Seven zero bytes have the size of one record. Once the totals say 235 the size check passes,
    // and the error points at 228, the first byte outside the last segment.
    QByteArray bytes = oneLinePiece() + QByteArray(7, '\0');
    fixTotals(bytes);
    FlatPieceReader reader(bytes);
    EXPECT_FALSE(reader.isValid());
    EXPECT_EQ(reader.error().offset, 228);
    EXPECT_TRUE(reader.error().message.contains(QLatin1String("follow the last segment")));
}

TEST(FlatPieceReaderTest, ReadResetsTheFirstError)
{
    FlatPieceReader reader(QByteArray(10, '\0'));
    ASSERT_FALSE(reader.isValid());
    EXPECT_TRUE(reader.read(oneLinePiece()));
    EXPECT_FALSE(reader.error().isError());
}

TEST(FlatPieceReaderTest, DumpListsHeaderLayersRecordsAndError)
{
    FlatPieceReader reader(oneLinePiece());
    const QString dump = reader.dump();
    EXPECT_TRUE(dump.contains(QLatin1String("totalBytes=228"))) << dump.toStdString();
    EXPECT_TRUE(dump.contains(QLatin1String("segment 0 @80: segmentBytes=148 recordCount=4")));
    EXPECT_TRUE(dump.contains(QLatin1String("layer: count=1 speed=1000 power=50")));
    EXPECT_TRUE(dump.contains(QLatin1String("@214 MarkTo x=300 y=-200 w=0")));

    // Byte 207 is the opcode of the JumpTo behind SegmentStart. The dump is taken after a failed
    // read, so it must work for a refused piece too.
    QByteArray broken = oneLinePiece();
    broken[207] = 99;
    reader.read(broken);
    EXPECT_TRUE(reader.dump().contains(QLatin1String("error at byte 207: unknown opcode 99")));
}
