/*
 * Builds one batch of copies per placement and keeps links consistent inside each batch.
 * buildTransformedPrintItems clones the admitted entities anew for each placement, and placeCopy
 * advances, turns and shifts each clone. The batches lie one after another in m_entities;
 * m_batchBegin, m_placements and m_placementSteps describe them under the same index, and the
 * constructor adds the closing bound. Sources that links show but that do not print are held per
 * batch in m_linkSources and advance in step with the printed copies, so that resolveLinks can
 * work on both together.
 */
#include "print/document/PrintDocument.h"

#include "core/Settings.h"
#include "core/fill/FillData.h"
#include "doc/ContentLinks.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/FillMarkData.h"
#include "doc/Storage.h"

#include <QSharedPointer>

// The placements of a print document: the copies of each placement, placed
// and advanced to their own content, and the sources their links show.

namespace Print {

void PrintDocument::buildTransformedPrintItems(const QList<Doc::DocTransformData>& placements)
{
    Doc::Storage* storage = m_document->storage();
    const bool selectMark = Core::Settings::instance()->runValue(Core::RunValue::selectMark).toBool();
    const QList<int> drawIDs = storage->queryInfiniteDrawEntities();

    int count = 0;
    for (int k = 0; k < placements.size(); ++k) {
        const Doc::DocTransformData& placement = placements.at(k);
        QList<Doc::Entity*> batch;
        bool failed = false;
        for (int id : drawIDs) {
            const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
            if (!entity || !isAdmitted(entity.data(), selectMark))
                continue;
            Doc::Entity* copy = makeCopy(entity.data());
            if (!copy)
                continue;
            // placeCopy finds the placement by its index in m_placements, so the entry is lent for
            // the call and taken back. It is added for good once the whole batch has succeeded.
            m_placements.append(placement);
            const bool placed = placeCopy(copy, k, m_placements.size() - 1);
            m_placements.removeLast();
            if (!placed) {
                delete copy;
                failed = true;
                break;
            }
            batch.append(copy);
            copy->setDataConnector(m_connector.get());
        }
        // One copy that cannot be advanced drops its whole placement. The batch is not yet in
        // m_entities, so the destructor would not free these copies.
        if (failed) {
            qDeleteAll(batch);
            continue;
        }
        m_batchBegin.append(m_entities.size());
        m_placements.append(placement);
        m_placementSteps.append(k);
        m_entities.append(batch);
        ++count;
    }
    // Without copies the state goes back to that of a plain build: m_placementCount stays 1 and
    // the run values stay as the constructor set them.
    if (m_entities.isEmpty()) {
        m_batchBegin.clear();
        m_placements.clear();
        m_placementSteps.clear();
    } else {
        m_placementCount = count;
    }

    if (!m_entities.isEmpty()) {
        Core::Settings* settings = Core::Settings::instance();
        settings->setRunValue(Core::RunValue::transformActive, true);
        settings->setRunValue(Core::RunValue::transformCount, count);
        copyLayers();
    }
}

bool PrintDocument::placeCopy(Doc::Entity* copy, int step, int batch) const
{
    if (batch < 0 || batch >= m_placements.size())
        return true;
    if (step >= 1) {
        // The copy of placement k shows the content k marks ahead.
        Doc::DataUpdateRecorder recorder;
        // The local recorder keeps this catch-up apart from the recorder of a running update. Both
        // the return value and the recorder's error state can report failure.
        const bool updated = copy->updateData(&recorder, step, nullptr);
        if (!updated || recorder.isUpdateError())
            return false;
    }
    // The turn about the origin comes before the shift. With a half turn and an offset of (5, 0),
    // the point (10, 0) goes to (-10, 0) and then to (-5, 0); the other order would give (-15, 0).
    const Doc::DocTransformData& placement = m_placements.at(batch);
    // In document units; the dot scaling comes after.
    copy->rotate(placement.rotation(), QPointF(0.0, 0.0));
    copy->move(placement.offset());
    // The fill angle turns with the shape: 30 with a rotation of 45 becomes 75. The loop edits a
    // local list, so it has to be written back afterwards.
    QList<Doc::FillMarkData> fills = copy->fillMarkDatas();
    for (Doc::FillMarkData& fill : fills) {
        Fill::FillData data = fill.fillData();
        data.setRotateAngle(data.rotateAngle() + placement.rotation());
        fill.setFillData(data);
    }
    copy->setFillMarkDatas(fills);
    return true;
}

int PrintDocument::placementOf(int position) const
{
    // With bounds {0, 4, 8}, position 5 is not below 4 but is below 8, which gives placement 1. A
    // position past the last bound gives -1.
    for (int k = 0; k + 1 < m_batchBegin.size(); ++k)
        if (position < m_batchBegin.at(k + 1))
            return k;
    return -1;
}

QList<Doc::Entity*> PrintDocument::placementEntities(int k) const
{
    if (k < 0 || k + 1 >= m_batchBegin.size())
        return {};
    return m_entities.mid(m_batchBegin.at(k), m_batchBegin.at(k + 1) - m_batchBegin.at(k));
}

void PrintDocument::copyLinkSources(int k)
{
    while (m_linkSources.size() <= k)
        m_linkSources.append(QList<Doc::Entity*>());
    const QList<Doc::Entity*> batch = placementEntities(k);
    QList<int> printed;
    for (Doc::Entity* copy : batch)
        printed.append(copy->getID());
    const QList<Doc::Entity*> live = Doc::ContentLinks::storageEntities(m_document->storage());
    const QList<int> needed = Doc::ContentLinks::withSources(batch + live, printed);
    // Skips the printed identifiers by count, which relies on withSources returning them at the
    // front, with the added sources behind them.
    for (int id : needed.mid(printed.size())) {
        for (Doc::Entity* source : live) {
            if (source->getID() != id)
                continue;
            Doc::Entity* copy = source->clone();
            if (!copy)
                break;
            copy->preparePrint();
            // Moves on with its placement, as the printed copies do.
            const int step = k < m_placementSteps.size() ? m_placementSteps.at(k) : 0;
            if (step >= 1) {
                Doc::DataUpdateRecorder recorder;
                copy->updateData(&recorder, step, nullptr);
            }
            m_linkSources[k].append(copy);
            break;
        }
    }
}

// Resolving batch by batch makes a link in placement 1 show the content of placement 1, even
// though its source has the same identifier in other placements.
bool PrintDocument::resolveLinks(Doc::DataUpdateRecorder* recorder)
{
    bool ok = true;
    // The resolve call stands left of && so that a failure in one batch does not keep later
    // batches from being resolved.
    for (int k = 0; k + 1 < m_batchBegin.size(); ++k)
        ok = Doc::ContentLinks::resolve(placementEntities(k) + m_linkSources.value(k), recorder) && ok;
    return ok;
}

void PrintDocument::refreshLinkSources(int id, const Doc::Entity& live)
{
    for (int k = 0; k < m_linkSources.size(); ++k) {
        // Taken as a reference to the pointer, so that assigning the fresh copy changes the list
        // itself.
        for (Doc::Entity*& copy : m_linkSources[k]) {
            if (copy->getID() != id)
                continue;
            Doc::Entity* fresh = live.clone();
            if (!fresh)
                continue;
            fresh->preparePrint();
            if (m_placementSteps.value(k, 0) >= 1) {
                Doc::DataUpdateRecorder recorder;
                fresh->updateData(&recorder, m_placementSteps.at(k), nullptr);
            }
            delete copy;
            copy = fresh;
        }
    }
}

bool PrintDocument::advanceLinkSources(Doc::DataUpdateRecorder* recorder, int steps, bool* flag)
{
    for (const QList<Doc::Entity*>& sources : qAsConst(m_linkSources)) {
        for (Doc::Entity* copy : sources) {
            // The skip test comes first, so updateData is not called for a skipped source.
            if (!m_skipUpdateSet.contains(copy->getID()) && !copy->updateData(recorder, steps, flag))
                return false;
        }
    }
    return true;
}

} // namespace Print
