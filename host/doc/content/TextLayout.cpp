/*
 * Lays out multi-line text by letting the selected font build each line at the origin and then
 * moving the line into its place. layout() and glyphBounds() are both thin wrappers around
 * place(), so polygons and glyph rects get the same transform. A font and a positive height must
 * be set first; otherwise nothing is placed.
 */
#include "doc/content/TextLayout.h"

#include "doc/content/HersheyFont.h"
#include "doc/content/OutlineFont.h"

#include <QStringList>
#include <QTransform>

#include <algorithm>
#include <limits>

namespace Doc {

// place() picks the font by testing m_outline, so the other pointer has to be cleared.
void TextLayout::setHersheyFont(const HersheyFont* font)
{
    m_hershey = font;
    m_outline = nullptr;
}

void TextLayout::setOutlineFont(const OutlineFont* font)
{
    m_outline = font;
    m_hershey = nullptr;
}

QRectF TextLayout::boundsOf(const QVector<QPolygonF>& polygons)
{
    double x0 = std::numeric_limits<double>::max(), y0 = x0;
    double x1 = std::numeric_limits<double>::lowest(), y1 = x1;
    for (const QPolygonF& poly : polygons) {
        for (const QPointF& pt : poly) {
            x0 = std::min(x0, pt.x());
            y0 = std::min(y0, pt.y());
            x1 = std::max(x1, pt.x());
            y1 = std::max(y1, pt.y());
        }
    }
    return x1 >= x0 ? QRectF(QPointF(x0, y0), QPointF(x1, y1)) : QRectF();
}

bool TextLayout::canLayout(QString* error) const
{
    if (!hasFont()) {
        if (error)
            *error = QStringLiteral("TextLayout: no font set");
        return false;
    }
    // Written as a negation so that NaN is refused too.
    if (!(m_heightMm > 0.0)) {
        if (error)
            *error = QStringLiteral("TextLayout: text height %1 mm is not positive").arg(m_heightMm);
        return false;
    }
    return true;
}

bool TextLayout::layout(const QString& text, Result* result, QString* error) const
{
    return place(text, result, nullptr, error);
}

// Returns an empty list when the text cannot be laid out; the reason is not reported.
QVector<QRectF> TextLayout::glyphBounds(const QString& text) const
{
    Result unused;
    QVector<QRectF> bounds;
    place(text, &unused, &bounds, nullptr);
    return bounds;
}

bool TextLayout::place(const QString& text, Result* result, QVector<QRectF>* glyphBounds,
                       QString* error) const
{
    *result = Result();
    if (!canLayout(error))
        return false;
    result->closed = m_outline != nullptr;

    QTransform rotation;
    rotation.rotate(m_rotationDeg);
    // 5 mm text with 2.5 mm line spacing has a pitch of 7.5 mm, so the third line's baseline lies
    // at -15.
    const double pitchMm = m_heightMm + m_lineSpacingMm;

    QString normalised = text;
    normalised.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    // Empty lines are kept and still take up one pitch.
    const QStringList lines = normalised.split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines.at(i);
        QVector<QRectF> lineGlyphs;
        QVector<QRectF>* lineGlyphsOut = glyphBounds ? &lineGlyphs : nullptr;
        QVector<QPolygonF> polys;
        double widthMm = 0.0;
        if (m_outline) {
            polys = m_outline->outlines(line, m_heightMm, m_letterSpacingMm, lineGlyphsOut);
            widthMm = m_outline->advanceMm(line, m_heightMm, m_letterSpacingMm);
        } else {
            polys = m_hershey->strokes(line, m_heightMm, m_letterSpacingMm, lineGlyphsOut);
            widthMm = m_hershey->advanceMm(line, m_heightMm, m_letterSpacingMm);
        }
        double dx = 0.0;
        if (m_alignment == Centre)
            dx = -widthMm / 2.0;
        else if (m_alignment == Right)
            dx = -widthMm;
        // Factors apply left to right: shift within the text, turn about 0, then move to the
        // origin. With 90 degrees and origin (10, 0), the second line's start goes from (0, -7.5)
        // to (7.5, 0) to (17.5, 0).
        QTransform place = QTransform::fromTranslate(dx, -i * pitchMm) * rotation
                           * QTransform::fromTranslate(m_originMm.x(), m_originMm.y());
        for (const QPolygonF& poly : polys)
            result->polygons.append(place.map(poly));
        // lineGlyphs stays empty when no bounds were requested, so glyphBounds is not dereferenced
        // while null. A rotated rect grows to the upright box around its corners.
        for (const QRectF& r : lineGlyphs)
            glyphBounds->append(r.isNull() ? QRectF() : place.map(QPolygonF(r)).boundingRect());
    }
    result->boundingRect = boundsOf(result->polygons);
    return true;
}

} // namespace Doc
