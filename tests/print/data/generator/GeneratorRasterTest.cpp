// Raster output: scan runs of grey and one-bit rows, both directions with
// the offset, dot mode, pulse width for the YAG driver and the layer power
// restored after a grey image.
#include "GeneratorHarness.h"

#include "print/data/GeneratorScanRuns.h"

#include "core/ImageHandler.h"
#include "core/ImagePath.h"
#include "laser/LaserDriverParams.h"
#include "laser/YagLaserParams.h"

#include <QImage>

using namespace GenTest;
using Print::ScanRun;

namespace {

int power(unsigned char pixel, int maxPower = 50)
{
    return Core::ImageHandler::imagePixelPower(pixel, maxPower);
}

//! An 8-bit grey image of the given rows.
QImage grayImage(const QList<QByteArray>& rows)
{
    const int width = rows.isEmpty() ? 0 : rows.first().size();
    QImage image(width, rows.size(), QImage::Format_Indexed8);
    QVector<QRgb> table;
    for (int i = 0; i < 256; ++i)
        table.append(qRgb(i, i, i));
    image.setColorTable(table);
    for (int y = 0; y < rows.size(); ++y)
        memcpy(image.scanLine(y), rows.at(y).constData(), size_t(width));
    return image;
}

// ---- Scan runs ----

struct GrayRunCase {
    const char* name;
    QByteArray row;
    int ignore;
    QVector<ScanRun> expected;
};

class GeneratorGrayRunsTest : public ::testing::TestWithParam<GrayRunCase> {};

TEST_P(GeneratorGrayRunsTest, SplitsTheRow)
{
    const QByteArray& row = GetParam().row;
    const QVector<ScanRun> runs = Print::grayScanRuns(reinterpret_cast<const unsigned char*>(row.constData()),
                                                      row.size(), 100, GetParam().ignore);
    ASSERT_EQ(runs.size(), GetParam().expected.size());
    for (int i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].start, GetParam().expected[i].start) << i;
        EXPECT_EQ(runs[i].end, GetParam().expected[i].end) << i;
        EXPECT_EQ(runs[i].power, GetParam().expected[i].power) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, GeneratorGrayRunsTest, ::testing::Values(
    // a power change starts a new run without a gap
    GrayRunCase{"PowerChange", QByteArray::fromHex("FF000080FF"), 0,
                {{1, 3, power(0, 100)}, {3, 4, power(128, 100)}}},
    // a run open at the end of the row ends at the width
    GrayRunCase{"RunToTheEnd", QByteArray::fromHex("FF0000"), 0, {{1, 3, power(0, 100)}}},
    // with ignore 10, 245 and above are blank; 244 marks although its power
    // equals that of the blank 245 before it
    GrayRunCase{"IgnoreLightPixels", QByteArray::fromHex("F5F4F6"), 10, {{1, 2, power(0xF4, 100)}}},
    GrayRunCase{"AllBlank", QByteArray::fromHex("FFFFFF"), 0, {}},
    // a blank pixel between two of one power splits the run
    GrayRunCase{"BlankGap", QByteArray::fromHex("00FF00"), 0, {{0, 1, power(0, 100)}, {2, 3, power(0, 100)}}}),
    CaseName());

TEST(GeneratorMonoRunsTest, BitZeroMarksUnlessIgnored)
{
    // bits 1 0 0 1 0, most significant first
    const unsigned char bits[] = {0x90};
    const QVector<ScanRun> marked = Print::monoScanRuns(bits, 1, 0, 5, 40, 0);
    ASSERT_EQ(marked.size(), 2);
    EXPECT_TRUE((marked[0] == ScanRun{1, 3, 40}));
    EXPECT_TRUE((marked[1] == ScanRun{4, 5, 40}));
    EXPECT_TRUE(Print::monoScanRuns(bits, 1, 0, 5, 40, 1).isEmpty());
}

// ---- Images through the generator ----

struct ImageCase {
    const char* name;
    QList<QByteArray> rows;          // grey values, one array per row
    bool bidirection;
    double offsetDots;               // shift of backward rows
    QStringList expected;            // without SegmentStart
};

class GeneratorGrayImageTest : public GeneratorTest, public ::testing::WithParamInterface<ImageCase> {};

// Ten dots per pixel; layer power 50, pulse width 2.
TEST_P(GeneratorGrayImageTest, WritesScanLines)
{
    gdoc.addLayer(layerParams(50.0));
    Core::ImagePath image(grayImage(GetParam().rows), QTransform::fromScale(10, 10));
    image.setBidirection(GetParam().bidirection);
    image.setBidirectionOffset(GetParam().offsetDots);
    Core::PathVariant path;
    path.addImage(image);
    gdoc.add(ScriptEntity::path(path));
    EXPECT_EQ(generate().content(), GetParam().expected);
}

const QString p0 = QStringLiteral("power %1").arg(power(0));
const QString p128 = QStringLiteral("power %1").arg(power(128));

INSTANTIATE_TEST_SUITE_P(Images, GeneratorGrayImageTest, ::testing::Values(
    // adjacent runs are joined without a jump; the layer power comes back at the end
    ImageCase{"ForwardRow", {QByteArray::fromHex("FF000080FF")}, false, 0.0,
              {"J 10,0", p0, "M 30,0", p128, "M 40,0", "power 50"}},
    // the second row runs backward, shifted by half a column (5 dots)
    ImageCase{"BackwardRowWithOffset", {QByteArray::fromHex("00FFFFFFFF"), QByteArray::fromHex("FF000080FF")},
              true, 5.0, {"J 0,0", p0, "M 10,0", "J 45,10", p128, "M 35,10", p0, "M 15,10", "power 50"}},
    // an empty row does not flip the direction
    ImageCase{"EmptyRowKeepsDirection", {QByteArray::fromHex("00FF"), QByteArray::fromHex("FFFF"),
                                         QByteArray::fromHex("00FF")},
              true, 0.0, {"J 0,0", p0, "M 10,0", "J 10,20", p0, "M 0,20", "power 50"}},
    // with a marked middle row the outer rows run the same way
    ImageCase{"MarkedRowFlipsDirection", {QByteArray::fromHex("00FF"), QByteArray::fromHex("FF00"),
                                          QByteArray::fromHex("00FF")},
              true, 0.0, {"J 0,0", p0, "M 10,0", "J 20,10", p0, "M 10,10", "J 0,20", p0, "M 10,20", "power 50"}},
    // all blank: only the layer power
    ImageCase{"AllBlank", {QByteArray::fromHex("FFFF")}, false, 0.0, {"power 50"}}),
    CaseName());

using GeneratorRasterTest = GeneratorTest;

TEST_F(GeneratorRasterTest, DotModeWritesDotTimeAndDots)
{
    gdoc.addLayer(layerParams(50.0));
    Core::ImagePath image(grayImage({QByteArray::fromHex("0000")}), QTransform::fromScale(10, 10));
    image.setDotMode(true);
    image.setDotTime(0.05);
    Core::PathVariant path;
    path.addImage(image);
    gdoc.add(ScriptEntity::path(path));
    EXPECT_EQ(generate().content(), QStringList({"dottime 50", "J 0,0", p0, "D 20,0", "power 50"}));
}

TEST_F(GeneratorRasterTest, YagDriverWritesPulseWidthInsteadOfPower)
{
    Laser::LaserDriverParams driver;
    driver.setDriverType(Laser::LaserDriverParams::YAG);
    Laser::YagLaserParams yag;
    yag.setPulseReplacePower(true);
    driver.setYagParams(yag);
    Laser::LaserConfig::instance()->setLaserDriverParams(driver);

    gdoc.addLayer(layerParams(50.0));
    Core::ImagePath image(grayImage({QByteArray::fromHex("FF000080FF")}), QTransform::fromScale(10, 10));
    Core::PathVariant path;
    path.addImage(image);
    gdoc.add(ScriptEntity::path(path));
    EXPECT_EQ(generate().content(), QStringList({"J 10,0", "pulse 2", "M 30,0", "pulse 2", "M 40,0", "power 50"}));
}

struct MonoCase {
    const char* name;
    double layerPower;
    QStringList expected;
};

class GeneratorMonoImageTest : public GeneratorTest, public ::testing::WithParamInterface<MonoCase> {};

TEST_P(GeneratorMonoImageTest, MarksSetPixelsAtTheLayerPower)
{
    gdoc.addLayer(layerParams(GetParam().layerPower));
    QImage mono(4, 1, QImage::Format_Mono);
    mono.fill(1);
    mono.setPixel(1, 0, 0);
    mono.setPixel(2, 0, 0);
    Core::PathVariant path;
    path.addImage(Core::ImagePath(mono, QTransform::fromScale(10, 10)));
    gdoc.add(ScriptEntity::path(path));
    EXPECT_EQ(generate().content(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Powers, GeneratorMonoImageTest, ::testing::Values(
    // no power records for one-bit images
    MonoCase{"LayerPower", 50.0, {"J 10,0", "M 30,0"}},
    // a power that truncates to 0 marks nothing
    MonoCase{"PowerBelowOne", 0.5, {}}),
    CaseName());

TEST_F(GeneratorRasterTest, DotModeImageIsCutAtThePointLimit)
{
    gdoc.addLayer(layerParams(50.0));
    // 12 rows of one dark pixel: jump, power, dot per row
    QList<QByteArray> rows;
    for (int i = 0; i < 12; ++i)
        rows.append(QByteArray::fromHex("00"));
    Core::ImagePath image(grayImage(rows), QTransform::fromScale(10, 10));
    image.setDotMode(true);
    image.setDotTime(0.05);
    Core::PathVariant path;
    path.addImage(image);
    gdoc.add(ScriptEntity::path(path));
    const RunResult whole = generate();
    const RunResult split = generate(10);
    ASSERT_GE(split.infos.size(), 3);
    EXPECT_EQ(split.content(), whole.content());
    // a dot is not a path: the cut does not continue one
    EXPECT_EQ(split.infos.first().continuesPath, 0u);
}

} // namespace
