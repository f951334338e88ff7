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
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/PrintModeParams.h"

#include <QDir>
#include <QFileInfo>
#include <QTimer>

namespace Print {

HistoryRecordManager* HistoryRecordManager::_p_instance = nullptr;

namespace {

QVariant setting(const char* key, const QVariant& fallback)
{
    return Core::Settings::instance()->value(QLatin1String(key), fallback);
}

void writeDirect(const char* key, const QVariant& value)
{
    Core::Settings::instance()->setValue(QLatin1String(key), value);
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

void HistoryRecordManager::saveRecord(PrintDocument* document)
{
    for (HistoryRecorder* recorder : qAsConst(recorders))
        recorder->saveRecords(document);
}

void HistoryRecordManager::clearHandler()
{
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
    Doc::Document* document = App::Application::instance().activateDocument();
    if (!document)
        return false;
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
        const bool created = !recorder;
        if (created)
            recorder = new HistoryRecorder(savePeriodType(), periodValue(), duplicateCheckRange(), path);

        QString content;
        bool passed = false;
        if (recorder->recordState() == HistoryRecorder::NoError) {
            passed = !entity->historyRecord().duplicateCheck() || recorder->checkEntityDuplicate(entity.data(), content);
        }
        if (!passed) {
            const int state = recorder->recordState();
            bool goOn = false;
            if (state == HistoryRecorder::DuplicateContent)
                goOn = notifyDuplicateRecordListeners(id, content);
            else if (state == HistoryRecorder::SkipDuplicateFailed)
                goOn = notifySkipDuplicateRecordListeners(id, content);
            if (!goOn) {
                if (created)
                    delete recorder;
                if (state != HistoryRecorder::DuplicateContent && state != HistoryRecorder::SkipDuplicateFailed) {
                    scheduleProblem(state, content);
                    clearHandler();
                }
                return false;
            }
            recorder->clearDuplicateState();
        }
        recorder->addEntityID(id);
        if (!recorders.contains(recorder))
            recorders.append(recorder);
    }
    return true;
}

bool HistoryRecordManager::updatePrintNextCountListener(QList<int>* entityIDs)
{
    PrintDocument* printDocument = m_port ? m_port->printDocument() : nullptr;
    Doc::Document* document = printDocument ? printDocument->document() : nullptr;
    m_skippedIDs.clear();
    // The document's entities already hold the content of the next mark;
    // the print copies still hold the one just marked until the controller
    // advances them, so the check and the records use the document's.
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        int entityID = -1;
        QString content;
        m_lastEntityID = recorder->recordEntityIDs().value(0, -1);
        m_lastFilePath = recorder->filePath();
        if (recorder->checkEntitiesDuplicates(recorder->documentEntities(document), entityID, content))
            continue;
        if (entityID >= 0)
            m_lastEntityID = entityID;
        const int state = recorder->recordState();
        if (state == HistoryRecorder::DuplicateContent) {
            pendingCode = HistoryRecorder::DuplicateContent;
            pendingData = content;
            bool result = true;
            for (int i = 0; i < recordListeners.size(); ++i)
                result = recordListeners.at(i)->updateHistoryRecordDuplicateErr(entityID, pendingData) && result;
            if (!result)
                return false;
            recorder->clearDuplicateState();
        } else if (state == HistoryRecorder::SkipDuplicateFailed) {
            if (!notifySkipDuplicateRecordListeners(entityID, content))
                return false;
            recorder->clearDuplicateState();
        } else {
            scheduleProblem(state, content);
            return false;
        }
    }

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

    if (recordSaveTime() == 0) {
        for (HistoryRecorder* recorder : qAsConst(recorders)) {
            if (!recorder->saveEntityRecords(recorder->documentEntities(document))) {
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
    // The log shows what the board has just finished and, with save time 1,
    // when its record was committed: the two ends of the window in which a
    // killed process leaves a mark without its record.
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    for (HistoryRecorder* recorder : qAsConst(recorders)) {
        for (Doc::Entity* entity : recorder->recordedEntities(m_port->printDocument()))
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
    if (status == PrintStatus::Idle && !recorders.isEmpty())
        clearHandler();
}

// ---- settings ----

bool HistoryRecordManager::writeSetting(const char* key, const QVariant& value, const QVariant& fallback)
{
    if (setting(key, fallback) == value)
        return false;
    writeDirect(key, value);
    emit paramsSettingChanged();
    return true;
}

int HistoryRecordManager::savePeriodType() const { return setting("HistoryRecord/savePeriodType", 0).toInt(); }
void HistoryRecordManager::setSavePeriodType(int value) { writeDirect("HistoryRecord/savePeriodType", value); }
int HistoryRecordManager::periodValue() const { return setting("HistoryRecord/periodValue", 1).toInt(); }
void HistoryRecordManager::setPeriodValue(int value) { writeDirect("HistoryRecord/periodValue", value); }
int HistoryRecordManager::duplicateCheckRange() const { return setting("HistoryRecord/duplicateCheckRange", 0).toInt(); }
void HistoryRecordManager::setDuplicateCheckRange(int value) { writeDirect("HistoryRecord/duplicateCheckRange", value); }

int HistoryRecordManager::recordCountLimit() const { return setting("HistoryRecord/recordCountLimit", 100000).toInt(); }
void HistoryRecordManager::setRecordCountLimit(int value) { writeSetting("HistoryRecord/recordCountLimit", value, 100000); }
int HistoryRecordManager::recordOverflowStrategy() const
{
    return setting("HistoryRecord/recordOverflowStrategy", 0).toInt();
}
void HistoryRecordManager::setRecordOverflowStrategy(int value)
{
    writeSetting("HistoryRecord/recordOverflowStrategy", value, 0);
}
int HistoryRecordManager::recordSaveTime() const { return setting("HistoryRecord/recordSaveTime", 1).toInt(); }
void HistoryRecordManager::setRecordSaveTime(int value) { writeSetting("HistoryRecord/recordSaveTime", value, 1); }
bool HistoryRecordManager::isDateTimeRecord() const { return setting("HistoryRecord/isDateTimeRecord", true).toBool(); }
void HistoryRecordManager::setDataTimeRecord(bool on) { writeSetting("HistoryRecord/isDateTimeRecord", on, true); }
bool HistoryRecordManager::outputAllToSystem() const { return setting("HistoryRecord/outputAllToSystem", false).toBool(); }
void HistoryRecordManager::setOutputAllToSystem(bool on)
{
    if (setting("HistoryRecord/outputAllToSystem", false).toBool() == on)
        return;
    writeDirect("HistoryRecord/outputAllToSystem", on);
    if (on)
        writeDirect("HistoryRecord/recordOverflowStrategy", 0);
    emit paramsSettingChanged();
}
bool HistoryRecordManager::enableQueryDuplicateMark() const
{
    return setting("HistoryRecord/enableQueryDuplicateMark", true).toBool();
}
void HistoryRecordManager::setEnableQueryDuplicateMark(bool on)
{
    writeSetting("HistoryRecord/enableQueryDuplicateMark", on, true);
}
bool HistoryRecordManager::enableManagerPermissionQuery() const
{
    return setting("HistoryRecord/enableManagerPermissionQuery", false).toBool();
}
void HistoryRecordManager::setEnableManagerPermissionQuery(bool on)
{
    writeSetting("HistoryRecord/enableManagerPermissionQuery", on, false);
}
bool HistoryRecordManager::enableRestartPrintAfterDuplicate() const
{
    return setting("HistoryRecord/enableRestartPrintAfterDuplicate", false).toBool();
}
void HistoryRecordManager::setEnableRestartPrintAfterDuplicate(bool on)
{
    writeSetting("HistoryRecord/enableRestartPrintAfterDuplicate", on, false);
}

} // namespace Print
