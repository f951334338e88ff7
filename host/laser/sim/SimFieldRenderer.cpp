/*
 * Turns strokes given in field dots into an image. render() chooses one of two mappings from dots
 * to pixels, toPixel() for the whole field or the region and scale from regionOf() and scaleOf(),
 * and then paints the strokes in layers through one shared lambda. No state is kept between calls,
 * so each image depends only on the strokes and options passed in.
 */
#include "laser/sim/SimFieldRenderer.h"

#include "laser/sim/SimPieceExecutor.h"

#include <QPainter>
#include <QPen>

#include <cmath>
#include <functional>

namespace Laser {
namespace Sim {

namespace {

bool wholeField(const SimRenderOptions& options)
{
    return options.regionMm.isEmpty() && !(options.pxPerMm > 0.0);
}

} // namespace

QPointF SimFieldRenderer::toPixel(const QPoint& dots, int sizePx)
{
    const double half = SimPieceExecutor::kFieldDots / 2.0;
    const double scale = (sizePx - 1) / static_cast<double>(SimPieceExecutor::kFieldDots);
    // Using sizePx - 1 puts both field edges on pixels: at 501 px, x = -25000 maps to 0 and x =
    // 25000 to 500, while y = 25000 maps to row 0.
    return QPointF((dots.x() + half) * scale, (half - dots.y()) * scale);
}

QRectF SimFieldRenderer::regionOf(const SimRenderOptions& options)
{
    if (!options.regionMm.isEmpty())
        return options.regionMm.normalized();
    const double half = options.fieldSizeMm / 2.0;
    return QRectF(-half, -half, options.fieldSizeMm, options.fieldSizeMm);
}

double SimFieldRenderer::scaleOf(const SimRenderOptions& options)
{
    const QRectF region = regionOf(options);
    // Without an explicit scale, sizePx spans the longer edge: a region of 50 x 20 mm at 1000 px
    // gives 20 px per mm and an image of 1000 x 400.
    double scale = options.pxPerMm > 0.0 ? options.pxPerMm
                                         : qBound(16, options.sizePx, kMaxEdgePx) / std::max(region.width(), region.height());
    // The image never grows beyond kMaxEdgePx; a finer scale is cut down to fit.
    const double edge = std::max(region.width(), region.height()) * scale;
    // For example, 100 mm at 200 px per mm would need 20000 px, so the scale drops to 163.84.
    if (edge > kMaxEdgePx)
        scale *= kMaxEdgePx / edge;
    return scale;
}

QImage SimFieldRenderer::render(const QVector<SimStroke>& strokes, const SimRenderOptions& options)
{
    const double fieldMm = options.fieldSizeMm > 0.0 ? options.fieldSizeMm : 100.0;
    const double mmPerDot = fieldMm / SimPieceExecutor::kFieldDots;
    QImage image;
    double pxPerMm = 0.0;
    std::function<QPointF(const QPoint&)> pixel;
    if (wholeField(options)) {
        const int size = qBound(16, options.sizePx, kMaxEdgePx);
        image = QImage(size, size, QImage::Format_RGB32);
        pxPerMm = (size - 1) / fieldMm;
        pixel = [size](const QPoint& dots) { return toPixel(dots, size); };
    } else {
        const QRectF region = regionOf(options);
        pxPerMm = scaleOf(options);
        // Rounding up keeps a partly covered last pixel, and the minimum of 1 keeps a very thin
        // region from giving an empty image.
        const int width = std::max(1, int(std::ceil(region.width() * pxPerMm)));
        const int height = std::max(1, int(std::ceil(region.height() * pxPerMm)));
        image = QImage(width, height, QImage::Format_RGB32);
        pixel = [region, pxPerMm, mmPerDot](const QPoint& dots) {
            // QRectF calls its largest y the bottom, which on the field is the upper edge, so it
            // becomes row 0.
            return QPointF((dots.x() * mmPerDot - region.left()) * pxPerMm,
                           (region.bottom() - dots.y() * mmPerDot) * pxPerMm);
        };
    }
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, options.spotPen);

    auto draw = [&](const SimStroke& s, const QColor& color, bool spot) {
        QPen pen(color);
        // A positive spot size in the options overrides the diameter stored with each stroke,
        // which is in micrometres.
        const double spotMm = options.spotMm > 0.0 ? options.spotMm : s.spotUm / 1000.0;
        if (spot && spotMm > 0.0) {
            // A spot of 0.1 mm at 20 px per mm is 2 px wide; penWidthPx is the lower limit.
            pen.setWidthF(std::max<double>(options.penWidthPx, spotMm * pxPerMm));
            pen.setCapStyle(Qt::RoundCap);
            pen.setJoinStyle(Qt::RoundJoin);
        } else {
            pen.setWidth(qMax(1, options.penWidthPx));
            pen.setCapStyle(Qt::SquareCap);
        }
        painter.setPen(pen);
        const QPointF a = pixel(s.from);
        const QPointF b = pixel(s.to);
        if (s.kind == SimStroke::Dot || s.from == s.to)
            painter.drawPoint(b);
        else
            painter.drawLine(a, b);
    };

    // Jumps below, marks above them, the pilot light on top.
    if (options.showJumps) {
        for (const SimStroke& s : strokes) {
            if (s.kind == SimStroke::Jump)
                draw(s, QColor(173, 216, 230), false);
        }
    }
    // Strokes are painted in list order, so where marks overlap the later one shows, even a light
    // grey over black.
    for (const SimStroke& s : strokes) {
        if (s.kind == SimStroke::Mark || s.kind == SimStroke::Dot) {
            const int g = qBound(0, s.grey, 255);
            draw(s, QColor(g, g, g), options.spotPen);
        }
    }
    if (options.showRedLight) {
        for (const SimStroke& s : strokes) {
            if (s.kind == SimStroke::RedLight)
                draw(s, QColor(255, 0, 0), false);
        }
    }
    painter.end();
    return image;
}

} // namespace Sim
} // namespace Laser
