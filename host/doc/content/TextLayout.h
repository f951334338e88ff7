#pragma once

#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QVector>

namespace Doc {

class HersheyFont;
class OutlineFont;

// Places a text, possibly of several lines ('\n'), with a single-stroke or
// an outline font: cap height, letter spacing, line spacing, alignment,
// rotation and origin, all in mm and degrees, y up.
//
// The first line's baseline passes through the origin; the following lines
// go down by heightMm + lineSpacingMm each. Alignment places each line's
// advance width to the right of (Left), centred on (Centre) or to the left
// of (Right) the origin. Rotation turns the whole text counter-clockwise
// about the origin.
//
// The fonts are not owned; they must outlive the layout calls. Used by
// one thread at a time (an outline font loads glyphs while laying out).
class TextLayout
{
public:
    enum Alignment { Left, Centre, Right };

    struct Result
    {
        QVector<QPolygonF> polygons; // mm
        bool closed = false;         // true: closed contours (fill even-odd); false: open strokes
        QRectF boundingRect;         // mm, of all points; null when nothing was placed
    };

    // Selecting one font clears the other.
    void setHersheyFont(const HersheyFont* font);
    void setOutlineFont(const OutlineFont* font);
    bool hasFont() const { return m_hershey || m_outline; }

    double heightMm() const { return m_heightMm; }
    void setHeightMm(double heightMm) { m_heightMm = heightMm; }
    double letterSpacingMm() const { return m_letterSpacingMm; }
    void setLetterSpacingMm(double spacingMm) { m_letterSpacingMm = spacingMm; }
    // Clear gap between the baseline of one line and the cap top of the next, mm.
    double lineSpacingMm() const { return m_lineSpacingMm; }
    void setLineSpacingMm(double spacingMm) { m_lineSpacingMm = spacingMm; }
    Alignment alignment() const { return m_alignment; }
    void setAlignment(Alignment alignment) { m_alignment = alignment; }
    double rotationDeg() const { return m_rotationDeg; }
    void setRotationDeg(double degrees) { m_rotationDeg = degrees; }
    QPointF originMm() const { return m_originMm; }
    void setOriginMm(const QPointF& originMm) { m_originMm = originMm; }

    // False with *error when layout() would fail: no font set or a height
    // that is not positive.
    bool canLayout(QString* error = nullptr) const;
    // Lays the text out; false with *error when no font is set or the
    // height is not positive.
    bool layout(const QString& text, Result* result, QString* error = nullptr) const;
    // Bounds of each placed glyph after alignment and rotation, in text
    // order (a null rect for blank glyphs).
    QVector<QRectF> glyphBounds(const QString& text) const;

    // Bounds of all points of a polygon list; null for an empty list.
    static QRectF boundsOf(const QVector<QPolygonF>& polygons);

private:
    bool place(const QString& text, Result* result, QVector<QRectF>* glyphBounds, QString* error) const;

    const HersheyFont* m_hershey = nullptr;
    const OutlineFont* m_outline = nullptr;
    double m_heightMm = 5.0;
    double m_letterSpacingMm = 0.0;
    double m_lineSpacingMm = 2.5;
    Alignment m_alignment = Left;
    double m_rotationDeg = 0.0;
    QPointF m_originMm;
};

} // namespace Doc
