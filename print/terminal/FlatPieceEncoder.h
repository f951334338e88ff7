#pragma once
#include "print/PrintExport.h"
#include "print/data/FlatPieceBuilder.h"

#include <QByteArray>
#include <QLine>
#include <QPolygonF>
#include <QVector>

namespace Core {
class DPIPathHandler;
class PathVariant;
}

namespace Doc {
class Entity;
class Layer;
}

namespace Laser {
class MarkParams;
}

namespace Print {

class PrintDocument;

//! Synchronous encoder of exactly one flat piece, for the red-light preview
//! and test printing: a path's outline or a whole print document, with the
//! same encoder operations and corner rule as the generator, but without a
//! point limit, fills, raster, dots, spirals or a closing jump after a path.
//! Created by its user for one call on the calling thread; not shared.
class VXPRINT_EXPORT FlatPieceEncoder {
public:
    //! `dpiPathHandler` (not owned, may be null) scales paths given in
    //! document units (mm) to dots; without it paths are taken as dots.
    explicit FlatPieceEncoder(Core::DPIPathHandler* dpiPathHandler);

    //! One piece of the document's entity copies, a segment per run of
    //! consecutive entities on one layer; empty when nothing is encoded.
    QByteArray encodeDocument(PrintDocument* document);
    //! One piece of the path's points and polygons (images are left out),
    //! closed with `params`; empty when nothing is encoded.
    QByteArray encodePath(const Core::PathVariant& path, const Laser::MarkParams& params);
    //! encodePath with the default path parameters (marking speed 1000,
    //! power 50, all else as a default Laser::MarkParams).
    QByteArray encodePath(const Core::PathVariant& path);

    //! The parameters encodePath(path) uses.
    static Laser::MarkParams defaultPathParams();

private:
    void reset();
    double scaleFactor() const;
    void encodeEntity(Doc::Entity* entity);
    void encodePoints(const QVector<QPointF>& points);
    void encodePolygon(const QPolygonF& polygon);
    void closeSegment(const Laser::MarkParams& params);
    void closeLayer(Doc::Layer* layer);
    QByteArray buildPiece() const;

    Core::DPIPathHandler* dpiPathHandler; //!< not owned, may be null
    PrintDocument* printDocument = nullptr; //!< document being encoded; not owned
    FlatPieceBuilder m_builder;             //!< open records and closed segments
};

} // namespace Print
