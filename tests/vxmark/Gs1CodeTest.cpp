// GS1 codes from document to read-back: element strings that load or are
// refused with their identifier and rule, valid ones decoded by ZXing as GS1
// with the same element strings, a serial that outgrows its identifier at a
// mark, and the human-readable line marked under the bars.
#include "CodeVerifier.h"
#include "VxmarkProcess.h"

#include "doc/BarcodeEntity.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/DocumentReader.h"
#include "doc/Storage.h"
#include "doc/content/BarcodeGeometry.h"

#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Doc::BarcodeEntity;
using Doc::BarcodeGeometry;
using VxMark::CodeCheck;
using VxMark::CodeVerifier;
using VxMark::ExpectedCode;
using VxMark::RenderFrame;

namespace {

// GS1 codes are tested at two levels. The first works in memory: a code is loaded or encoded, its
// polygons are drawn straight into an image, and CodeVerifier reads that image against an
// ExpectedCode. Tests that want a mismatch draw one code and then fill in by hand what was
// supposedly sent, so that the two differ. The second level writes a document, runs the program on
// it and looks at its output or at a rendered picture.
constexpr double kPxPerModule = 10.0;

// One barcode entity (id 2) in a document; KEYS and SEGMENTS filled in.
QByteArray codeDocument(const char* keys, const char* segments)
{
    // keys is pasted between two commas, so it must hold at least one member and carry no comma at
    // either end. segments is a whole JSON array.
    return QByteArray(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "barcode", "id": 2, "layer": 1, "moduleSize": 0.5, )")
        + keys + R"(, "segments": )" + segments + "}]}";
}

// The dark modules of a code filled black on white, as a marked code reads.
struct Drawn
{
    // The three arguments of CodeVerifier::check: the picture, where it lies in field millimetres,
    // and what should be read from it. draw fills in the geometry only; symbology, text and the
    // GS1 flag are left to the caller.
    QImage image;
    RenderFrame frame;
    ExpectedCode sent;
};

Drawn draw(const QVector<QPolygonF>& polygons, double moduleMm)
{
    QPainterPath modules;
    // With the odd-even rule an outline inside another one cuts a hole whatever its direction, so
    // light areas enclosed by dark modules stay white.
    modules.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& p : polygons)
        modules.addPolygon(p);
    Drawn d;
    d.sent.boundsMm = modules.boundingRect();
    d.sent.moduleMm = moduleMm;
    // Leaves a blank margin of 8 modules on every side, as readers need a quiet zone around a
    // code.
    d.frame.regionMm = d.sent.boundsMm.adjusted(-8 * moduleMm, -8 * moduleMm, 8 * moduleMm, 8 * moduleMm);
    // Ties the scale to the module, so that codes of any size get 10 pixels per module: 0.5 mm
    // modules give 20 px/mm.
    d.frame.pxPerMm = kPxPerModule / moduleMm;
    d.image = QImage(int(d.frame.regionMm.width() * d.frame.pxPerMm), int(d.frame.regionMm.height() * d.frame.pxPerMm),
                     QImage::Format_RGB32);
    d.image.fill(Qt::white);
    // The left transform is applied first. QRectF::bottom() is the largest y, which is the upper
    // edge when y points up, so that edge moves to row 0 and the negative scale turns y downwards:
    // at 20 px/mm a point 1 mm below it lands in row 20.
    const QTransform toImage = QTransform::fromTranslate(-d.frame.regionMm.left(), -d.frame.regionMm.bottom())
        * QTransform::fromScale(d.frame.pxPerMm, -d.frame.pxPerMm);
    QPainter painter(&d.image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(toImage.map(modules), Qt::black);
    // Ends painting before d is returned, because the image may be moved out while the local
    // painter still exists.
    painter.end();
    return d;
}

Drawn drawEntity(const BarcodeEntity& code)
{
    // value(0) gives an empty list when the entity has no path, instead of reading past the end.
    Drawn d = draw(code.pathVariant().toPolygonLists().value(0), code.moduleSize());
    // The cast through int relies on the entity's symbology enum and BarcodeGeometry::Type using
    // the same numbers; a new symbology must keep the two in step.
    d.sent.symbology = BarcodeGeometry::typeName(BarcodeGeometry::Type(int(code.symbology())));
    d.sent.text = code.contentText();
    d.sent.gs1 = code.isGs1();
    return d;
}

// loads decides how expected is used: as content and read-back text when true, as the complete
// error message when false.
struct Gs1Row
{
    const char* name;
    const char* keys;
    const char* segments;
    const char* expected; // element strings read back, or the load message
    bool loads;
};

void PrintTo(const Gs1Row& row, std::ostream* os) { *os << row.name; }

class Gs1Document : public ::testing::TestWithParam<Gs1Row> {};

TEST_P(Gs1Document, LoadsAndReadsBackAsGs1OrIsRefusedNamingTheRule)
{
    const Gs1Row& row = GetParam();
    QString error;
    // The name given here is what the error messages start with; no file of that name is opened,
    // since the bytes are passed in.
    auto doc = Doc::DocumentReader::readData(codeDocument(row.keys, row.segments), QStringLiteral("gs1.vxdoc"),
                                             QString(), &error);
    if (!row.loads) {
        EXPECT_FALSE(doc);
        // Compared as a whole, so the place, the identifier, the rule and the quoted value all
        // have to match.
        EXPECT_EQ(error, QLatin1String(row.expected));
        return;
    }
    ASSERT_TRUE(doc) << error.toStdString();
    const auto code = doc->storage()->queryEntity(2).dynamicCast<BarcodeEntity>();
    ASSERT_TRUE(code);
    // Checked before the drawing, so that wrong content is told apart from a code that reads back
    // wrongly.
    EXPECT_EQ(code->contentText(), QLatin1String(row.expected));
    const Drawn d = drawEntity(*code);
    const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
    EXPECT_EQ(check.verdict, CodeCheck::Verified) << check.why.toStdString();
    EXPECT_EQ(check.text, QLatin1String(row.expected));
}

// Joins adjacent string literals, so t has to be a literal itself and not a variable.
#define VX_FIXED(t) "[{\"type\": \"fixed\", \"text\": \"" t "\"}]"

// The GTIN's check digit follows from 0950110153000: weighted 3, 1, 3, 1 and so on from the left,
// the digits add up to 47, and 3 are missing to 50. So a final 3 loads, a 4 is refused, and "auto"
// appends the 3 to thirteen digits. LOT-2027-00001-ABCDEF has 21 characters, one too many. 270231
// would be 31 February, while 270600 passes because day 00 stands for the whole month. The first
// row needs the raw string delimiter j, since its JSON contains a parenthesis followed by a quote.
const Gs1Row kGs1Rows[] = {
    {"dataMatrixGtinExpiryLotSerial", R"("symbology": "datamatrix", "gs1": true)",
     R"j([{"type": "fixed", "text": "(01)09501101530003(17)271231(10)AB12(21)"}, {"type": "serial", "digits": 4}])j",
     "(01)09501101530003(17)271231(10)AB12(21)0001", true},
    {"qrGtinSerial", R"("symbology": "qr", "gs1": true)", VX_FIXED("(01)09501101530003(21)A7-3/x"),
     "(01)09501101530003(21)A7-3/x", true},
    {"gs1128GtinLot", R"("symbology": "code128", "gs1": true, "moduleSize": 0.25)",
     VX_FIXED("(01)09501101530003(10)AB12"), "(01)09501101530003(10)AB12", true},
    {"gs1128WeightAndDate", R"("symbology": "code128", "gs1": true, "moduleSize": 0.25)",
     VX_FIXED("(01)09501101530003(3103)001250(15)280229"), "(01)09501101530003(3103)001250(15)280229", true},
    {"checkDigitComputed", R"("symbology": "datamatrix", "gs1": true, "gs1CheckDigit": "auto")",
     VX_FIXED("(01)0950110153000(17)270600"), "(01)09501101530003(17)270600", true},
    {"wrongCheckDigit", R"("symbology": "datamatrix", "gs1": true)", VX_FIXED("(01)09501101530004(10)AB12"),
     "gs1.vxdoc: entities[0].segments: GS1 (01) GTIN: check digit 4 is wrong, 3 expected "
     "(value \"(01)09501101530004(10)AB12\")", false},
    {"unknownIdentifier", R"("symbology": "qr", "gs1": true)", VX_FIXED("(01)09501101530003(23)AB12"),
     "gs1.vxdoc: entities[0].segments: GS1 (23): not a known application identifier "
     "(value \"(01)09501101530003(23)AB12\")", false},
    {"tooLongLot", R"("symbology": "code128", "gs1": true)", VX_FIXED("(10)LOT-2027-00001-ABCDEF"),
     "gs1.vxdoc: entities[0].segments: GS1 (10) BATCH/LOT: takes up to 20 characters, not 21 "
     "(value \"(10)LOT-2027-00001-ABCDEF\")", false},
    {"dateThatDoesNotExist", R"("symbology": "datamatrix", "gs1": true)", VX_FIXED("(01)09501101530003(17)270231"),
     "gs1.vxdoc: entities[0].segments: GS1 (17) USE BY OR EXPIRY: 270231 is not a date that exists "
     "(YYMMDD, DD 00 for the whole month) (value \"(01)09501101530003(17)270231\")", false},
    {"gs1OnEan13", R"("symbology": "ean13", "gs1": true)", VX_FIXED("400638133393"),
     "gs1.vxdoc: entities[0].gs1: GS1 element strings go into datamatrix, qr or code128, not ean13 (value true)",
     false},
    {"checkDigitModeWithoutGs1", R"("symbology": "datamatrix", "gs1CheckDigit": "auto")", VX_FIXED("A"),
     "gs1.vxdoc: entities[0].gs1CheckDigit: applies to GS1 element strings only (\"gs1\": true) (value \"auto\")",
     false},
};

#undef VX_FIXED

INSTANTIATE_TEST_SUITE_P(Gs1, Gs1Document, ::testing::ValuesIn(kGs1Rows),
                         [](const ::testing::TestParamInfo<Gs1Row>& row) { return std::string(row.param.name); });

// A plain TEST may share the fixture's name, because the parameterized tests are registered under
// the prefix Gs1/.
TEST(Gs1Document, SerialThatOutgrowsItsIdentifierAtAMarkCannotBePrinted)
{
    // (21) takes 20 characters: "SERIAL" and 14 digits fit, a 15th does not.
    QString error;
    auto doc = Doc::DocumentReader::readData(
        codeDocument(R"("symbology": "datamatrix", "gs1": true, "name": "udi")",
                     R"([{"type": "fixed", "text": "(01)09501101530003(21)SERIAL"}, {"type": "serial", "start": 99999999999998}])"),
        QStringLiteral("gs1.vxdoc"), QString(), &error);
    ASSERT_TRUE(doc) << error.toStdString();
    const auto code = doc->storage()->queryEntity(2).dynamicCast<BarcodeEntity>();
    EXPECT_EQ(code->contentText(), QStringLiteral("(01)09501101530003(21)SERIAL99999999999998"));
    // Each update gets its own recorder, so status and error text belong to that one step.
    Doc::DataUpdateRecorder first;
    EXPECT_TRUE(code->updateData(&first, 1, nullptr));
    EXPECT_EQ(first.status(), 0) << first.errorText().toStdString();
    EXPECT_EQ(code->contentText(), QStringLiteral("(01)09501101530003(21)SERIAL99999999999999"));
    Doc::DataUpdateRecorder second;
    // 99999999999999 plus 1 is 100000000000000 with 15 digits, which makes 21 characters with
    // "SERIAL". The update reports this by returning false as well as through the recorder.
    EXPECT_FALSE(code->updateData(&second, 1, nullptr));
    // The status is tested as a set of bits, so other flags may be set beside this one.
    EXPECT_TRUE(second.status() & Doc::DataUpdateRecorder::ContentNotPrintable);
    EXPECT_EQ(second.errorText(),
              QStringLiteral("barcode \"udi\": GS1 (21) SERIAL: takes up to 20 characters, not 21"));
    // The symbol of the previous serial must not stay behind, or it could be marked a second time.
    EXPECT_TRUE(code->modules().isEmpty()) << "nothing to mark";
}

// What the read-back makes of a GS1 code that is not what was sent.
TEST(Gs1ReadBack, PlainCodeWithTheSameTextIsNotGs1)
{
    BarcodeGeometry plain;
    // encode takes the parentheses as ordinary characters, while encodeGs1 in the next test reads
    // them as element strings. The printed text is thus the same and only the kind of symbol
    // differs.
    ASSERT_TRUE(plain.encode(BarcodeGeometry::DataMatrix, QStringLiteral("(01)09501101530003(21)7"), 0.5, 2));
    Drawn d = draw(plain.polygons(), 0.5);
    d.sent.symbology = QStringLiteral("DataMatrix");
    d.sent.text = QStringLiteral("(01)09501101530003(21)7");
    d.sent.gs1 = true;
    const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
    EXPECT_EQ(check.verdict, CodeCheck::Mismatch);
    // A reader reports ]d1 for a plain DataMatrix and ]d2 for one that starts with the GS1 marker
    // FNC1, so the identifier tells them apart where the text can't.
    EXPECT_EQ(check.why, QStringLiteral("not read as GS1 (symbology identifier ]d1), GS1 sent"));
}

TEST(Gs1ReadBack, OtherElementStringsAreNamedByIdentifier)
{
    struct Row
    {
        const char* name;
        BarcodeGeometry::Type type;
        const char* marked;
        const char* sent;
        const char* why;
    };
    // One row for each way the elements can differ: another value under the same identifier, an
    // element that was sent but not read, and one that was read but not sent.
    const Row rows[] = {
        {"olderSerial", BarcodeGeometry::DataMatrix, "(01)09501101530003(21)0001", "(01)09501101530003(21)0002",
         "(21) SERIAL \"0001\", \"0002\" sent"},
        {"lotMissing", BarcodeGeometry::QrCode, "(01)09501101530003", "(01)09501101530003(10)AB",
         "(10) BATCH/LOT not read, \"AB\" sent"},
        {"lotNotSent", BarcodeGeometry::Code128, "(01)09501101530003(10)AB", "(01)09501101530003",
         "(10) BATCH/LOT \"AB\" read, not sent"},
    };
    for (const Row& row : rows) {
        BarcodeGeometry code;
        QString error;
        // Only linear codes get a bar height, here 8 mm; matrix codes pass 0. A failed assertion
        // ends the whole loop, whereas the expectations below let the remaining rows run.
        ASSERT_TRUE(code.encodeGs1(row.type, QLatin1String(row.marked), 0.4, 4,
                                   BarcodeGeometry::isLinear(row.type) ? 8.0 : 0.0, &error))
            << row.name << ": " << error.toStdString();
        Drawn d = draw(code.polygons(), 0.4);
        d.sent.symbology = BarcodeGeometry::typeName(row.type);
        d.sent.text = QLatin1String(row.sent);
        d.sent.gs1 = true;
        const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
        EXPECT_EQ(check.verdict, CodeCheck::Mismatch) << row.name;
        EXPECT_EQ(check.why, QLatin1String(row.why)) << row.name;
        // The check reports the text that was read, not the one that was sent.
        EXPECT_EQ(check.text, QLatin1String(row.marked)) << row.name;
    }
}

// --- as a user runs it -----------------------------------------------------------

class Gs1Command : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(home.isValid()); }
    // Uses EXPECT_TRUE because the ASSERT macros return without a value and so need a void
    // function. The file is closed on return, before the caller starts the program.
    QString write(const QByteArray& text)
    {
        const QString path = home.filePath(QStringLiteral("gs1.vxdoc"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(text);
        return path;
    }
    VxmarkTest::ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }

    QTemporaryDir home;
};

// A GS1 DataMatrix with a serial and a GS1-128 with its human-readable
// line, on a layer with a 0.05 mm spot.
const char* kMarked = R"j({"format": "vxdoc", "version": 1,
 "layers": [{"id": 1, "markParams": {"dotDiameter": 0.05}}],
 "entities": [
  {"kind": "barcode", "id": 2, "layer": 1, "symbology": "datamatrix", "gs1": true, "moduleSize": 0.3, "origin": [-20, 4],
   "segments": [{"type": "fixed", "text": "(01)09501101530003(17)271231(21)"}, {"type": "serial", "digits": 4}]},
  {"kind": "barcode", "id": 3, "layer": 1, "symbology": "code128", "gs1": true, "gs1CheckDigit": "auto",
   "moduleSize": 0.2, "barHeight": 6, "origin": [-20, -10], "humanReadable": true, "humanReadableHeight": 1.5,
   "humanReadableGap": 0.6, "segments": [{"type": "fixed", "text": "(01)0950110153000(10)AB"}, {"type": "serial", "digits": 2}]}
 ]})j";

// Both serials advance with each mark, so two marks of two codes give four lines. The Code128 is
// written with thirteen GTIN digits, and its lines show the computed 3 as the fourteenth.
TEST_F(Gs1Command, MarkedCodesVerifyAsGs1WithTheirElementStrings)
{
    const QString doc = write(kMarked);
    const VxmarkTest::ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"),
                                          doc, QStringLiteral("--count"), QStringLiteral("2"), QStringLiteral("--verify")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString() << r.out.toStdString();
    for (const char* line : {"mark 1: verified DataMatrix (01)09501101530003(17)271231(21)0001 at ",
                             "mark 2: verified DataMatrix (01)09501101530003(17)271231(21)0002 at ",
                             "mark 1: verified Code128 (01)09501101530003(10)AB01 at ",
                             "mark 2: verified Code128 (01)09501101530003(10)AB02 at "})
        EXPECT_TRUE(r.out.contains(QLatin1String(line))) << line << " missing in\n" << r.out.toStdString();
}

TEST_F(Gs1Command, HumanReadableLineIsMarkedUnderTheBars)
{
    const QString doc = write(kMarked);
    // The program puts the number of the mark in place of %d, so the first picture is mark-1.png.
    const QString pattern = home.filePath(QStringLiteral("mark-%d.png"));
    // Field mm (x, y) at pixel ((x + 30) * 20, (-2 - y) * 20).
    const VxmarkTest::ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"),
                                          doc, QStringLiteral("--render"), pattern, QStringLiteral("--render-scale"),
                                          QStringLiteral("20"), QStringLiteral("--render-region"),
                                          QStringLiteral("-30,-14,30,-2")});
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QImage image(home.filePath(QStringLiteral("mark-1.png")));
    // The region is 60 mm by 12 mm, which gives 1200 by 240 pixels at 20 px/mm. The pixel
    // arithmetic below depends on this size. The DataMatrix at y 4 lies above the region, so it
    // adds no dark pixels.
    ASSERT_EQ(image.size(), QSize(1200, 240));
    // Counts dark pixels in a rectangle given in field millimetres. Rows grow downwards, so the
    // upper edge y1 gives the first row: the text band from -12.1 to -10.6 covers about rows 172
    // to 202. The rectangle must lie inside the rendered region, as pixel() needs valid
    // coordinates.
    auto darkIn = [&image](double x0, double y0, double x1, double y1) {
        int dark = 0;
        for (int py = int((-2 - y1) * 20); py < int((-2 - y0) * 20); ++py) {
            for (int px = int((x0 + 30) * 20); px < int((x1 + 30) * 20); ++px)
                dark += qGray(image.pixel(px, py)) < 128 ? 1 : 0;
        }
        return dark;
    };
    // The bars run from y -10 to -4; the text's top is 0.6 mm below them,
    // its capitals 1.5 mm high; between lies the blank gap.
    EXPECT_GT(darkIn(-30, -12.1, 30, -10.6), 200) << "text in its band";
    // Leaves out 0.05 mm, one pixel, at both edges of the gap, so that ink on the borders of text
    // and bars is not counted.
    EXPECT_EQ(darkIn(-30, -10.55, 30, -10.05), 0) << "the gap stays blank";
    // Stays 0.5 mm inside the ends of the bars. Both minimum counts are floors that show something
    // was marked, not exact amounts.
    EXPECT_GT(darkIn(-30, -9.5, 30, -4.5), 2000) << "bars";
}

// Starts at the last serial that fits, so mark 1 is printed and the next value already has 15
// digits. The run must then end although three marks were asked for.
TEST_F(Gs1Command, SerialThatOutgrowsItsIdentifierStopsTheRunBeforeItIsMarked)
{
    const QString doc = write(R"({"format": "vxdoc", "version": 1, "layers": [{"id": 1}], "entities": [
        {"kind": "barcode", "id": 2, "name": "udi", "layer": 1, "symbology": "datamatrix", "gs1": true,
         "segments": [{"type": "fixed", "text": "(01)09501101530003(21)SERIAL"}, {"type": "serial", "start": 99999999999999}]}]})");
    const VxmarkTest::ProgramRun r = run({QStringLiteral("--time-factor"), QStringLiteral("0"), QStringLiteral("mark"),
                                          doc, QStringLiteral("--count"), QStringLiteral("3")});
    EXPECT_EQ(r.exitCode, 1) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("mark 1: (01)09501101530003(21)SERIAL99999999999999"))) << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("mark 2"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("the new content cannot be printed (code 3)"))) << r.err.toStdString();
    // The same reason that the recorder gives in the in-memory test has to reach the user on
    // stderr, with the entity's name.
    EXPECT_TRUE(r.err.contains(QLatin1String("barcode \"udi\": GS1 (21) SERIAL: takes up to 20 characters, not 21")))
        << r.err.toStdString();
}

} // namespace
