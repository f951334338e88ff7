/*
 * Turns a path or a whole document into the bytes of a single flat piece. Both encode calls clear
 * the builder, scale the geometry to dots, append point and line records, close them into segments
 * with a layer's or the given mark parameters, and build the piece last. The builder is shared
 * state between these steps, so records must be closed with their own parameters before those of
 * another layer are added.
 */
#include "print/terminal/FlatPieceEncoder.h"

#include "print/data/FlatDataEncoder.h"
#include "print/data/FlatLayerBlock.h"
#include "print/data/FlatOpcode.h"
#include "print/document/PrintDocument.h"

#include "core/DPIPathHandler.h"
#include "core/ImagePath.h"
#include "core/MarkControlData.h"
#include "core/PathVariant.h"
#include "doc/Entity.h"
#include "doc/Layer.h"
#include "laser/MarkParams.h"

#include <QTransform>

namespace Print {

// The handler is kept as a plain pointer and read on each encode, so it must outlive the encoder.
FlatPieceEncoder::FlatPieceEncoder(Core::DPIPathHandler* handler)
    : dpiPathHandler(handler)
{
}

Laser::MarkParams FlatPieceEncoder::defaultPathParams()
{
    Laser::MarkParams params;
    params.setMarkingSpeed(1000.0);
    params.setPower(50.0);
    return params;
}

void FlatPieceEncoder::reset()
{
    m_builder.clearPieceData();
}

double FlatPieceEncoder::scaleFactor() const
{
    return dpiPathHandler ? dpiPathHandler->dotTransformFactor() : 1.0;
}

void FlatPieceEncoder::encodePoints(const QVector<QPointF>& points)
{
    // Coordinates must already be scaled to dots; here they are only rounded.
    for (const QPointF& p : points)
        m_builder.appendXY(FlatOpcode::MarkPoint, roundCoordinate(p.x()), roundCoordinate(p.y()));
}

void FlatPieceEncoder::encodePolygon(const QPolygonF& polygon)
{
    // A single point has no line to mark, so it adds no records.
    if (polygon.size() < 2)
        return;
    const QPointF* points = polygon.constData();
    int x = roundCoordinate(points[0].x());
    int y = roundCoordinate(points[0].y());
    m_builder.appendXY(FlatOpcode::JumpTo, x, y);
    int previousDx = 0;
    int previousDy = 0;
    for (int i = 1, n = polygon.size(); i < n; ++i) {
        const int nx = roundCoordinate(points[i].x());
        const int ny = roundCoordinate(points[i].y());
        // Directions are taken from the rounded coordinates, so the corner test sees the steps
        // that are actually written.
        const int dx = nx - x;
        const int dy = ny - y;
        // The first line has no predecessor to compare with. For (0,0), (10,0), (10,10) the test
        // first runs at i = 2 with steps (10,0) and (0,10); a sharp result puts Corner before the
        // MarkTo that leaves (10,0).
        if (i > 1 && isSharpCorner(previousDx, previousDy, dx, dy))
            m_builder.appendNone(FlatOpcode::Corner);
        m_builder.appendXY(FlatOpcode::MarkTo, nx, ny);
        previousDx = dx;
        previousDy = dy;
        x = nx;
        y = ny;
    }
    // No closing jump: the piece is traced or marked once as it stands.
}

void FlatPieceEncoder::encodeEntity(Doc::Entity* entity)
{
    const double f = scaleFactor();
    Core::PathVariant path = entity->pathVariant();
    // Without a scale the path is taken as it is (no identity mapping).
    if (f != 1.0)
        path.transform(QTransform::fromScale(f, f));
    encodePoints(path.toPoints());
    for (const QPolygonF& polygon : path.toPolygonList())
        encodePolygon(polygon);
    // An image is represented by its outline rectangle only.
    for (const Core::ImagePath& image : path.toImages())
        encodePolygon(QPolygonF(image.outlineRect()));
}

void FlatPieceEncoder::closeSegment(const Laser::MarkParams& params)
{
    FlatLayerBlock block;
    // Loading comes first because it fills the block from the parameters; markingCount set earlier
    // could be overwritten.
    loadLayerData(params, &block);
    // The board repeats nothing itself: every segment marks once.
    block.markingCount = 1;
    m_builder.closeSegment(block);
}

void FlatPieceEncoder::closeLayer(Doc::Layer* layer)
{
    // The layer is null at the first layer change of a document, and a layer whose entities gave
    // no records gets no segment.
    if (!layer || !m_builder.hasRecords())
        return;
    closeSegment(layer->markParams());
    // Without this the next layer's segment would start with the records just closed.
    m_builder.clearRecords();
}

QByteArray FlatPieceEncoder::buildPiece() const
{
    return m_builder.buildPiece(0, 0, 0, 0);
}

QByteArray FlatPieceEncoder::encodeDocument(PrintDocument* document)
{
    if (!document)
        return QByteArray();
    reset();
    printDocument = document;

    Doc::Layer* current = nullptr;
    for (Doc::Entity* entity : document->entities()) {
        // Skipped entities leave the current layer unchanged, so they do not split a segment.
        if (entity->isOutlineExcluded() || entity->markControlData().isSourceData())
            continue;
        Doc::Layer* entityLayer = document->layer(entity->layerID());
        // Without its layer an entity has no parameters to be marked with;
        // its records must not slip into another layer's segment.
        if (!entityLayer)
            continue;
        // Segments follow entity order and are not merged by layer: entities on layers A, A, B, A
        // give three segments if each run has records.
        if (entityLayer != current) {
            closeLayer(current);
            current = entityLayer;
        }
        encodeEntity(entity);
    }
    // No layer change follows the last run, so its segment is closed here.
    if (current && m_builder.hasRecords())
        closeSegment(current->markParams());
    m_builder.clearRecords();
    return buildPiece();
}

QByteArray FlatPieceEncoder::encodePath(const Core::PathVariant& path, const Laser::MarkParams& params)
{
    if (path.isEmpty())
        return QByteArray();
    reset();

    const double f = scaleFactor();
    // The scaling works on a local copy because the caller's path is const.
    Core::PathVariant scaled = path;
    if (f != 1.0)
        scaled.transform(QTransform::fromScale(f, f));
    encodePoints(scaled.toPoints());
    for (const QPolygonF& polygon : scaled.toPolygonList())
        encodePolygon(polygon);

    // A path holding only images leaves no records, and so no segment is closed.
    if (m_builder.hasRecords())
        closeSegment(params);
    m_builder.clearRecords();
    return buildPiece();
}

QByteArray FlatPieceEncoder::encodePath(const Core::PathVariant& path)
{
    return encodePath(path, defaultPathParams());
}

} // namespace Print
