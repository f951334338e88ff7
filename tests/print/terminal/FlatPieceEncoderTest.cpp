// The direct piece encoder: paths and print documents to one flat piece,
// checked byte for byte and through the board's piece reader.
#include "print/terminal/FlatPieceEncoder.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatLayerBlock.h"
#include "print/data/FlatPieceHeader.h"
#include "print/data/FlatSegmentHeader.h"
#include "print/document/PrintDocument.h"

#include "../data/FlatTestParams.h"
#include "../document/PrintTestDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/DPIPathHandler.h"
#include "core/ImagePath.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "laser/MarkParams.h"
#include "laser/sim/FlatPieceReader.h"

#include <QImage>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace PrintTest;
using Print::FlatPieceEncoder;
using Print::PrintDocument;

namespace {

// Spaces only group the digits for the reader and are dropped before decoding: "EB 00" and "EB00"
// both give the two bytes EB and 00.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(QByteArray(text).replace(' ', ""));
}

// Pieces are compared as spaced hex text, so a failing comparison prints bytes a reader can line
// up with the expected literal.
std::string hexOf(const QByteArray& bytes)
{
    return bytes.toHex(' ').toStdString();
}

//! Opcode names of every record of every segment, "|" between segments.
QStringList opcodeNames(const Laser::Sim::FlatPieceReader& reader)
{
    QStringList names;
    for (const Laser::Sim::FlatSegmentInfo& segment : reader.piece().segments) {
        // The bar goes in only once names exist, so a piece with one segment gives a list without
        // any bar.
        if (!names.isEmpty())
            names.append("|");
        for (const Laser::Sim::FlatRecordInfo& record : segment.records)
            names.append(record.name());
    }
    return names;
}

// The offset must be that of a segment header, not of its records. The first segment starts at 80,
// right behind the piece header; later ones take their offset from the reader.
Print::FlatLayerBlock blockOf(const QByteArray& piece, int segmentOffset)
{
    return Print::FlatSegmentHeader::fromBytes(piece, segmentOffset).layer;
}

// The fields come from loadLayerData, so a match shows which layer's parameters were written, not
// that the conversion of each field is right. The count is forced to 1 because the encoder writes
// 1 whatever the parameters say.
Print::FlatLayerBlock expectedBlock(const Laser::MarkParams& params)
{
    Print::FlatLayerBlock block;
    Print::loadLayerData(params, &block);
    block.markingCount = 1;
    return block;
}

QPolygonF poly(std::initializer_list<QPointF> points)
{
    return QPolygonF(QVector<QPointF>(points));
}

// The polygon is taken as given: it is closed only if the caller repeats the first point at the
// end.
Core::PathVariant polygonPath(const QPolygonF& polygon)
{
    Core::PathVariant path;
    path.addPolygon(polygon);
    return path;
}

// Gives each test its own settings directory and captured console output. The document tests below
// build on this set-up.
class FlatPieceEncoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
        // The settings object is shared by all tests of the process, so run values left by an
        // earlier test would otherwise still be there.
        Core::Settings::instance()->clearRunValues();
        Core::ConsoleSingleton::instance()->startCapture();
    }
    void TearDown() override { Core::ConsoleSingleton::instance()->stopCapture(); }

    //! Decodes `piece` with the board's reader; the test fails when the
    //! board would refuse it.
    static Laser::Sim::FlatPieceReader accepted(const QByteArray& piece)
    {
        // The expectation is not fatal: after a refusal the reader is still returned, and the test
        // goes on with whatever was decoded.
        Laser::Sim::FlatPieceReader reader(piece);
        EXPECT_TRUE(reader.isValid()) << reader.error().toString().toStdString();
        return reader;
    }

    QTemporaryDir home;
};

// Pins the whole byte layout with one open path of three points, so any change of field order,
// padding or byte order shows up here.
TEST_F(FlatPieceEncoderTest, SharpTriangleIsWrittenExactly)
{
    Laser::MarkParams params = FlatTest::layerParams();
    params.setMarkingCount(4); // the encoder always writes 1
    // Without a path handler the coordinates are written unscaled: 1000 in the path is 1000 in the
    // record.
    FlatPieceEncoder encoder(nullptr);
    const QByteArray piece =
        encoder.encodePath(polygonPath(poly({{0, 0}, {1000, 0}, {500, 866}})), params);

    // Numbers are little endian. In the last record F4 01 is 0x01F4 = 500 and 62 03 is 0x0362 =
    // 866, followed by two zero bytes that fill the record to its seven bytes.
    const QByteArray expected =
        hex("EB000000 14FFFFFF 01000000 50000000 00000000 00000000 00000000 00000000")
        + QByteArray(48, '\0')
        + hex("9B000000 05000000 00000000") + FlatTest::layerBlockBytes() + QByteArray(28, '\0')
        + hex("92 00 00 00 00 00 00"   // SegmentStart
              "01 00 00 00 00 00 00"   // JumpTo (0, 0)
              "02 E8 03 00 00 00 00"   // MarkTo (1000, 0)
              "03 00 00 00 00 00 00"   // Corner: the path turns by 120 degrees
              "02 F4 01 62 03 00 00"); // MarkTo (500, 866); no closing jump
    // The sum is 80 bytes of piece header, 120 of segment header with its layer block, and five
    // records of 7 bytes: 80 + 120 + 35 = 235. A wrong length ends the test before the long byte
    // comparison.
    ASSERT_EQ(piece.size(), 235);
    EXPECT_EQ(hexOf(piece), hexOf(expected));
    accepted(piece);
}

TEST_F(FlatPieceEncoderTest, SquareInDocumentUnitsIsScaledAndCornered)
{
    // 12700 dots per inch divided by 25.4 mm per inch gives the 500, so a side of length 1 must
    // come out as 500 dots.
    Core::DPIPathHandler handler(12700); // 500 dots per mm
    FlatPieceEncoder encoder(&handler);
    const QByteArray piece = encoder.encodePath(polygonPath(poly({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})));
    const Laser::Sim::FlatPieceReader reader = accepted(piece);
    // Each of the three inner vertices gets a Corner between its two MarkTo records. The point
    // where the square closes gets none, because the path ends there.
    EXPECT_EQ(opcodeNames(reader), (QStringList{"SegmentStart", "JumpTo", "MarkTo", "Corner", "MarkTo", "Corner",
                                                "MarkTo", "Corner", "MarkTo"}));
    const auto& records = reader.piece().segments.at(0).records;
    // Records 2, 4 and 8 are the ends of the first, second and last side: (500, 0), (500, 500) and
    // back at (0, 0).
    EXPECT_EQ(records.at(2).x(), 500);
    EXPECT_EQ(records.at(4).y(), 500);
    EXPECT_EQ(records.at(8).x(), 0);
    EXPECT_EQ(records.at(8).y(), 0);
}

// With nothing to mark the result is an empty byte array, not a header without segments, so
// callers can test it with isEmpty(). A single point given as a polygon has no line to draw and
// counts as nothing; a null document is accepted too.
TEST_F(FlatPieceEncoderTest, NothingToEncodeGivesAnEmptyPiece)
{
    struct Row {
        const char* name;
        Core::PathVariant path;
    };
    const Row rows[] = {
        {"empty path", Core::PathVariant()},
        {"polygon of one point", polygonPath(poly({{3, 3}}))},
    };
    for (const Row& row : rows) {
        FlatPieceEncoder encoder(nullptr);
        EXPECT_TRUE(encoder.encodePath(row.path).isEmpty()) << row.name;
    }
    FlatPieceEncoder encoder(nullptr);
    EXPECT_TRUE(encoder.encodeDocument(nullptr).isEmpty());
}

// Points need no JumpTo of their own, while the polygon behind them starts with one, all within a
// single segment. Record 2 is the second point, hence x = 3.
TEST_F(FlatPieceEncoderTest, PointsComeFirstAsMarkPoints)
{
    Core::PathVariant path;
    path.addPoints({{1, 2}, {3, 4}});
    path.addPolygon(poly({{0, 0}, {10, 0}}));
    FlatPieceEncoder encoder(nullptr);
    const Laser::Sim::FlatPieceReader reader = accepted(encoder.encodePath(path));
    EXPECT_EQ(opcodeNames(reader), (QStringList{"SegmentStart", "MarkPoint", "MarkPoint", "JumpTo", "MarkTo"}));
    EXPECT_EQ(reader.piece().segments.at(0).records.at(2).x(), 3);
}

// Covers encodePath called without parameters. Comparing the whole block also fixes the other
// fields to those of a default MarkParams in which just speed and power were changed.
TEST_F(FlatPieceEncoderTest, DefaultPathParametersAreSpeed1000Power50)
{
    FlatPieceEncoder encoder(nullptr);
    const QByteArray piece = encoder.encodePath(polygonPath(poly({{0, 0}, {10, 0}})));
    const Print::FlatLayerBlock block = blockOf(piece, 80);
    EXPECT_EQ(block.markingSpeed, 1000);
    EXPECT_FLOAT_EQ(block.power, 50.0f);
    Laser::MarkParams defaults;
    defaults.setMarkingSpeed(1000.0);
    defaults.setPower(50.0);
    EXPECT_EQ(block, expectedBlock(defaults));
}

// Two layers whose powers differ, so that a segment's block tells which layer it came from. Layer
// A also asks for three markings, which must not reach the piece.
class FlatPieceEncoderDocumentTest : public FlatPieceEncoderTest {
protected:
    void SetUp() override
    {
        // The base set-up has to be called explicitly, as this override replaces it.
        FlatPieceEncoderTest::SetUp();
        Laser::MarkParams a;
        a.setMarkingCount(3);
        a.setPower(10.0);
        Laser::MarkParams b;
        b.setPower(20.0);
        paramsA = a;
        paramsB = b;
        layerA = doc.addLayer("A", false, a);
        layerB = doc.addLayer("B", false, b);
    }

    PrintTestDocument doc;
    Laser::MarkParams paramsA;
    Laser::MarkParams paramsB;
    int layerA = -1;
    int layerB = -1;
};

// Neighbouring entities of one layer share a segment, and a change of layer opens a new one. The
// order A, A, B, A gives three segments: a3 is not merged back into the first, which would mark it
// before b.
TEST_F(FlatPieceEncoderDocumentTest, LayerRunsBecomeSegments)
{
    doc.addRect("a1", layerA, QRectF(0, 0, 1, 1));
    doc.addRect("a2", layerA, QRectF(2, 0, 1, 1));
    doc.addRect("b", layerB, QRectF(4, 0, 1, 1));
    doc.addRect("a3", layerA, QRectF(6, 0, 1, 1));
    PrintDocument printDocument(doc.document(), 0);

    FlatPieceEncoder encoder(nullptr);
    const QByteArray piece = encoder.encodeDocument(&printDocument);
    const Laser::Sim::FlatPieceReader reader = accepted(piece);
    ASSERT_EQ(reader.piece().segments.size(), 3);
    const auto& segments = reader.piece().segments;
    // Two closed rectangles, then one, then one: 5 records each plus corners.
    EXPECT_EQ(segments.at(0).recordCount, 1u + 2 * 8);
    // Each rectangle takes 8 records: a JumpTo, four MarkTo and three Corner. With one
    // SegmentStart per segment the counts are 17, 9 and 9.
    EXPECT_EQ(segments.at(1).recordCount, 1u + 8);
    EXPECT_EQ(segments.at(2).recordCount, 1u + 8);
    EXPECT_EQ(blockOf(piece, segments.at(0).offset), expectedBlock(paramsA));
    EXPECT_EQ(blockOf(piece, segments.at(1).offset), expectedBlock(paramsB));
    EXPECT_EQ(blockOf(piece, segments.at(2).offset), expectedBlock(paramsA));
    // Checked on its own because expectedBlock sets the count itself; layer A was given 3.
    EXPECT_EQ(blockOf(piece, segments.at(2).offset).markingCount, 1);
    // The copies are already in dots: the first rectangle's far corner.
    EXPECT_EQ(segments.at(0).records.at(2).x(), 500);
    const Print::FlatPieceHeader header = Print::FlatPieceHeader::fromBytes(piece);
    // Three segments still make a single piece, so both piece fields stay 0.
    EXPECT_EQ(header.multiPiece, 0u);
    EXPECT_EQ(header.piecePosition, 0u);
}

TEST_F(FlatPieceEncoderDocumentTest, SourceDataAndExcludedEntitiesAreLeftOut)
{
    auto source = doc.addRect("source", layerA);
    PrintTestDocument::setMarkControl(source.data(), false, -1, true);
    auto excluded = doc.addRect("excluded", layerB);
    excluded->setOutlineExcluded(true);
    PrintDocument printDocument(doc.document(), 0);
    // Both entities are present in the print document, so it is the encoder that leaves them out.
    ASSERT_EQ(printDocument.entities().size(), 2);
    FlatPieceEncoder encoder(nullptr);
    EXPECT_TRUE(encoder.encodeDocument(&printDocument).isEmpty());

    doc.addRect("plain", layerB);
    // A new print document is needed, since the first was built before this rectangle was added.
    PrintDocument withPlain(doc.document(), 0);
    const Laser::Sim::FlatPieceReader reader = accepted(encoder.encodeDocument(&withPlain));
    // The skipped entities leave no empty segment behind, not even for layer A, whose only entity
    // was skipped.
    ASSERT_EQ(reader.piece().segments.size(), 1);
    EXPECT_EQ(blockOf(encoder.encodeDocument(&withPlain), 80), expectedBlock(paramsB));
}

TEST_F(FlatPieceEncoderDocumentTest, ImageIsItsClosedOutlineOnly)
{
    QImage pixels(10, 10, QImage::Format_Indexed8);
    // An indexed image needs its colour table before the pixels mean anything; index 0, used by
    // the fill below, is black.
    pixels.setColorCount(256);
    for (int i = 0; i < 256; ++i)
        pixels.setColor(i, qRgb(i, i, i));
    pixels.fill(0);
    Core::PathVariant path;
    path.addImage(Core::ImagePath(pixels, QTransform::fromScale(0.1, 0.1))); // 1 mm square
    doc.addPath("image", layerA, path);
    PrintDocument printDocument(doc.document(), 0);

    FlatPieceEncoder encoder(nullptr);
    const Laser::Sim::FlatPieceReader reader = accepted(encoder.encodeDocument(&printDocument));
    EXPECT_EQ(opcodeNames(reader), (QStringList{"SegmentStart", "JumpTo", "MarkTo", "Corner", "MarkTo", "Corner",
                                                "MarkTo", "Corner", "MarkTo"}));
    const auto& records = reader.piece().segments.at(0).records;
    // The JumpTo and the last MarkTo meet in one point, which shows that the outline is closed.
    EXPECT_EQ(records.at(1).x(), records.at(8).x());
    EXPECT_EQ(records.at(1).y(), records.at(8).y());
    // The first side may run along either axis and in either direction. One difference is 0, so
    // the sum is the side length: 10 pixels of 0.1 mm are 1 mm, or 500 dots.
    EXPECT_EQ(std::abs(records.at(2).x() - records.at(1).x()) + std::abs(records.at(2).y() - records.at(1).y()), 500);

    // encodePath leaves images out altogether.
    EXPECT_TRUE(encoder.encodePath(path).isEmpty());
}

} // namespace
