/*
 * Builds a document step by step for a test and then hands it over. The add methods create an
 * entity, fill it and pass it to add(), which settles the layer and appends it to the document's
 * storage. The builder remembers the last layer added, and that is where entities without a layer
 * of their own go. The setters for modes and count change the document's print data and can be
 * called at any time before take(), which starts the builder afresh with a new document.
 */
#include "DocBuilder.h"

#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"
#include "laser/StaticPrintParams.h"
#include "doc/VariableText.h"

namespace TestSupport {

DocBuilder::DocBuilder() : m_document(std::make_unique<Doc::Document>()) {}

int DocBuilder::addLayer(const QString& name, bool closeMark)
{
    auto layer = QSharedPointer<Doc::Layer>::create();
    layer->setName(name);
    layer->setCloseMark(closeMark);
    m_lastLayer = m_document->storage()->addLayer(layer);
    return m_lastLayer;
}

QSharedPointer<Doc::Layer> DocBuilder::layer(int id) const { return m_document->storage()->queryLayer(id); }

// Resolves the layer for an entity. An identifier of 0 or more is returned as given, without
// checking that it exists. For -1 the last layer is used, and if there is none "default" is
// created first; a second entity then finds that layer and creates no other.
int DocBuilder::layerFor(int layerID)
{
    if (layerID >= 0)
        return layerID;
    if (m_lastLayer < 0)
        addLayer(QStringLiteral("default"));
    return m_lastLayer;
}

void DocBuilder::add(const QSharedPointer<Doc::Entity>& entity, int layerID)
{
    // The layer is set before the entity is appended, so storage never receives it without one.
    entity->setLayerID(layerFor(layerID));
    m_document->storage()->appendEntity(entity);
}

// Gives the four corners without repeating the first: (0, 0, 10) yields (0,0), (10,0), (10,10) and
// (0,10). Closing the outline is left to addPolygon.
QSharedPointer<Doc::PathEntity> DocBuilder::square(double x, double y, double size)
{
    auto e = QSharedPointer<Doc::PathEntity>::create();
    e->addPolygon(QPolygonF({QPointF(x, y), QPointF(x + size, y), QPointF(x + size, y + size), QPointF(x, y + size)}));
    return e;
}

QSharedPointer<Doc::PathEntity> DocBuilder::addSquare(double x, double y, double size, int layerID)
{
    auto e = square(x, y, size);
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::PathEntity> DocBuilder::addPolyline(const QPolygonF& points, int layerID)
{
    auto e = QSharedPointer<Doc::PathEntity>::create();
    e->addPolyline(points);
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::PathEntity> DocBuilder::addPoints(const QVector<QPointF>& points, int layerID)
{
    auto e = QSharedPointer<Doc::PathEntity>::create();
    e->setPoints(points);
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::TextEntity> DocBuilder::addText(const QString& text, double heightMm, int layerID)
{
    auto e = QSharedPointer<Doc::TextEntity>::create();
    e->setContent(Doc::VariableText({Doc::VariableSegment::fixed(text)}));
    e->setHeight(heightMm);
    // Rebuilt after content and height are set, so that the shape matches both; the barcode below
    // follows the same order with symbology and module size.
    e->rebuild();
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::TextEntity> DocBuilder::addSerialText(const QString& prefix, qint64 start, qint64 step,
                                                          qint64 end, int digits, bool resetAtEnd, int layerID)
{
    auto e = QSharedPointer<Doc::TextEntity>::create();
    QList<Doc::VariableSegment> segments;
    // An empty prefix adds no segment, so the text then consists of the serial number alone.
    if (!prefix.isEmpty())
        segments << Doc::VariableSegment::fixed(prefix);
    segments << Doc::VariableSegment::serial(start, step, end, digits, resetAtEnd);
    e->setContent(Doc::VariableText(segments));
    e->rebuild();
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::BarcodeEntity> DocBuilder::addBarcode(const QString& text, Doc::BarcodeEntity::Symbology symbology,
                                                          double moduleMm, int layerID)
{
    auto e = QSharedPointer<Doc::BarcodeEntity>::create();
    e->setContent(Doc::VariableText({Doc::VariableSegment::fixed(text)}));
    e->setSymbology(symbology);
    e->setModuleSize(moduleMm);
    e->rebuild();
    add(e, layerID);
    return e;
}

// Members without a layer get the group's layer, while those that already have one keep it. Only
// the group is appended to storage; the members belong to it and must not be added separately.
QSharedPointer<Doc::ObjectGroupEntity> DocBuilder::addGroup(const QList<QSharedPointer<Doc::Entity>>& members,
                                                            bool splitPrint, int layerID)
{
    auto g = QSharedPointer<Doc::ObjectGroupEntity>::create();
    g->setSplitPrint(splitPrint);
    // Resolved once, before the members are handled, so that they and the group share the same
    // layer even when the default layer has to be created here.
    const int layer = layerFor(layerID);
    for (const QSharedPointer<Doc::Entity>& m : members)
        if (m->layerID() == Core::Object::INVALID_ID)
            m->setLayerID(layer);
    g->setEntities(members);
    add(g, layer);
    return g;
}

QSharedPointer<Doc::DelayEntity> DocBuilder::addDelay(int ms, int layerID)
{
    auto e = QSharedPointer<Doc::DelayEntity>::create();
    e->setDelayMs(ms);
    add(e, layerID);
    return e;
}

QSharedPointer<Doc::OutputEntity> DocBuilder::addOutput(const QByteArray& record, int layerID)
{
    auto e = QSharedPointer<Doc::OutputEntity>::create();
    e->setRecord(record);
    add(e, layerID);
    return e;
}

void DocBuilder::setStartMode(int startMode) { setStartMode(m_document.get(), startMode); }

// The start mode sits two levels deep, in the static parameters inside the print mode data. Each
// level is copied, changed and written back from the inside out; without the last call the
// document would stay as it was. The other mode values are kept.
void DocBuilder::setStartMode(Doc::Document* document, int startMode)
{
    QSharedPointer<Doc::DocObject> object = document->storage()->queryDocObjectDirect();
    Laser::PrintModeParams mode = object->printModeData();
    Laser::StaticPrintParams statics = mode.staticParams();
    statics.setMode(startMode);
    mode.setStaticParams(statics);
    object->setPrintModeData(mode);
}

// Sets the mode of the print mode data itself, which is separate from the start mode in its static
// parameters.
void DocBuilder::setPrintMode(int printMode)
{
    QSharedPointer<Doc::DocObject> object = m_document->storage()->queryDocObjectDirect();
    Laser::PrintModeParams mode = object->printModeData();
    mode.setMode(printMode);
    object->setPrintModeData(mode);
}

void DocBuilder::setPrintTotal(int total)
{
    // Starts from fresh count data, unlike the mode setters, so any count values set earlier are
    // replaced along with the total.
    Laser::PrintCountParams count;
    count.setTotal(total);
    m_document->storage()->queryDocObjectDirect()->setPrintCountData(count);
}

// Moves the document out and puts a new one in its place, so the builder's methods always have a
// document to work on. A pointer obtained earlier from document() then refers to the one handed
// over.
std::unique_ptr<Doc::Document> DocBuilder::take()
{
    std::unique_ptr<Doc::Document> doc = std::move(m_document);
    m_document = std::make_unique<Doc::Document>();
    // The remembered identifier belongs to the old document; with -1 the next entity without a
    // layer creates a default layer in the new one.
    m_lastLayer = -1;
    return doc;
}

} // namespace TestSupport
