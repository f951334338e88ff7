#pragma once

#include <QPointF>
#include <QRectF>
#include <QVector>

#include <vector>

namespace Fill {

// Spans of horizontal scan lines inside a set of closed contours under the
// even-odd rule, with an active edge table so that each line only looks at
// the edges it crosses. Coordinates are in the scan frame (hatch lines
// parallel to x); units are those of the contours.
//
// An edge counts for a line at y when min(y0, y1) <= y < max(y0, y1), and
// horizontal edges never count: a line through a vertex is counted once where
// the outline passes through it and zero or two times at a local extremum, so
// spans are neither lost nor doubled. Spans that touch (shared edges of
// touching polygons, notch tips) are joined, empty spans dropped.
class HatchScanner
{
public:
    struct Span {
        double x0;  // start, x0 < x1
        double x1;  // end
    };

    // A closed contour; the closing edge back to the first point is implied.
    void addContour(const QVector<QPointF>& points);
    bool isEmpty() const { return m_edges.empty(); }
    QRectF bounds() const;

    // Must be called after the last addContour and before spansAt.
    void prepare();
    // The spans of the line at y, left to right. Successive calls must not
    // decrease y (the active edge table only moves forward).
    void spansAt(double y, std::vector<Span>* spans);

private:
    struct Edge {
        double ylo;
        double yhi;
        double xlo;    // x at ylo
        double slope;  // dx/dy
    };

    std::vector<Edge> m_edges;  // sorted by ylo after prepare()
    std::vector<int> m_active;  // indices into m_edges
    std::vector<double> m_crossings;
    size_t m_next = 0;          // first edge not yet activated
    double m_minX = 0.0, m_maxX = 0.0, m_minY = 0.0, m_maxY = 0.0;
    bool m_hasBounds = false;
    double m_joinTolerance = 0.0;  // spans closer than this are joined
};

}  // namespace Fill
