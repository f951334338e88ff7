/*
 * Gives entity kinds their shared default behaviour: settings are forwarded to one EntityData
 * value, and the geometry is kept apart from where it lies. Moving, rotating and scaling change
 * only the placement matrix. pathVariant() applies that matrix to the path a kind returns from
 * localPathVariant(), and the region and the auxiliary frame are derived from the result.
 */
#include "doc/Entity.h"

#include "doc/EntityDataConnector.h"
#include "doc/EntityPrintHandler.h"

namespace Doc {

Entity::Entity()
    : m_layerID(Core::Object::INVALID_ID)
    , m_objectGroupID(Core::Object::INVALID_ID)
    , m_printHandler(std::make_unique<EntityPrintHandler>(this))
{
}

// The copy keeps the same connector pointer until setDataConnector() replaces it, but it gets a
// new default print handler, because a handler points back to its entity. A kind that installs its
// own handler must do so again in its copy constructor.
Entity::Entity(const Entity& other)
    : Core::Object(other)
    , DataUpdateInterface()
    , m_layerID(other.m_layerID)
    , m_objectGroupID(other.m_objectGroupID)
    , m_data(other.m_data)
    , m_placement(other.m_placement)
    , m_connector(other.m_connector)
    , m_printSynced(other.m_printSynced)
    , m_printHandler(std::make_unique<EntityPrintHandler>(this))
{
}

Entity::~Entity() = default;

Core::MarkControlData Entity::markControlData() const { return m_data.markControlData(); }
void Entity::setMarkControlData(const Core::MarkControlData& data) { m_data.setMarkControlData(data); }
QList<FillMarkData> Entity::fillMarkDatas() const { return m_data.fillMarkDatas(); }
void Entity::setFillMarkDatas(const QList<FillMarkData>& fills) { m_data.setFillMarkDatas(fills); }

QList<FillMarkData> Entity::validFillMarkDatas() const
{
    QList<FillMarkData> valid;
    for (const FillMarkData& fill : m_data.fillMarkDatas())
        if (fill.isValid())
            valid << fill;
    return valid;
}

Core::HistoryRecordData Entity::historyRecord() const { return m_data.historyRecord(); }
void Entity::setHistoryRecord(const Core::HistoryRecordData& data) { m_data.setHistoryRecord(data); }

void Entity::setPlacement(const QTransform& transform) { m_placement = transform; }

const EntityData* Entity::entityData() const { return &m_data; }
bool Entity::needsPrintSync() const { return m_data.printSync(); }
bool Entity::hasRandomCode() const { return false; }
bool Entity::setTextData(int, const QVariant&) { return false; }
QString Entity::contentText() const { return QString(); }
void Entity::setPrintSynced(bool synced) { m_printSynced = synced; }
bool Entity::separateFill() const { return m_data.separateFill(); }
bool Entity::needsActionPrint() const { return false; }
bool Entity::isOutlineExcluded() const { return m_data.outlineExcluded(); }
void Entity::setDataConnector(EntityDataConnector* connector) { m_connector = connector; }

// Qt multiplies row vectors, so the right-hand factor acts last and `t` works on the geometry as
// already placed. With the factors swapped, a move after a 90 degree turn would go in the turned
// direction.
void Entity::applyPlacement(const QTransform& t) { m_placement = m_placement * t; }

void Entity::move(const QPointF& offset) { applyPlacement(QTransform::fromTranslate(offset.x(), offset.y())); }

void Entity::rotate(double degrees, const QPointF& centre)
{
    QTransform r;
    r.rotate(degrees);
    // Shifts the centre to the origin, turns, and shifts back. By 90 degrees about (10, 0), the
    // point (12, 0) becomes (2, 0), then (0, 2), then (10, 2).
    applyPlacement(QTransform::fromTranslate(-centre.x(), -centre.y()) * r
                   * QTransform::fromTranslate(centre.x(), centre.y()));
}

void Entity::scale(double factor, const QPointF& centre)
{
    applyPlacement(QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(factor, factor)
                   * QTransform::fromTranslate(centre.x(), centre.y()));
}

void Entity::preparePrint() {}

EntityPrintHandler* Entity::printHandler() { return m_printHandler.get(); }

void Entity::setPrintHandler(std::unique_ptr<EntityPrintHandler> handler)
{
    // A null handler is ignored, so the current one stays and printHandler() keeps its promise.
    if (handler)
        m_printHandler = std::move(handler);
}

QRectF Entity::regionRect() const { return pathVariant().boundingRect(); }

Core::PathVariant Entity::pathVariant() const
{
    Core::PathVariant path = localPathVariant();
    if (!m_placement.isIdentity())
        path.transform(m_placement);
    return path;
}

bool Entity::hasAuxiliaryPath() const { return false; }

Core::PathVariant Entity::auxiliaryPathVariant() const
{
    Core::PathVariant frame;
    const QRectF r = regionRect();
    // isNull() needs both width and height to be zero, so a flat horizontal line still gets a
    // frame.
    if (!r.isNull())
        frame.addRect(r, true);
    return frame;
}

bool Entity::checkUpdateEnd(DataUpdateRecorder*, int) { return false; }
bool Entity::hasUpdateData() { return false; }
bool Entity::updateData(DataUpdateRecorder*, int, bool*) { return true; }

} // namespace Doc
