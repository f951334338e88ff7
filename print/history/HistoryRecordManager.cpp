#include "print/history/HistoryRecordManager.h"

#include "print/history/HistoryPlateContents.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryRecordListener.h"
#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"
#include "print/PrintSingleton.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"

#include <QDir>
#include <QFileInfo>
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
    // Null and repeated listeners are ignored, so a listener added twice is still called once per
    // event.
    if (listener && !recordListeners.contains(listener))
        recordListeners.append(listener);
}

void HistoryRecordManager::removeRecordListener(HistoryRecordListener* listener)
{
    recordListeners.removeAll(listener);
}

void HistoryRecordManager::notifyRecordListeners()
{
    // The slot is public and can be called without a timer behind it, so the count must not fall
    // below zero.
    if (m_notificationsDue > 0)
        --m_notificationsDue;
    for (int i = 0; i < recordListeners.size(); ++i)
        recordListeners.at(i)->updateHistoryRecordListener(pendingCode, pendingData);
}

void HistoryRecordManager::asyncNotifyRecordListeners(int code, const QVariant& data)
{
    pendingCode = code;
    pendingData = data;
    // A count instead of a flag, because several timers can be due together;
    // hasPendingNotification() stays true until the last has fired.
    ++m_notificationsDue;
    QTimer::singleShot(50, this, SLOT(notifyRecordListeners()));
}

bool HistoryRecordManager::notifyDuplicateRecordListeners(int entityID, const QVariant& content)
{
    pendingCode = HistoryRecorder::DuplicateContent;
    pendingData = content;
    bool result = true;
    // The call stands left of && so that a listener is still asked after an earlier one has
    // refused; the other order would skip it. Answers false, true give false, and with no listener
    // the result is true.
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordDuplicateErr(entityID, pendingData) && result;
    return result;
}

bool HistoryRecordManager::notifySkipDuplicateRecordListeners(int entityID, const QVariant& content)
{
    pendingCode = HistoryRecorder::DuplicateContent;
    pendingData = content;
    bool result = true;
    // Same vote as in notifyDuplicateRecordListeners(): all are asked, and one refusal decides.
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordSkipDuplicateErr(entityID, pendingData) && result;
    return result;
}

// Asks for permission only, so unlike the other two votes it leaves the pending code and data
// alone.
bool HistoryRecordManager::notifyTrySkipDuplicateRecordListeners(int entityID, const QVariant& content)
{
    bool result = true;
    for (int i = 0; i < recordListeners.size(); ++i)
        result = recordListeners.at(i)->updateHistoryRecordTrySkipDuplicate(entityID, content) && result;
    return result;
}

void HistoryRecordManager::notifyTrySkipDuplicateRecordFinishListeners(int entityID)
{
    // Collects the advanced entities for updatePrintNextCountListener(), which empties the list
    // before its checks and reads it after them. An id is kept once even if it is reported again.
    if (!m_skippedIDs.contains(entityID))
        m_skippedIDs.append(entityID);
    for (int i = 0; i < recordListeners.size(); ++i)
        recordListeners.at(i)->updateHistoryRecrodSkipDuplicateFinished(entityID);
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

// The system-wide switch overrides the entity's own: with it on, an entity whose recording is
// disabled is recorded too.
bool HistoryRecordManager::entityIsRecorded(Doc::Entity* entity) const
{
    return outputAllToSystem() || entity->historyRecord().enable();
}

// Chooses in order: the system file, no file, the entity's own path. With history folder /h, the
// path a.db3 becomes /h/a.db3, while an absolute path is returned unchanged.
// updatePreparePrintListener() turns an empty result into NoOutputPath.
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
        // Compared as files, not as strings, so letter case follows the file system's rules. A
        // match lets entities with the same file share one recorder.
        if (QFileInfo(recorder->filePath()) == wanted)
            return recorder;
    }
    return nullptr;
}

namespace PlateContents {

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

} // namespace PlateContents

using PlateContents::markedEntities;

void HistoryRecordManager::saveRecord(PrintDocument* document)
{
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        if (document && document->placementCount() > 1)
            recorder->saveEntityRecords(markedEntities(recorder, document));
        else
            recorder->saveRecords(document);
    }
}

void HistoryRecordManager::clearHandler()
{
    for (const HistoryRecorder* recorder : qAsConst(recorders))
        if (recorder->serverStore())
            m_serverTallies.append(recorder->serverTally());
    m_heldMark.clear();
    m_holdingMark = false;
    qDeleteAll(recorders);
    recorders.clear();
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
    m_serverTallies.clear();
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
    // The first mark's counter values, then its claims.
    for (HistoryRecorder* recorder : qAsConst(recorders))
        recorder->setClaiming(true);
    m_aheadSteps = PlateContents::runPlacementCount();
    m_skippedIDs.clear();
    if (!beginPlates() || !drawCounters(document, PlateContents::runPlacementCount())) {
        endPlates(false);
        clearHandler();
        return false;
    }
    m_skippedIDs.clear();
    // Every part of the first mark, as each further mark is checked.
    int refusedID = -1;
    const bool free = checkPlate(document, PlateContents::runPlacementCount(), &refusedID);
    if (!endPlates(free)) {
        clearHandler();
        return false;
    }
    if (!free) {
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
    // Recorded (and on the server claimed) before the mark only for a mark
    // that this run makes: after the run's last mark the next content is
    // left to the next run.
    const bool markFollows = m_runTotal <= 0 || m_runMarks < m_runTotal;
    for (HistoryRecorder* recorder : qAsConst(recorders))
        recorder->setClaiming(markFollows);
    if (markFollows) {
        m_aheadSteps = printDocument ? printDocument->placementCount() : 1;
        if (!beginPlates() || !drawCounters(document, m_aheadSteps)) {
            endPlates(false);
            return false;
        }
    }
    // The document's entities already hold the content of the next mark's
    // first part; the print copies still hold the one just marked until the
    // controller advances them, so the check and the records use the
    // document's.
    int refusedID = -1;
    const bool free = checkPlate(document, printDocument ? printDocument->placementCount() : 1, &refusedID);
    if (markFollows && !endPlates(free))
        return false;
    if (!free)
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

    if (recordSaveTime() == 0 && markFollows) {
        const int placements = printDocument ? printDocument->placementCount() : 1;
        // Set first: a batch that fails half-way may have kept rows of a
        // file before it.
        m_aheadUnmarked = !recorders.isEmpty();
        m_aheadSteps = placements;
        for (HistoryRecorder* recorder : qAsConst(recorders)) {
            std::vector<std::unique_ptr<Doc::Entity>> clones;
            const QList<Doc::Entity*> next =
                PlateContents::placementContents(recorder->documentEntities(document), document, placements, &clones);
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
    if (m_holdingMark) {
        reportHeldMark();
        return;
    }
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
    const bool save = recordSaveTime() == 1;
    if (save) {
        saveRecord(m_port->printDocument());
        console->log("HistoryRecordManager::updatePrintContentListener:: recorded.");
    }
    // On the server the claims of this mark become marks.
    bool confirmed = true;
    for (HistoryRecorder* recorder : qAsConst(recorders))
        confirmed = recorder->confirmMarked(markedEntities(recorder, m_port->printDocument())) && confirmed;
    if (save || !confirmed)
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
            // The server's words name what was claimed and not marked.
            scheduleProblem(state, recorder->serverStore() ? recorder->errorText() : QString());
            return;
        }
    }
}

void HistoryRecordManager::updatePrintStatusListener(PrintStatus::Status status)
{
    if (status != PrintStatus::Idle)
        return;
    if (m_aheadUnmarked || claimsWaiting())
        passUnmarkedRecord();
    m_aheadUnmarked = false;
    if (!recorders.isEmpty())
        clearHandler();
}

bool HistoryRecordManager::passRecordOfRefusedStart()
{
    // The status stays idle after a refused start, so the idle status never
    // passes this record.
    const bool ahead = m_aheadUnmarked || claimsWaiting();
    if (ahead)
        passUnmarkedRecord();
    m_aheadUnmarked = false;
    clearHandler();
    return ahead;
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
