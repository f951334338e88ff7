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
#include "print/data/PrintDataManager.h"
#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/result/PrintResultManager.h"

namespace Print {

using namespace TerminalContext;

PrintTerminal* PrintTerminal::_p_instance = nullptr;

namespace {

template <typename T>
void addUnique(QList<T*>& list, T* listener)
{
    if (listener && !list.contains(listener))
        list.append(listener);
}

template <typename T>
void prependUnique(QList<T*>& list, T* listener)
{
    if (listener && !list.contains(listener))
        list.prepend(listener);
}

} // namespace

void PrintTerminal::init()
{
    new PrintTerminal(nullptr);
}

void PrintTerminal::destruct()
{
    delete _p_instance;
    _p_instance = nullptr;
}

PrintTerminal* PrintTerminal::instance()
{
    return _p_instance;
}

PrintTerminal::PrintTerminal(QObject* parent)
    : QObject(parent)
{
    _p_instance = this;
    printDataManager_ = new PrintDataManager;
    if (PrintResultManager* results = PrintResultManager::instance()) {
        results->addOuterKeyStatusListener(this);
        results->addPrintResultListener(this);
        results->addPrintCounterListener(this);
        results->setPrintStatus(printStatus_);
    } else {
        Core::ConsoleSingleton::instance()->error(
            "PrintTerminal::PrintTerminal:: no print result manager, board results are not followed.");
    }
    groupPrintWatcher = new ObjectGroupPrintWatcher(this);
    Laser::CmdRequestDocWin::init();
    requestDocCmd = Laser::CmdRequestDocWin::instance();
    requestDocCmd->addRequestDocumentListener(this);
    Core::SystemTimerManager::instance()->addSystemTimerListener(this);
    App::Application::instance().addStartFinishListener(this);
}

PrintTerminal::~PrintTerminal()
{
    App::Application::instance().removeStartFinishListener(this);
    Core::SystemTimerManager::instance()->removeSystemTimerListener(this);
    delete groupPrintWatcher;
    groupPrintWatcher = nullptr;
    delete requestDocCmd;
    requestDocCmd = nullptr;
    if (PrintResultManager* results = PrintResultManager::instance()) {
        results->setPrintStatus(PrintStatus::Idle); // no run outlives its controller
        results->removePrintCounterListener(this);
        results->removePrintResultListener(this);
        results->removeOuterKeyStatusListener(this);
    }
    delete printDataManager_;
    printDataManager_ = nullptr;
    if (_p_instance == this)
        _p_instance = nullptr;
}

PrintStatus::Status PrintTerminal::printStatus() const { return printStatus_; }
ExtendAxisStatus::Status PrintTerminal::extendAxisStatus() const { return extendAxisStatus_; }
PrintDataManager* PrintTerminal::printDataManager() const { return printDataManager_; }
PrintDocument* PrintTerminal::printDocument() const { return printDataManager_->printDocument(); }
QList<int> PrintTerminal::infraredPreviewEntities() const { return previewEntityIDs; }
QString PrintTerminal::errorText() const { return errorText_; }

void PrintTerminal::setPrintDocument(PrintDocument* document)
{
    if (document)
        printDataManager_->setPrintDocument(document);
}

void PrintTerminal::storePrintStatus(PrintStatus::Status status)
{
    printStatus_ = status;
    if (PrintResultManager* results = PrintResultManager::instance())
        results->setPrintStatus(status);
}

void PrintTerminal::setPrintStatus(PrintStatus::Status status)
{
    storePrintStatus(status);
    notifyPrintStatusListeners(status);
    if (status == PrintStatus::Printing || status == PrintStatus::Idle)
        Core::Settings::instance()->setRunValue("PrintStatus", status == PrintStatus::Printing ? 1 : 0);
}

bool PrintTerminal::canStartPrint() const
{
    if (runValueTrue("Print/NotifyingErr") || m_testPrinting)
        return false;
    return printStatus_ == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

bool PrintTerminal::canStartInfraredPreview()
{
    return !m_testPrinting && printStatus_ == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

bool PrintTerminal::executeStopCmd()
{
    return Laser::CmdExecuteWin::executeSwitchMark(0, true);
}

// --- registries -----------------------------------------------------------

void PrintTerminal::addPrintStatusListener(PrintStatusListener* l) { addUnique(m_printStatusListeners, l); }
void PrintTerminal::addPrintErrListener(PrintErrListener* l) { addUnique(m_printErrListeners, l); }
void PrintTerminal::addExtendAxisStatusListener(ExtendAxisStatusListener* l) { addUnique(m_extendAxisStatusListeners, l); }
void PrintTerminal::addPrintNextCountListener(PrintNextCountListener* l) { addUnique(m_printNextCountListeners, l); }
void PrintTerminal::addPrepareStartPrintListener(PrepareStartPrintListener* l) { addUnique(m_prepareStartPrintListeners, l); }
void PrintTerminal::addPreparePrintListener(PreparePrintListener* l) { addUnique(m_preparePrintListeners, l); }
void PrintTerminal::addPrepareStopPrintListener(PrepareStopPrintListener* l) { addUnique(m_prepareStopPrintListeners, l); }
void PrintTerminal::addPrepareInfraredListener(PrepareInfraredListener* l) { addUnique(m_prepareInfraredListeners, l); }
void PrintTerminal::addPrintContentListener(PrintContentListener* l) { addUnique(m_printContentListeners, l); }
void PrintTerminal::addPreviewMoveListener(InfraredPreviewMoveListener* l) { addUnique(m_previewMoveListeners, l); }
void PrintTerminal::addPreProcessPrintListener(PreProcessPrintListener* l) { addUnique(m_preProcessPrintListeners, l); }
void PrintTerminal::addPrintDocProcessListener(PrintDocumentProcessListener* l) { addUnique(m_printDocProcessListeners, l); }
void PrintTerminal::addPrintOuterStartListener(PrintOuterStartListener* l) { addUnique(m_printOuterStartListeners, l); }
void PrintTerminal::addPrepareUpdateNextListener(PrepareUpdateNextListener* l) { addUnique(m_prepareUpdateNextListeners, l); }
void PrintTerminal::prependPreparePrintListener(PreparePrintListener* l) { prependUnique(m_preparePrintListeners, l); }
void PrintTerminal::prependPrepareStartPrintListener(PrepareStartPrintListener* l) { prependUnique(m_prepareStartPrintListeners, l); }
void PrintTerminal::removePrintStatusListener(PrintStatusListener* l) { m_printStatusListeners.removeAll(l); }
void PrintTerminal::removePrintErrListener(PrintErrListener* l) { m_printErrListeners.removeAll(l); }
void PrintTerminal::removeExtendAxisStatusListener(ExtendAxisStatusListener* l) { m_extendAxisStatusListeners.removeAll(l); }
void PrintTerminal::removePrintNextCountListener(PrintNextCountListener* l) { m_printNextCountListeners.removeAll(l); }
void PrintTerminal::removePrepareStartPrintListener(PrepareStartPrintListener* l) { m_prepareStartPrintListeners.removeAll(l); }
void PrintTerminal::removePreparePrintListener(PreparePrintListener* l) { m_preparePrintListeners.removeAll(l); }
void PrintTerminal::removePrepareStopPrintListener(PrepareStopPrintListener* l) { m_prepareStopPrintListeners.removeAll(l); }
void PrintTerminal::removePrepareInfraredListener(PrepareInfraredListener* l) { m_prepareInfraredListeners.removeAll(l); }
void PrintTerminal::removePrintContentListener(PrintContentListener* l) { m_printContentListeners.removeAll(l); }
void PrintTerminal::removePreviewMoveListener(InfraredPreviewMoveListener* l) { m_previewMoveListeners.removeAll(l); }
void PrintTerminal::removePreProcessPrintListener(PreProcessPrintListener* l) { m_preProcessPrintListeners.removeAll(l); }
void PrintTerminal::removePrintDocProcessListener(PrintDocumentProcessListener* l) { m_printDocProcessListeners.removeAll(l); }
void PrintTerminal::removePrintOuterStartListener(PrintOuterStartListener* l) { m_printOuterStartListeners.removeAll(l); }
void PrintTerminal::removePrepareUpdateNextListener(PrepareUpdateNextListener* l) { m_prepareUpdateNextListeners.removeAll(l); }

// --- notification ---------------------------------------------------------

void PrintTerminal::notifyPrintStatusListeners(PrintStatus::Status status)
{
    for (int i = 0; i < m_printStatusListeners.size(); ++i)
        m_printStatusListeners.at(i)->updatePrintStatusListener(status);
}

void PrintTerminal::notifyPrintErrListeners(PrintErr::Err err, const QString& text)
{
    Core::Settings::instance()->setRunValue("Print/NotifyingErr", true);
    for (int i = 0; i < m_printErrListeners.size(); ++i)
        m_printErrListeners.at(i)->updatePrintErrListener(err, text);
    Core::Settings::instance()->setRunValue("Print/NotifyingErr", false);
}

void PrintTerminal::notifyPreviewMoveListener(double x, double y)
{
    for (int i = 0; i < m_previewMoveListeners.size(); ++i)
        m_previewMoveListeners.at(i)->updateInfraredPreviewMoveListener(x, y);
}

void PrintTerminal::notifyPrintDocProcessListener(PrintDocument* document)
{
    for (int i = 0; i < m_printDocProcessListeners.size(); ++i)
        m_printDocProcessListeners.at(i)->updatePrintDocumentProcessListener(document);
}

void PrintTerminal::notifyPrintOuterStartListener(bool* handled)
{
    bool any = false;
    for (int i = 0; i < m_printOuterStartListeners.size(); ++i) {
        bool mine = false;
        m_printOuterStartListeners.at(i)->updatePrintOuterStartListener(&mine);
        any = any || mine;
    }
    if (handled && any)
        *handled = true;
}

bool PrintTerminal::notifyPrepareUpdateNextListener()
{
    for (int i = 0; i < m_prepareUpdateNextListeners.size(); ++i) {
        if (!m_prepareUpdateNextListeners.at(i)->updatePrepareUpdateNextListener())
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPrepareInfraredListeners(int start)
{
    for (int i = 0; i < m_prepareInfraredListeners.size(); ++i) {
        if (!m_prepareInfraredListeners.at(i)->updatePrepareInfraredListener(start))
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPrepareInfraredListeners(PrintDocument* document)
{
    for (int i = 0; i < m_prepareInfraredListeners.size(); ++i) {
        if (!m_prepareInfraredListeners.at(i)->updatePrepareInfraredListener(document))
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPreparePrintListeners()
{
    errorText_.clear();
    for (int i = 0; i < m_preparePrintListeners.size(); ++i) {
        PreparePrintListener* listener = m_preparePrintListeners.at(i);
        if (!listener->updatePreparePrintListener()) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

bool PrintTerminal::notifyPrepareStartPrintListeners()
{
    errorText_.clear();
    for (int i = 0; i < m_prepareStartPrintListeners.size(); ++i) {
        PrepareStartPrintListener* listener = m_prepareStartPrintListeners.at(i);
        if (!listener->updatePrepareStartPrintListener()) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

bool PrintTerminal::notifyPrepareStopPrintListeners()
{
    for (int i = 0; i < m_prepareStopPrintListeners.size(); ++i) {
        PrepareStopPrintListener* listener = m_prepareStopPrintListeners.at(i);
        if (!listener->updatePrepareStopPrintListener()) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

bool PrintTerminal::notifyPrintNextCountListener(QList<int>* entityIDs)
{
    errorText_.clear();
    for (int i = 0; i < m_printNextCountListeners.size(); ++i) {
        PrintNextCountListener* listener = m_printNextCountListeners.at(i);
        if (!listener->updatePrintNextCountListener(entityIDs)) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

QString PrintTerminal::notifyPreProcessPrintListener()
{
    for (int i = 0; i < m_preProcessPrintListeners.size(); ++i) {
        PreProcessPrintListener* listener = m_preProcessPrintListeners.at(i);
        if (!listener->updatePreProcessPrintListener())
            return listener->refuseReason();
    }
    return QString();
}

void PrintTerminal::notifyExtendAxisStatusListeners(ExtendAxisStatus::Status, int)
{
    // The extension axis stays idle in this module; nobody is called.
}

void PrintTerminal::asyncNotifyPrintErrListeners(PrintErr::Err err)
{
    pendingErr = err;
    Core::SingleTimerCall::singleShot(20, this, SLOT(slotOnAsyncNotifyPrintErr()));
}

void PrintTerminal::slotOnAsyncNotifyPrintErr()
{
    notifyPrintErrListeners(pendingErr, errorText_);
}

PrintErr::Err PrintTerminal::fromUpdateErr(Doc::DataUpdateRecorder recorder)
{
    return PrintErr::fromUpdateStatus(recorder.status());
}

// --- listener operations ----------------------------------------------------

void PrintTerminal::updateAppStartFinishListener() {}
void PrintTerminal::updateSystemTimerListener() {}

void PrintTerminal::slotOnStartPrintBuffer()
{
    printDataManager_->beginFeeding();
}

} // namespace Print
