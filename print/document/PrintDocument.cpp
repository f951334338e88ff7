/*
 * Copies the printable entities and layers of a live document and keeps the copies current during
 * a run. The constructor fixes the order: read the placement list, copy the admitted entities,
 * close the batch bounds, resolve links, scale to dots, index positions by identifier. updateData
 * then advances the content of the copies, while updateEntity and updateLayer swap single copies
 * in place. The static functions answer from the live document and the current run values, and
 * copy no entities. Placements are found by position in m_entities, so its order and m_batchBegin
 * must always agree.
 */
#include "print/document/PrintDocument.h"

#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/document/OuterMarkData.h"

#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"
#include "core/DPIPathHandler.h"
#include "core/MarkControlData.h"
#include "core/Object.h"
#include "core/Settings.h"
#include "doc/BarcodeEntity.h"
#include "doc/ContentLinks.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/EntityDataConnector.h"
#include "doc/Layer.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"
#include "laser/LaserCalibratParams.h"
#include "laser/LaserConfig.h"

#include <QSharedPointer>
#include <cmath>
#include <limits>

namespace Print {

namespace {

const Core::SettingKey& kSelectMark = Core::RunValue::selectMark;
const Core::SettingKey& kOuterMark = Core::RunValue::outerMark;
const Core::SettingKey& kTransform = Core::RunValue::transform;
const Core::SettingKey& kTransformActive = Core::RunValue::transformActive;
const Core::SettingKey& kTransformCount = Core::RunValue::transformCount;

bool readSelectMark()
{
    return Core::Settings::instance()->runValue(kSelectMark).toBool();
}

//! The outer-mark filter of one build: port -1 and no names unless the run
//! value holds a convertible value.
OuterMarkData readOuterMarkFilter()
{
    Core::Settings* settings = Core::Settings::instance();
    if (!settings->hasRunValue(kOuterMark))
        return OuterMarkData();
    return OuterMarkData::fromVariant(settings->runValue(kOuterMark), nullptr);
}

// The mark control of attached entity data wins; the entity's own is used only when there is none.
// Admission, the port filter and the region rules all read it here, so they agree.
Core::MarkControlData markControlOf(const Doc::Entity* entity)
{
    const Doc::EntityData* data = entity->entityData();
    return data ? data->markControlData() : entity->markControlData();
}

//! The layer an entity prints with; null when the storage does not know
//! it. An entity without a layer has no laser parameters and never prints.
QSharedPointer<Doc::Layer> layerOf(Doc::Storage* storage, const Doc::Entity* entity)
{
    return storage->queryLayer(entity->layerID());
}

bool countsForRegion(const Doc::Entity* entity)
{
    return !entity->isOutlineExcluded() && !markControlOf(entity).isSourceData();
}

} // namespace

PrintDocument::PrintDocument(Doc::Document* document, int reserved)
    : m_document(document), m_reserved(reserved)
{
    Doc::DocTransformData::registerMetaTypes();
    OuterMarkData::registerMetaType();
    // Made before either build, because the builds hand this pointer to the copies. The cast picks
    // one of the two interfaces the class inherits.
    m_connector = std::make_unique<Doc::EntityDataConnector>(static_cast<Doc::DocumentInterface*>(this));

    Core::Settings* settings = Core::Settings::instance();
    // These run values sit in the settings singleton, not in this object. They go back to the
    // plain state first; a transformed build that keeps at least one copy then sets them again.
    settings->setRunValue(kTransformActive, false);
    settings->setRunValue(kTransformCount, 1);

    if (m_document) {
        QList<Doc::DocTransformData> placements;
        const bool hasTransform = settings->hasRunValue(kTransform);
        if (hasTransform) {
            const QVariant value = settings->runValue(kTransform);
            // A value of another type leaves the list empty and leads to the plain build, as a
            // missing value does.
            if (value.canConvert<QList<Doc::DocTransformData>>())
                placements = value.value<QList<Doc::DocTransformData>>();
        }
        if (!placements.isEmpty()) {
            buildTransformedPrintItems(placements);
            // Each placement list is used by exactly one print document.
            settings->setRunValue(kTransform, QVariant::fromValue(QList<Doc::DocTransformData>()));
        } else {
            buildPrintItems();
        }
    }

    // The plain build records no bounds, so its single batch starts at 0; the size appended next
    // closes the last batch. Five copies without placements give {0, 5}, two placements of five
    // give {0, 5, 10}. A null document gives {0, 0}, one empty batch.
    if (m_batchBegin.isEmpty())
        m_batchBegin = {0};
    m_batchBegin.append(m_entities.size());
    m_hasLinks = Doc::ContentLinks::hasLinks(m_entities);
    if (m_hasLinks) {
        // Sources that do not print must be copied first, as resolveLinks reads them from
        // m_linkSources. Both steps run before the scaling, while the copies are still in document
        // units.
        for (int k = 0; k < m_batchBegin.size() - 1; ++k)
            copyLinkSources(k);
        resolveLinks(nullptr);
    }

    // Created once and kept, so copies made later by updateEntity get the same scale even if the
    // calibration has changed meanwhile.
    m_dpiPathHandler = std::make_unique<Core::DPIPathHandler>(laserFieldDpi());
    applyDotTransform();
    indexCopies();
}

PrintDocument::~PrintDocument()
{
    // In this order: the copies use the connector.
    m_dpiPathHandler.reset();
    for (int i = m_entities.size() - 1; i >= 0; --i)
        delete m_entities.at(i);
    for (int i = m_layers.size() - 1; i >= 0; --i)
        delete m_layers.at(i);
    for (const QList<Doc::Entity*>& sources : qAsConst(m_linkSources))
        qDeleteAll(sources);
    m_connector.reset();
    m_entities.clear();
    m_layers.clear();
}

// Needs a non-null m_document, which the constructor checks before it starts either build.
bool PrintDocument::isAdmitted(Doc::Entity* entity, bool selectMark) const
{
    const QSharedPointer<Doc::Layer> entityLayer = layerOf(m_document->storage(), entity);
    if (!entityLayer || entityLayer->closeMark())
        return false;
    // Such a group prints through its members, placed into the storage by
    // the object group watcher before printing.
    if (Doc::needSpiltObjectGroup(entity))
        return false;
    if (selectMark && !entity->isSelected())
        return false;
    return !markControlOf(entity).closeMark();
}

// Port and names are alternatives: one match is enough, and a filter with neither lets everything
// through. With port 3 and the name A set, an entity on port 5 called A passes, one on port 3
// called B passes, and one on port 5 called B does not.
bool PrintDocument::passesOuterMarkFilter(Doc::Entity* entity, OuterMarkData& filter) const
{
    bool active = false;
    bool matched = false;
    if (filter.port() != -1) {
        active = true;
        matched = markControlOf(entity).outerMarkPort() == filter.port();
    }
    const QStringList names = filter.names();
    if (!names.isEmpty()) {
        active = true;
        if (names.contains(entity->name())) {
            matched = true;
        } else if (entity->objectGroupID() != Core::Object::INVALID_ID) {
            // A member also matches through the name of its group, so naming a group lets its
            // members through.
            const QSharedPointer<Doc::Entity> group =
                m_document->storage()->queryEntity(entity->objectGroupID());
            if (group && names.contains(group->name()))
                matched = true;
        }
    }
    return !active || matched;
}

// The caller owns the result, which is still in document units and has no data connector from
// here; placing, connecting and scaling are the caller's steps. On null the builds skip the entity
// and updateEntity keeps the old copy.
Doc::Entity* PrintDocument::makeCopy(Doc::Entity* entity) const
{
    Doc::Entity* copy = entity->clone();
    if (!copy)
        return nullptr;
    copy->preparePrint();
    // A barcode without a fill of its own is filled, so that it scans; the
    // spacing follows its layer's spot.
    if (auto* barcode = dynamic_cast<Doc::BarcodeEntity*>(copy)) {
        const QSharedPointer<Doc::Layer> layer = m_document->storage()->queryLayer(copy->layerID());
        barcode->applyDefaultFill(layer ? layer->markParams().dotDiameter() : 0.0);
    }
    return copy;
}

// The order of the storage's draw list becomes the print order. Selection mode and filter are read
// once before the loop, so one build treats all entities alike.
void PrintDocument::buildPrintItems()
{
    Doc::Storage* storage = m_document->storage();
    const bool selectMark = readSelectMark();
    OuterMarkData filter = readOuterMarkFilter();

    for (int id : storage->queryInfiniteDrawEntities()) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity || !isAdmitted(entity.data(), selectMark))
            continue;
        if (!passesOuterMarkFilter(entity.data(), filter))
            continue;
        Doc::Entity* copy = makeCopy(entity.data());
        if (!copy)
            continue;
        m_entities.append(copy);
        copy->setDataConnector(m_connector.get());
    }
    if (!m_entities.isEmpty())
        copyLayers();
}

// Takes the open layers of the draw list, whether or not a copied entity uses them.
void PrintDocument::copyLayers()
{
    Doc::Storage* storage = m_document->storage();
    for (int id : storage->queryInfiniteDrawLayers()) {
        const QSharedPointer<Doc::Layer> live = storage->queryLayer(id);
        if (!live || live->closeMark())
            continue;
        if (Doc::Layer* copy = live->clone())
            m_layers.append(copy);
    }
}

// Must reach each copy exactly once, as a second pass would scale it again; updateEntity therefore
// scales only its fresh copies. Link sources are left unscaled.
void PrintDocument::applyDotTransform()
{
    const double factor = m_dpiPathHandler->dotTransformFactor();
    for (Doc::Entity* copy : qAsConst(m_entities))
        copy->scale(factor, QPointF(0.0, 0.0));
}

bool PrintDocument::checkUpdateEnd(Doc::DataUpdateRecorder*, int)
{
    return false;
}

bool PrintDocument::isUpdateEnabled()
{
    return true;
}

// Copies with identifiers 7, 9, 7, 9 give m_positions {7: 0, 9: 1} and m_laterPositions {7: [2],
// 9: [3]}, so positionsOf(7) returns 0 and 2. Any change to the length or order of m_entities
// needs a new index.
void PrintDocument::indexCopies()
{
    // One int per copy; a list only for an identifier printed more than
    // once (placements, split groups), as most are printed once.
    m_positions.clear();
    m_laterPositions.clear();
    m_positions.reserve(m_entities.size());
    for (int i = 0; i < m_entities.size(); ++i) {
        const int id = m_entities.at(i)->getID();
        if (m_positions.contains(id))
            m_laterPositions[id].append(i);
        else
            m_positions.insert(id, i);
    }
}

QVector<int> PrintDocument::positionsOf(int id) const
{
    const auto first = m_positions.constFind(id);
    if (first == m_positions.constEnd())
        return {};
    QVector<int> positions{first.value()};
    positions += m_laterPositions.value(id);
    return positions;
}

// Both forms change together: the getter returns the list, while updateData and advanceLinkSources
// look in the set.
void PrintDocument::setSkipUpdateEntityIDs(const QList<int>& ids)
{
    m_skipUpdateEntityIDs = ids;
    m_skipUpdateSet = QSet<int>(ids.begin(), ids.end());
}

bool PrintDocument::hasUpdateData()
{
    for (Doc::Entity* copy : qAsConst(m_entities)) {
        if (copy->hasUpdateData())
            return true;
    }
    return false;
}

// With three placements and step 1, every copy moves on by 3: placement 0 goes from content 0 to
// 3, placement 1 from 1 to 4, placement 2 from 2 to 5, so the contents do not overlap. Links come
// last, because they show what their sources hold after the advance.
bool PrintDocument::updateData(Doc::DataUpdateRecorder* recorder, int step, bool* flag)
{
    // Every placement is a part of its own: the next mark's copy of
    // placement k takes the content `placements` steps after this one's.
    const int steps = step * m_placementCount;
    bool result = true;
    for (Doc::Entity* copy : qAsConst(m_entities)) {
        if (m_skipUpdateSet.contains(copy->getID()))
            continue;
        result = copy->updateData(recorder, steps, flag);
        // Copies advanced before the failing one stay advanced, and the links are not resolved.
        if (!result)
            return false;
    }
    if (!m_hasLinks)
        return result;
    if (!advanceLinkSources(recorder, steps, flag))
        return false;
    return resolveLinks(recorder);
}

bool PrintDocument::isUpdatePersistent()
{
    return true;
}

QList<int> PrintDocument::entityIDs()
{
    QList<int> ids;
    ids.reserve(m_entities.size());
    for (Doc::Entity* copy : qAsConst(m_entities))
        ids.append(copy->getID());
    return ids;
}

Doc::Entity* PrintDocument::entity(int id)
{
    const auto found = m_positions.constFind(id);
    return found == m_positions.constEnd() ? nullptr : m_entities.at(found.value());
}

Doc::Layer* PrintDocument::layer(int id) const
{
    for (Doc::Layer* copy : m_layers) {
        if (copy->getID() == id)
            return copy;
    }
    return nullptr;
}

bool PrintDocument::hasActionEntity() const
{
    for (Doc::Entity* copy : m_entities) {
        if (copy->needsActionPrint())
            return true;
    }
    return false;
}

// Repeats the constructor's steps for each affected copy: clone and prepare, advance and place,
// connect, scale. The replaced copy is deleted, so pointers to it taken earlier from entity() or
// entities() must not be used afterwards.
void PrintDocument::updateEntity(int id)
{
    if (!m_document)
        return;
    Doc::Storage* storage = m_document->storage();
    const QSharedPointer<Doc::Entity> live = storage->queryEntity(id);
    if (!live)
        return;

    QList<QSharedPointer<Doc::Entity>> targets;
    // Such a group has no copy under its own identifier, since isAdmitted turns it down; its
    // members are looked up instead.
    if (Doc::needSpiltObjectGroup(live.data())) {
        if (auto* group = dynamic_cast<Doc::ObjectGroupEntity*>(live.data()))
            targets = ObjectGroupPrintWatcher::printedMembers(*group);
    } else {
        targets.append(live);
    }

    const double factor = m_dpiPathHandler->dotTransformFactor();
    for (const QSharedPointer<Doc::Entity>& target : qAsConst(targets)) {
        if (!target)
            continue;
        const int targetID = target->getID();
        const QVector<int> positions = positionsOf(targetID);
        // The positions stay valid throughout the loop, because a replacement swaps one pointer
        // and neither adds nor removes entries.
        for (int i : positions) {
            // A member of a group that is not split into the storage right
            // now is still live inside its group.
            QSharedPointer<Doc::Entity> source = storage->queryEntity(targetID);
            if (!source)
                source = target;
            Doc::Entity* fresh = makeCopy(source.data());
            if (!fresh)
                continue; // the old copy stays: a position never ends up empty
            // A placement's copy stays in its place and keeps its own content.
            const int batch = placementOf(i);
            // Without placements the batch is -1, and placeCopy returns true with the copy
            // unchanged. The old copy is deleted only after this call succeeds, so a failed update
            // leaves it in place.
            if (!placeCopy(fresh, m_placementSteps.value(batch, 0), m_placements.isEmpty() ? -1 : batch)) {
                delete fresh;
                continue;
            }
            delete m_entities.at(i);
            m_entities[i] = fresh;
            fresh->setDataConnector(m_connector.get());
            // Must follow placeCopy, whose offset is in document units; scaling first would add an
            // offset in mm to a shape in dots.
            fresh->scale(factor, QPointF(0.0, 0.0));
        }
    }
    refreshLinkSources(id, *live);
    // The fresh copies keep their identifiers and places.
    indexCopies();
    if (m_hasLinks)
        resolveLinks(nullptr);
}

// Only layers copied at construction are replaced; one opened since then is not added. Pointers to
// the old copy end here.
void PrintDocument::updateLayer(int id)
{
    if (!m_document)
        return;
    Doc::Storage* storage = m_document->storage();
    for (int i = 0; i < m_layers.size(); ++i) {
        if (m_layers.at(i)->getID() != id)
            continue;
        const QSharedPointer<Doc::Layer> live = storage->queryLayer(id);
        if (!live)
            continue; // the old copy stays
        Doc::Layer* fresh = live->clone();
        if (!fresh)
            continue;
        delete m_layers.at(i);
        m_layers[i] = fresh;
        Core::ConsoleSingleton::instance()->log("PrintDocument::updateLayer:: %d,%d.", i, id);
    }
}

QRectF PrintDocument::printRegion() const
{
    QRectF region;
    bool first = true;
    for (Doc::Entity* copy : m_entities) {
        if (!countsForRegion(copy))
            continue;
        // The first rectangle is taken as it is, so the null starting value never enters
        // calcRegion.
        region = first ? copy->regionRect() : Core::calcRegion(region, copy->regionRect());
        first = false;
    }
    return region;
}

// Reads the run values at each call, so the answer follows the present settings, not those an
// existing print document was built with.
QList<int> PrintDocument::printEntityIDs(Doc::Document* document)
{
    QList<int> ids;
    if (!document)
        return ids;
    Doc::Storage* storage = document->storage();
    const bool selectMark = readSelectMark();
    OuterMarkData filter = readOuterMarkFilter();
    const int port = filter.port();
    const QStringList names = filter.names();

    for (int id : storage->queryInfiniteDrawEntities()) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        const QSharedPointer<Doc::Layer> entityLayer = layerOf(storage, entity.data());
        if (!entityLayer || entityLayer->closeMark())
            continue;
        if (selectMark && !entity->isSelected())
            continue;
        const Core::MarkControlData markControl = markControlOf(entity.data());
        if (markControl.closeMark())
            continue;
        // Unlike the build, port and names must both match when both are set.
        if (port != -1 && port != markControl.outerMarkPort())
            continue;
        if (!names.isEmpty() && !names.contains(entity->name()))
            continue;
        ids.append(id);
    }
    return ids;
}

QList<int> PrintDocument::printLayerIDs(Doc::Document* document)
{
    QList<int> ids;
    if (!document)
        return ids;
    Doc::Storage* storage = document->storage();
    for (int id : printEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        // Keeps the order of first use: entities on layers 2, 5, 2 give {2, 5}.
        if (entity && !ids.contains(entity->layerID()))
            ids.append(entity->layerID());
    }
    return ids;
}

QList<int> PrintDocument::regionEntityIDs(Doc::Document* document)
{
    QList<int> ids;
    if (!document)
        return ids;
    Doc::Storage* storage = document->storage();
    for (int id : printEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (entity && countsForRegion(entity.data()))
            ids.append(id);
    }
    return ids;
}

bool PrintDocument::documentRegion(Doc::Document* document, QRectF& out)
{
    const QList<int> ids = regionEntityIDs(document);
    if (ids.isEmpty())
        return false;
    Doc::Storage* storage = document->storage();
    QRectF region;
    bool first = true;
    for (int id : ids) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        region = first ? entity->regionRect() : Core::calcRegion(region, entity->regionRect());
        first = false;
    }
    out = region;
    return true;
}

// Uses the present calibration, whereas printRegion gives dots at the scale its print document was
// built with.
bool PrintDocument::documentDotRegion(Doc::Document* document, QRectF& out)
{
    if (!documentRegion(document, out))
        return false;
    const Core::DPIPathHandler handler(laserFieldDpi());
    out = handler.mapToDot(out);
    return true;
}

Core::PathVariant PrintDocument::auxiliaryPath(Doc::Document* document)
{
    const QList<int> ids = printEntityIDs(document);
    if (ids.isEmpty())
        return Core::PathVariant();
    Doc::Storage* storage = document->storage();
    Core::PathVariant path;
    for (int id : ids) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        // One entity without an auxiliary path discards what was merged so far, so a partly merged
        // path is not returned.
        if (!entity->hasAuxiliaryPath())
            return Core::PathVariant();
        path.addPathVar(entity->auxiliaryPathVariant(), true);
    }
    return path;
}

// A 100 mm field gives 12700 dpi, and 12700 / 25.4 * 100 = 50000 dots. A 200 mm field gives 6350
// dpi.
int PrintDocument::laserFieldDpi()
{
    double fieldMm = Laser::LaserConfig::instance()->laserCalibParams().region();
    // The negated comparison also catches NaN, which would slip through a test for <= 0; isfinite
    // catches infinity.
    if (!(fieldMm > 0.0) || !std::isfinite(fieldMm)) {
        Core::ConsoleSingleton::instance()->warning(
            "PrintDocument::laserFieldDpi:: invalid field size %f, using 100 mm.", fieldMm);
        fieldMm = 100.0;
    }
    const double dpi = 1270000.0 / fieldMm;
    // Tested before the cast, because converting a double beyond the int range is undefined.
    if (dpi >= double(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    // A field wider than 1270 m would give 0 dpi; keep a usable scale.
    return qMax(1, int(dpi));
}

} // namespace Print
