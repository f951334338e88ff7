#pragma once

#include "doc/DocExport.h"
#include "doc/Entity.h"

#include <QHash>
#include <QList>
#include <QSharedPointer>

namespace Doc {

// Entities bundled for editing. A group with splitPrint set prints through
// its members, which the print side places into the storage as entities of
// their own before a run (see needSpiltObjectGroup); otherwise the group
// prints its members' geometry as one entity.
class VXDOC_EXPORT ObjectGroupEntity : public Entity
{
public:
    ObjectGroupEntity();
    ~ObjectGroupEntity() override;

    // Members in group order; shared with the storage while split.
    QList<QSharedPointer<Entity>> entities() const { return m_members; }
    void setEntities(const QList<QSharedPointer<Entity>>& members);
    void addEntity(const QSharedPointer<Entity>& member);

    // While the print side has the members placed into the storage they
    // carry identifiers the storage handed out. Their own identifiers are
    // kept here, saved in their place and given back when they are taken
    // out again, so that a run never renumbers a group's members.
    void keepOwnMemberID(const Entity* member, int id);
    // The identifier to save for `member`: its own one.
    int ownMemberID(const Entity* member) const;
    // Gives the members (and the members of member groups) their own
    // identifiers back.
    void restoreOwnMemberIDs();

    // Folds `transform` into the placement of every member, at any depth;
    // a group adds no placement of its own.
    void placeMembers(const QTransform& transform);

    bool splitPrint() const { return m_splitPrint; }
    void setSplitPrint(bool on) { m_splitPrint = on; }

    Entity* clone() const override;
    int entityType() const override;
    QString contentText() const override;     // members' texts joined by new lines
    bool hasRandomCode() const override;
    bool needsActionPrint() const override;
    void setDataConnector(EntityDataConnector* connector) override;
    void move(const QPointF& offset) override;
    void rotate(double degrees, const QPointF& centre) override;
    void scale(double factor, const QPointF& centre) override;
    void preparePrint() override;
    QRectF regionRect() const override;
    Core::PathVariant pathVariant() const override;

    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    ObjectGroupEntity(const ObjectGroupEntity& other);
    Core::PathVariant localPathVariant() const override;

private:
    QList<QSharedPointer<Entity>> m_members;
    QHash<const Entity*, int> m_ownMemberIDs; // members placed for printing
    bool m_splitPrint = true;
};

// True when `entity` is an object group that prints through its members.
VXDOC_EXPORT bool needSpiltObjectGroup(Entity* entity);

} // namespace Doc
