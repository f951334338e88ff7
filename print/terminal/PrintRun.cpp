// A run's state, its count of the board's marks and its end.
#include "print/terminal/PrintRun.h"
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "print/data/PrintDataManager.h"
#include "print/document/OuterMarkData.h"
#include "print/result/PrintResultManager.h"

#include <limits>
#include <mutex>

namespace Print {

using namespace TerminalContext;

PrintRun::PrintRun(PrintTerminal& terminal)
    : m_terminal(terminal)
{
}

PrintRun::~PrintRun() = default;

void PrintRun::storeStatus(PrintStatus::Status status)
{
    m_status = status;
    if (PrintResultManager* results = PrintResultManager::instance())
        results->setPrintStatus(status);
}

QList<QPair<int, QVariant>> PrintRun::nextContents() const
{
    PrintDataManager* data = m_terminal.printDataManager();
    return PrintTerminal::readContents(activeDocument(), m_entityIDs, data ? data->printDocument() : nullptr);
}

void PrintRun::addFinishedCount(int count)
{
    if (!App::Application::isInitialised())
        return;
    Doc::Document* document = activeDocument();
    QSharedPointer<Doc::DocObject> docObject = document ? document->storage()->queryDocObjectDirect() : nullptr;
    if (!docObject)
        return;
    Laser::PrintCountParams params = docObject->printCountData();
    const int room = std::numeric_limits<int>::max() - params.finishedCount();
    params.setFinishedCount(params.finishedCount() + (count < room ? count : room));
    docObject->setPrintCountData(params);
}

void PrintRun::countMarks(int count)
{
    if (m_status != PrintStatus::Printing || count < 1)
        return;
    // The document keeps the board's count whatever the run does with the
    // mark, so that a caller reading it after the report reads the marks made.
    addFinishedCount(count);
    if (isTestPrinting() && !settingTrue(Core::Setting::enUpdateNextForTest))
        return;

    bool stop = false;
    {
        QMutexLocker lock(&m_terminal.stopMutex);
        // The journal's write of this mark must be on the disk before anyone
        // hears of the mark (the history's "marked" line, the API's and the
        // station's reports): a kill after such a report must never let the
        // next run mark the content again. The history still records a mark
        // the board made when the write failed; no further copy is sent.
        auto gate = [this, &stop] {
            if (m_sendGate && !m_sendGate()) {
                m_sendsHeld = true;
                stop = true;
            }
        };
        // When every content listener has taken what it reports, the next
        // copy is prepared while the journal's write is under way; it reaches
        // the board only after the gate and the report.
        const bool reportAfterNext = m_terminal.takeMarkedContents(count);
        if (!reportAfterNext) {
            gate();
            m_terminal.reportMarkedContents(false);
        }
        if (!m_terminal.prepareNextMark())
            stop = true;
        if (reportAfterNext) {
            gate();
            // A mark its listener could not keep (the history's record
            // failed) ends the run here, as the next mark's check would have.
            if (!m_terminal.reportMarkedContents(true) && !stop) {
                m_terminal.raise(PrintErr::UpdateNextErr);
                stop = true;
            }
        }
        // The next copy's first piece was generated meanwhile.
        m_terminal.finishNextCopy();
        m_marksCounted += count;
        // The board asked while the next copy was being made: it gets the
        // copy now rather than at its next request, unless it has made the
        // run's last mark.
        if (!stop && (m_printTotal <= 0 || m_marksCounted < m_printTotal))
            m_terminal.answerUnansweredRequest();
    }
    // Outside the lock: the stop takes stopMutex itself.
    if (stop)
        m_terminal.stopPrint();
}

bool PrintRun::stop()
{
    PrintTerminal& t = m_terminal;
    Core::ConsoleSingleton::instance()->log("PrintTerminal::stopPrint.");
    if (!t.notifyPrepareStopPrintListeners())
        return t.raise(PrintErr::StopPrintRefused);

    if (Doc::Document* document = activeDocument()) {
        QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
        const Laser::PrintModeParams mode = docObject ? docObject->printModeData() : Laser::PrintModeParams();
        if (mode.mode() == 0 && mode.staticParams().mode() == 1 && t.triggerIOActive
            && !t.syncOuterKeyStartAndTriggerIO(false))
            return t.raise(PrintErr::OuterKeyTriggerIOErr);
    }

    std::unique_lock<QMutex> lock(t.stopMutex, std::try_to_lock);
    if (!lock.owns_lock()) {
        Core::ConsoleSingleton::instance()->error("PrintTerminal::stopPrint:: lock to stop print error.");
        Core::SingleTimerCall::singleShot(10, &t, SLOT(slotOnStopPrint()));
        return false;
    }
    if (!Laser::CmdExecuteWin::executeSwitchMark(0, true))
        return t.raise(PrintErr::StopMarkErr);
    t.printDataManager_->clearSupplyer();
    storeStatus(PrintStatus::Idle);
    t.notifyPrintStatusListeners(PrintStatus::Idle);
    Core::Settings::instance()->setRunValue(Core::RunValue::printStatus, 0);
    Core::Settings::instance()->setRunValue(Core::RunValue::outerMark, OuterMarkData::toVariant(OuterMarkData()));
    if (settingTrue(Core::Setting::showAlways))
        t.startInfraredPrintPreview();
    else
        t.startPrintMove(false);
    t.saveStopPrintDocument(activeDocument());
    if (!m_keepLocksAfterStop)
        endRun();
    return true;
}

void PrintRun::endRun()
{
    m_locks.release();
}

void PrintRun::releaseAfterFailure()
{
    // A caller that saves the document after the run frees the files itself.
    if (!m_keepLocksAfterStop)
        m_locks.release();
}

void PrintRun::releaseLocks()
{
    if (m_status == PrintStatus::Printing)
        return; // the running run keeps its files
    m_locks.release();
}

} // namespace Print
