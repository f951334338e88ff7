#include "DocBuilder.h"

#include "core/ImagePath.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocumentReader.h"
#include "doc/DocumentSummary.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"

#include <QDir>

#include <gtest/gtest.h>

#include <cmath>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

QString examplePath(const char* name)
{
    return QDir(qEnvironmentVariable("VX_SOURCE_DIR", QStringLiteral("."))).filePath(QStringLiteral("examples/")
                                                                                   + QLatin1String(name));
}

} // namespace

TEST(TextEntity, GlyphBoundsOfAKnownString)
{
    // "HI" in the single-stroke font at 10 mm cap height: both glyphs stand
    // on the baseline and reach the cap height; I lies right of H.
    DocBuilder b;
    auto text = b.addText(QStringLiteral("HI"), 10.0);
    const QVector<QRectF> glyphs = text->glyphBounds();
    ASSERT_EQ(glyphs.size(), 2);
    for (const QRectF& g : glyphs) {
        EXPECT_NEAR(g.top(), 0.0, 1e-6);
        EXPECT_NEAR(g.bottom(), 10.0, 1e-6);
    }
    EXPECT_GT(glyphs[1].left(), glyphs[0].right());
    // H has three strokes, I one; all open.
    const Core::PolygonList strokes = text->pathVariant().toPolygonList();
    EXPECT_EQ(strokes.size(), 4);
    EXPECT_NEAR(text->regionRect().height(), 10.0, 1e-6);
    // Moving the entity moves the strokes.
    const QRectF before = text->regionRect();
    text->move(QPointF(3, 4));
    EXPECT_NEAR(text->regionRect().left(), before.left() + 3, 1e-9);
    EXPECT_NEAR(text->regionRect().top(), before.top() + 4, 1e-9);
}

TEST(TextEntity, OutlineFontGivesClosedContoursInOneFillGroup)
{
    TextEntity text;
    text.setFontType(TextEntity::OutlineFontType);
    text.setContent(VariableText({VariableSegment::fixed(QStringLiteral("O"))}));
    text.setHeight(8.0);
    ASSERT_TRUE(text.rebuild());
    const QList<Core::PolygonList> groups = text.pathVariant().toPolygonLists();
    ASSERT_EQ(groups.size(), 1);
    ASSERT_EQ(groups.first().size(), 2); // outer contour and hole
    for (const QPolygonF& p : groups.first())
        EXPECT_EQ(p.first(), p.last());
}

TEST(TextEntity, SerialAdvancesTheGeometry)
{
    DocBuilder b;
    auto text = b.addSerialText(QString(), 1, 1, 100, 0, false);
    const int strokesOf1 = text->pathVariant().toPolygonList().size();
    DataUpdateRecorder rec;
    bool changed = false;
    ASSERT_TRUE(text->updateData(&rec, 10, &changed)); // "11"
    EXPECT_TRUE(changed);
    EXPECT_EQ(text->contentText(), QStringLiteral("11"));
    EXPECT_EQ(text->pathVariant().toPolygonList().size(), 2 * strokesOf1);
    // A copy advances on its own.
    std::unique_ptr<Entity> copy(text->clone());
    copy->updateData(&rec, 1, nullptr);
    EXPECT_EQ(copy->contentText(), QStringLiteral("12"));
    EXPECT_EQ(text->contentText(), QStringLiteral("11"));
    EXPECT_TRUE(text->hasUpdateData());
    EXPECT_FALSE(text->hasRandomCode());
}

TEST(BarcodeEntity, ModulesBecomeMergedClosedPolygons)
{
    struct Case
    {
        const char* name;
        BarcodeEntity::Symbology symbology;
        const char* text;
    };
    const Case cases[] = {
        {"dataMatrix", BarcodeEntity::DataMatrix, "SN0001"}, // 2-D, square modules
        {"qr", BarcodeEntity::QrCode, "HELLO"},              // 2-D with finder patterns
        {"code128", BarcodeEntity::Code128, "ABC-123"},      // 1-D bars
    };
    for (const Case& c : cases) {
        DocBuilder b;
        auto code = b.addBarcode(QString::fromLatin1(c.text), c.symbology, 0.5);
        ASSERT_FALSE(code->modules().isEmpty()) << c.name;
        int dark = 0;
        for (const QBitArray& row : code->modules())
            dark += row.count(true);
        const QList<Core::PolygonList> groups = code->pathVariant().toPolygonLists();
        ASSERT_EQ(groups.size(), 1) << c.name;
        // Neighbours merged: fewer outlines than dark modules.
        EXPECT_LT(groups.first().size(), dark) << c.name;
        for (const QPolygonF& p : groups.first())
            EXPECT_EQ(p.first(), p.last()) << c.name;
        EXPECT_EQ(code->contentText(), QString::fromLatin1(c.text)) << c.name;
    }
}

TEST(BarcodeEntity, SymbolSizeFollowsModulesAndQuietZone)
{
    DocBuilder b;
    auto code = b.addBarcode(QStringLiteral("SN0001"), BarcodeEntity::DataMatrix, 0.5);
    const int n = code->modules().size(); // square symbol
    const QRectF r = code->regionRect();
    // Dark modules only: the region is the symbol without its quiet zone.
    EXPECT_NEAR(r.width(), n * 0.5, 1e-6);
    EXPECT_NEAR(r.left(), code->quietZone() * 0.5, 1e-6);
    // Letters cannot become an EAN-13: refused, the old content stays.
    auto ean = b.addBarcode(QStringLiteral("400638133393"), BarcodeEntity::Ean13);
    EXPECT_FALSE(ean->setTextData(1, QStringLiteral("ABC")));
    EXPECT_EQ(ean->contentText(), QStringLiteral("400638133393"));
}

TEST(ImageEntity, GrayAndMonoImagesWithPixelToMmTransform)
{
    QString error;
    auto doc = DocumentReader::read(examplePath("grayscale-image.vxdoc"), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    auto gray = doc->storage()->queryEntityByName(QStringLiteral("gradient")).dynamicCast<ImageEntity>();
    auto mono = doc->storage()->queryEntityByName(QStringLiteral("dithered")).dynamicCast<ImageEntity>();
    ASSERT_TRUE(gray && mono);

    // 20 x 10 mm at 5 pixels per mm.
    EXPECT_EQ(gray->image().format(), QImage::Format_Indexed8);
    EXPECT_EQ(gray->image().size(), QSize(100, 50));
    EXPECT_EQ(mono->image().format(), QImage::Format_Mono);
    // Height from the aspect ratio of the 64 x 32 picture.
    EXPECT_EQ(mono->image().size(), QSize(100, 50));

    const QList<Core::ImagePath> images = gray->pathVariant().toImages();
    ASSERT_EQ(images.size(), 1);
    const QTransform t = images.first().coordinate();
    // Column 0 at the left edge, row 0 at the top (centre of the row), y up.
    EXPECT_NEAR(t.map(QPointF(0, 0)).x(), -10.0, 1e-9);
    EXPECT_NEAR(t.map(QPointF(0, 0)).y(), 5.0 - 0.1, 1e-9);
    EXPECT_NEAR(t.map(QPointF(100, 49)).x(), 10.0, 1e-9);
    EXPECT_NEAR(t.map(QPointF(100, 49)).y(), -5.0 + 0.1, 1e-9);
    EXPECT_TRUE(images.first().isBidirection());
    EXPECT_EQ(images.first().ignoreLowerGrayscaleValue(), 10);
    EXPECT_NEAR(gray->regionRect().width(), 20.0, 1e-9);

    // Scaled to dots, the bidirection offset (mm) scales along.
    gray->scale(100.0, QPointF(0, 0));
    const Core::ImagePath dots = gray->pathVariant().toImages().first();
    EXPECT_NEAR(dots.bidirectionOffset(), 0.02 * 100.0, 1e-9);
    EXPECT_NEAR(dots.coordinate().map(QPointF(0, 0)).x(), -1000.0, 1e-6);

    const Core::ImagePath monoPath = mono->pathVariant().toImages().first();
    EXPECT_TRUE(monoPath.isDotMode());
    EXPECT_NEAR(monoPath.dotTime(), 0.05, 1e-12);
    // Dark pixels are bit 0: the dark disc at the left of the picture.
    const QImage m = mono->image();
    EXPECT_EQ(m.pixelIndex(25, 25), 0);
    EXPECT_EQ(m.pixelIndex(99, 25), 1);
}

TEST(DocumentSummary, TellsWhatPrints)
{
    QString error;
    auto doc = DocumentReader::read(examplePath("groups-and-layers.vxdoc"), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const QString s = DocumentSummary::describe(*doc);
    EXPECT_TRUE(s.contains(QLatin1String("Layers (3):"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[3] \"switched off\" switched off"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[20] Object group \"badge\", layer 1"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("prints through its members"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[22] Text \"label\", layer 2, text \"VX\""))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[42] Path \"not marked\", layer 3"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("not printed (layer switched off)"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[31] Path, layer 1"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("not printed (part of its group)"))) << s.toStdString();
    // The 40 mm line and points of group 30 (-20..20) hold the frame; the date text reaches further right.
    EXPECT_TRUE(s.contains(QLatin1String("Document region: (-20.000, -20.000) - ("))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String(" x 40.000 mm\n"))) << s.toStdString();
}
