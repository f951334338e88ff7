/*
 * Builds and tears down the print controller and carries news between the run and its listeners.
 * The status lives in m_run; setPrintStatus() stores it there before telling anyone, and new
 * prints and previews are admitted only while it is Idle. Plain notifications go to all listeners
 * of a registry, while questions stop at the first one that refuses, whose reason mostly ends up
 * in errorText_ for the error report. The constructor joins the board's result and request
 * sources, and the destructor leaves them before the data manager is deleted.
 */
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "app/Application.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "core/SystemTimerManager.h"
#include "core/ConsoleSingleton.h"
#include "doc/DataUpdateRecorder.h"
#include "laser/CmdExecuteWin.h"
#include "laser/CmdRequestDocWin.h"
#include "print/PrintSingleton.h"
#include "print/data/PrintDataManager.h"
#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/result/PrintResultManager.h"

namespace Print {

using namespace TerminalContext;

PrintTerminal* PrintTerminal::_p_instance = nullptr;

void PrintTerminal::init()
{
    initSingleton(_p_instance, [] { return new PrintTerminal(nullptr); });
}

void PrintTerminal::destruct()
{
    destructSingleton(_p_instance);
}

// Null before the controller is made and after it is destroyed; PrintRunPort::installed() passes
// that null on.
PrintTerminal* PrintTerminal::instance()
{
    return _p_instance;
}

PrintTerminal::PrintTerminal(QObject* parent)
    : QObject(parent)
{
    // Set before the members below are built, so whatever they construct already finds this
    // controller through instance() or PrintRunPort::installed().
    _p_instance = this;
    printDataManager_ = new PrintDataManager;
    // The result manager has to exist before the controller for the board's counts and key events
    // to arrive. Without it the controller is still built, but PrintRun::start() refuses every
    // run.
    if (PrintResultManager* results = PrintResultManager::instance()) {
        results->addOuterKeyStatusListener(this);
        results->addPrintResultListener(this);
        results->addPrintCounterListener(this);
        results->setPrintStatus(m_run.m_status);
    } else {
        Core::ConsoleSingleton::instance()->error(
            "PrintTerminal::PrintTerminal:: no print result manager, board results are not followed.");
    }
    // The watcher is given this controller, so it is made only when the data manager exists, and
    // it is deleted before the data manager.
    groupPrintWatcher = new ObjectGroupPrintWatcher(this);
    Laser::CmdRequestDocWin::init();
    // Although reached through its own instance(), the command object is owned here: the
    // destructor deletes it.
    requestDocCmd = Laser::CmdRequestDocWin::instance();
    requestDocCmd->addRequestDocumentListener(this);
    Core::SystemTimerManager::instance()->addSystemTimerListener(this);
    App::Application::instance().addStartFinishListener(this);
}

// Takes things down from the outside in: application and timer events first, then the watcher and
// the board's request source, then the result manager's calls. The data manager goes only after
// these.
PrintTerminal::~PrintTerminal()
{
    App::Application::instance().removeStartFinishListener(this);
    Core::SystemTimerManager::instance()->removeSystemTimerListener(this);
    delete groupPrintWatcher;
    groupPrintWatcher = nullptr;
    delete requestDocCmd;
    requestDocCmd = nullptr;
    // Looked up again instead of remembered, because the manager may be missing at this point just
    // as at construction.
    if (PrintResultManager* results = PrintResultManager::instance()) {
        results->setPrintStatus(PrintStatus::Idle); // no run outlives its controller
        results->removePrintCounterListener(this);
        results->removePrintResultListener(this);
        results->removeOuterKeyStatusListener(this);
    }
    delete printDataManager_;
    printDataManager_ = nullptr;
    m_run.endRun(); // the run's files are free again
    forgetSingleton(_p_instance, this);
}

// Reads an atomic, so the board thread can ask as well as the main thread.
PrintStatus::Status PrintTerminal::printStatus() const { return m_run.m_status; }
ExtendAxisStatus::Status PrintTerminal::extendAxisStatus() const { return extendAxisStatus_; }
PrintDataManager* PrintTerminal::printDataManager() const { return printDataManager_; }
// Goes through the data manager, which has the document from makeFirstPiece() on; while a start is
// still building it, this does not return it.
PrintDocument* PrintTerminal::printDocument() const { return printDataManager_->printDocument(); }
QList<int> PrintTerminal::infraredPreviewEntities() const { return previewEntityIDs; }
// Keeps the last reason until a new question to the start, prepare or next-count listeners clears
// it or another failure overwrites it.
QString PrintTerminal::errorText() const { return errorText_; }

// Null is ignored and leaves the present document in place; it is not a way to clear it. Any other
// document passes to the data manager.
void PrintTerminal::setPrintDocument(PrintDocument* document)
{
    if (document)
        printDataManager_->setPrintDocument(document);
}

// Stores the status in the run without telling status listeners or updating the run value;
// setPrintStatus() does all three.
void PrintTerminal::storePrintStatus(PrintStatus::Status status)
{
    m_run.storeStatus(status);
}

void PrintTerminal::setPrintStatus(PrintStatus::Status status)
{
    // Stored before the listeners are called, so one that asks printStatus() in its callback gets
    // the new value.
    storePrintStatus(status);
    notifyPrintStatusListeners(status);
    // Printing writes 1 and Idle writes 0. InfraredPreview writes nothing, so a preview started
    // from Idle leaves the run value at 0.
    if (status == PrintStatus::Printing || status == PrintStatus::Idle)
        Core::Settings::instance()->setRunValue(Core::RunValue::printStatus, status == PrintStatus::Printing ? 1 : 0);
}

bool PrintTerminal::canStartPrint() const
{
    // While error listeners are being told, no print may start, so a listener cannot begin a new
    // run from inside its callback. A test print blocks the start too.
    if (runValueTrue(Core::RunValue::notifyingErr) || m_testPrinting)
        return false;
    // All three are needed: no run or preview, an active document and a resting extension axis.
    // PrintRun's first step relies on this, since the later checks use the active document at
    // once.
    return m_run.m_status == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

// The same conditions as for a print, except that an error notification under way does not block a
// preview.
bool PrintTerminal::canStartInfraredPreview()
{
    return !m_testPrinting && m_run.m_status == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

bool PrintTerminal::executeStopCmd()
{
    // 0 switches marking off, where the start passes 1. This is only the command to the board: the
    // status and the run's locks are left to the caller.
    return Laser::CmdExecuteWin::executeSwitchMark(0, true);
}

// --- registries -----------------------------------------------------------

void PrintTerminal::addPrintStatusListener(PrintStatusListener* l) { m_printStatusListeners.add(l); }
void PrintTerminal::addPrintErrListener(PrintErrListener* l) { m_printErrListeners.add(l); }
void PrintTerminal::addExtendAxisStatusListener(ExtendAxisStatusListener* l) { m_extendAxisStatusListeners.add(l); }
void PrintTerminal::addPrintNextCountListener(PrintNextCountListener* l) { m_printNextCountListeners.add(l); }
void PrintTerminal::addPrepareStartPrintListener(PrepareStartPrintListener* l) { m_prepareStartPrintListeners.add(l); }
void PrintTerminal::addPreparePrintListener(PreparePrintListener* l) { m_preparePrintListeners.add(l); }
void PrintTerminal::addPrepareStopPrintListener(PrepareStopPrintListener* l) { m_prepareStopPrintListeners.add(l); }
void PrintTerminal::addPrepareInfraredListener(PrepareInfraredListener* l) { m_prepareInfraredListeners.add(l); }
void PrintTerminal::addPrintContentListener(PrintContentListener* l) { m_printContentListeners.add(l); }
void PrintTerminal::addPreviewMoveListener(InfraredPreviewMoveListener* l) { m_previewMoveListeners.add(l); }
void PrintTerminal::addPreProcessPrintListener(PreProcessPrintListener* l) { m_preProcessPrintListeners.add(l); }
void PrintTerminal::addPrintDocProcessListener(PrintDocumentProcessListener* l) { m_printDocProcessListeners.add(l); }
void PrintTerminal::addPrintOuterStartListener(PrintOuterStartListener* l) { m_printOuterStartListeners.add(l); }
void PrintTerminal::addPrepareUpdateNextListener(PrepareUpdateNextListener* l) { m_prepareUpdateNextListeners.add(l); }
// Puts the listener at the front. As questions end at the first refusal, it is asked before the
// others and its reason is the one reported.
void PrintTerminal::prependPreparePrintListener(PreparePrintListener* l) { m_preparePrintListeners.prepend(l); }
void PrintTerminal::prependPrepareStartPrintListener(PrepareStartPrintListener* l) { m_prepareStartPrintListeners.prepend(l); }
void PrintTerminal::removePrintStatusListener(PrintStatusListener* l) { m_printStatusListeners.remove(l); }
void PrintTerminal::removePrintErrListener(PrintErrListener* l) { m_printErrListeners.remove(l); }
void PrintTerminal::removeExtendAxisStatusListener(ExtendAxisStatusListener* l) { m_extendAxisStatusListeners.remove(l); }
void PrintTerminal::removePrintNextCountListener(PrintNextCountListener* l) { m_printNextCountListeners.remove(l); }
void PrintTerminal::removePrepareStartPrintListener(PrepareStartPrintListener* l) { m_prepareStartPrintListeners.remove(l); }
void PrintTerminal::removePreparePrintListener(PreparePrintListener* l) { m_preparePrintListeners.remove(l); }
void PrintTerminal::removePrepareStopPrintListener(PrepareStopPrintListener* l) { m_prepareStopPrintListeners.remove(l); }
void PrintTerminal::removePrepareInfraredListener(PrepareInfraredListener* l) { m_prepareInfraredListeners.remove(l); }
void PrintTerminal::removePrintContentListener(PrintContentListener* l) { m_printContentListeners.remove(l); }
void PrintTerminal::removePreviewMoveListener(InfraredPreviewMoveListener* l) { m_previewMoveListeners.remove(l); }
void PrintTerminal::removePreProcessPrintListener(PreProcessPrintListener* l) { m_preProcessPrintListeners.remove(l); }
void PrintTerminal::removePrintDocProcessListener(PrintDocumentProcessListener* l) { m_printDocProcessListeners.remove(l); }
void PrintTerminal::removePrintOuterStartListener(PrintOuterStartListener* l) { m_printOuterStartListeners.remove(l); }
void PrintTerminal::removePrepareUpdateNextListener(PrepareUpdateNextListener* l) { m_prepareUpdateNextListeners.remove(l); }

// --- notification ---------------------------------------------------------

void PrintTerminal::notifyPrintStatusListeners(PrintStatus::Status status)
{
    m_printStatusListeners.notify([status](PrintStatusListener* l) { l->updatePrintStatusListener(status); });
}

// Calls the listeners directly, so the text only has to live until this returns. They run between
// the two run value writes, which is how canStartPrint() knows that an error is being told.
void PrintTerminal::notifyPrintErrListeners(PrintErr::Err err, const QString& text)
{
    Core::Settings::instance()->setRunValue(Core::RunValue::notifyingErr, true);
    m_printErrListeners.notify([err, &text](PrintErrListener* l) { l->updatePrintErrListener(err, text); });
    Core::Settings::instance()->setRunValue(Core::RunValue::notifyingErr, false);
}

void PrintTerminal::notifyPreviewMoveListener(double x, double y)
{
    m_previewMoveListeners.notify([x, y](InfraredPreviewMoveListener* l) { l->updateInfraredPreviewMoveListener(x, y); });
}

void PrintTerminal::notifyPrintDocProcessListener(PrintDocument* document)
{
    m_printDocProcessListeners.notify(
        [document](PrintDocumentProcessListener* l) { l->updatePrintDocumentProcessListener(document); });
}

// Tells every listener, even after one has handled the start. Answers of false, true and false
// make the result true.
void PrintTerminal::notifyPrintOuterStartListener(bool* handled)
{
    bool any = false;
    m_printOuterStartListeners.notify([&any](PrintOuterStartListener* l) {
        // A fresh flag for each listener, so a later one cannot undo or see the answer of an
        // earlier one.
        bool mine = false;
        l->updatePrintOuterStartListener(&mine);
        any = any || mine;
    });
    // Writes only true. The caller has to set its flag to false beforehand, and may pass null if
    // the answer does not matter.
    if (handled && any)
        *handled = true;
}

bool PrintTerminal::notifyPrepareUpdateNextListener()
{
    // firstRefusing() gives the listener that said no, or null, so the negation means that nobody
    // objected. The reason is not fetched here and errorText_ stays as it was.
    return !m_prepareUpdateNextListeners.firstRefusing(
        [](PrepareUpdateNextListener* l) { return l->updatePrepareUpdateNextListener(); });
}

bool PrintTerminal::notifyPrepareInfraredListeners(int start)
{
    return !m_prepareInfraredListeners.firstRefusing(
        [start](PrepareInfraredListener* l) { return l->updatePrepareInfraredListener(start); });
}

// Overload for a preview document; the other one takes a start value. A literal 0 picks the int
// version, nullptr this one.
bool PrintTerminal::notifyPrepareInfraredListeners(PrintDocument* document)
{
    return !m_prepareInfraredListeners.firstRefusing(
        [document](PrepareInfraredListener* l) { return l->updatePrepareInfraredListener(document); });
}

bool PrintTerminal::notifyPreparePrintListeners()
{
    // Cleared before asking, so a text left by an earlier refusal is not reported with this one.
    errorText_.clear();
    if (PreparePrintListener* refusing = m_preparePrintListeners.firstRefusing(
            [](PreparePrintListener* l) { return l->updatePreparePrintListener(); })) {
        errorText_ = refusing->refuseReason();
        return false;
    }
    return true;
}

// Asked early in the start sequence, before the print objects and variable data are checked;
// notifyPreparePrintListeners() asks its own registry after them.
bool PrintTerminal::notifyPrepareStartPrintListeners()
{
    errorText_.clear();
    if (PrepareStartPrintListener* refusing = m_prepareStartPrintListeners.firstRefusing(
            [](PrepareStartPrintListener* l) { return l->updatePrepareStartPrintListener(); })) {
        errorText_ = refusing->refuseReason();
        return false;
    }
    return true;
}

// Writes errorText_ only on a refusal; when everyone agrees, the text already there remains.
bool PrintTerminal::notifyPrepareStopPrintListeners()
{
    if (PrepareStopPrintListener* refusing = m_prepareStopPrintListeners.firstRefusing(
            [](PrepareStopPrintListener* l) { return l->updatePrepareStopPrintListener(); })) {
        errorText_ = refusing->refuseReason();
        return false;
    }
    return true;
}

// The listeners are handed the same list one after another, so each sees what those before it
// changed. After a refusal the rest are not asked, and the list keeps the changes made so far.
bool PrintTerminal::notifyPrintNextCountListener(QList<int>* entityIDs)
{
    errorText_.clear();
    if (PrintNextCountListener* refusing = m_printNextCountListeners.firstRefusing(
            [entityIDs](PrintNextCountListener* l) { return l->updatePrintNextCountListener(entityIDs); })) {
        errorText_ = refusing->refuseReason();
        return false;
    }
    return true;
}

// The refusal is reported only through the returned text, and errorText_ is not touched; nobody
// refusing gives an empty string.
QString PrintTerminal::notifyPreProcessPrintListener()
{
    PreProcessPrintListener* refusing
        = m_preProcessPrintListeners.firstRefusing([](PreProcessPrintListener* l) { return l->updatePreProcessPrintListener(); });
    return refusing ? refusing->refuseReason() : QString();
}

void PrintTerminal::notifyExtendAxisStatusListeners(ExtendAxisStatus::Status, int)
{
    // The extension axis stays idle in this module; nobody is called.
}

void PrintTerminal::asyncNotifyPrintErrListeners(PrintErr::Err err)
{
    // Room for one code: a second error before the slot runs replaces the first.
    pendingErr = err;
    Core::SingleTimerCall::singleShot(20, this, SLOT(slotOnAsyncNotifyPrintErr()));
}

void PrintTerminal::slotOnAsyncNotifyPrintErr()
{
    // The text is read now, not when the error was posted, so it is whatever errorText_ holds at
    // this moment.
    notifyPrintErrListeners(pendingErr, errorText_);
}

// Converts the status only; the recorder's text travels separately, as checkVariableData() stores
// it in errorText_.
PrintErr::Err PrintTerminal::fromUpdateErr(Doc::DataUpdateRecorder recorder)
{
    return PrintErr::fromUpdateStatus(recorder.status());
}

// --- listener operations ----------------------------------------------------

void PrintTerminal::updateAppStartFinishListener() {}
// The controller is registered for timer ticks but has nothing to do on one.
void PrintTerminal::updateSystemTimerListener() {}

// Reached through the timer call that PrintRun::start() makes after setting Printing, so the first
// piece is with the board and marking is on before feeding begins.
void PrintTerminal::slotOnStartPrintBuffer()
{
    printDataManager_->beginFeeding();
}

} // namespace Print
