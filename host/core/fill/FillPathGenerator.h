#pragma once

#include "core/fill/FillData.h"

#include <QList>
#include <QPolygonF>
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
class FillPathGenerator
{
public:
    // handler is not owned and must outlive the generator.
    explicit FillPathGenerator(FillHandleInterface* handler);

    void setData(const FillData& data) { m_data = data; }
    const FillData& data() const { return m_data; }

    void fill(const QList<QPolygonF>& polygons);
    void fill(const QVector<QPolygonF>& polygons);

    // More scan lines or rings than this in one fill is taken as a spacing
    // error and nothing is filled.
    static constexpr int kMaxLines = 4000000;

private:
    bool emitPath(const QVector<QPointF>& points, bool closed);

    FillHandleInterface* m_handler;
    FillData m_data;
};

}  // namespace Fill
