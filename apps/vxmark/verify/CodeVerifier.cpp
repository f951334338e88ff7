#include "CodeVerifier.h"
#include "ReadBackImage.h"

#include "doc/content/Gs1ElementString.h"

#define ZX_USE_UTF8 1
#include <ZXing/ReadBarcode.h>

#include <QPainter>
#include <QTransform>
#include <QtMath>

#include <algorithm>
#include <cmath>

namespace VxMark {

using ReadBackImage::formatOf;
using ReadBackImage::grayOf;

namespace {

// Blank margin around a code's bounds that still belongs to its crop, modules.
constexpr double kMarginModules = 6.0;
constexpr double kMaxTurnDegrees = 10.0;

QString nameOf(ZXing::BarcodeFormat format)
{
    switch (format) {
    case ZXing::BarcodeFormat::DataMatrix: return QStringLiteral("DataMatrix");
    case ZXing::BarcodeFormat::QRCode: return QStringLiteral("QR");
    case ZXing::BarcodeFormat::Code128: return QStringLiteral("Code128");
    case ZXing::BarcodeFormat::EAN13: return QStringLiteral("EAN13");
    case ZXing::BarcodeFormat::EAN8: return QStringLiteral("EAN8");
    default: return QString::fromStdString(ZXing::ToString(format));
    }
}

bool isLinear(const QString& symbology)
{
    return symbology == QLatin1String("Code128") || symbology == QLatin1String("EAN13");
}

double turnBetween(double a, double b)
{
    double d = std::fmod(a - b, 360.0);
    if (d < -180.0)
        d += 360.0;
    if (d > 180.0)
        d -= 360.0;
    return std::fabs(d);
}

// A GS1 code reads back as GS1 (FNC1 first: symbology identifier ]d2, ]Q3
// or ]C1) with the element strings sent, compared identifier by identifier.
// *readText gets the element strings read, in the bracket form.
void compareGs1(const ZXing::Result& read, const QString& sentText, QString* readText, QStringList* differences)
{
    Doc::Gs1ElementString sent;
    QString why;
    if (!sent.parseBrackets(sentText, Doc::Gs1ElementString::CheckGiven, &why)) {
        *differences << QStringLiteral("GS1 element strings sent do not hold: %1").arg(why);
        return;
    }
    if (read.contentType() != ZXing::ContentType::GS1) {
        *differences << QStringLiteral("not read as GS1 (symbology identifier %1), GS1 sent")
                            .arg(QString::fromStdString(read.symbologyIdentifier()));
        return;
    }
    const ZXing::ByteArray& bytes = read.bytes();
    Doc::Gs1ElementString got;
    if (!got.parseData(QByteArray(reinterpret_cast<const char*>(bytes.data()), int(bytes.size())), &why)) {
        *differences << QStringLiteral("GS1 data read breaks a rule: %1").arg(why);
        return;
    }
    *readText = got.bracketText();
    auto find = [](const Doc::Gs1ElementString& in, const QString& ai) -> const Doc::Gs1ElementString::Element* {
        for (const Doc::Gs1ElementString::Element& e : in.elements()) {
            if (e.ai == ai)
                return &e;
        }
        return nullptr;
    };
    for (const Doc::Gs1ElementString::Element& e : sent.elements()) {
        const QString name = QStringLiteral("(%1) %2").arg(e.ai, Doc::Gs1ElementString::title(e.ai));
        const Doc::Gs1ElementString::Element* r = find(got, e.ai);
        if (!r)
            *differences << QStringLiteral("%1 not read, \"%2\" sent").arg(name, e.data);
        else if (r->data != e.data)
            *differences << QStringLiteral("%1 \"%2\", \"%3\" sent").arg(name, r->data, e.data);
    }
    for (const Doc::Gs1ElementString::Element& e : got.elements()) {
        if (!find(sent, e.ai))
            *differences << QStringLiteral("(%1) %2 \"%3\" read, not sent")
                                .arg(e.ai, Doc::Gs1ElementString::title(e.ai), e.data);
    }
}

} // namespace

QPointF RenderFrame::toPixel(const QPointF& mm) const
{
    return QPointF((mm.x() - regionMm.left()) * pxPerMm, (regionMm.bottom() - mm.y()) * pxPerMm);
}

QPointF RenderFrame::toMm(const QPointF& px) const
{
    return QPointF(regionMm.left() + px.x() / pxPerMm, regionMm.bottom() - px.y() / pxPerMm);
}

QString CodeVerifier::ean13WithCheckDigit(const QString& digits)
{
    if (digits.size() != 12)
        return digits;
    int sum = 0;
    for (int i = 0; i < 12; ++i)
        sum += (digits.at(i).unicode() - '0') * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

CodeCheck CodeVerifier::check(const QImage& image, const RenderFrame& frame, const ExpectedCode& code)
{
    CodeCheck result;
    const double margin = kMarginModules * code.moduleMm;
    const QRectF cropMm = code.boundsMm.adjusted(-margin, -margin, margin, margin);
    const QRect cropPx = QRectF(frame.toPixel(cropMm.topLeft()), frame.toPixel(cropMm.bottomRight()))
                             .normalized()
                             .toAlignedRect()
                             .intersected(image.rect());
    if (cropPx.isEmpty()) {
        result.why = QStringLiteral("the code lies outside the render");
        return result;
    }
    // A code turned off the axes is turned back first: zxing scans 1-D codes
    // along rows and columns only, where a scanner reads them at any angle.
    QImage crop = image.copy(cropPx);
    QTransform toCrop; // pixels of the crop as decoded -> pixels of the crop
    const double offAxis = std::fmod(std::fabs(code.rotation), 90.0);
    const bool straightened = offAxis > 1.0 && offAxis < 89.0;
    if (straightened) {
        // Clockwise on the y-down image undoes the field's counter-clockwise turn.
        const QTransform turn = QTransform().rotate(code.rotation);
        const QRectF box = turn.mapRect(QRectF(crop.rect()));
        const QTransform toTurned = turn * QTransform::fromTranslate(-box.left(), -box.top());
        QImage turned(box.size().toSize() + QSize(1, 1), QImage::Format_RGB32);
        turned.fill(Qt::white);
        QPainter painter(&turned);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.setTransform(toTurned);
        painter.drawImage(0, 0, crop);
        painter.end();
        crop = turned;
        toCrop = toTurned.inverted();
    }
    const QImage gray = grayOf(crop);
    const ZXing::ImageView view(gray.constBits(), gray.width(), gray.height(), ZXing::ImageFormat::Lum,
                                int(gray.bytesPerLine()));
    // The symbology sent first, then any (to tell which one was marked). The
    // render is black on white: a fixed threshold reads it as it is; the
    // adaptive binarizers follow for renders with grey (raster) around. One
    // symbol per read: the crop holds one code, and zxing 1.4 can fail an
    // assertion while it merges several 1-D results found in turned images.
    ZXing::Results read;
    for (const ZXing::BarcodeFormats formats : {formatOf(code.symbology), ReadBackImage::allFormats()}) {
        for (const ZXing::Binarizer binarizer :
             {ZXing::Binarizer::FixedThreshold, ZXing::Binarizer::LocalAverage, ZXing::Binarizer::GlobalHistogram}) {
            ZXing::DecodeHints hints;
            hints.setFormats(formats);
            hints.setTryHarder(true);
            hints.setTryRotate(true);
            hints.setBinarizer(binarizer);
            hints.setMaxNumberOfSymbols(1);
            const ZXing::Result r = ZXing::ReadBarcode(view, hints);
            if (r.isValid()) {
                read.push_back(r);
                break;
            }
        }
        if (!read.empty())
            break;
    }

    // The code read nearest to where this one was sent.
    const QPointF expectedCentre = code.boundsMm.center();
    const ZXing::Result* best = nullptr;
    QPointF bestCentre;
    double bestDistance = 0.0;
    for (const ZXing::Result& r : read) {
        if (!r.isValid())
            continue;
        const ZXing::Position& p = r.position();
        QPointF sum;
        for (int i = 0; i < 4; ++i)
            sum += QPointF(p[i].x, p[i].y);
        const QPointF centre = frame.toMm(toCrop.map(sum / 4.0 + QPointF(0.5, 0.5)) + QPointF(cropPx.topLeft()));
        const double distance = QLineF(centre, expectedCentre).length();
        if (!best || distance < bestDistance) {
            best = &r;
            bestCentre = centre;
            bestDistance = distance;
        }
    }
    if (!best) {
        result.why = QStringLiteral("no code read where %1 was sent").arg(code.symbology);
        return result;
    }
    result.symbology = nameOf(best->format());
    result.text = QString::fromStdString(best->text());
    result.centreMm = bestCentre;

    QStringList differences;
    if (result.symbology != code.symbology)
        differences << QStringLiteral("symbology %1, %2 sent").arg(result.symbology, code.symbology);
    if (code.gs1) {
        compareGs1(*best, code.text, &result.text, &differences);
    } else {
        const QString expectedText =
            code.symbology == QLatin1String("EAN13") ? ean13WithCheckDigit(code.text) : code.text;
        if (result.text != expectedText)
            differences << QStringLiteral("text \"%1\", \"%2\" sent").arg(result.text, expectedText);
    }
    const double tolerance = 0.5 * code.moduleMm;
    const QPointF offset = bestCentre - expectedCentre;
    const bool linear = isLinear(code.symbology);
    // The offset across the code's rows (its x axis) and along them.
    const double angle = qDegreesToRadians(code.rotation);
    const QPointF axis(std::cos(angle), std::sin(angle));
    const double across = QPointF::dotProduct(offset, axis);
    const double along = QPointF::dotProduct(offset, QPointF(-axis.y(), axis.x()));
    const bool placed = linear ? std::fabs(across) <= tolerance
                                     && code.boundsMm.adjusted(-tolerance, -tolerance, tolerance, tolerance)
                                            .contains(bestCentre)
                               : std::fabs(across) <= tolerance && std::fabs(along) <= tolerance;
    if (!placed)
        differences << QStringLiteral("at %1,%2, %3,%4 sent")
                           .arg(bestCentre.x(), 0, 'f', 2)
                           .arg(bestCentre.y(), 0, 'f', 2)
                           .arg(expectedCentre.x(), 0, 'f', 2)
                           .arg(expectedCentre.y(), 0, 'f', 2);
    if (best->isMirrored())
        differences << QStringLiteral("mirrored");
    // zxing turns clockwise on the y-down image; the field turns counter-clockwise.
    const double turned = -double(best->orientation()) + (straightened ? code.rotation : 0.0);
    if (!linear && turnBetween(turned, code.rotation) > kMaxTurnDegrees)
        differences << QStringLiteral("turned %1 degrees, %2 sent").arg(turned, 0, 'f', 0).arg(code.rotation, 0, 'f', 0);
    if (!differences.isEmpty()) {
        result.verdict = CodeCheck::Mismatch;
        result.why = differences.join(QStringLiteral("; "));
        return result;
    }
    result.verdict = CodeCheck::Verified;
    return result;
}

} // namespace VxMark
