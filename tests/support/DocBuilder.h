#pragma once

#include "doc/BarcodeEntity.h"
#include "doc/DelayEntity.h"
#include "doc/Document.h"
#include "doc/ImageEntity.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/OutputEntity.h"
#include "doc/PathEntity.h"
#include "doc/TextEntity.h"

#include <QSharedPointer>

#include <memory>

namespace TestSupport {

// Builds small documents for tests: layers and named shapes, appended in
// call order (that order is the drawing and print order). Entities go on
// the last layer added unless a layer is given; a first entity without
// any layer creates a default layer "default".
class DocBuilder
{
public:
    DocBuilder();

    // Answers the layer identifier.
    int addLayer(const QString& name = QString(), bool closeMark = false);
    QSharedPointer<Doc::Layer> layer(int id) const;

    // Closed square with its lower-left corner at (x, y), size mm.
    QSharedPointer<Doc::PathEntity> addSquare(double x, double y, double size, int layerID = -1);
    QSharedPointer<Doc::PathEntity> addPolyline(const QPolygonF& points, int layerID = -1);
    QSharedPointer<Doc::PathEntity> addPoints(const QVector<QPointF>& points, int layerID = -1);
    // Single-stroke text of fixed content.
    QSharedPointer<Doc::TextEntity> addText(const QString& text, double heightMm = 5.0, int layerID = -1);
    // Text of a prefix and a serial number.
    QSharedPointer<Doc::TextEntity> addSerialText(const QString& prefix, qint64 start, qint64 step, qint64 end,
                                                  int digits, bool resetAtEnd, int layerID = -1);
    QSharedPointer<Doc::BarcodeEntity> addBarcode(const QString& text, Doc::BarcodeEntity::Symbology symbology,
                                                  double moduleMm = 0.5, int layerID = -1);
    // A group of the given (not yet added) members.
    QSharedPointer<Doc::ObjectGroupEntity> addGroup(const QList<QSharedPointer<Doc::Entity>>& members,
                                                    bool splitPrint = true, int layerID = -1);
    QSharedPointer<Doc::DelayEntity> addDelay(int ms, int layerID = -1);
    QSharedPointer<Doc::OutputEntity> addOutput(const QByteArray& record, int layerID = -1);
    // Adds any entity built by the caller.
    void add(const QSharedPointer<Doc::Entity>& entity, int layerID = -1);

    // The document's board start mode (0 at once, 1 trigger, 2 continuous, 4
    // repeat), print mode and print count total (0 unlimited).
    void setStartMode(int startMode);
    //! The same for any document.
    static void setStartMode(Doc::Document* document, int startMode);
    void setPrintMode(int printMode);
    void setPrintTotal(int total);

    Doc::Document* document() const { return m_document.get(); }
    // Hands the document over; the builder is empty afterwards.
    std::unique_ptr<Doc::Document> take();

    // Free-standing entities (not added), for group members.
    static QSharedPointer<Doc::PathEntity> square(double x, double y, double size);

private:
    int layerFor(int layerID);

    std::unique_ptr<Doc::Document> m_document;
    int m_lastLayer = -1;
};

} // namespace TestSupport
