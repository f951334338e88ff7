/*
 * Keeps a document's entities and layers, gives them identifiers from one common number range and
 * answers queries in drawing order. Adding settles the identifier first, then enters the object in
 * the list, and an entity in the hash as well. The set of used identifiers and the highest draw
 * order are caches: additions update them while they are valid, removing an entity marks both
 * invalid, and the next call that needs one rebuilds it. Most entity queries start from the sorted
 * identifier list and resolve each number through queryEntity().
 */
#include "doc/Storage.h"

#include "core/Object.h"
#include "doc/DocObject.h"
#include "doc/Entity.h"
#include "doc/EntityDataConnector.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"

#include <QSet>

#include <algorithm>
#include <numeric>
#include <vector>

namespace Doc {

namespace {

// Identifiers held by an entity and, for groups, by its members.
void collectIDs(const Entity* entity, QSet<int>& ids)
{
    // A group counts with its own identifier as well as those of its members, at any depth of
    // nesting.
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

// queryDocObjectDirect() hands out shared pointers, so the settings object can outlive the
// storage; its bare pointer back is cleared here.
Storage::~Storage()
{
    m_docObject->setStorage(nullptr);
}

QList<int> Storage::queryInfiniteDrawEntities() const
{
    // The order of a stable sort by draw order, without copying the items
    // (a list of 100 k shared pointers); entities mostly come in draw order
    // already, and then the order is the items' own.
    const int n = m_entities.size();
    QList<int> ids;
    ids.reserve(n);
    int i = 1;
    // Equal neighbours count as sorted. Draw orders 0, 2, 2, 5 bring i to 4 and the items' own
    // order is used; 3, 1, 3 stop it at 1 and the sort below yields the indices 1, 0, 2. Lists of
    // no or one item skip the loop.
    while (i < n && m_entities.at(i - 1).entity->drawOrder() <= m_entities.at(i).entity->drawOrder())
        ++i;
    if (i >= n) {
        for (const EntityItem& item : m_entities)
            ids << item.entity->getID();
        return ids;
    }
    std::vector<int> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    // Only indices are moved; stability keeps entities of equal draw order in order of addition.
    std::stable_sort(order.begin(), order.end(), [this](int a, int b) {
        return m_entities.at(a).entity->drawOrder() < m_entities.at(b).entity->drawOrder();
    });
    for (int k : order)
        ids << m_entities.at(k).entity->getID();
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

// A number the hash does not hold is answered with null at once. The scan over all items runs only
// when the entry found carries another identifier by now.
QSharedPointer<Entity> Storage::queryEntity(int id) const
{
    const auto found = m_entityByID.constFind(id);
    if (found == m_entityByID.constEnd())
        return QSharedPointer<Entity>();
    if (found.value()->getID() == id)
        return found.value();
    // Changed from outside since it was added: the held entity that has it now.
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

// Layers and group members count too, so a new entity cannot take their numbers. The reference is
// to the member itself and shows later insertions.
const QSet<int>& Storage::usedIDs()
{
    if (!m_usedIDsValid) {
        m_usedIDs.clear();
        for (const EntityItem& item : m_entities)
            collectIDs(item.entity.data(), m_usedIDs);
        for (const QSharedPointer<Layer>& layer : m_layers)
            m_usedIDs.insert(layer->getID());
        m_usedIDsValid = true;
    }
    return m_usedIDs;
}

// With an invalid set nothing needs entering: the next usedIDs() collects from m_entities, where
// the entity is by then.
void Storage::useIDs(const Entity* entity)
{
    if (m_usedIDsValid)
        collectIDs(entity, m_usedIDs);
}

// Keeps a positive wanted number that is free, otherwise searches upwards from m_nextID. With
// m_nextID 1 and 7 wanted, the answer is 7 and m_nextID becomes 8. The number is not entered in
// the set here; the callers do that.
int Storage::takeFreshID(int wanted)
{
    const QSet<int>& used = usedIDs();
    if (wanted != Core::Object::INVALID_ID && wanted > 0 && !used.contains(wanted)) {
        m_nextID = std::max(m_nextID, wanted + 1);
        return wanted;
    }
    int id = m_nextID;
    // Numbers can enter the set without raising m_nextID, such as those of members of a nested
    // group.
    while (used.contains(id))
        ++id;
    m_nextID = id + 1;
    return id;
}

// Adding a group with identifier 5 and members 5 and 9 to an empty storage keeps 5 for the group,
// gives the first member 6, leaves 9 as it is and sets m_nextID to 10.
int Storage::addEntity(QSharedPointer<Entity> entity)
{
    if (!entity)
        return Core::Object::INVALID_ID;
    const int id = takeFreshID(entity->getID());
    entity->setID(id);
    if (auto group = entity.dynamicCast<ObjectGroupEntity>()) {
        // Members carry the identifier of their group; give them identifiers
        // of their own that no other entity uses.
        usedIDs();
        // The call before this line serves to make the set valid, as it is used directly from here
        // on. The group's number goes in first, so that a member carrying the same one is given
        // another.
        m_usedIDs.insert(id);
        for (const QSharedPointer<Entity>& member : group->entities()) {
            member->setObjectGroupID(id);
            if (member->getID() == Core::Object::INVALID_ID || m_usedIDs.contains(member->getID())) {
                const int previous = member->getID();
                member->setID(takeFreshID(Core::Object::INVALID_ID));
                // A member also held directly is found by its new identifier.
                const auto held = m_entityByID.find(previous);
                // The comparison of pointers leaves the entry alone when the old number belongs to
                // a different entity.
                if (held != m_entityByID.end() && held.value() == member) {
                    m_entityByID.erase(held);
                    m_entityByID.insert(member->getID(), member);
                }
            } else
                m_nextID = std::max(m_nextID, member->getID() + 1);
            // Entered inside the loop, so that two members with the same number are told apart.
            m_usedIDs.insert(member->getID());
        }
    }
    useIDs(entity.data());
    entity->setDataConnector(m_connector.get());
    m_entities << EntityItem{entity, m_nextSequence++};
    m_entityByID.insert(id, entity);
    if (m_maxDrawOrderValid)
        m_maxDrawOrder = std::max(m_maxDrawOrder, entity->drawOrder());
    m_modified = true;
    return id;
}

// The draw order must be set before addEntity(), which takes it into the cached maximum. Held
// orders 0 and 4 give 5; an empty storage gives 0, as the search starts at -1.
int Storage::appendEntity(QSharedPointer<Entity> entity)
{
    if (!entity)
        return Core::Object::INVALID_ID;
    if (!m_maxDrawOrderValid) {
        m_maxDrawOrder = -1;
        for (const EntityItem& item : m_entities)
            m_maxDrawOrder = std::max(m_maxDrawOrder, item.entity->drawOrder());
        m_maxDrawOrderValid = true;
    }
    entity->setDrawOrder(std::max(0, m_maxDrawOrder + 1));
    return addEntity(entity);
}

bool Storage::removeEntity(int id)
{
    for (int i = 0; i < m_entities.size(); ++i) {
        if (m_entities.at(i).entity->getID() == id) {
            // This copy keeps the entity alive after removeAt() for the comparison with the hash
            // entry.
            const QSharedPointer<Entity> removed = m_entities.at(i).entity;
            m_entities.removeAt(i);
            const auto found = m_entityByID.find(id);
            if (found != m_entityByID.end() && found.value() == removed)
                m_entityByID.erase(found);
            // Its identifiers may still be used by others (a group holding it).
            m_usedIDsValid = false;
            // The entity may have held the highest draw order, and the next lower one is not known
            // without a search.
            m_maxDrawOrderValid = false;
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

// A layer whose number is already used by an entity gets a fresh one as well, so callers must go
// by the answer.
int Storage::addLayer(QSharedPointer<Layer> layer)
{
    if (!layer)
        return Core::Object::INVALID_ID;
    layer->setID(takeFreshID(layer->getID()));
    if (m_usedIDsValid)
        m_usedIDs.insert(layer->getID());
    m_layers << layer;
    m_modified = true;
    return layer->getID();
}

bool Storage::removeLayer(int id)
{
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers.at(i)->getID() == id) {
            m_layers.removeAt(i);
            m_usedIDsValid = false;
            m_modified = true;
            return true;
        }
    }
    return false;
}

// With duplicate names the first in drawing order wins. Members inside a group are not searched.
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

// Selecting and deselecting leave m_modified as it is.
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

// The bare pointer does not keep the entity alive: it must not be used after the last shared
// pointer to it is gone. Null when the identifier is absent.
Entity* Storage::entity(int id) { return queryEntity(id).data(); }

} // namespace Doc
