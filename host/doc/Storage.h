#pragma once

#include "doc/DocExport.h"
#include "doc/DocumentInterface.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QSharedPointer>
#include <QString>

#include <memory>

namespace Doc {

class DocObject;
class Entity;
class EntityDataConnector;
class Layer;

// The entities, layers and settings object of one document.
// Drawing order (= print order): ascending drawOrder(), ties in order of
// addition. Drawable entities are those held directly (group members are
// held by their group, unless split into the storage for printing).
// Lookups by identifier are hashed; the identifiers in use and the highest
// draw order are kept up to date as entities come and go, so that building
// a document is linear in its size. Identifiers of held entities change only
// through the storage; a caller that changes the draw order of held entities
// says so with drawOrdersChanged().
// Main thread only.
class VXDOC_EXPORT Storage : public DocumentInterface
{
public:
    Storage();
    ~Storage() override;

    QList<int> queryInfiniteDrawEntities() const;
    QList<int> queryInfiniteDrawLayers() const;         // in layer order
    QList<int> queryInfiniteDrawGroupEntities() const;  // drawable object groups
    QList<int> querySelectedDrawEntities() const;
    QSharedPointer<DocObject> queryDocObjectDirect() const { return m_docObject; }

    bool isModified() const { return m_modified; }
    void setModified(bool modified) { m_modified = modified; }

    // Null when absent.
    virtual QSharedPointer<Entity> queryEntity(int id) const;
    virtual QSharedPointer<Layer> queryLayer(int id) const;
    // Adds the entity as it is (its draw order kept); an entity with
    // INVALID_ID (or an identifier already in use) gets a fresh one. Answers
    // the identifier, INVALID_ID for a null entity.
    virtual int addEntity(QSharedPointer<Entity> entity);
    // Removes the entity with that identifier; false when absent.
    virtual bool removeEntity(int id);
    virtual bool hasSelectedDrawEntities() const;

    // Adds with a draw order after every entity held.
    int appendEntity(QSharedPointer<Entity> entity);
    // Adds a layer (fresh identifier when it has none or a taken one).
    int addLayer(QSharedPointer<Layer> layer);
    bool removeLayer(int id);
    QSharedPointer<Entity> queryEntityByName(const QString& name) const;
    QSharedPointer<Layer> queryLayerByName(const QString& name) const;
    // The draw orders of held entities were changed from outside: the
    // highest one is found again at the next appendEntity.
    void drawOrdersChanged() { m_maxDrawOrderValid = false; }
    void clearSelection();
    void setSelected(int id, bool selected);

    // Connector on this storage; set on every entity added.
    EntityDataConnector* dataConnector() const { return m_connector.get(); }

    // DocumentInterface: the drawable entities.
    QList<int> entityIDs() override;
    Entity* entity(int id) override;

private:
    int takeFreshID(int wanted);
    // The identifiers in use (entities, their members, layers), rebuilt
    // after a removal.
    const QSet<int>& usedIDs();
    void useIDs(const Entity* entity);

    struct EntityItem { QSharedPointer<Entity> entity; quint64 sequence; };
    QList<EntityItem> m_entities;       // in order of addition
    QHash<int, QSharedPointer<Entity>> m_entityByID; // held entities by identifier
    QSet<int> m_usedIDs;                // see usedIDs()
    bool m_usedIDsValid = true;
    int m_maxDrawOrder = -1;            // highest draw order held (-1: none)
    bool m_maxDrawOrderValid = true;
    QList<QSharedPointer<Layer>> m_layers;
    QSharedPointer<DocObject> m_docObject;
    std::unique_ptr<EntityDataConnector> m_connector;
    quint64 m_nextSequence = 0;
    int m_nextID = 1;
    bool m_modified = false;
};

} // namespace Doc
