#include "print/document/ObjectGroupPrintWatcher.h"

#include "app/Application.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

namespace Print {

ObjectGroupPrintWatcher::ObjectGroupPrintWatcher(PrintRunPort* port)
    : m_port(port)
{
    if (!m_port)
        return;
    m_port->addPreparePrintListener(this);
    m_port->addPrintStatusListener(this);
    m_port->addPrintErrListener(this);
}

ObjectGroupPrintWatcher::~ObjectGroupPrintWatcher()
{
    if (!m_port)
        return;
    m_port->removePrintErrListener(this);
    m_port->removePrintStatusListener(this);
    m_port->removePreparePrintListener(this);
}

void ObjectGroupPrintWatcher::updatePrintStatusListener(PrintStatus::Status status)
{
    if (status == PrintStatus::Idle)
        restoreActiveObjectGroups();
}

void ObjectGroupPrintWatcher::updatePrintErrListener(PrintErr::Err err, const QString&)
{
    // Some errors leave the run going (a refused stop, a failed switch of the
    // start key back from the trigger input): the members must stay while the
    // board marks them, and the stop that ends the run restores them through
    // the idle status. Previews restore on their own way out.
    const bool idle = !m_port || m_port->printStatus() == PrintStatus::Idle;
    if (err != PrintErr::NoErr && idle)
        restoreActiveObjectGroups();
}

bool ObjectGroupPrintWatcher::updatePreparePrintListener()
{
    splitActiveObjectGroups();
    return true;
}

void ObjectGroupPrintWatcher::splitActiveObjectGroups()
{
    splitObjectGroups(App::Application::instance().activateDocument());
}

void ObjectGroupPrintWatcher::restoreActiveObjectGroups()
{
    restoreObjectGroups(App::Application::instance().activateDocument());
}

namespace {

QSharedPointer<Doc::ObjectGroupEntity> splitGroup(Doc::Storage* storage, int id)
{
    QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
    if (!entity || !Doc::needSpiltObjectGroup(entity.data()))
        return {};
    return entity.dynamicCast<Doc::ObjectGroupEntity>();
}

//! The members that print for a split group, in group order: members of a
//! split group nested inside stand in for it, at any depth.
void collectPrintedMembers(const Doc::ObjectGroupEntity& group, int layerID, const QList<int>& layers,
                           QList<QPair<QSharedPointer<Doc::Entity>, int>>& out)
{
    for (const QSharedPointer<Doc::Entity>& member : group.entities()) {
        const int layer = layers.contains(member->layerID()) ? member->layerID() : layerID;
        auto inner = member.dynamicCast<Doc::ObjectGroupEntity>();
        if (inner && Doc::needSpiltObjectGroup(inner.data()))
            collectPrintedMembers(*inner, layer, layers, out);
        else
            out.append(qMakePair(member, layer));
    }
}

//! Keeps the identifiers of the members of group at any depth, each in its
//! own group: the storage hands out new ones to those it takes in and to
//! the members of a group it takes in.
void keepOwnMemberIDs(Doc::ObjectGroupEntity& group)
{
    for (const QSharedPointer<Doc::Entity>& member : group.entities()) {
        group.keepOwnMemberID(member.data(), member->getID());
        if (auto inner = member.dynamicCast<Doc::ObjectGroupEntity>())
            keepOwnMemberIDs(*inner);
    }
}

} // namespace

QList<QSharedPointer<Doc::Entity>> ObjectGroupPrintWatcher::printedMembers(const Doc::ObjectGroupEntity& group)
{
    QList<QPair<QSharedPointer<Doc::Entity>, int>> pairs;
    collectPrintedMembers(group, group.layerID(), {}, pairs);
    QList<QSharedPointer<Doc::Entity>> members;
    for (const auto& pair : pairs)
        members << pair.first;
    return members;
}

void ObjectGroupPrintWatcher::splitObjectGroups(Doc::Document* document)
{
    if (!document)
        return;
    Doc::Storage* storage = document->storage();
    // Members placed for printing are no edit of the document: a save at
    // preparation must not write the run's settings for a split alone.
    const bool modified = storage->isModified();
    const QList<int> layers = storage->queryInfiniteDrawLayers();
    const QList<int> entities = storage->queryInfiniteDrawEntities();
    for (int i = 0; i < entities.size(); ++i) {
        QSharedPointer<Doc::ObjectGroupEntity> group = splitGroup(storage, entities.at(i));
        if (!group)
            continue;
        int n = 0;
        QList<QPair<QSharedPointer<Doc::Entity>, int>> members;
        collectPrintedMembers(*group, group->layerID(), layers, members);
        keepOwnMemberIDs(*group);
        for (const auto& placed : qAsConst(members)) {
            const QSharedPointer<Doc::Entity>& member = placed.first;
            member->setLayerID(placed.second);
            member->setSelected(group->isSelected());
            member->setID(Core::Object::INVALID_ID);
            member->setDrawOrder(group->drawOrder() + n);
            storage->addEntity(member);
            ++n;
        }
        if (n == 0)
            continue;
        for (int j = i + 1; j < entities.size(); ++j) {
            if (QSharedPointer<Doc::Entity> later = storage->queryEntity(entities.at(j)))
                later->setDrawOrder(later->drawOrder() + n);
        }
        storage->drawOrdersChanged();
    }
    storage->setModified(modified);
}

void ObjectGroupPrintWatcher::restoreObjectGroups(Doc::Document* document)
{
    if (!document)
        return;
    Doc::Storage* storage = document->storage();
    const bool modified = storage->isModified();
    for (int id : storage->queryInfiniteDrawEntities()) {
        QSharedPointer<Doc::ObjectGroupEntity> group = splitGroup(storage, id);
        if (!group)
            continue;
        for (const QSharedPointer<Doc::Entity>& member : printedMembers(*group)) {
            // Only the member object itself is taken out: without an earlier
            // split its identifier may name another entity of the document.
            QSharedPointer<Doc::Entity> stored = storage->queryEntity(member->getID());
            if (stored && stored.data() == member.data())
                storage->removeEntity(member->getID());
        }
        group->restoreOwnMemberIDs();
    }
    storage->setModified(modified);
}

QList<int> ObjectGroupPrintWatcher::toGroupEntityIDs(QList<int> ids) const
{
    Doc::Document* document = App::Application::instance().activateDocument();
    if (!document)
        return ids;
    Doc::Storage* storage = document->storage();
    for (int groupID : storage->queryInfiniteDrawGroupEntities()) {
        QSharedPointer<Doc::ObjectGroupEntity> group = splitGroup(storage, groupID);
        if (!group)
            continue;
        for (const QSharedPointer<Doc::Entity>& member : printedMembers(*group)) {
            if (!ids.contains(member->getID()))
                continue;
            ids.removeAll(member->getID());
            ids.removeAll(groupID);
            ids.append(groupID);
        }
    }
    return ids;
}

} // namespace Print
