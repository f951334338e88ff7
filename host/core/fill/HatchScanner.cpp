/*
 * Turns closed contours into the filled stretches of horizontal lines by sweeping upward in y.
 * addContour collects sloped edges and the bounds, prepare orders the edges and rewinds the sweep,
 * and spansAt carries the active edges over from one line to the next.
 */
#include "core/fill/HatchScanner.h"

#include <algorithm>
#include <cmath>

namespace Fill {

void HatchScanner::addContour(const QVector<QPointF>& points)
{
    const int n = points.size();
    if (n < 3)
        return;
    for (int i = 0; i < n; ++i) {
        const QPointF& a = points.at(i);
        const QPointF& b = points.at((i + 1) % n);
        if (!m_hasBounds) {
            m_minX = m_maxX = a.x();
            m_minY = m_maxY = a.y();
            m_hasBounds = true;
        }
        // Taking only a is enough, since b is the a of a later round; done before the skip below
        // so horizontal edges still widen the bounds.
        m_minX = std::min(m_minX, a.x());
        m_maxX = std::max(m_maxX, a.x());
        m_minY = std::min(m_minY, a.y());
        m_maxY = std::max(m_maxY, a.y());
        // Also keeps the slope division below from dividing by zero.
        if (a.y() == b.y())
            continue;
        const QPointF& lo = a.y() < b.y() ? a : b;
        const QPointF& hi = a.y() < b.y() ? b : a;
        m_edges.push_back({lo.y(), hi.y(), lo.x(), (hi.x() - lo.x()) / (hi.y() - lo.y())});
    }
}

QRectF HatchScanner::bounds() const
{
    if (!m_hasBounds)
        return QRectF();
    return QRectF(QPointF(m_minX, m_minY), QPointF(m_maxX, m_maxY));
}

void HatchScanner::prepare()
{
    std::sort(m_edges.begin(), m_edges.end(),
              [](const Edge& a, const Edge& b) { return a.ylo < b.ylo; });
    m_active.clear();
    m_next = 0;
    // Rounding error grows with the coordinates, so the tolerance does too: a largest coordinate
    // of 500 gives 5e-10, and anything below 1 gives 1e-12.
    const double extent = std::max({std::fabs(m_minX), std::fabs(m_maxX), std::fabs(m_minY),
                                    std::fabs(m_maxY), 1.0});
    m_joinTolerance = extent * 1e-12;
}

void HatchScanner::spansAt(double y, std::vector<Span>* spans)
{
    spans->clear();
    while (m_next < m_edges.size() && m_edges[m_next].ylo <= y)
        m_active.push_back(static_cast<int>(m_next++));
    // Runs after the activation, so an edge lying wholly between two lines enters and leaves in
    // the same call.
    m_active.erase(std::remove_if(m_active.begin(), m_active.end(),
                                  [&](int i) { return m_edges[i].yhi <= y; }),
                   m_active.end());

    m_crossings.clear();
    for (int i : m_active) {
        const Edge& e = m_edges[i];
        m_crossings.push_back(e.xlo + (y - e.ylo) * e.slope);
    }
    // Active edges are in order of ylo, not x. Sorted crossings 0, 3, 7, 10 give spans 0-3 and
    // 7-10; 0, 4, 4, 10 give one span 0-10.
    std::sort(m_crossings.begin(), m_crossings.end());

    // Closed contours cross a line an even number of times; pair them.
    for (size_t i = 0; i + 1 < m_crossings.size(); i += 2) {
        const double x0 = m_crossings[i];
        const double x1 = m_crossings[i + 1];
        if (x1 - x0 <= m_joinTolerance)
            continue;
        if (!spans->empty() && x0 - spans->back().x1 <= m_joinTolerance)
            spans->back().x1 = x1;
        else
            spans->push_back({x0, x1});
    }
}

}  // namespace Fill
