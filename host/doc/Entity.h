#pragma once

#include "core/Object.h"
#include "core/PathVariant.h"
#include "doc/DataUpdateInterface.h"
#include "doc/DocExport.h"
#include "doc/EntityData.h"
#include "doc/EntityPrintHandler.h"

#include <QPointF>
#include <QRectF>
#include <QSharedData>
#include <QString>
#include <QTransform>
#include <QVariant>

#include <memory>

namespace Doc {

class EntityDataConnector;
class EntityPrintHandler;

// Base of every entity kind. An entity keeps its geometry in its own local
// units (mm, y up) and an accumulated placement transform that move, rotate
// and scale change; pathVariant() is the local geometry placed.
//
// Threads: live entities belong to the main thread. Print-side copies are
// built on the main thread and then read by the generator thread while it
// holds the generator's baton mutex; updates of copies run under the
// supplier's mutex. An entity has no lock of its own.
class VXDOC_EXPORT Entity : public Core::Object, public DataUpdateInterface
{
public:
    Entity();
    ~Entity() override;

    int layerID() const { return m_layerID; }
    void setLayerID(int id) { m_layerID = id; }
    // Identifier of the group this entity is a member of, INVALID_ID if none.
    int objectGroupID() const { return m_objectGroupID; }
    void setObjectGroupID(int id) { m_objectGroupID = id; }

    Core::MarkControlData markControlData() const;
    void setMarkControlData(const Core::MarkControlData& data);
    QList<FillMarkData> fillMarkDatas() const;
    void setFillMarkDatas(const QList<FillMarkData>& fills);
    // The fills that mark (fill data enabled), in list order.
    QList<FillMarkData> validFillMarkDatas() const;
    Core::HistoryRecordData historyRecord() const;
    void setHistoryRecord(const Core::HistoryRecordData& data);
    void setEntityData(const EntityData& data);

    // Accumulated placement of the local geometry.
    QTransform placement() const { return m_common->placement; }
    void setPlacement(const QTransform& transform);
    EntityDataConnector* dataConnector() const { return m_connector; }
    bool isPrintSynced() const { return m_printSynced; }

    // ---- virtual operations, in slot order ----
    // A new copy owned by the caller (same identifier and data).
    virtual Entity* clone() const = 0;
    virtual int entityType() const = 0;
    virtual const EntityData* entityData() const;
    virtual bool needsPrintSync() const;
    virtual bool hasRandomCode() const;
    // Sets text content: index 0 replaces all content by one fixed text,
    // index n >= 1 sets the n-th content segment. False when refused.
    virtual bool setTextData(int index, const QVariant& data);
    // The current text content (empty for kinds without text).
    virtual QString contentText() const;
    virtual void setPrintSynced(bool synced);
    virtual bool separateFill() const;
    virtual bool needsActionPrint() const;
    virtual bool isOutlineExcluded() const;
    virtual void setDataConnector(EntityDataConnector* connector);
    virtual void move(const QPointF& offset);
    // Counter-clockwise by `degrees` about `centre`.
    virtual void rotate(double degrees, const QPointF& centre);
    virtual void scale(double factor, const QPointF& centre);
    // Called on a print-side copy before it prints (freezes time-dependent content).
    virtual void preparePrint();
    // Owned by the entity; never null.
    virtual EntityPrintHandler* printHandler();
    // Bounding rectangle of the placed geometry.
    virtual QRectF regionRect() const;
    virtual Core::PathVariant pathVariant() const;
    // A path traced by the red light instead of the content (default: the region frame).
    virtual bool hasAuxiliaryPath() const;
    virtual Core::PathVariant auxiliaryPathVariant() const;

    // A segment of its content shows another entity's content (a link);
    // only texts and codes have one. Cheap: asked of every entity per mark.
    virtual bool hasLinkedContent() const { return false; }

    // ---- DataUpdateInterface: kinds without variable data never change ----
    bool checkUpdateEnd(DataUpdateRecorder* recorder, int step) override;
    bool hasUpdateData() override;
    bool updateData(DataUpdateRecorder* recorder, int step, bool* flag) override;

protected:
    Entity(const Entity& other);
    Entity& operator=(const Entity&) = delete;

    // The geometry in local units, before the placement.
    virtual Core::PathVariant localPathVariant() const = 0;
    // Replaces the handler returned by printHandler (kinds with own output).
    void setPrintHandler(std::unique_ptr<EntityPrintHandler> handler);
    void applyPlacement(const QTransform& t);

private:
    // The entity data and the placement. A copy shares them with its origin
    // until either changes them (a change replaces the block, never writes
    // into it), and entities with the default of both share one block: a
    // large document's print copies would otherwise hold 128 bytes each of
    // what they almost never change.
    struct Common : QSharedData
    {
        EntityData data;
        QTransform placement;
    };
    using CommonPtr = QExplicitlySharedDataPointer<const Common>; // a pointer wide, counted in the block
    static const CommonPtr& defaultCommon();
    template <class Change> void changeCommon(Change change);

    int m_layerID;
    int m_objectGroupID;
    CommonPtr m_common; // never null
    EntityDataConnector* m_connector = nullptr; // not owned
    bool m_printSynced = false;
    EntityPrintHandler m_defaultPrintHandler;            // prints through this entity
    std::unique_ptr<EntityPrintHandler> m_printHandler; // a kind's own; null: the default
};

} // namespace Doc
