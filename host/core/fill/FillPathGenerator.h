#pragma once

#include "core/CoreExport.h"
#include "core/fill/FillData.h"

#include <QList>
#include <QPolygonF>
#include <QString>
#include <QVector>

namespace Fill {

class FillHandleInterface;

// Computes the fill paths of closed polygons and reports them, synchronously,
// to a FillHandleInterface. Polygons are implicitly closed; overlapping areas
// follow the even-odd rule (a polygon inside another is a hole). Polygons with
// fewer than three distinct points or without area fill nothing.
//
// Not thread-safe: one generator per thread; the handler is called on the
// thread that calls fill().
class VXCORE_EXPORT FillPathGenerator
{
public:
    // handler is not owned and must outlive the generator.
    explicit FillPathGenerator(FillHandleInterface* handler);

    void setData(const FillData& data) { m_data = data; }
    const FillData& data() const { return m_data; }

    // True when the fill ran to its end, was interrupted or had nothing to
    // fill. False when it failed (spacing not usable, geometry out of range):
    // error() says why, the console has a warning line, and the paths after
    // the failure are missing.
    bool fill(const QList<QPolygonF>& polygons);
    bool fill(const QVector<QPolygonF>& polygons);
    // Why the last fill() failed; empty after a fill that did not fail.
    QString error() const { return m_error; }
    // Off: a failure writes no console warning (a fill made ahead of time,
    // whose failure shows when it is made for real). On by default.
    void setWarnings(bool on) { m_warnings = on; }

    // Contour rings of shapes with at least minPoints outline points are
    // computed on up to `threads` threads at once (this one and the shared
    // fill workers); 1 computes every fill on the calling thread. The paths
    // are the same either way and are reported on the calling thread.
    // Default: the hardware threads, at most 4, from kParallelMinPoints on.
    void setThreads(int threads, int minPoints = kParallelMinPoints);
    static constexpr int kParallelMinPoints = 32;

    // More scan lines or rings than this in one fill is taken as a spacing
    // error and nothing is filled.
    static constexpr int kMaxLines = 4000000;

private:
    using Contour = QVector<QPointF>;
    using Island = QVector<Contour>;

    bool fillRings(const QVector<Contour>& contours, double edgeOffset);
    QVector<Island> hatchGroups(const QVector<Contour>& contours, double edgeOffset) const;
    bool hatchLines(const QVector<Island>& groups, double sine, double cosine);
    bool emitPath(const QVector<QPointF>& points, bool closed);
    bool fail(const QString& why);

    FillHandleInterface* m_handler;
    FillData m_data;
    QString m_error;
    bool m_warnings = true;
    int m_threads;
    int m_parallelMinPoints = kParallelMinPoints;
};

}  // namespace Fill
