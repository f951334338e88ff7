/*
 * Bundles entities into one that mostly answers by asking its members: edits, print preparation
 * and data updates are passed on to them, while texts, regions and paths are gathered from them.
 * Members are held by shared pointer and may themselves be groups, so identifier restoring and
 * placement recurse. For printing, keepOwnMemberID() has to run before a member's identifier is
 * replaced, and restoreOwnMemberIDs() afterwards puts the kept ones back.
 */
#include "doc/ObjectGroupEntity.h"

#include "core/CoreFunctions.h"
#include "doc/EntityType.h"

#include <QStringList>

namespace Doc {

ObjectGroupEntity::ObjectGroupEntity() = default;

// Members are cloned, so editing the copy leaves the originals alone. The kept identifiers are not
// carried over, because their keys are the addresses of the other group's members.
ObjectGroupEntity::ObjectGroupEntity(const ObjectGroupEntity& other)
    : Entity(other), m_splitPrint(other.m_splitPrint)
{
    for (const QSharedPointer<Entity>& member : other.m_members)
        m_members << QSharedPointer<Entity>(member->clone());
}

ObjectGroupEntity::~ObjectGroupEntity() = default;

void ObjectGroupEntity::setEntities(const QList<QSharedPointer<Entity>>& members)
{
    m_members.clear();
    // The keys are raw pointers that keep nothing alive, so they must go together with the old
    // members.
    m_ownMemberIDs.clear();
    for (const QSharedPointer<Entity>& member : members)
        addEntity(member);
}

void ObjectGroupEntity::addEntity(const QSharedPointer<Entity>& member)
{
    if (!member)
        return;
    member->setObjectGroupID(getID());
    m_members << member;
}

void ObjectGroupEntity::keepOwnMemberID(const Entity* member, int id)
{
    // Example: a member with own identifier 5 is placed and becomes 101, then is placed again. The
    // second call brings 101 and is ignored, so 5 is what gets restored.
    if (!m_ownMemberIDs.contains(member)) // placed twice: the first one is the own one
        m_ownMemberIDs.insert(member, id);
}

int ObjectGroupEntity::ownMemberID(const Entity* member) const
{
    // The fallback is evaluated even when an identifier was kept, so `member` must not be null.
    return m_ownMemberIDs.value(member, member->getID());
}

void ObjectGroupEntity::restoreOwnMemberIDs()
{
    for (const QSharedPointer<Entity>& member : m_members) {
        const auto kept = m_ownMemberIDs.constFind(member.data());
        if (kept != m_ownMemberIDs.constEnd())
            member->setID(kept.value());
        // Runs whether or not the inner group had an identifier kept, since each group holds the
        // map for its direct members only.
        if (auto inner = member.dynamicCast<ObjectGroupEntity>())
            inner->restoreOwnMemberIDs();
    }
    m_ownMemberIDs.clear();
}

void ObjectGroupEntity::placeMembers(const QTransform& transform)
{
    for (const QSharedPointer<Entity>& member : m_members) {
        // The member's old placement acts first, then `transform`: with a scaling by 2 and a shift
        // by 10, x = 1 goes to 12, whereas the reverse order would give 22.
        if (auto inner = member.dynamicCast<ObjectGroupEntity>())
            inner->placeMembers(transform);
        else
            member->setPlacement(member->placement() * transform);
    }
}

Entity* ObjectGroupEntity::clone() const { return new ObjectGroupEntity(*this); }
int ObjectGroupEntity::entityType() const { return EntityType::ObjectGroup; }

QString ObjectGroupEntity::contentText() const
{
    QStringList texts;
    for (const QSharedPointer<Entity>& member : m_members) {
        const QString t = member->contentText();
        // Skipping empty texts avoids blank lines: "A", "" and "B" give two lines.
        if (!t.isEmpty())
            texts << t;
    }
    return texts.join(QLatin1Char('\n'));
}

bool ObjectGroupEntity::hasRandomCode() const
{
    for (const QSharedPointer<Entity>& member : m_members)
        if (member->hasRandomCode())
            return true;
    return false;
}

bool ObjectGroupEntity::needsActionPrint() const
{
    for (const QSharedPointer<Entity>& member : m_members)
        if (member->needsActionPrint())
            return true;
    return false;
}

void ObjectGroupEntity::setDataConnector(EntityDataConnector* connector)
{
    Entity::setDataConnector(connector);
    for (const QSharedPointer<Entity>& member : m_members)
        member->setDataConnector(connector);
}

void ObjectGroupEntity::move(const QPointF& offset)
{
    for (const QSharedPointer<Entity>& member : m_members)
        member->move(offset);
}

void ObjectGroupEntity::rotate(double degrees, const QPointF& centre)
{
    for (const QSharedPointer<Entity>& member : m_members)
        member->rotate(degrees, centre);
}

void ObjectGroupEntity::scale(double factor, const QPointF& centre)
{
    for (const QSharedPointer<Entity>& member : m_members)
        member->scale(factor, centre);
}

void ObjectGroupEntity::preparePrint()
{
    for (const QSharedPointer<Entity>& member : m_members)
        member->preparePrint();
}

QRectF ObjectGroupEntity::regionRect() const
{
    // A group without members returns this null rectangle.
    QRectF region;
    for (const QSharedPointer<Entity>& member : m_members)
        region = Core::calcRegion(region, member->regionRect());
    return region;
}

// Members are placed themselves; the group adds no placement of its own.
Core::PathVariant ObjectGroupEntity::pathVariant() const { return localPathVariant(); }

Core::PathVariant ObjectGroupEntity::localPathVariant() const
{
    Core::PathVariant path;
    for (const QSharedPointer<Entity>& member : m_members)
        path.addPathVar(member->pathVariant(), true);
    return path;
}

bool ObjectGroupEntity::checkUpdateEnd(DataUpdateRecorder* recorder, int step)
{
    bool ended = false;
    // The call stands left of ||, so each member is still checked after one has reported its end.
    for (const QSharedPointer<Entity>& member : m_members)
        ended = member->checkUpdateEnd(recorder, step) || ended;
    return ended;
}

bool ObjectGroupEntity::hasUpdateData()
{
    for (const QSharedPointer<Entity>& member : m_members)
        if (member->hasUpdateData())
            return true;
    return false;
}

bool ObjectGroupEntity::updateData(DataUpdateRecorder* recorder, int step, bool* flag)
{
    bool ok = true;
    // As in checkUpdateEnd(), the call comes first: one failing member makes the result false but
    // does not keep later members from updating. An empty group gives true.
    for (const QSharedPointer<Entity>& member : m_members)
        ok = member->updateData(recorder, step, flag) && ok;
    return ok;
}

bool needSpiltObjectGroup(Entity* entity)
{
    // A null `entity` casts to null and gives false.
    auto* group = dynamic_cast<ObjectGroupEntity*>(entity);
    return group && group->splitPrint();
}

} // namespace Doc
