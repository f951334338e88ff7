#include "print/history/HistoryRecordManager.h"

#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryRecordListener.h"
#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"
#include "print/PrintSingleton.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/ContentLinks.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/DocTransformData.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>
#include <vector>

namespace Print {

HistoryRecordManager* HistoryRecordManager::_p_instance = nullptr;

namespace {

QVariant setting(const Core::SettingKey& key)
{
    return Core::Settings::instance()->value(key);
}

void writeDirect(const Core::SettingKey& key, const QVariant& value)
{
    Core::Settings::instance()->setValue(key, value);
}

} // namespace

void HistoryRecordManager::init(PrintRunPort* port)
{
    initSingleton(_p_instance, [port] { return new HistoryRecordManager(port); });
}

void HistoryRecordManager::destruct()
{
    destructSingleton(_p_instance);
}

HistoryRecordManager* HistoryRecordManager::instance()
{
    return _p_instance;
}

HistoryRecordManager::HistoryRecordManager(PrintRunPort* port, QObject* parent)
    : QObject(parent),
      m_port(port)
{
    QDir home(Core::Settings::instance()->applicationDirPath());
    home.mkdir(home.filePath(QStringLiteral("historyrecord")));
    App::Application& application = App::Application::instance();
    application.addNewDocumentListener(this);
    application.addActiveDocumentListener(this);
    application.addCloseDocumentListener(this);
}

HistoryRecordManager::~HistoryRecordManager()
{
    if (App::Application::isInitialised()) {
        App::Application& application = App::Application::instance();
        application.removeCloseDocumentListener(this);
        application.removeActiveDocumentListener(this);
        application.removeNewDocumentListener(this);
    }
    unregisterFromTerminal();
    clearHandler();
}

// ---- listeners ----

void HistoryRecordManager::addRecordListener(HistoryRecordListener* listener)
{
    if (listener && !recordListeners.contains(listener))
        recordListeners.append(listener);
}

void HistoryRecordManager::removeRecordListener(HistoryRecordListener* listener)
{
    recordListeners.removeAll(listener);
}

void HistoryRecordManager::notifyRecordListeners()
{
    if (m_notificationsDue > 0)
        --m_notificationsDue;
    for (int i = 0; i < recordListeners.size(); ++i)
        recordListeners.at(i)->updateHistoryRecordListener(pendingCode, pendingData);
}

void HistoryRecordManager::asyncNotifyRecordListeners(int code, const QVariant& data)
{
    pendingCode = code;
    pendingData = data;
    ++m_notificationsDue;
    QTimer::singleShot(50, this, SLOT(notifyRecordListeners()));
}

bool HistoryRecordManager::notifyDuplicateRecordListeners(int entityID, const QVariant& content)
{
    pendingCode = HistoryRecorder::DuplicateContent;
    pendingData = content;
    bool result = true;
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordDuplicateErr(entityID, pendingData) && result;
    return result;
}

bool HistoryRecordManager::notifySkipDuplicateRecordListeners(int entityID, const QVariant& content)
{
    pendingCode = HistoryRecorder::DuplicateContent;
    pendingData = content;
    bool result = true;
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordSkipDuplicateErr(entityID, pendingData) && result;
    return result;
}

bool HistoryRecordManager::notifyTrySkipDuplicateRecordListeners(int entityID, const QVariant& content)
{
    bool result = true;
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordTrySkipDuplicate(entityID, content) && result;
    return result;
}

void HistoryRecordManager::notifyTrySkipDuplicateRecordFinishListeners(int entityID)
{
    if (!m_skippedIDs.contains(entityID))
        m_skippedIDs.append(entityID);
    for (int i = 0; i < recordListeners.size(); ++i)
        recordListeners.at(i)->updateHistoryRecrodSkipDuplicateFinished(entityID);
}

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

// ---- files ----

bool HistoryRecordManager::exportCsvFile(const QString& dbFile, const QString& csvFile, int columns, const QString& codec)
{
    return HistoryRecorder::exportToCsv(dbFile, csvFile, columns, codec);
}

bool HistoryRecordManager::makeRecord(const QString& path)
{
    return HistoryRecorder::makeRecordFile(path);
}

QString HistoryRecordManager::outputDirPath() const
{
    return Core::Settings::instance()->historyRecordDirPath();
}

QString HistoryRecordManager::sysOutputPath() const
{
    return QDir(outputDirPath()).filePath(QStringLiteral("sys.db3"));
}

bool HistoryRecordManager::entityIsRecorded(Doc::Entity* entity) const
{
    return outputAllToSystem() || entity->historyRecord().enable();
}

QString HistoryRecordManager::entityFilePath(Doc::Entity* entity) const
{
    if (outputAllToSystem())
        return sysOutputPath();
    const Core::HistoryRecordData history = entity->historyRecord();
    if (!history.enable() || history.outputPath().isEmpty())
        return QString();
    // A bare name (or relative path) in a document names a file of the
    // history folder, not of whatever folder the program runs in.
    const QString path = history.outputPath();
    if (QFileInfo(path).isRelative())
        return QDir(outputDirPath()).filePath(path);
    return path;
}

HistoryRecorder* HistoryRecordManager::queryRecorder(const QString& path) const
{
    const QFileInfo wanted(path);
    for (HistoryRecorder* recorder : recorders) {
        if (QFileInfo(recorder->filePath()) == wanted)
            return recorder;
    }
    return nullptr;
}

namespace {

//! What the recorder's entities marked in the mark just made. Every
//! placement is a part of its own: its copies hold what it marked, which
//! the document's entity holds for the first only.
QList<Doc::Entity*> markedEntities(HistoryRecorder* recorder, PrintDocument* document)
{
    if (!document || document->placementCount() <= 1)
        return recorder->recordedEntities(document);
    QList<Doc::Entity*> copies;
    for (Doc::Entity* copy : document->entities())
        if (recorder->recordEntityIDs().contains(copy->getID()))
            copies.append(copy);
    return copies;
}

} // namespace

void HistoryRecordManager::saveRecord(PrintDocument* document)
{
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        if (document && document->placementCount() > 1)
            recorder->saveEntityRecords(markedEntities(recorder, document));
        else
            recorder->saveRecords(document);
    }
}

namespace {

//! The recorded entities of the document as parts 0..count-1 of the next
//! mark show them, one list per part: clones (owned by `keep`) moved on k
//! steps for part k, with their links resolved among them. A part whose
//! content cannot move on that far is empty, as its placement does not
//! print either. One part: the entities themselves.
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

//! The same, the parts one after the other.
QList<Doc::Entity*> placementContents(const QList<Doc::Entity*>& recorded, Doc::Document* document, int count,
                                      std::vector<std::unique_ptr<Doc::Entity>>* keep)
{
    QList<Doc::Entity*> out;
    for (const QList<Doc::Entity*>& part : partContents(recorded, document, count, keep))
        out.append(part);
    return out;
}

//! Placements the next run marks (the run value a print document takes
//! them from, read without taking it), 1 without any.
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

//! A content of the next mark that may not be marked as it is.
struct PlateFinding {
    HistoryRecorder* recorder = nullptr;
    Doc::Entity* entity = nullptr; //!< the document's entity of the part
    QString content;
    int steps = 0; //!< the skip that moves the plate past it
};

} // namespace

void HistoryRecordManager::clearHandler()
{
    qDeleteAll(recorders);
    recorders.clear();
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
        scheduleProblem(state, state == HistoryRecorder::DatabaseNotOpen ? recorder->errorText() : QString());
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
                    const int recorded = recorder->contentRecorded(text);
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
        if (tries.value(id) < qMax(1, history.trySkipDuplicatedCount())) {
            ++tries[id];
            Doc::DataUpdateRecorder updates;
            advanced = advancePlate(found.entity, &updates, found.steps);
        }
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

void HistoryRecordManager::scheduleProblem(int code, const QVariant& data)
{
    asyncNotifyRecordListeners(code, data);
}

// ---- application and controller ----

void HistoryRecordManager::registerWithTerminal()
{
    if (!m_port)
        return;
    m_port->addPreparePrintListener(this);
    m_port->addPrintContentListener(this);
    m_port->addPrintNextCountListener(this);
    m_port->addPrintStatusListener(this);
    m_port->addPrintDocProcessListener(this);
}

void HistoryRecordManager::unregisterFromTerminal()
{
    if (!m_port)
        return;
    m_port->removePrintDocProcessListener(this);
    m_port->removePrintStatusListener(this);
    m_port->removePrintNextCountListener(this);
    m_port->removePrintContentListener(this);
    m_port->removePreparePrintListener(this);
}

void HistoryRecordManager::updateNewDocumentListener(Doc::Document*)
{
    registerWithTerminal();
}

void HistoryRecordManager::updateActiveDocumentListener(Doc::Document*)
{
    registerWithTerminal();
}

void HistoryRecordManager::updateCloseDocumentListener(Doc::Document*)
{
    unregisterFromTerminal();
}

bool HistoryRecordManager::updatePreparePrintListener()
{
    clearHandler();
    m_runMarks = 0;
    m_aheadUnmarked = false;
    Doc::Document* document = App::Application::instance().activateDocument();
    if (!document)
        return false;
    const QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    m_runTotal = docObject ? docObject->printCountData().total() : 0;
    const QList<int> ids = PrintDocument::printEntityIDs(document);
    Doc::Storage* storage = document->storage();
    for (int id : ids) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity || !entityIsRecorded(entity.data()))
            continue;
        const QString path = entityFilePath(entity.data());
        m_lastEntityID = id;
        m_lastFilePath = path;
        if (path.isEmpty()) {
            scheduleProblem(HistoryRecorder::NoOutputPath, QVariant());
            clearHandler();
            return false;
        }
        HistoryRecorder* recorder = queryRecorder(path);
        if (!recorder) {
            recorder = new HistoryRecorder(savePeriodType(), periodValue(), duplicateCheckRange(), path);
            const int state = recorder->recordState();
            if (state != HistoryRecorder::NoError) {
                // A file refused when it opened names its damage.
                const QString damage = recorder->errorText();
                delete recorder;
                scheduleProblem(state, damage);
                clearHandler();
                return false;
            }
            recorders.append(recorder);
        }
        recorder->addEntityID(id);
    }
    // Every part of the first mark, as each further mark is checked.
    int refusedID = -1;
    if (!checkPlate(document, runPlacementCount(), &refusedID)) {
        if (refusedID < 0) {
            clearHandler();
            return false;
        }
        // A refused duplicate: the files of the entities before it stay
        // until the next run or the idle status, those first needed by it
        // or by a later entity go.
        const int refusedAt = ids.indexOf(refusedID);
        for (int i = recorders.size() - 1; i >= 0; --i) {
            if (ids.indexOf(recorders.at(i)->recordEntityIDs().value(0, -1)) >= refusedAt)
                delete recorders.takeAt(i);
        }
        return false;
    }
    // A save time other than 0 and 1 records nothing: said before the first mark.
    const int saveTime = recorders.isEmpty() ? 1 : recordSaveTime();
    if (saveTime != 0 && saveTime != 1)
        Core::ConsoleSingleton::instance()->warning(
            "HistoryRecordManager::updatePreparePrintListener:: recordSaveTime %d: this run records nothing.", saveTime);
    return true;
}

bool HistoryRecordManager::updatePrintNextCountListener(QList<int>* entityIDs)
{
    PrintDocument* printDocument = m_port ? m_port->printDocument() : nullptr;
    Doc::Document* document = printDocument ? printDocument->document() : nullptr;
    m_skippedIDs.clear();
    // The document's entities already hold the content of the next mark's
    // first part; the print copies still hold the one just marked until the
    // controller advances them, so the check and the records use the
    // document's.
    int refusedID = -1;
    if (!checkPlate(document, printDocument ? printDocument->placementCount() : 1, &refusedID))
        return false;

    // A skip advanced the document's entity: its print copy follows it and
    // is not advanced a second time by the controller.
    if (!m_skippedIDs.isEmpty() && m_port && m_port->printDataManager()) {
        m_port->printDataManager()->dynamicUpdateWithoutGenerate(m_skippedIDs);
        if (entityIDs) {
            for (int id : qAsConst(m_skippedIDs)) {
                if (!entityIDs->contains(id))
                    entityIDs->append(id);
            }
        }
    }
    m_skippedIDs.clear();

    // Recorded before the mark, but only for a mark that this run makes:
    // after the run's last mark the next content is left to the next run.
    const bool markFollows = m_runTotal <= 0 || m_runMarks < m_runTotal;
    if (recordSaveTime() == 0 && markFollows) {
        const int placements = printDocument ? printDocument->placementCount() : 1;
        // Set first: a batch that fails half-way may have kept rows of a
        // file before it.
        m_aheadUnmarked = !recorders.isEmpty();
        m_aheadSteps = placements;
        for (HistoryRecorder* recorder : qAsConst(recorders)) {
            std::vector<std::unique_ptr<Doc::Entity>> clones;
            const QList<Doc::Entity*> next =
                placementContents(recorder->documentEntities(document), document, placements, &clones);
            const bool saved = recorder->saveEntityRecords(next);
            recorder->moveDocumentTo(document);
            if (!saved) {
                m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
                m_lastFilePath = recorder->filePath();
                scheduleProblem(recorder->recordState(), QString());
                return false;
            }
        }
    }
    return true;
}

void HistoryRecordManager::updatePrintContentListener(const QList<QPair<int, QVariant>>&)
{
    if (!m_port || recorders.isEmpty())
        return;
    ++m_runMarks;
    m_aheadUnmarked = false;
    // The log shows what the board has just finished and, with save time 1,
    // when its record was committed: the two ends of the window in which a
    // killed process leaves a mark without its record.
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        for (Doc::Entity* entity : markedEntities(recorder, m_port->printDocument()))
            console->log("HistoryRecordManager::updatePrintContentListener:: marked %s.",
                         entity->contentText().toUtf8().constData());
    }
    if (recordSaveTime() != 1)
        return;
    saveRecord(m_port->printDocument());
    console->log("HistoryRecordManager::updatePrintContentListener:: recorded.");
    reportFailedWrite();
}

void HistoryRecordManager::updatePrintDocumentProcessListener(PrintDocument* document)
{
    if (recordSaveTime() != 0)
        return;
    saveRecord(document);
    m_aheadUnmarked = !recorders.isEmpty();
    m_aheadSteps = document ? document->placementCount() : 1;
    reportFailedWrite();
}

void HistoryRecordManager::reportFailedWrite()
{
    // Without this the last mark of a run, which no further check follows,
    // would end as a success with its record missing.
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        const int state = recorder->recordState();
        if (state != HistoryRecorder::NoError && state != HistoryRecorder::DuplicateContent
            && state != HistoryRecorder::SkipDuplicateFailed) {
            m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
            m_lastFilePath = recorder->filePath();
            scheduleProblem(state, QString());
            return;
        }
    }
}

void HistoryRecordManager::updatePrintStatusListener(PrintStatus::Status status)
{
    if (status != PrintStatus::Idle)
        return;
    if (m_aheadUnmarked)
        passUnmarkedRecord();
    m_aheadUnmarked = false;
    if (!recorders.isEmpty())
        clearHandler();
}

void HistoryRecordManager::passUnmarkedRecord()
{
    // The run stopped with the next content recorded before its mark and
    // that mark never reported: it may have been under way, so it is never
    // marked; the document moves past it, every printing entity one step as
    // the controller advances a plate, so the next run starts on a free
    // content instead of refusing it as a duplicate (a gap, never a repeat).
    // The run's document: the active one (the supplier and its print copy
    // are gone by the time the status is idle).
    Doc::Document* document = App::Application::instance().activateDocument();
    if (!document)
        return;
    Doc::DataUpdateRecorder recorder;
    document->doForNextUpdate(PrintDocument::printEntityIDs(document), &recorder, qMax(1, m_aheadSteps), nullptr);
    Core::ConsoleSingleton::instance()->log("HistoryRecordManager::updatePrintStatusListener:: passed an unmarked record.");
}

// ---- settings ----

bool HistoryRecordManager::writeSetting(const Core::SettingKey& key, const QVariant& value)
{
    if (setting(key) == value)
        return false;
    writeDirect(key, value);
    emit paramsSettingChanged();
    return true;
}

int HistoryRecordManager::savePeriodType() const { return setting(Core::Setting::savePeriodType).toInt(); }
void HistoryRecordManager::setSavePeriodType(int value) { writeDirect(Core::Setting::savePeriodType, value); }
int HistoryRecordManager::periodValue() const { return setting(Core::Setting::periodValue).toInt(); }
void HistoryRecordManager::setPeriodValue(int value) { writeDirect(Core::Setting::periodValue, value); }
int HistoryRecordManager::duplicateCheckRange() const { return setting(Core::Setting::duplicateCheckRange).toInt(); }
void HistoryRecordManager::setDuplicateCheckRange(int value) { writeDirect(Core::Setting::duplicateCheckRange, value); }

int HistoryRecordManager::recordCountLimit() const { return setting(Core::Setting::recordCountLimit).toInt(); }
void HistoryRecordManager::setRecordCountLimit(int value) { writeSetting(Core::Setting::recordCountLimit, value); }
int HistoryRecordManager::recordOverflowStrategy() const
{
    return setting(Core::Setting::recordOverflowStrategy).toInt();
}
void HistoryRecordManager::setRecordOverflowStrategy(int value)
{
    writeSetting(Core::Setting::recordOverflowStrategy, value);
}
int HistoryRecordManager::recordSaveTime() const { return setting(Core::Setting::recordSaveTime).toInt(); }
void HistoryRecordManager::setRecordSaveTime(int value) { writeSetting(Core::Setting::recordSaveTime, value); }
bool HistoryRecordManager::isDateTimeRecord() const { return setting(Core::Setting::isDateTimeRecord).toBool(); }
void HistoryRecordManager::setDataTimeRecord(bool on) { writeSetting(Core::Setting::isDateTimeRecord, on); }
bool HistoryRecordManager::outputAllToSystem() const { return setting(Core::Setting::outputAllToSystem).toBool(); }
void HistoryRecordManager::setOutputAllToSystem(bool on)
{
    if (setting(Core::Setting::outputAllToSystem).toBool() == on)
        return;
    writeDirect(Core::Setting::outputAllToSystem, on);
    if (on)
        writeDirect(Core::Setting::recordOverflowStrategy, 0);
    emit paramsSettingChanged();
}
bool HistoryRecordManager::enableQueryDuplicateMark() const
{
    return setting(Core::Setting::enableQueryDuplicateMark).toBool();
}
void HistoryRecordManager::setEnableQueryDuplicateMark(bool on)
{
    writeSetting(Core::Setting::enableQueryDuplicateMark, on);
}
bool HistoryRecordManager::enableManagerPermissionQuery() const
{
    return setting(Core::Setting::enableManagerPermissionQuery).toBool();
}
void HistoryRecordManager::setEnableManagerPermissionQuery(bool on)
{
    writeSetting(Core::Setting::enableManagerPermissionQuery, on);
}
bool HistoryRecordManager::enableRestartPrintAfterDuplicate() const
{
    return setting(Core::Setting::enableRestartPrintAfterDuplicate).toBool();
}
void HistoryRecordManager::setEnableRestartPrintAfterDuplicate(bool on)
{
    writeSetting(Core::Setting::enableRestartPrintAfterDuplicate, on);
}

} // namespace Print
