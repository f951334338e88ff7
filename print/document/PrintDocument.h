#pragma once
#include "doc/DataUpdateInterface.h"
#include "doc/DocTransformData.h"
#include "doc/DocumentInterface.h"
#include "print/PrintExport.h"

#include "core/PathVariant.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVector>
#include <QRectF>

#include <memory>

namespace Core {
class DPIPathHandler;
}

namespace Doc {
class Document;
class Entity;
class EntityDataConnector;
class Layer;
}

namespace Print {

class OuterMarkData;

//! The print-side snapshot of a document for one print run, red-light
//! preview or test print: heap copies of the entities and layers that
//! print, in print order, repeated per placement and scaled to board dots.
//!
//! Threads: built and queried on the main thread. The generator thread
//! reads the copies while it holds its baton mutex; the suppliers call
//! updateData under their own mutex; updateEntity/updateLayer run only in
//! the data manager's dynamic update, when no generation is running. The
//! print document has no lock of its own.
//!
//! The placements and the link sources are in PrintDocumentPlacements.cpp.
class VXPRINT_EXPORT PrintDocument : public Doc::DataUpdateInterface, public Doc::DocumentInterface {
public:
    //! Builds everything: admission, copies, placements from the run value
    //! "print/transform" (consumed), dot scaling. `reserved` is kept unread.
    PrintDocument(Doc::Document* document, int reserved);
    ~PrintDocument() override;

    PrintDocument(const PrintDocument&) = delete;
    PrintDocument& operator=(const PrintDocument&) = delete;

    // ---- Doc::DataUpdateInterface ----
    bool checkUpdateEnd(Doc::DataUpdateRecorder* recorder, int step) override; //!< false
    bool isUpdateEnabled() override;                                           //!< true
    //! True as soon as one copy has variable data.
    bool hasUpdateData() override;
    //! Advances every copy not in the skip list by `step` marks, each
    //! placement's copies by `step` times the number of placements (every
    //! placement takes a content of its own); false at the first copy that
    //! fails (later copies are left alone). Links follow their sources.
    bool updateData(Doc::DataUpdateRecorder* recorder, int step, bool* flag) override;
    bool isUpdatePersistent() override; //!< true

    // ---- Doc::DocumentInterface ----
    //! Identifiers of the entity copies, in print order.
    QList<int> entityIDs() override;
    //! First entity copy with that identifier, or null.
    Doc::Entity* entity(int id) override;

    Doc::Document* document() const { return m_document; }
    //! Maps document units (mm) to board dots at laserFieldDpi.
    Core::DPIPathHandler* dpiPathHandler() const { return m_dpiPathHandler.get(); }
    //! The copies, owned by the print document.
    QList<Doc::Entity*> entities() const { return m_entities; }
    QList<Doc::Layer*> layers() const { return m_layers; }
    //! First layer copy with that identifier, or null.
    Doc::Layer* layer(int id) const;
    bool hasEntities() const { return !m_entities.isEmpty(); }
    //! Some copy needs the action supplier.
    bool hasActionEntity() const;
    //! Point limit (records) per generated piece; 20000 at construction.
    int maxPointCount() const { return m_maxPointCount; }
    void setMaxPointCount(int count) { m_maxPointCount = count; }
    void setSkipUpdateEntityIDs(const QList<int>& ids);
    QList<int> skipUpdateEntityIDs() const { return m_skipUpdateEntityIDs; }

    //! Replaces every copy of the entity (or of the members of a group that
    //! prints through its members) by a fresh copy of the live entity,
    //! placed and advanced as its placement's copies are, scaled to dots. A
    //! copy whose live entity is gone stays as it is.
    void updateEntity(int id);
    //! Replaces every copy of the layer by a fresh copy of the live layer;
    //! a copy whose live layer is gone stays as it is.
    void updateLayer(int id);

    //! United region of the copies that are neither outline-excluded nor
    //! source data, in dots; a null rectangle when there is none.
    QRectF printRegion() const;

    //! Placements the copies were built for (1 without placements).
    int placementCount() const { return m_placementCount; }
    //! The copies of placement k (0-based), in print order.
    QList<Doc::Entity*> placementEntities(int k) const;

    // ---- Questions about a document, building nothing ----
    //! Identifiers of the entities that would print.
    static QList<int> printEntityIDs(Doc::Document* document);
    //! Their layers, each once, in order of first use.
    static QList<int> printLayerIDs(Doc::Document* document);
    //! printEntityIDs less outline-excluded and source-data entities.
    static QList<int> regionEntityIDs(Doc::Document* document);
    //! United region in document units (mm); false (out untouched) when no
    //! entity counts.
    static bool documentRegion(Doc::Document* document, QRectF& out);
    //! The same mapped to dots at laserFieldDpi.
    static bool documentDotRegion(Doc::Document* document, QRectF& out);
    //! Auxiliary paths of the printing entities merged; empty as soon as
    //! one of them has none, or when nothing prints.
    static Core::PathVariant auxiliaryPath(Doc::Document* document);
    //! Dots per inch at which the calibrated field spans 50000 dots:
    //! int(1270000.0 / field size in mm).
    static int laserFieldDpi();

private:
    void buildPrintItems();
    void buildTransformedPrintItems(const QList<Doc::DocTransformData>& placements);
    //! Admission rules shared by both builds (layer, split group, selection,
    //! mark control); the outer-mark filter is separate.
    bool isAdmitted(Doc::Entity* entity, bool selectMark) const;
    bool passesOuterMarkFilter(Doc::Entity* entity, OuterMarkData& filter) const;
    Doc::Entity* makeCopy(Doc::Entity* entity) const;
    void copyLayers();
    void applyDotTransform();
    //! Positions of the copies by identifier; after the build and after
    //! every updateEntity.
    void indexCopies();
    //! The update of `step` marks and the position and turn of placement
    //! `batch` (none for -1) applied to a fresh copy in document units;
    //! false when the update fails.
    bool placeCopy(Doc::Entity* copy, int step, int batch) const;
    //! Copies, for placement k, of the sources its links show that do not
    //! print themselves.
    void copyLinkSources(int k);
    //! Gives every link its source's content within each placement.
    bool resolveLinks(Doc::DataUpdateRecorder* recorder);
    //! Replaces the link-source copies of `id` by fresh copies of `live`,
    //! each advanced as its placement is.
    void refreshLinkSources(int id, const Doc::Entity& live);
    //! Advances the link sources not in the skip list by `steps` marks;
    //! false at the first that fails.
    bool advanceLinkSources(Doc::DataUpdateRecorder* recorder, int steps, bool* flag);
    int placementOf(int position) const;

    Doc::Document* m_document;                    //!< not owned
    int m_reserved;                               //!< carries no behaviour
    std::unique_ptr<Core::DPIPathHandler> m_dpiPathHandler;
    QList<Doc::Layer*> m_layers;                  //!< owned copies, print order
    QList<Doc::Entity*> m_entities;               //!< owned copies, print order
    int m_maxPointCount = 20000;                  //!< records per piece
    std::unique_ptr<Doc::EntityDataConnector> m_connector; //!< on this DocumentInterface
    QList<int> m_skipUpdateEntityIDs;             //!< left alone by updateData
    QSet<int> m_skipUpdateSet;                    //!< the same, for lookups
    QHash<int, int> m_positions;                  //!< first copy position by identifier
    QHash<int, QVector<int>> m_laterPositions;    //!< further positions of an identifier, print order
    //! Every copy position of the identifier, in print order.
    QVector<int> positionsOf(int id) const;
    QList<Doc::DocTransformData> m_placements;    //!< the placement of each batch built
    QVector<int> m_placementSteps;                //!< steps each batch's content is ahead
    QVector<int> m_batchBegin;                    //!< first position of each placement, then the end
    int m_placementCount = 1;                     //!< contents taken per mark
    bool m_hasLinks = false;                      //!< some copy shows another's content
    QList<QList<Doc::Entity*>> m_linkSources;     //!< owned; per placement, sources that do not print
};

} // namespace Print
