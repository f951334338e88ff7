#pragma once

#include <QPolygonF>
#include <QVector>

namespace Core {

// Polygons in one coordinate system (mm in documents, dots for the board).
using PolygonList = QVector<QPolygonF>;

} // namespace Core
