// A running print: finished marks, board requests for the next document,
// result records, outer keys, and the stop.
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/DPIPathHandler.h"
#include "core/OuterKey.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/InfraredMoveParams.h"
#include "laser/LaserConfig.h"
#include "print/data/PrintDataManager.h"
#include "print/document/OuterMarkData.h"
#include "print/document/PrintDocument.h"

#include <QHash>

#include <mutex>

namespace Print {

using namespace TerminalContext;

// Guard shared by all instances, set while an outer start key is being handled; a second start key
// that arrives meanwhile is logged and dropped.
bool PrintTerminal::outerStartRunning = false;

namespace {

// Refused sends of a later piece in a row that end the run.
constexpr int kMaxRefusedSends = 3;

} // namespace

void PrintTerminal::updatePrintCounterListener(int count)
{
    m_run.countMarks(count);
}

// Reads the contents of the mark just counted and keeps them in m_run until reportMarkedContents()
// hands them out, so they must be taken before prepareNextMark() moves the document on. Having
// nothing to read or nobody to tell counts as success; false means that a listener refused.
bool PrintTerminal::takeMarkedContents(int count)
{
    Core::ConsoleSingleton::instance()->log("PrintTerminal::updatePrintCounterListener:: %d.", count);
    m_run.m_markedContents.clear();
    m_run.m_markedTaken = false;
    if (!printDataManager_->printDocument() || m_run.m_entityIDs.isEmpty() || m_printContentListeners.isEmpty())
        return true;
    m_run.m_markedContents = readContents(activeDocument(), m_run.m_entityIDs, printDataManager_->printDocument());
    if (m_run.m_markedContents.isEmpty())
        return true;
    m_run.m_markedTaken = true;
    return !m_printContentListeners.firstRefusing([](PrintContentListener* l) { return l->takeMarkedContents(); });
}

// Hands the contents kept by takeMarkedContents() to the listeners. With afterNext false the
// result is always true; otherwise it is false when a listener could not keep the mark.
bool PrintTerminal::reportMarkedContents(bool afterNext)
{
    if (!m_run.m_markedTaken)
        return true;
    // Cleared before notifying, so a second report without a new take does nothing.
    m_run.m_markedTaken = false;
    // The listeners work on a local copy, which stays whole even if a new take clears the member
    // during the notification.
    const QList<QPair<int, QVariant>> contents = m_run.m_markedContents;
    m_run.m_currentContents = contents;
    m_printContentListeners.notify(
        [&contents](PrintContentListener* l) { l->updatePrintContentListener(contents); });
    if (!afterNext)
        return true;
    bool kept = true;
    // markKept() stands left of the operator on purpose: every listener is asked, even after an
    // earlier one has answered false.
    m_printContentListeners.notify([&kept](PrintContentListener* l) { kept = l->markKept() && kept; });
    return kept;
}

// Advances the variable data by one step and starts generating the next document. True also covers
// the cases where nothing was advanced (no print document, or a listener declined); each false has
// been raised as an error.
bool PrintTerminal::prepareNextMark()
{
    PrintDocument* printDocument = printDataManager_->printDocument();
    if (!printDocument)
        return true;
    Doc::Document* document = printDocument->document();

    if (!notifyPrepareUpdateNextListener())
        return true;

    Core::Settings* settings = Core::Settings::instance();
    int step = printDataManager_->updateStep();
    // The transform count replaces the normal step only while the transform is active and the
    // count is present.
    if (runValueTrue(Core::RunValue::transformActive) && settings->hasRunValue(Core::RunValue::transformCount))
        step = settings->runValue(Core::RunValue::transformCount).toInt();

    Doc::DataUpdateRecorder recorder;
    document->doForNextUpdate(m_run.m_entityIDs, &recorder, step, nullptr);
    if (recorder.status() != 0) {
        errorText_ = recorder.errorText(); // names what cannot go on (the serial, the characters and the font)
        return raise(fromUpdateErr(recorder));
    }

    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    const Laser::PrintModeParams mode = docObject ? docObject->printModeData() : Laser::PrintModeParams();
    const int startMode = mode.staticParams().mode();
    QList<int> skipIDs;
    // With a start mode other than 0 the random codes are refreshed here and now. Their
    // identifiers go to the listeners by pointer, so a listener can still change which entities
    // the next document skips.
    if (mode.mode() == 0 && startMode != 0) {
        skipIDs = dynamicUpdateRandomCodeEntity();
        if (!notifyPrintNextCountListener(&skipIDs))
            return raise(PrintErr::UpdateNextErr);
        if (settingTrue(Core::Setting::showAlways)) {
            // An interval of 500 ms in start mode 2 is too short for the preview between marks;
            // from 1000 ms on it may be shown, unless showAlwaysType is 2.
            const bool fastContinuous = startMode == 2 && mode.staticParams().continusIntervalTime() < 1000;
            if (!fastContinuous && settings->value(Core::Setting::showAlwaysType).toInt() != 2)
                startInfraredPrintPreview();
        }
    } else if (!notifyPrintNextCountListener(&skipIDs)) {
        return raise(PrintErr::UpdateNextErr);
    }

    // Only a print document built on the active document is carried on with beginNextDocument();
    // for another one the supply is restarted.
    if (document == activeDocument()) {
        printDataManager_->printDocument()->setSkipUpdateEntityIDs(skipIDs);
        // Its first piece is generated until finishNextCopy().
        if (!printDataManager_->beginNextDocument())
            return raise(PrintErr::UpdateNextErr);
        // The skip list is meant for this one step. The print document is fetched again, not taken
        // from the pointer above, because the manager has moved on in between.
        if (PrintDocument* current = printDataManager_->printDocument())
            current->setSkipUpdateEntityIDs(QList<int>());
    } else {
        printDataManager_->restartSupply();
    }
    return true;
}

void PrintTerminal::finishNextCopy()
{
    printDataManager_->finishNextDocument();
}

// Refreshes the entities with a random code and returns their identifiers, so that
// prepareNextMark() can leave them out of the following update. Empty when no print is running.
QList<int> PrintTerminal::dynamicUpdateRandomCodeEntity()
{
    QList<int> ids;
    if (m_run.m_status != PrintStatus::Printing)
        return ids;
    PrintDocument* printDocument = printDataManager_->printDocument();
    if (!printDocument)
        return ids;
    for (Doc::Entity* entity : printDocument->entities()) {
        if (entity->hasRandomCode())
            ids.append(entity->getID());
    }
    if (!ids.isEmpty())
        printDataManager_->dynamicUpdateWithoutGenerate(ids);
    return ids;
}

QList<int> PrintTerminal::dynamicUpdate(const QList<int>& entityIDs)
{
    if (m_run.m_status != PrintStatus::Printing)
        return QList<int>();
    // While this lock is held, updateRequestDocumentListener() fails its try-lock and notes the
    // request as unanswered, so no piece is sent in the middle of the update.
    QMutexLocker lock(&stopMutex);
    return printDataManager_->dynamicUpdate(entityIDs);
}

// Gives one pair per identifier found, in the order of ids: its place in the drawing order (-1
// when it is not drawn) and its text. With the drawing order 7, 9, 7 and the ids 9, 7 the places
// are 1 and 0.
QList<QPair<int, QVariant>> PrintTerminal::readContents(Doc::Document* document, const QList<int>& ids,
                                                        const PrintDocument* printed)
{
    QList<QPair<int, QVariant>> contents;
    if (!document || ids.isEmpty())
        return contents;
    Doc::Storage* storage = document->storage();
    // Positions in the drawing order, by identifier (first occurrence).
    const QList<int> all = storage->queryInfiniteDrawEntities();
    QHash<int, int> position;
    position.reserve(all.size());
    // Runs backwards because insert() replaces an existing value: the smallest index is written
    // last and stays.
    for (int i = all.size() - 1; i >= 0; --i)
        position.insert(all.at(i), i);
    // Each placement marked a content of its own, which its copies hold.
    const QList<Doc::Entity*> copies = printed && printed->placementCount() > 1 ? printed->entities() : QList<Doc::Entity*>();
    for (int i = 0; i < ids.size(); ++i) {
        const int id = ids.at(i);
        QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        // Copies are matched by index, not by identifier, so ids must be in the order of the
        // printed entities. Past the end of the copies the document's own entity is read.
        const Doc::Entity* shown = i < copies.size() ? copies.at(i) : entity.data();
        contents.append(qMakePair(position.value(id, -1), QVariant(shown->contentText())));
    }
    return contents;
}

// A forbid-mark bit in a result record ends a running print. The stop is scheduled 50 ms later
// instead of running inside the notification.
void PrintTerminal::updatePrintResultListener(const Laser::PrintResultData& result)
{
    if ((result.keyStatus() & Core::ForbidMarkBit) && m_run.m_status == PrintStatus::Printing)
        Core::SingleTimerCall::singleShot(50, this, SLOT(slotOnStopPrint()));
}

void PrintTerminal::updateRequestDocumentListener(const Laser::DocumentSerialNumber&)
{
    // Board thread. Never waits: a stop or a counter update in progress wins.
    // A request turned away is answered once the next copy is queued.
    if (m_run.m_status != PrintStatus::Printing || m_run.m_sendsHeld) {
        m_run.m_requestUnanswered = true;
        return;
    }
    std::unique_lock<QMutex> lock(stopMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        m_run.m_requestUnanswered = true;
        return;
    }
    m_run.m_requestUnanswered = !sendRequestedDocument();
}

// True means that the request is settled, which includes a refused piece and one outside the
// field; false means that nothing could be offered yet, and the callers then keep the request
// open.
bool PrintTerminal::sendRequestedDocument()
{
    if (m_run.m_sendsHeld)
        return false;
    if (!printDataManager_->requestDocument(m_run.m_serialNumber))
        return false;
    const QByteArray data = printDataManager_->currentData();
    if (data.isEmpty())
        return false;
    if (printDataManager_->isBeyondField()) {
        // A later piece reaches outside the field: never sent; the run ends.
        if (!m_run.m_beyondFieldHeld.exchange(true))
            Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnBeyondField()));
        return true;
    }
    if (Laser::CmdExecuteWin::executeSendDocument(data, m_run.m_serialNumber)) {
        // Only refusals in a row count, so one accepted piece starts the count again.
        m_run.m_refusedSends = 0;
        return true;
    }
    // The board asks again every few milliseconds: a piece it keeps
    // refusing would be sent forever. A refusal can be passing (the board
    // full for a moment); a few in a row end the run, as at the start.
    if (++m_run.m_refusedSends == kMaxRefusedSends) {
        Core::ConsoleSingleton::instance()->error(
            "PrintTerminal::updateRequestDocumentListener:: the board refused the next piece %d times.",
            kMaxRefusedSends);
        Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnSendRefused()));
    }
    // Answered: the board asks again after a refusal.
    return true;
}

// Offers the next piece for a request that was turned away earlier, since the board may not ask
// for it a second time.
void PrintTerminal::answerUnansweredRequest()
{
    // The exchange comes last: the open request is claimed only when sending is possible, and
    // stays noted while sends are held.
    if (m_run.m_status != PrintStatus::Printing || m_run.m_sendsHeld || !m_run.m_requestUnanswered.exchange(false))
        return;
    // Still nothing to offer, so the claimed request is put back for a later call.
    if (!sendRequestedDocument())
        m_run.m_requestUnanswered = true;
}

void PrintTerminal::slotOnBeyondField()
{
    // The run can end between the scheduling and this slot; without the check an error would be
    // raised for a print that is already over.
    if (m_run.m_status != PrintStatus::Printing)
        return;
    Core::ConsoleSingleton::instance()->error("PrintTerminal::sendRequestedDocument:: generated data outside the field.");
    raise(PrintErr::PrintRegionErr);
    stopPrint();
}

void PrintTerminal::slotOnSendRefused()
{
    if (m_run.m_status != PrintStatus::Printing)
        return;
    raise(PrintErr::SendDocumentErr);
    stopPrint();
}

bool PrintTerminal::stopPrint()
{
    return m_run.stop();
}

void PrintTerminal::stopPrint(int delayMs)
{
    Core::SingleTimerCall::singleShot(delayMs, this, SLOT(slotOnStopPrint()));
}

void PrintTerminal::slotOnStopPrint()
{
    stopPrint();
}

// Moves the beam to the configured rest position, with the infrared light on or off. Type 0 has no
// position, so it needs a command only when the light is to be on; type 2 uses the fixed position,
// and other types go to 0, 0.
bool PrintTerminal::startPrintMove(bool infraredOn)
{
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    const int type = config->moveToPositionType();
    if (!infraredOn && type == 0)
        return true;
    Laser::InfraredMoveParams params;
    params.setSpeed(config->infraredCalibParams().speed());
    params.setInfraredValid(infraredOn);
    if (type == 0) {
        params.setUsePos(false);
    } else {
        params.setUsePos(true);
        QPointF position(0.0, 0.0);
        if (type == 2) {
            // The fixed position is converted to board dots with the resolution of the calibrated
            // field; the casts below drop the fraction, so 12.7 becomes 12.
            Core::DPIPathHandler handler(laserFieldDpi());
            position = handler.mapToDot(QPointF(config->moveToFixedXPosition(), config->moveToFixedYPosition()));
        }
        params.setXPos(static_cast<int>(position.x()));
        params.setYPos(static_cast<int>(position.y()));
    }
    return Laser::CmdExecuteWin::executeRedSingleWalk(params);
}

void PrintTerminal::saveStopPrintDocument(Doc::Document* document)
{
    if (!document)
        return;
    // Saves only what printing has updated, and never for a test mark or while the run value asks
    // to skip the save.
    if (document->isUpdated() && settingTrue(Core::Setting::enablePrintSave) && !isTestPrinting()
        && !runValueTrue(Core::RunValue::ignoreSaveDocAtStop))
        document->save();
}

// --- outer keys ---------------------------------------------------------------

void PrintTerminal::updateOuterKeyStatusListener(int keyStatus)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    console->log("PrintTerminal::updateOuterKeyStatusListener:: %d", keyStatus);
    // The keys are tested in a fixed order and each match returns, so the forbid-mark bit is
    // looked at only for a status that is no start, stop or preview key.
    if (Core::isStartPrintOuterKey(keyStatus)) {
        if (outerStartRunning) {
            console->error("PrintTerminal::updateOuterKeyStatusListener:: current outer start print running.");
            return;
        }
        outerStartRunning = true;
        bool handled = false;
        if (!m_printOuterStartListeners.isEmpty())
            notifyPrintOuterStartListener(&handled);
        // Listeners come first and can take over the start by setting handled; with no listener,
        // or none that does so, the terminal starts by itself.
        if (!handled)
            forceStartPrint();
        outerStartRunning = false;
        return;
    }
    if (Core::isStopPrintOuterKey(keyStatus)) {
        stopPrint();
        return;
    }
    if (Core::isStartInfraredPreviewOuterKey(keyStatus)) {
        startInfraredPreview(false);
        return;
    }
    if ((keyStatus & Core::ForbidMarkBit) && m_run.m_status == PrintStatus::Printing)
        Core::SingleTimerCall::singleShot(50, this, SLOT(slotOnStopPrint()));
}

void PrintTerminal::forceStartPrint()
{
    switch (m_run.m_status.load()) {
    case PrintStatus::Idle:
        startPrint();
        break;
    case PrintStatus::InfraredPreview:
        // A print cannot start over the preview: the preview is stopped first, and only if that
        // succeeds does the start follow 10 ms later. A start key during a print has no effect.
        if (stopPrint())
            Core::SingleTimerCall::singleShot(10, this, SLOT(slotOnStarPrint()));
        break;
    case PrintStatus::Printing:
        break;
    }
}

} // namespace Print
