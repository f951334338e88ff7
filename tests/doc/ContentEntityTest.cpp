/*
 * Checks how text, barcode and image entities turn their content into geometry, and what the
 * document summary says about them. Entities are built with DocBuilder or read from example
 * documents, then changed, rebuilt or advanced through a DataUpdateRecorder, and their paths and
 * content are compared. For text, a setter alone does not alter the geometry; rebuild() takes the
 * new settings over. Clones play the part of print copies: they advance and receive fills without
 * touching their source.
 */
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

// Without VX_SOURCE_DIR the path is relative to the working directory, so the tests then have to
// run from the directory that holds examples/.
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
        // The y axis points up while QRectF calls the smaller y its top, so top() is the baseline
        // and bottom() the cap height.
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
    // Both contours have to be in the same group: two groups of one contour each would separate
    // the hole from the shape it belongs to.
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
    // Counted while the text is still "1", as the yardstick for the advanced text.
    const int strokesOf1 = text->pathVariant().toPolygonList().size();
    DataUpdateRecorder rec;
    bool changed = false;
    // Ten steps of 1 from 1 give 11, two glyphs of the kind counted above, hence twice the strokes
    // below.
    ASSERT_TRUE(text->updateData(&rec, 10, &changed)); // "11"
    EXPECT_TRUE(changed);
    EXPECT_EQ(text->contentText(), QStringLiteral("11"));
    EXPECT_EQ(text->pathVariant().toPolygonList().size(), 2 * strokesOf1);
    // A copy advances on its own.
    std::unique_ptr<Entity> copy(text->clone());
    // The clone starts from the source's current 11, not from the serial's start value, so one
    // step takes it to 12. The null pointer means that the changed flag is not wanted.
    copy->updateData(&rec, 1, nullptr);
    EXPECT_EQ(copy->contentText(), QStringLiteral("12"));
    EXPECT_EQ(text->contentText(), QStringLiteral("11"));
    EXPECT_TRUE(text->hasUpdateData());
    EXPECT_FALSE(text->hasRandomCode());
}

TEST(TextEntity, GeometryIsTheLayoutOfTheTextLastTaken)
{
    // The geometry is laid out on request: a copy advanced past its source
    // shows its own new text, the source keeps its own, and a setting
    // changed without a rebuild leaves the geometry as it was taken.
    auto fresh = [](const char* content, double height) {
        // Builds the reference from fixed text on an entity of its own, so a match depends on
        // content and height alone and not on serials or cloning. EXPECT is used because ASSERT
        // cannot return from a function that has a result.
        TextEntity t;
        t.setContent(VariableText({VariableSegment::fixed(QString::fromLatin1(content))}));
        t.setHeight(height);
        EXPECT_TRUE(t.rebuild());
        return t.pathVariant();
    };
    DocBuilder b;
    auto text = b.addSerialText(QString(), 41, 1, 100, 0, false);
    text->setHeight(5.0);
    ASSERT_TRUE(text->rebuild());
    std::unique_ptr<Entity> copy(text->clone());
    DataUpdateRecorder rec;
    // The copy moves on to 42 before the test asks either entity for its geometry, so a layout
    // made on request has to use each entity's own text.
    ASSERT_TRUE(copy->updateData(&rec, 1, nullptr));
    struct Case
    {
        const char* name;
        const Entity* entity;
        const char* content;
    };
    const Case cases[] = {{"source keeps 41", text.data(), "41"}, {"copy shows 42", copy.get(), "42"}};
    for (const Case& c : cases) {
        EXPECT_EQ(c.entity->contentText(), QString::fromLatin1(c.content)) << c.name;
        EXPECT_EQ(c.entity->pathVariant(), fresh(c.content, 5.0)) << c.name;
        // Guards the comparison above: if paths compared equal whatever the height, that check
        // would pass for nothing.
        EXPECT_NE(c.entity->pathVariant(), fresh(c.content, 6.0)) << c.name;
    }
    // The new height waits for rebuild(): the paths still match 5 mm after the setter and match 6
    // mm only after the rebuild.
    text->setHeight(6.0);
    EXPECT_EQ(text->pathVariant(), fresh("41", 5.0));
    ASSERT_TRUE(text->rebuild());
    EXPECT_EQ(text->pathVariant(), fresh("41", 6.0));
    EXPECT_EQ(text->glyphBounds().size(), 2);

    // A height that cannot be laid out leaves no geometry.
    text->setHeight(0.0);
    QString error;
    // Unlike a setting that waits for its rebuild, a failed rebuild also drops the 6 mm layout
    // taken before, so no outdated geometry can be marked.
    EXPECT_FALSE(text->rebuild(&error));
    EXPECT_TRUE(error.contains(QLatin1String("not positive"))) << error.toStdString();
    EXPECT_TRUE(text->pathVariant().isEmpty());
    EXPECT_TRUE(text->glyphBounds().isEmpty());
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
        // One outline per dark module would give exactly this many polygons, so any merging shows
        // as a smaller number.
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
    // A Data Matrix has two solid edges and two with alternating modules, so its dark modules
    // reach all four sides and the region spans n modules. At 0.5 mm that makes n / 2 mm.
    const int n = code->modules().size(); // square symbol
    const QRectF r = code->regionRect();
    // Dark modules only: the region is the symbol without its quiet zone.
    EXPECT_NEAR(r.width(), n * 0.5, 1e-6);
    // The symbol's origin lies at the outer edge of the quiet zone, so the first dark column
    // starts that many modules further right.
    EXPECT_NEAR(r.left(), code->quietZone() * 0.5, 1e-6);
    // Letters cannot become an EAN-13: refused, the old content stays.
    auto ean = b.addBarcode(QStringLiteral("400638133393"), BarcodeEntity::Ean13);
    // A refused text must not be half taken over: the call returns false and the twelve digits set
    // before are still the content.
    EXPECT_FALSE(ean->setTextData(1, QStringLiteral("ABC")));
    EXPECT_EQ(ean->contentText(), QStringLiteral("400638133393"));
}

// The default fill of a barcode: lines that overlap with the layer's spot,
// never a gap wider than a tenth of a module, lines along the bars of 1-D
// codes.
TEST(BarcodeEntity, DefaultFillFollowsModuleAndSpot)
{
    struct Case
    {
        const char* name;
        BarcodeEntity::Symbology symbology;
        const char* text;
        double moduleMm;
        double spotMm;
        double spacingMm;
        double angle;
    };
    // The spacing is 0.8 of the spot, so 0.05 gives 0.04 and 0.03 gives 0.024. It is held between
    // a fiftieth and a fifth of the module: for a 0.15 spot, 0.12 is cut to 0.2 / 5 = 0.04, and
    // for a 0.001 spot, 0.0008 is raised to 0.5 / 50 = 0.01. With no known spot it is a tenth of
    // the module, 0.05. The 1-D codes are filled at 90 degrees.
    const Case cases[] = {
        {"dataMatrixSpot50um", BarcodeEntity::DataMatrix, "SN0001", 0.5, 0.05, 0.04, 0},
        {"qrSpot30um", BarcodeEntity::QrCode, "HELLO", 0.3, 0.03, 0.024, 0},
        {"code128AlongTheBars", BarcodeEntity::Code128, "ABC-123", 0.25, 0.05, 0.04, 90},
        {"ean13AlongTheBars", BarcodeEntity::Ean13, "400638133393", 0.33, 0.04, 0.032, 90},
        {"spotUnknown", BarcodeEntity::DataMatrix, "SN0001", 0.5, 0.0, 0.05, 0},
        {"spotNearTheModule", BarcodeEntity::DataMatrix, "SN0001", 0.2, 0.15, 0.04, 0},      // a fifth of it
        {"spotTiny", BarcodeEntity::DataMatrix, "SN0001", 0.5, 0.001, 0.01, 0},             // a fiftieth
    };
    for (const Case& c : cases) {
        DocBuilder b;
        auto code = b.addBarcode(QString::fromLatin1(c.text), c.symbology, c.moduleMm);
        const QList<FillMarkData> fills = code->printFills(c.spotMm);
        ASSERT_EQ(fills.size(), 1) << c.name;
        const Fill::FillData f = fills.first().fillData();
        EXPECT_TRUE(f.enable()) << c.name;
        EXPECT_FALSE(fills.first().markParams().enable()) << c.name << ": marked with the layer's parameters";
        EXPECT_NEAR(f.spacing(), c.spacingMm, 1e-9) << c.name;
        EXPECT_EQ(f.rotateAngle(), c.angle) << c.name;
        EXPECT_EQ(f.loopType(), int(Fill::FillData::SeparateIslands)) << c.name;
        // The gap is the spacing less the spot. The spotUnknown row sits right on the limit, 0.05
        // - 0 against 0.5 / 10, so the comparison needs its small tolerance.
        EXPECT_LE(BarcodeEntity::fillGap(f, c.spotMm), c.moduleMm / 10 + 1e-9) << c.name;
    }
}

TEST(BarcodeEntity, OwnFillOrOutlineReplacesTheDefault)
{
    DocBuilder b;
    auto code = b.addBarcode(QStringLiteral("SN0001"), BarcodeEntity::DataMatrix, 0.5);
    Fill::FillData own;
    own.setEnable(true);
    // Spacing and angle both differ from the default's 0.04 and 0, so the equality below can only
    // hold if the code's own fill is used.
    own.setSpacing(0.03);
    own.setRotateAngle(45);
    code->setFillMarkDatas({FillMarkData(own, Laser::SubMarkParams())});
    ASSERT_EQ(code->printFills(0.05).size(), 1);
    EXPECT_EQ(code->printFills(0.05).first().fillData(), own);

    // A fill switched off counts as none: the code is still filled.
    Fill::FillData off = own;
    off.setEnable(false);
    code->setFillMarkDatas({FillMarkData(off, Laser::SubMarkParams())});
    // The default takes the place of the switched-off fill and is not added to it, so there is
    // still one entry.
    ASSERT_EQ(code->printFills(0.05).size(), 1);
    EXPECT_EQ(code->printFills(0.05).first().fillData().loopType(), int(Fill::FillData::SeparateIslands));

    code->setOutline(true);
    EXPECT_TRUE(code->printFills(0.05).isEmpty());
    std::unique_ptr<Entity> copy(code->clone());
    // The cast holds because the clone of a barcode is a barcode. applyDefaultFill() writes the
    // default into the entity, whereas printFills() only reports what would be used.
    static_cast<BarcodeEntity*>(copy.get())->applyDefaultFill(0.05);
    EXPECT_TRUE(copy->validFillMarkDatas().isEmpty()) << "an outline stays hollow on the print copy";
    code->setOutline(false);
    // A new clone is needed: the first one was taken while the outline setting was on and keeps
    // it.
    copy.reset(code->clone());
    static_cast<BarcodeEntity*>(copy.get())->applyDefaultFill(0.05);
    EXPECT_EQ(copy->validFillMarkDatas().size(), 1);
    // The live code holds only the switched-off fill, which does not count as valid, so the list
    // stays empty even though its copy was filled.
    EXPECT_TRUE(code->validFillMarkDatas().isEmpty()) << "the live entity keeps its own fills";
}

// A serial that grows out of what the symbology takes stops the run with
// status 8, naming the code and its content.
TEST(BarcodeEntity, VariableContentTheSymbologyRefusesIsNotPrintable)
{
    DocBuilder b;
    auto code = b.addBarcode(QStringLiteral("x"), BarcodeEntity::Ean13, 0.33);
    code->setName(QStringLiteral("box code"));
    // The serial is the twelfth digit. Its step from 9 to 10 adds a digit, which turns a
    // twelve-digit content into a thirteen-digit one.
    VariableSegment serial = VariableSegment::serial(9, 1, 0, 0, false);
    serial.setSerialEnd(0, false);
    // Eleven fixed digits and the 9 make 400638133399, which EAN-13 completes with a check digit.
    // One step later the content is 4006381333910, whose last digit is read as the check digit: 20
    // + 3 x 21 = 83 calls for 7, not 0.
    code->setContent(VariableText({VariableSegment::fixed(QStringLiteral("40063813339")), serial}));
    ASSERT_TRUE(code->rebuild()) << "twelve digits";
    DataUpdateRecorder recorder;
    EXPECT_FALSE(code->updateData(&recorder, 1, nullptr)) << "13 digits, check digit 0 where 7 is right";
    // The status is a set of flags, so the bit is tested and not the whole value.
    EXPECT_TRUE(recorder.status() & DataUpdateRecorder::ContentNotPrintable);
    EXPECT_TRUE(recorder.errorText().startsWith(QLatin1String("barcode \"box code\": ")))
        << recorder.errorText().toStdString();
    EXPECT_TRUE(recorder.errorText().contains(QLatin1String("\"4006381333910\"")))
        << recorder.errorText().toStdString();
    DataUpdateRecorder check;
    // The return values run opposite ways: updateData() gives false on the refusal,
    // checkUpdateEnd() gives true. The fresh recorder shows that the check sets the flag by
    // itself.
    EXPECT_TRUE(code->checkUpdateEnd(&check, 1));
    EXPECT_TRUE(check.status() & DataUpdateRecorder::ContentNotPrintable);
}

TEST(DocumentSummary, WarnsAboutHollowAndGappyCodes)
{
    DocBuilder b;
    const int layer = b.addLayer(QStringLiteral("spot 0.05"));
    // This is a copy of the layer's parameters; the new spot takes effect only through
    // setMarkParams() below.
    Laser::MarkParams params = b.layer(layer)->markParams();
    params.setDotDiameter(0.05);
    b.layer(layer)->setMarkParams(params);
    // Must stay without a warning: the default fill for a 0.05 spot has 0.04 spacing, so its lines
    // overlap.
    auto filledByDefault = b.addBarcode(QStringLiteral("SN1"), BarcodeEntity::DataMatrix, 0.5, layer);
    auto hollow = b.addBarcode(QStringLiteral("SN2"), BarcodeEntity::DataMatrix, 0.5, layer);
    hollow->setOutline(true);
    auto gappy = b.addBarcode(QStringLiteral("SN3"), BarcodeEntity::QrCode, 0.5, layer);
    gappy->setName(QStringLiteral("wide"));
    Fill::FillData wide;
    wide.setEnable(true);
    wide.setSpacing(0.11); // 0.06 between the lines of a 0.05 spot: more than 0.05
    gappy->setFillMarkDatas({FillMarkData(wide, Laser::SubMarkParams())});
    auto justRight = b.addBarcode(QStringLiteral("SN4"), BarcodeEntity::QrCode, 0.5, layer);
    Fill::FillData edge = wide;
    // A gap of exactly a tenth of the module is still allowed, so the limit itself must not raise
    // a warning, not even through rounding of 0.1 - 0.05.
    edge.setSpacing(0.1); // gap 0.05, a tenth exactly
    justRight->setFillMarkDatas({FillMarkData(edge, Laser::SubMarkParams())});

    const QStringList warnings = DocumentSummary::warnings(*b.document());
    // Exactly two, in the order the codes were added: the hollow one and the gappy one. ASSERT is
    // needed because both entries are read by index below.
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].startsWith(QStringLiteral("barcode [%1] is marked as module outlines only")
                                           .arg(hollow->getID())))
        << warnings[0].toStdString();
    EXPECT_TRUE(warnings[1].startsWith(QStringLiteral("barcode [%1] \"wide\": its fill (spacing 0.110 mm, spot "
                                                      "0.050 mm) leaves gaps of 0.060 mm")
                                           .arg(gappy->getID())))
        << warnings[1].toStdString();
    // The described default can be worked out from the layer: 0.8 x 0.050 = 0.040 mm. Loop type 3
    // is the number behind SeparateIslands.
    const QString s = DocumentSummary::describe(*b.document());
    EXPECT_TRUE(s.contains(QLatin1String("fill: spacing 0.040 mm, loop type 3, angle 0.000 (default for module "
                                         "0.500 mm, spot 0.050 mm)")))
        << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("marked as module outlines (no fill)"))) << s.toStdString();
    (void)filledByDefault;
}

TEST(ImageEntity, GrayAndMonoImagesWithPixelToMmTransform)
{
    QString error;
    auto doc = DocumentReader::read(examplePath("grayscale-image.vxdoc"), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // dynamicCast gives a null pointer for a missing name as well as for an entity of another
    // kind; the assertion after it covers both.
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
    // Maps pixels to mm at a pitch of 0.2. Columns count from their edge, so x runs from -10 at
    // column 0 to -10 + 100 x 0.2 = 10 at column 100. Rows count from their centre, so row 0 lies
    // at 5 - 0.1 = 4.9 and row 49 at 4.9 - 49 x 0.2 = -4.9.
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
    // An offset left in mm would be a hundred times too small next to the scaled coordinates: 0.02
    // has to become 2.
    EXPECT_NEAR(dots.bidirectionOffset(), 0.02 * 100.0, 1e-9);
    EXPECT_NEAR(dots.coordinate().map(QPointF(0, 0)).x(), -1000.0, 1e-6);

    const Core::ImagePath monoPath = mono->pathVariant().toImages().first();
    EXPECT_TRUE(monoPath.isDotMode());
    EXPECT_NEAR(monoPath.dotTime(), 0.05, 1e-12);
    // Dark pixels are bit 0: the dark disc at the left of the picture.
    const QImage m = mono->image();
    // Both pixels lie in the middle row: column 25 falls inside the disc, column 99 on the light
    // right edge.
    EXPECT_EQ(m.pixelIndex(25, 25), 0);
    EXPECT_EQ(m.pixelIndex(99, 25), 1);
}

TEST(DocumentSummary, TellsWhatPrints)
{
    QString error;
    auto doc = DocumentReader::read(examplePath("groups-and-layers.vxdoc"), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    // The description is searched for fragments, so other lines can change without breaking the
    // test; each check prints the full text when it fails.
    const QString s = DocumentSummary::describe(*doc);
    EXPECT_TRUE(s.contains(QLatin1String("Layers (3):"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[3] \"switched off\" switched off"))) << s.toStdString();
    // The group is listed as an entity, but its members do the marking, so the summary has to say
    // so for both sides.
    EXPECT_TRUE(s.contains(QLatin1String("[20] Object group \"badge\", layer 1"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("prints through its members"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[22] Text \"label\", layer 2, text \"VX\""))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[42] Path \"not marked\", layer 3"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("not printed (layer switched off)"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("[31] Path, layer 1"))) << s.toStdString();
    EXPECT_TRUE(s.contains(QLatin1String("not printed (part of its group)"))) << s.toStdString();
    // The 40 mm line and points of group 30 (-20..20) hold the frame; the date text reaches further right.
    EXPECT_TRUE(s.contains(QLatin1String("Document region: (-20.000, -20.000) - ("))) << s.toStdString();
    // Only the height, -20 to 20, is fixed here. The width and the right edge are left out because
    // they depend on the date text.
    EXPECT_TRUE(s.contains(QLatin1String(" x 40.000 mm\n"))) << s.toStdString();
}
