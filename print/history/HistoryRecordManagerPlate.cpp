// The history manager's duplicate check of a plate: every part of the next
// mark against the files and against the other parts, and the skip that
// moves the whole plate past a content found.
#include "print/history/HistoryRecordManager.h"

#include "print/history/HistoryPlateContents.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryRecordListener.h"
#include "print/document/PrintDocument.h"

#include "app/Application.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/ContentLinks.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"

#include <QHash>
#include <QSet>
#include <QVector>

#include <memory>
#include <vector>

namespace Print {

namespace PlateContents {

QList<QList<Doc::Entity*>> partContents(const QList<Doc::Entity*>& recorded, Doc::Document* document, int count,
                                        std::vector<std::unique_ptr<Doc::Entity>>* keep)
{
    if (count <= 1 || !document)
        return {recorded};
    const QList<Doc::Entity*> all = Doc::ContentLinks::storageEntities(document->storage());
    QList<int> ids;
    for (Doc::Entity* e : recorded)
        ids.append(e->getID());
    const QList<int> needed = Doc::ContentLinks::withSources(all, ids);
    QList<QList<Doc::Entity*>> parts;
    for (int k = 0; k < count; ++k) {
        QList<Doc::Entity*> plate;
        bool moved = true;
        for (int id : needed) {
            for (Doc::Entity* e : all) {
                if (e->getID() != id)
                    continue;
                keep->emplace_back(e->clone());
                Doc::Entity* copy = keep->back().get();
                if (k >= 1) {
                    Doc::DataUpdateRecorder recorder;
                    moved = copy->updateData(&recorder, k, nullptr) && !recorder.isUpdateError() && moved;
                }
                plate.append(copy);
                break;
            }
        }
        if (!moved) {
            parts.append(QList<Doc::Entity*>());
            continue;
        }
        Doc::ContentLinks::resolve(plate);
        QList<Doc::Entity*> shown;
        for (Doc::Entity* copy : qAsConst(plate))
            if (ids.contains(copy->getID()))
                shown.append(copy);
        parts.append(shown);
    }
    return parts;
}

QList<Doc::Entity*> placementContents(const QList<Doc::Entity*>& recorded, Doc::Document* document, int count,
                                      std::vector<std::unique_ptr<Doc::Entity>>* keep)
{
    QList<Doc::Entity*> out;
    for (const QList<Doc::Entity*>& part : partContents(recorded, document, count, keep))
        out.append(part);
    return out;
}

int runPlacementCount()
{
    Core::Settings* settings = Core::Settings::instance();
    if (!settings->hasRunValue(Core::RunValue::transform))
        return 1;
    const QVariant value = settings->runValue(Core::RunValue::transform);
    if (!value.canConvert<QList<Doc::DocTransformData>>())
        return 1;
    return qMax(1, value.value<QList<Doc::DocTransformData>>().size());
}

} // namespace PlateContents

using PlateContents::partContents;

namespace {

//! A content of the next mark that may not be marked as it is.
struct PlateFinding {
    HistoryRecorder* recorder = nullptr;
    Doc::Entity* entity = nullptr; //!< the document's entity of the part
    QString content;
    int steps = 0; //!< the skip that moves the plate past it
    QPair<int, int> sharedParts{0, 0}; //!< from 1; {0, 0}: the file holds it
};

} // namespace

QList<int> HistoryRecordManager::plateEntityIDs(Doc::Document* document) const
{
    PrintDocument* printDocument = m_port ? m_port->printDocument() : nullptr;
    if (printDocument && printDocument->document() == document)
        return printDocument->entityIDs();
    // Before the run: what will print, groups that print through their
    // members (placed into the storage by now) by those members.
    QList<int> ids;
    Doc::Storage* storage = document->storage();
    for (int id : PrintDocument::printEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (entity && !Doc::needSpiltObjectGroup(entity.data()))
            ids.append(id);
    }
    return ids;
}

bool HistoryRecordManager::canSkip(Doc::Entity* entity)
{
    return entity->hasUpdateData() || entity->hasLinkedContent();
}

bool HistoryRecordManager::advancePlate(Doc::Entity* entity, Doc::DataUpdateRecorder* recorder, int steps)
{
    Doc::Document* document = App::Application::instance().activateDocument();
    Doc::Storage* storage = document ? document->storage() : nullptr;
    const QSharedPointer<Doc::Entity> live = storage ? storage->queryEntity(entity->getID()) : QSharedPointer<Doc::Entity>();
    if (live.data() != entity)
        return entity->updateData(recorder, steps, nullptr);
    QList<int> ids = plateEntityIDs(document);
    if (!ids.contains(entity->getID()))
        ids.append(entity->getID());
    const int failedBefore = recorder->status();
    const bool advanced = document->doForNextUpdate(ids, recorder, steps, nullptr);
    // Every print copy follows its entity, as the skipped one does.
    for (int id : Doc::ContentLinks::withSources(Doc::ContentLinks::storageEntities(storage), ids)) {
        if (!m_skippedIDs.contains(id))
            m_skippedIDs.append(id);
    }
    return advanced && recorder->status() == failedBefore;
}

bool HistoryRecordManager::checkPlate(Doc::Document* document, int parts, int* refusedID)
{
    *refusedID = -1;
    // A file that failed a write or a count stops the run at the next check,
    // whether or not any of its entities checks duplicates.
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        const int state = recorder->recordState();
        if (state == HistoryRecorder::NoError || state == HistoryRecorder::DuplicateContent
            || state == HistoryRecorder::SkipDuplicateFailed)
            continue;
        m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
        m_lastFilePath = recorder->filePath();
        scheduleProblem(state, state == HistoryRecorder::DatabaseNotOpen || recorder->serverStore() ? recorder->errorText()
                                                                                                   : QString());
        return false;
    }
    // Contents a listener let through, per file.
    QHash<HistoryRecorder*, QSet<QString>> allowed;
    QHash<int, int> tries;  // skips made for an entity
    QList<int> skipping;    // entities whose skip was allowed, in order
    QSet<int> notSkipped;   // entities whose skip a listener refused
    for (;;) {
        // The first content that may not be marked: parts in order, each
        // part over the files and their entities in order. A content is
        // taken when the file holds it or an earlier part of this mark
        // gets it too; within one part entities may share a content.
        PlateFinding found;
        std::vector<std::unique_ptr<Doc::Entity>> clones;
        QList<QList<QList<Doc::Entity*>>> contents; // per recorder, per part
        QHash<int, Doc::Entity*> live;              // the document's entities by identifier
        for (HistoryRecorder* recorder : qAsConst(recorders)) {
            const QList<Doc::Entity*> entities = recorder->documentEntities(document);
            for (Doc::Entity* entity : entities)
                live.insert(entity->getID(), entity);
            contents.append(partContents(entities, document, parts, &clones));
        }
        QVector<QHash<QString, int>> firstPart(recorders.size());
        for (int k = 0; k < parts && !found.recorder; ++k) {
            for (int r = 0; r < recorders.size() && !found.recorder; ++r) {
                HistoryRecorder* recorder = recorders.at(r);
                for (Doc::Entity* shown : contents.at(r).value(k)) {
                    Doc::Entity* entity = live.value(shown->getID());
                    if (!entity || !entity->historyRecord().duplicateCheck())
                        continue;
                    const QString text = shown->contentText();
                    if (allowed.value(recorder).contains(text))
                        continue;
                    int recorded = recorder->contentRecorded(text);
                    // The mark being reported is recorded after this check.
                    if (recorded == 0 && heldForRecord(recorder, text))
                        recorded = 1;
                    if (recorded < 0) {
                        m_lastEntityID = entity->getID();
                        m_lastFilePath = recorder->filePath();
                        const int state = recorder->recordState();
                        scheduleProblem(state, state == HistoryRecorder::DatabaseNotOpen ? recorder->errorText() : QString());
                        return false;
                    }
                    const int earlier = firstPart.at(r).value(text, k);
                    if (recorded > 0 || earlier < k) {
                        found.recorder = recorder;
                        found.entity = entity;
                        found.content = text;
                        found.steps = (recorded > 0 ? k : earlier) + 1;
                        if (recorded == 0)
                            found.sharedParts = qMakePair(earlier + 1, k + 1);
                        break;
                    }
                    firstPart[r].insert(text, k);
                }
            }
        }
        if (!found.recorder)
            break;

        const int id = found.entity->getID();
        m_lastEntityID = id;
        m_lastFilePath = found.recorder->filePath();
        m_lastSharedParts = found.sharedParts;
        const Core::HistoryRecordData history = found.entity->historyRecord();
        bool skip = history.skipDuplicated() && !notSkipped.contains(id);
        if (skip && !skipping.contains(id)) {
            skip = notifyTrySkipDuplicateRecordListeners(id, QVariant(found.content));
            if (skip)
                skipping.append(id);
            else
                notSkipped.insert(id);
        }
        if (!skip) {
            if (!notifyDuplicateRecordListeners(id, found.content)) {
                *refusedID = id;
                return false;
            }
            allowed[found.recorder].insert(found.content);
            continue;
        }
        bool advanced = false;
        if (tries.value(id) < qMax(1, history.trySkipDuplicatedCount()) && canSkip(found.entity)) {
            ++tries[id];
            Doc::DataUpdateRecorder updates;
            advanced = advancePlate(found.entity, &updates, found.steps);
        }
        // A serial with a shared counter takes the counter's next values, not
        // one step on from its own: that value is another station's, or the
        // counter's next draw. Only for a mark that follows (no draw after
        // the run's last mark).
        if (advanced && (m_runTotal <= 0 || m_runMarks < m_runTotal) && !drawCounters(document, parts))
            return false;
        if (!advanced) {
            skipping.removeAll(id);
            if (!notifySkipDuplicateRecordListeners(id, found.content)) {
                *refusedID = id;
                return false;
            }
            allowed[found.recorder].insert(found.content);
        }
    }
    for (int id : qAsConst(skipping))
        notifyTrySkipDuplicateRecordFinishListeners(id);
    return true;
}

} // namespace Print
