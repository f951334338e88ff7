#include "laser/sim/SimFieldRenderer.h"

#include "laser/sim/SimPieceExecutor.h"

#include <QPainter>
#include <QPen>

namespace Laser {
namespace Sim {

QPointF SimFieldRenderer::toPixel(const QPoint& dots, int sizePx)
{
    const double half = SimPieceExecutor::kFieldDots / 2.0;
    const double scale = (sizePx - 1) / static_cast<double>(SimPieceExecutor::kFieldDots);
    return QPointF((dots.x() + half) * scale, (half - dots.y()) * scale);
}

QImage SimFieldRenderer::render(const QVector<SimStroke>& strokes, const SimRenderOptions& options)
{
    const int size = qBound(16, options.sizePx, 16384);
    QImage image(size, size, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, false);

    auto draw = [&](const SimStroke& s, const QColor& color) {
        QPen pen(color);
        pen.setWidth(qMax(1, options.penWidthPx));
        pen.setCapStyle(Qt::SquareCap);
        painter.setPen(pen);
        const QPointF a = toPixel(s.from, size);
        const QPointF b = toPixel(s.to, size);
        if (s.kind == SimStroke::Dot || s.from == s.to)
            painter.drawPoint(b);
        else
            painter.drawLine(a, b);
    };

    // Jumps below, marks above them, the pilot light on top.
    if (options.showJumps) {
        for (const SimStroke& s : strokes) {
            if (s.kind == SimStroke::Jump)
                draw(s, QColor(173, 216, 230));
        }
    }
    for (const SimStroke& s : strokes) {
        if (s.kind == SimStroke::Mark || s.kind == SimStroke::Dot) {
            const int g = qBound(0, s.grey, 255);
            draw(s, QColor(g, g, g));
        }
    }
    if (options.showRedLight) {
        for (const SimStroke& s : strokes) {
            if (s.kind == SimStroke::RedLight)
                draw(s, QColor(255, 0, 0));
        }
    }
    painter.end();
    return image;
}

} // namespace Sim
} // namespace Laser
