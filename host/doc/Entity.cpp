/*
 * Keeps what an entity shares with its copies, its data and its placement, in one block that is
 * read in place and replaced on change. The getters read through m_common; the setters hand a
 * small change to changeCommon(), which applies it to a fresh block and swaps that in. move(),
 * rotate() and scale() go through applyPlacement(), and pathVariant() lays the result over the
 * local geometry. The remaining virtuals are the defaults for kinds without text, variable data or
 * output of their own.
 */
#include "doc/Entity.h"

#include "doc/EntityDataConnector.h"
#include "doc/EntityPrintHandler.h"

namespace Doc {

Entity::Entity()
    : m_layerID(Core::Object::INVALID_ID)
    , m_objectGroupID(Core::Object::INVALID_ID)
    , m_common(defaultCommon())
    , m_defaultPrintHandler(this)
{
}

// The copy shares the origin's block. The default print handler is bound to the copy, not taken
// over, since it prints the entity it points to. m_printHandler is not copied, so a kind with its
// own handler has to set one in its copy constructor.
Entity::Entity(const Entity& other)
    : Core::Object(other)
    , DataUpdateInterface()
    , m_layerID(other.m_layerID)
    , m_objectGroupID(other.m_objectGroupID)
    , m_common(other.m_common)
    , m_connector(other.m_connector)
    , m_printSynced(other.m_printSynced)
    , m_defaultPrintHandler(this)
{
}

Entity::~Entity() = default;

const Entity::CommonPtr& Entity::defaultCommon()
{
    static const CommonPtr common(new Common);
    return common;
}

template <class Change> void Entity::changeCommon(Change change)
{
    // The copied block starts with a reference count of zero, and other holders of the old block
    // keep seeing the old values.
    auto changed = std::make_unique<Common>(*m_common);
    change(*changed);
    // QTransform caches its kind on first use; take it here, before the
    // block is shared, so that threads reading copies only ever read it.
    changed->placement.type();
    const Common& standard = *defaultCommon();
    // QTransform's == compares every element exactly, so a placement kept
    // as the default is the identity it was, bit for bit.
    if (changed->data == standard.data && changed->placement == standard.placement)
        m_common = defaultCommon();
    else
        m_common = CommonPtr(changed.release());
}

Core::MarkControlData Entity::markControlData() const { return m_common->data.markControlData(); }

void Entity::setMarkControlData(const Core::MarkControlData& data)
{
    changeCommon([&data](Common& c) { c.data.setMarkControlData(data); });
}

QList<FillMarkData> Entity::fillMarkDatas() const { return m_common->data.fillMarkDatas(); }

void Entity::setFillMarkDatas(const QList<FillMarkData>& fills)
{
    changeCommon([&fills](Common& c) { c.data.setFillMarkDatas(fills); });
}

QList<FillMarkData> Entity::validFillMarkDatas() const
{
    QList<FillMarkData> valid;
    for (const FillMarkData& fill : m_common->data.fillMarkDatas())
        if (fill.isValid())
            valid << fill;
    return valid;
}

Core::HistoryRecordData Entity::historyRecord() const { return m_common->data.historyRecord(); }

void Entity::setHistoryRecord(const Core::HistoryRecordData& data)
{
    changeCommon([&data](Common& c) { c.data.setHistoryRecord(data); });
}

void Entity::setEntityData(const EntityData& data)
{
    changeCommon([&data](Common& c) { c.data = data; });
}

void Entity::setPlacement(const QTransform& transform)
{
    changeCommon([&transform](Common& c) { c.placement = transform; });
}

// Points into the shared block: a later change to this entity can free that block, so don't keep
// the pointer across a setter or a move.
const EntityData* Entity::entityData() const { return &m_common->data; }
bool Entity::needsPrintSync() const { return m_common->data.printSync(); }
bool Entity::hasRandomCode() const { return false; }
bool Entity::setTextData(int, const QVariant&) { return false; }
QString Entity::contentText() const { return QString(); }
void Entity::setPrintSynced(bool synced) { m_printSynced = synced; }
bool Entity::separateFill() const { return m_common->data.separateFill(); }
bool Entity::needsActionPrint() const { return false; }
bool Entity::isOutlineExcluded() const { return m_common->data.outlineExcluded(); }
void Entity::setDataConnector(EntityDataConnector* connector) { m_connector = connector; }

void Entity::applyPlacement(const QTransform& t)
{
    // The print document places every copy by the same scale (mm to the
    // field's units): copies that shared a block before share the placed
    // one too, instead of a block each.
    thread_local CommonPtr lastFrom;
    thread_local CommonPtr lastTo;
    thread_local QTransform lastChange;
    // lastFrom holds a reference, so its block can't be freed and its address reused by another
    // one; equal pointers therefore mean equal contents.
    if (m_common == lastFrom && t == lastChange) {
        m_common = lastTo;
        return;
    }
    CommonPtr from = m_common;
    // The new change goes on the right, so it acts after the old placement: scaled by 2, then
    // moved by (5, 0), the local point (1, 0) lands on (7, 0).
    setPlacement(m_common->placement * t);
    lastFrom = std::move(from);
    lastChange = t;
    lastTo = m_common;
}

void Entity::move(const QPointF& offset) { applyPlacement(QTransform::fromTranslate(offset.x(), offset.y())); }

void Entity::rotate(double degrees, const QPointF& centre)
{
    QTransform r;
    r.rotate(degrees);
    // The centre is shifted to the origin, turned and shifted back: 90 degrees about (10, 0) takes
    // (11, 0) to (1, 0), (0, 1) and finally (10, 1).
    applyPlacement(QTransform::fromTranslate(-centre.x(), -centre.y()) * r
                   * QTransform::fromTranslate(centre.x(), centre.y()));
}

void Entity::scale(double factor, const QPointF& centre)
{
    applyPlacement(QTransform::fromTranslate(-centre.x(), -centre.y()) * QTransform::fromScale(factor, factor)
                   * QTransform::fromTranslate(centre.x(), centre.y()));
}

void Entity::preparePrint() {}

EntityPrintHandler* Entity::printHandler()
{
    return m_printHandler ? m_printHandler.get() : &m_defaultPrintHandler;
}

void Entity::setPrintHandler(std::unique_ptr<EntityPrintHandler> handler)
{
    // A null handler is ignored and the present one stays; a new one destroys the old, along with
    // pointers printHandler() gave out for it.
    if (handler)
        m_printHandler = std::move(handler);
}

QRectF Entity::regionRect() const { return pathVariant().boundingRect(); }

Core::PathVariant Entity::pathVariant() const
{
    Core::PathVariant path = localPathVariant();
    const QTransform& placement = m_common->placement;
    if (!placement.isIdentity())
        path.transform(placement);
    return path;
}

bool Entity::hasAuxiliaryPath() const { return false; }

Core::PathVariant Entity::auxiliaryPathVariant() const
{
    Core::PathVariant frame;
    const QRectF r = regionRect();
    // isNull() needs both width and height to be zero, so a straight horizontal line still gets a
    // frame.
    if (!r.isNull())
        frame.addRect(r, true);
    return frame;
}

bool Entity::checkUpdateEnd(DataUpdateRecorder*, int) { return false; }
bool Entity::hasUpdateData() { return false; }
bool Entity::updateData(DataUpdateRecorder*, int, bool*) { return true; }

} // namespace Doc
