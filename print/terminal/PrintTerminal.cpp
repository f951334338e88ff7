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
    groupPrintWatcher = new ObjectGroupPrintWatcher;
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
    if (runValueTrue("Print/NotifyingErr") || testPrinting_)
        return false;
    return printStatus_ == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

bool PrintTerminal::canStartInfraredPreview()
{
    return !testPrinting_ && printStatus_ == PrintStatus::Idle && App::Application::instance().activateDocument() != nullptr
        && extendAxisStatus_ == ExtendAxisStatus::Idle;
}

bool PrintTerminal::executeStopCmd()
{
    return Laser::CmdExecuteWin::executeSwitchMark(0, true);
}

// --- registries -----------------------------------------------------------

void PrintTerminal::addPrintStatusListener(PrintStatusListener* l) { addUnique(printStatusListeners, l); }
void PrintTerminal::addPrintErrListener(PrintErrListener* l) { addUnique(printErrListeners, l); }
void PrintTerminal::addExtendAxisStatusListener(ExtendAxisStatusListener* l) { addUnique(extendAxisStatusListeners, l); }
void PrintTerminal::addPrintNextCountListener(PrintNextCountListener* l) { addUnique(printNextCountListeners, l); }
void PrintTerminal::addPrepareStartPrintListener(PrepareStartPrintListener* l) { addUnique(prepareStartPrintListeners, l); }
void PrintTerminal::addPreparePrintListener(PreparePrintListener* l) { addUnique(preparePrintListeners, l); }
void PrintTerminal::addPrepareStopPrintListener(PrepareStopPrintListener* l) { addUnique(prepareStopPrintListeners, l); }
void PrintTerminal::addPrepareInfraredListener(PrepareInfraredListener* l) { addUnique(prepareInfraredListeners, l); }
void PrintTerminal::addPrintContentListener(PrintContentListener* l) { addUnique(printContentListeners, l); }
void PrintTerminal::addPreviewMoveListener(InfraredPreviewMoveListener* l) { addUnique(previewMoveListeners, l); }
void PrintTerminal::addPreProcessPrintListener(PreProcessPrintListener* l) { addUnique(preProcessPrintListeners, l); }
void PrintTerminal::addPrintDocProcessListener(PrintDocumentProcessListener* l) { addUnique(printDocProcessListeners, l); }
void PrintTerminal::addPrintOuterStartListener(PrintOuterStartListener* l) { addUnique(printOuterStartListeners, l); }
void PrintTerminal::addPrepareUpdateNextListener(PrepareUpdateNextListener* l) { addUnique(prepareUpdateNextListeners, l); }
void PrintTerminal::prependPreparePrintListener(PreparePrintListener* l) { prependUnique(preparePrintListeners, l); }
void PrintTerminal::prependPrepareStartPrintListener(PrepareStartPrintListener* l) { prependUnique(prepareStartPrintListeners, l); }
void PrintTerminal::removePrintStatusListener(PrintStatusListener* l) { printStatusListeners.removeAll(l); }
void PrintTerminal::removePrintErrListener(PrintErrListener* l) { printErrListeners.removeAll(l); }
void PrintTerminal::removeExtendAxisStatusListener(ExtendAxisStatusListener* l) { extendAxisStatusListeners.removeAll(l); }
void PrintTerminal::removePrintNextCountListener(PrintNextCountListener* l) { printNextCountListeners.removeAll(l); }
void PrintTerminal::removePrepareStartPrintListener(PrepareStartPrintListener* l) { prepareStartPrintListeners.removeAll(l); }
void PrintTerminal::removePreparePrintListener(PreparePrintListener* l) { preparePrintListeners.removeAll(l); }
void PrintTerminal::removePrepareStopPrintListener(PrepareStopPrintListener* l) { prepareStopPrintListeners.removeAll(l); }
void PrintTerminal::removePrepareInfraredListener(PrepareInfraredListener* l) { prepareInfraredListeners.removeAll(l); }
void PrintTerminal::removePrintContentListener(PrintContentListener* l) { printContentListeners.removeAll(l); }
void PrintTerminal::removePreviewMoveListener(InfraredPreviewMoveListener* l) { previewMoveListeners.removeAll(l); }
void PrintTerminal::removePreProcessPrintListener(PreProcessPrintListener* l) { preProcessPrintListeners.removeAll(l); }
void PrintTerminal::removePrintDocProcessListener(PrintDocumentProcessListener* l) { printDocProcessListeners.removeAll(l); }
void PrintTerminal::removePrintOuterStartListener(PrintOuterStartListener* l) { printOuterStartListeners.removeAll(l); }
void PrintTerminal::removePrepareUpdateNextListener(PrepareUpdateNextListener* l) { prepareUpdateNextListeners.removeAll(l); }

// --- notification ---------------------------------------------------------

void PrintTerminal::notifyPrintStatusListeners(PrintStatus::Status status)
{
    for (int i = 0; i < printStatusListeners.size(); ++i)
        printStatusListeners.at(i)->updatePrintStatusListener(status);
}

void PrintTerminal::notifyPrintErrListeners(PrintErr::Err err, const QString& text)
{
    Core::Settings::instance()->setRunValue("Print/NotifyingErr", true);
    for (int i = 0; i < printErrListeners.size(); ++i)
        printErrListeners.at(i)->updatePrintErrListener(err, text);
    Core::Settings::instance()->setRunValue("Print/NotifyingErr", false);
}

void PrintTerminal::notifyPreviewMoveListener(double x, double y)
{
    for (int i = 0; i < previewMoveListeners.size(); ++i)
        previewMoveListeners.at(i)->updateInfraredPreviewMoveListener(x, y);
}

void PrintTerminal::notifyPrintDocProcessListener(PrintDocument* document)
{
    for (int i = 0; i < printDocProcessListeners.size(); ++i)
        printDocProcessListeners.at(i)->updatePrintDocumentProcessListener(document);
}

void PrintTerminal::notifyPrintOuterStartListener(bool* handled)
{
    bool any = false;
    for (int i = 0; i < printOuterStartListeners.size(); ++i) {
        bool mine = false;
        printOuterStartListeners.at(i)->updatePrintOuterStartListener(&mine);
        any = any || mine;
    }
    if (handled && any)
        *handled = true;
}

bool PrintTerminal::notifyPrepareUpdateNextListener()
{
    for (int i = 0; i < prepareUpdateNextListeners.size(); ++i) {
        if (!prepareUpdateNextListeners.at(i)->updatePrepareUpdateNextListener())
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPrepareInfraredListeners(int start)
{
    for (int i = 0; i < prepareInfraredListeners.size(); ++i) {
        if (!prepareInfraredListeners.at(i)->updatePrepareInfraredListener(start))
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPrepareInfraredListeners(PrintDocument* document)
{
    for (int i = 0; i < prepareInfraredListeners.size(); ++i) {
        if (!prepareInfraredListeners.at(i)->updatePrepareInfraredListener(document))
            return false;
    }
    return true;
}

bool PrintTerminal::notifyPreparePrintListeners()
{
    errorText_.clear();
    for (int i = 0; i < preparePrintListeners.size(); ++i) {
        PreparePrintListener* listener = preparePrintListeners.at(i);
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
    for (int i = 0; i < prepareStartPrintListeners.size(); ++i) {
        PrepareStartPrintListener* listener = prepareStartPrintListeners.at(i);
        if (!listener->updatePrepareStartPrintListener()) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

bool PrintTerminal::notifyPrepareStopPrintListeners()
{
    for (int i = 0; i < prepareStopPrintListeners.size(); ++i) {
        PrepareStopPrintListener* listener = prepareStopPrintListeners.at(i);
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
    for (int i = 0; i < printNextCountListeners.size(); ++i) {
        PrintNextCountListener* listener = printNextCountListeners.at(i);
        if (!listener->updatePrintNextCountListener(entityIDs)) {
            errorText_ = listener->refuseReason();
            return false;
        }
    }
    return true;
}

QString PrintTerminal::notifyPreProcessPrintListener()
{
    for (int i = 0; i < preProcessPrintListeners.size(); ++i) {
        PreProcessPrintListener* listener = preProcessPrintListeners.at(i);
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
