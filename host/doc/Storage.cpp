#include "doc/Storage.h"

#include "core/Object.h"
#include "doc/DocObject.h"
#include "doc/Entity.h"
#include "doc/EntityDataConnector.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"

#include <QSet>

#include <algorithm>

namespace Doc {

namespace {

// Identifiers held by an entity and, for groups, by its members.
void collectIDs(const Entity* entity, QSet<int>& ids)
{
    ids.insert(entity->getID());
    if (auto* group = dynamic_cast<const ObjectGroupEntity*>(entity))
        for (const QSharedPointer<Entity>& member : group->entities())
            collectIDs(member.data(), ids);
}

} // namespace

Storage::Storage()
    : m_docObject(QSharedPointer<DocObject>::create())
    , m_connector(std::make_unique<EntityDataConnector>(this))
{
    m_docObject->setStorage(this);
}

Storage::~Storage()
{
    m_docObject->setStorage(nullptr);
}

QList<int> Storage::queryInfiniteDrawEntities() const
{
    QList<EntityItem> items = m_entities;
    std::stable_sort(items.begin(), items.end(), [](const EntityItem& a, const EntityItem& b) {
        return a.entity->drawOrder() < b.entity->drawOrder();
    });
    QList<int> ids;
    for (const EntityItem& item : items)
        ids << item.entity->getID();
    return ids;
}

QList<int> Storage::queryInfiniteDrawLayers() const
{
    QList<int> ids;
    for (const QSharedPointer<Layer>& layer : m_layers)
        ids << layer->getID();
    return ids;
}

QList<int> Storage::queryInfiniteDrawGroupEntities() const
{
    QList<int> ids;
    for (int id : queryInfiniteDrawEntities())
        if (queryEntity(id).dynamicCast<ObjectGroupEntity>())
            ids << id;
    return ids;
}

QList<int> Storage::querySelectedDrawEntities() const
{
    QList<int> ids;
    for (int id : queryInfiniteDrawEntities())
        if (queryEntity(id)->isSelected())
            ids << id;
    return ids;
}

QSharedPointer<Entity> Storage::queryEntity(int id) const
{
    for (const EntityItem& item : m_entities)
        if (item.entity->getID() == id)
            return item.entity;
    return QSharedPointer<Entity>();
}

QSharedPointer<Layer> Storage::queryLayer(int id) const
{
    for (const QSharedPointer<Layer>& layer : m_layers)
        if (layer->getID() == id)
            return layer;
    return QSharedPointer<Layer>();
}

int Storage::takeFreshID(int wanted, const QList<int>& used)
{
    if (wanted != Core::Object::INVALID_ID && wanted > 0 && !used.contains(wanted)) {
        m_nextID = std::max(m_nextID, wanted + 1);
        return wanted;
    }
    int id = m_nextID;
    while (used.contains(id))
        ++id;
    m_nextID = id + 1;
    return id;
}

int Storage::addEntity(QSharedPointer<Entity> entity)
{
    if (!entity)
        return Core::Object::INVALID_ID;
    QSet<int> usedSet;
    for (const EntityItem& item : m_entities)
        collectIDs(item.entity.data(), usedSet);
    for (const QSharedPointer<Layer>& layer : m_layers)
        usedSet.insert(layer->getID());
    const int id = takeFreshID(entity->getID(), usedSet.values());
    entity->setID(id);
    if (auto group = entity.dynamicCast<ObjectGroupEntity>()) {
        // Members carry the identifier of their group; give them identifiers
        // of their own that no other entity uses.
        usedSet.insert(id);
        for (const QSharedPointer<Entity>& member : group->entities()) {
            member->setObjectGroupID(id);
            if (member->getID() == Core::Object::INVALID_ID || usedSet.contains(member->getID()))
                member->setID(takeFreshID(Core::Object::INVALID_ID, usedSet.values()));
            else
                m_nextID = std::max(m_nextID, member->getID() + 1);
            usedSet.insert(member->getID());
        }
    }
    entity->setDataConnector(m_connector.get());
    m_entities << EntityItem{entity, m_nextSequence++};
    m_modified = true;
    return id;
}

int Storage::appendEntity(QSharedPointer<Entity> entity)
{
    if (!entity)
        return Core::Object::INVALID_ID;
    int order = 0;
    for (const EntityItem& item : m_entities)
        order = std::max(order, item.entity->drawOrder() + 1);
    entity->setDrawOrder(order);
    return addEntity(entity);
}

bool Storage::removeEntity(int id)
{
    for (int i = 0; i < m_entities.size(); ++i) {
        if (m_entities.at(i).entity->getID() == id) {
            m_entities.removeAt(i);
            m_modified = true;
            return true;
        }
    }
    return false;
}

bool Storage::hasSelectedDrawEntities() const
{
    for (const EntityItem& item : m_entities)
        if (item.entity->isSelected())
            return true;
    return false;
}

int Storage::addLayer(QSharedPointer<Layer> layer)
{
    if (!layer)
        return Core::Object::INVALID_ID;
    QSet<int> usedSet;
    for (const EntityItem& item : m_entities)
        collectIDs(item.entity.data(), usedSet);
    for (const QSharedPointer<Layer>& l : m_layers)
        usedSet.insert(l->getID());
    layer->setID(takeFreshID(layer->getID(), usedSet.values()));
    m_layers << layer;
    m_modified = true;
    return layer->getID();
}

bool Storage::removeLayer(int id)
{
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers.at(i)->getID() == id) {
            m_layers.removeAt(i);
            m_modified = true;
            return true;
        }
    }
    return false;
}

QSharedPointer<Entity> Storage::queryEntityByName(const QString& name) const
{
    for (int id : queryInfiniteDrawEntities()) {
        QSharedPointer<Entity> e = queryEntity(id);
        if (e->name() == name)
            return e;
    }
    return QSharedPointer<Entity>();
}

QSharedPointer<Layer> Storage::queryLayerByName(const QString& name) const
{
    for (const QSharedPointer<Layer>& layer : m_layers)
        if (layer->name() == name)
            return layer;
    return QSharedPointer<Layer>();
}

void Storage::clearSelection()
{
    for (const EntityItem& item : m_entities)
        item.entity->setSelected(false);
}

void Storage::setSelected(int id, bool selected)
{
    if (QSharedPointer<Entity> e = queryEntity(id))
        e->setSelected(selected);
}

QList<int> Storage::entityIDs() { return queryInfiniteDrawEntities(); }

Entity* Storage::entity(int id) { return queryEntity(id).data(); }

} // namespace Doc
