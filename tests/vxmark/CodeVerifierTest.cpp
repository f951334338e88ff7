// Read-back of marked codes: codes drawn on purpose (filled modules, a
// hollow outline, mirrored, moved by a module, an older serial) and what the
// verifier makes of them.
#include "CodeVerifier.h"

#include "doc/content/BarcodeGeometry.h"

#include <QPainter>
#include <QPainterPath>
#include <QTransform>

#include <gtest/gtest.h>

using Doc::BarcodeGeometry;
using VxMark::CodeCheck;
using VxMark::CodeVerifier;
using VxMark::ExpectedCode;
using VxMark::RenderFrame;

namespace {

// Image resolution follows the module size, so a module is 10 pixels wide whatever its size in mm.
constexpr double kPxPerModule = 10.0;

// What one verification needs: the picture, the mapping between its pixels and field mm, and the
// code that was asked for, which may differ from the one drawn.
struct Drawn
{
    QImage image;
    RenderFrame frame;
    ExpectedCode sent;
};

enum class Fault { None, Hollow, Mirrored, MovedByAModule, OlderText };

// Draws `text` as `type` with its lower-left quiet-zone corner at originMm,
// as the board would mark it filled, with a fault; `sent` is what was asked.
Drawn draw(BarcodeGeometry::Type type, const QString& text, const QString& drawnText, Fault fault,
           double moduleMm = 0.5, const QPointF& originMm = QPointF(10, 5))
{
    BarcodeGeometry code;
    QString error;
    // Encodes drawnText, not text; the two differ only where a test wants an older serial marked.
    // Only linear types get a height, 8 mm. A failed encode is reported but does not stop the
    // drawing.
    EXPECT_TRUE(code.encode(type, drawnText, moduleMm, 4, BarcodeGeometry::isLinear(type) ? 8.0 : 0.0, &error))
        << error.toStdString();
    Drawn d;
    const QSizeF size = code.sizeMm();
    // The region leaves 2 mm around the code, enough for the one-module shift: with origin (10, 5)
    // it starts at (8, 3).
    d.frame.regionMm = QRectF(originMm - QPointF(2, 2), size + QSizeF(4, 4));
    // For the default 0.5 mm module this gives 10 / 0.5 = 20 pixels per mm.
    d.frame.pxPerMm = kPxPerModule / moduleMm;
    d.image = QImage(int(d.frame.regionMm.width() * d.frame.pxPerMm), int(d.frame.regionMm.height() * d.frame.pxPerMm),
                     QImage::Format_RGB32);
    d.image.fill(Qt::white);

    QPainterPath modules;
    // Odd-even filling keeps a polygon nested in another one white, whatever the winding direction
    // of the two.
    modules.setFillRule(Qt::OddEvenFill);
    for (const QPolygonF& p : code.polygons())
        modules.addPolygon(p);
    QTransform place = QTransform::fromTranslate(originMm.x(), originMm.y());
    if (fault == Fault::MovedByAModule)
        place = QTransform::fromTranslate(originMm.x() + moduleMm, originMm.y());
    // Maps x to origin + width - x, so the code is flipped left to right but still covers the same
    // span.
    if (fault == Fault::Mirrored)
        place = QTransform(-1, 0, 0, 1, originMm.x() + size.width(), originMm.y());
    // Taken from the placed modules, so it follows the fault transform and leaves out the quiet
    // zone.
    const QRectF boundsMm = place.map(modules).boundingRect();
    // Field mm (y up) to image pixels (y down).
    const QTransform toImage = QTransform::fromTranslate(-d.frame.regionMm.left(), -d.frame.regionMm.bottom())
        * QTransform::fromScale(d.frame.pxPerMm, -d.frame.pxPerMm);
    QPainter painter(&d.image);
    painter.setRenderHint(QPainter::Antialiasing);
    // QTransform products apply from left to right: first the place in the field, then the pixels.
    // The bottom() of the region is its largest y and becomes pixel row 0. At 20 pixels per mm, x
    // = 10 mm in a region starting at 8 mm lands on pixel column 40.
    const QPainterPath onImage = (place * toImage).map(modules);
    if (fault == Fault::Hollow) {
        // Only a one-pixel outline is drawn; the inside of the modules stays white.
        painter.setPen(QPen(Qt::black, 1.0));
        painter.drawPath(onImage);
    } else {
        painter.fillPath(onImage, Qt::black);
    }
    painter.end();

    d.sent.symbology = BarcodeGeometry::typeName(type);
    d.sent.text = text;
    d.sent.moduleMm = moduleMm;
    // A moved code is expected where it was asked for, so the shift is taken out again: drawn 0.5
    // mm to the right, expected 0.5 mm further left. For the other faults the drawn place is the
    // expected one.
    d.sent.boundsMm = fault == Fault::MovedByAModule ? boundsMm.translated(-moduleMm, 0) : boundsMm;
    return d;
}

struct ReadCase
{
    const char* name;
    BarcodeGeometry::Type type;
    const char* text; // UTF-8
};

// GoogleTest finds this by argument-dependent lookup and prints the row name instead of the raw
// bytes of the struct.
void PrintTo(const ReadCase& row, std::ostream* os) { *os << row.name; }

class ReadBack : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadBack, FilledCodeVerifiesWithTextAndPlace)
{
    const QString text = QString::fromUtf8(GetParam().text);
    const Drawn d = draw(GetParam().type, text, text, Fault::None);
    const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
    EXPECT_EQ(check.verdict, CodeCheck::Verified) << check.why.toStdString();
    EXPECT_EQ(check.symbology, d.sent.symbology);
    // The read-back of an EAN-13 has 13 digits even when 12 were asked for: "400638133393" comes
    // back as "4006381333931".
    const QString expected = GetParam().type == BarcodeGeometry::Ean13 ? CodeVerifier::ean13WithCheckDigit(text) : text;
    EXPECT_EQ(check.text, expected);
    // Half a default module: a code marked one module (0.5 mm) aside would exceed it. Only the
    // horizontal centre is compared.
    EXPECT_LE(std::abs(check.centreMm.x() - d.sent.boundsMm.center().x()), 0.25);
}

// Row names become test names, so they must be unique and hold only letters, digits and
// underscores. In the non-ASCII row the literal is split before "e", because a hex escape would
// otherwise take the "e" as another digit.
const ReadCase kReadCases[] = {
    {"dataMatrixShort", BarcodeGeometry::DataMatrix, "A"},
    {"dataMatrixSerial", BarcodeGeometry::DataMatrix, "SN0007"},
    {"dataMatrixLong", BarcodeGeometry::DataMatrix, "LOT-2026-12-24/LINE-3/STATION-7/SERIAL-000000123456"},
    {"dataMatrixPunctuation", BarcodeGeometry::DataMatrix, "a+b=c; [x] {y} \"z\" 100%"},
    {"dataMatrixNonAscii", BarcodeGeometry::DataMatrix, "Gr\xc3\xb6\xc3\x9f" "e \xe2\x82\xac 5"},
    {"qrDigits", BarcodeGeometry::QrCode, "0123456789"},
    {"qrNonAscii", BarcodeGeometry::QrCode, "\xe4\xb8\xad\xe6\x96\x87 \xc3\xa9"},
    {"code128Serial", BarcodeGeometry::Code128, "SN0007"},
    {"code128Punctuation", BarcodeGeometry::Code128, "LOT 7781-A/B.C"},
    {"ean13TwelveDigits", BarcodeGeometry::Ean13, "400638133393"},
    {"ean13WithCheckDigit", BarcodeGeometry::Ean13, "4006381333931"},
};

INSTANTIATE_TEST_SUITE_P(Codes, ReadBack, ::testing::ValuesIn(kReadCases),
                         [](const ::testing::TestParamInfo<ReadCase>& row) { return std::string(row.param.name); });

// The faults a verification station must catch.
struct FaultCase
{
    const char* name;
    BarcodeGeometry::Type type;
    Fault fault;
    CodeCheck::Verdict verdict;
    const char* why; // part of the reason
};

void PrintTo(const FaultCase& row, std::ostream* os) { *os << row.name; }

class CaughtFault : public ::testing::TestWithParam<FaultCase> {};

TEST_P(CaughtFault, IsNotVerified)
{
    const FaultCase& row = GetParam();
    const QString text = row.type == BarcodeGeometry::Ean13 ? QStringLiteral("400638133393") : QStringLiteral("SN0008");
    // The older EAN-13 is given without its check digit; the read-back adds 3, hence the
    // "4006381333863" in the table.
    const QString drawn = row.fault == Fault::OlderText
        ? (row.type == BarcodeGeometry::Ean13 ? QStringLiteral("400638133386") : QStringLiteral("SN0007"))
        : text;
    const Drawn d = draw(row.type, text, drawn, row.fault);
    const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
    EXPECT_EQ(check.verdict, row.verdict) << check.why.toStdString();
    // The reason is checked as well as the verdict, so a row cannot pass because the verifier
    // failed the code on different grounds, as far as the quoted part tells them apart.
    EXPECT_TRUE(check.why.contains(QLatin1String(row.why))) << check.why.toStdString();
}

// Hollow codes must give no read at all, while moved and outdated ones are readable and must fail
// on the comparison with what was sent.
const FaultCase kFaultCases[] = {
    {"hollowDataMatrix", BarcodeGeometry::DataMatrix, Fault::Hollow, CodeCheck::Unreadable, "no code read"},
    {"hollowQr", BarcodeGeometry::QrCode, Fault::Hollow, CodeCheck::Unreadable, "no code read"},
    {"movedDataMatrix", BarcodeGeometry::DataMatrix, Fault::MovedByAModule, CodeCheck::Mismatch, "sent"},
    {"movedQr", BarcodeGeometry::QrCode, Fault::MovedByAModule, CodeCheck::Mismatch, "sent"},
    {"movedCode128", BarcodeGeometry::Code128, Fault::MovedByAModule, CodeCheck::Mismatch, "sent"},
    {"serialNotAdvancedDataMatrix", BarcodeGeometry::DataMatrix, Fault::OlderText, CodeCheck::Mismatch,
     "text \"SN0007\", \"SN0008\" sent"},
    {"serialNotAdvancedCode128", BarcodeGeometry::Code128, Fault::OlderText, CodeCheck::Mismatch, "text \"SN0007\""},
    {"serialNotAdvancedEan13", BarcodeGeometry::Ean13, Fault::OlderText, CodeCheck::Mismatch, "text \"4006381333863\""},
};

INSTANTIATE_TEST_SUITE_P(Faults, CaughtFault, ::testing::ValuesIn(kFaultCases),
                         [](const ::testing::TestParamInfo<FaultCase>& row) { return std::string(row.param.name); });

TEST(CodeVerifier, MirroredCodesAreNotVerified)
{
    // Whether the decoder reads a mirrored code at all (unreadable) or reads
    // it as mirrored (mismatch), it must not pass.
    for (const BarcodeGeometry::Type type : {BarcodeGeometry::DataMatrix, BarcodeGeometry::QrCode}) {
        // The text matches and the expected bounds come from the mirrored drawing itself, so
        // neither text nor place is set up to differ; the mirroring is the only fault.
        const Drawn d = draw(type, QStringLiteral("SN0008"), QStringLiteral("SN0008"), Fault::Mirrored);
        EXPECT_NE(CodeVerifier::check(d.image, d.frame, d.sent).verdict, CodeCheck::Verified)
            << BarcodeGeometry::typeName(type).toStdString();
    }
}

TEST(CodeVerifier, OtherSymbologyIsAMismatch)
{
    Drawn d = draw(BarcodeGeometry::QrCode, QStringLiteral("SN0008"), QStringLiteral("SN0008"), Fault::None);
    // Only the expectation changes; the image still holds a QR code with the right text at the
    // right place.
    d.sent.symbology = QStringLiteral("DataMatrix");
    const CodeCheck check = CodeVerifier::check(d.image, d.frame, d.sent);
    EXPECT_EQ(check.verdict, CodeCheck::Mismatch);
    EXPECT_TRUE(check.why.contains(QLatin1String("symbology QR, DataMatrix sent"))) << check.why.toStdString();
}

TEST(CodeVerifier, CodeOutsideTheRenderIsUnreadable)
{
    Drawn d = draw(BarcodeGeometry::QrCode, QStringLiteral("SN0008"), QStringLiteral("SN0008"), Fault::None);
    // The image still holds a readable code, but the place asked for now lies 500 mm to the right,
    // far beyond the render. That must count as unreadable, not as a mismatch.
    d.sent.boundsMm.translate(500, 0);
    EXPECT_EQ(CodeVerifier::check(d.image, d.frame, d.sent).verdict, CodeCheck::Unreadable);
}

} // namespace
