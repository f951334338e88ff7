// The start sequence of a print run: admission checks, board parameters, the
// first piece and marking on.
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "doc/DataUpdateInterface.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/FillMarkData.h"
#include "doc/Layer.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/InfraredPreviewData.h"
#include "laser/LaserConfig.h"
#include "laser/LaserSpecProcessData.h"
#include "laser/LaserStatusControler.h"
#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/PrintResultManager.h"

#include <memory>

namespace Print {

using namespace TerminalContext;

// Dots per inch for the configured field size: a region of 100 gives 12700, and 110 gives 11545
// after the fraction is cut off. A region of 0 or less yields 0.
int PrintTerminal::laserFieldDpi()
{
    const double region = Laser::LaserConfig::instance()->laserCalibParams().region();
    return region > 0.0 ? static_cast<int>(1270000.0 / region) : 0;
}

// The constant false lets a bool method report an error and fail in one statement, as in "return
// raise(...)".
bool PrintTerminal::raise(PrintErr::Err err)
{
    asyncNotifyPrintErrListeners(err);
    return false;
}

// Runs the admission checks in order and stops at the first failure. Some failures only return
// false or write to the log, while others raise an error, so a caller cannot count on an error
// having been shown.
bool PrintTerminal::prepareStartPrint()
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    if (!canStartPrint()) {
        console->log("PrintTerminal::startPrint::can not start print.");
        return false;
    }
    // During a shutdown the start is dropped silently.
    if (runValueTrue("isShutDown"))
        return false;
    if (runValueTrue("Print/IOForbidMarkLock")) {
        console->log("PrintTerminal::startPrint:: io forbid mark.");
        return raise(PrintErr::IOForbidMark);
    }
    if (!checkLaserStatus()) {
        console->log("PrintTerminal::startPrint::check laser status error.");
        return false;
    }
    if (!notifyPrepareStartPrintListeners()) {
        raise(PrintErr::StartPrintRefused);
        console->log("PrintTerminal::startPrint:: start err.");
        return false;
    }
    if (!checkPWMFreqRange()) {
        console->log("PrintTerminal::startPrint::check pwm frequency error.");
        return false;
    }
    // The red light goes off only after the checks above have passed, so a start refused by one of
    // them leaves the display as it was.
    clearAlwaysInfraredPreview();

    Doc::Document* document = activeDocument();
    // Asks for the ids alone, so an empty job is turned down before a print document is built.
    if (PrintDocument::printEntityIDs(document).isEmpty()) {
        console->log("PrintTerminal::startPrint:: no print object.");
        return raise(PrintErr::NoPrintObject);
    }
    Doc::DataUpdateRecorder recorder;
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    if (docObject && docObject->checkUpdateEnd(&recorder, 1)) {
        console->log("PrintTerminal::startPrint:: check update end err.");
        // Filled before raise, so the text is in place when listeners hear of the error.
        errorText_ = recorder.errorText();
        return raise(fromUpdateErr(recorder));
    }
    // A second round of listeners, asked only once the document is known to have something to
    // print. A refusal gives the same error as the first round.
    if (!notifyPreparePrintListeners()) {
        console->log("PrintTerminal::startPrint:: start err 2.");
        return raise(PrintErr::StartPrintRefused);
    }
    // Comes last, because it writes the power to the board and should do so only for a start that
    // passed everything else.
    if (!syncAnalogSpecToBoard()) {
        console->log("PrintTerminal::startPrint:: initial analog power err.");
        return raise(PrintErr::AnalogSpecErr);
    }
    return true;
}

bool PrintTerminal::startPrint()
{
    // Without the result manager no mark would be counted and the start
    // sequence could not set the counting baseline.
    PrintResultManager* results = PrintResultManager::instance();
    if (!results) {
        Core::ConsoleSingleton::instance()->error("PrintTerminal::startPrint:: no print result manager.");
        return false;
    }
    const bool ok = prepareStartPrint();
    // Called before the result is tested, so edits are saved even when the start is refused.
    savePreparePrintDocument(activeDocument());
    if (!ok)
        return false;

    Doc::Document* document = activeDocument();
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    const Laser::PrintCountParams countParams = docObject->printCountData();
    const Laser::PrintModeParams modeParams = docObject->printModeData();
    const int printMode = modeParams.mode();
    const int startMode = modeParams.staticParams().mode();

    if (!Laser::CmdExecuteWin::executeSetPrintCount(countParams))
        return raise(PrintErr::SetPrintCountErr);
    // The result manager starts from the finished count stored in the document, so it agrees with
    // the count parameters just sent to the board.
    results->resetPrintCount(countParams.finishedCount());
    if (!Laser::CmdExecuteWin::executeSetPrintMode(modeParams))
        return raise(PrintErr::SetPrintModeErr);

    // Owned here until the data manager takes it over.
    std::unique_ptr<PrintDocument> printDocument(new PrintDocument(document, 0));
    Core::Settings* settings = Core::Settings::instance();
    bool limitChanged = false;
    // The first branch wins: start mode 1 with both settings on doubles the limit and does not use
    // 2500. The limit is set before any data is generated.
    if (settingTrue("Print/enableEdit", false) && (startMode == 1 || startMode == 2)) {
        printDocument->setMaxPointCount(printDocument->maxPointCount() * 2);
        limitChanged = true;
    } else if (startMode == 1 && settingTrue("Print/lowDelayBuffer", false)) {
        printDocument->setMaxPointCount(2500);
        limitChanged = true;
    }
    if (limitChanged)
        Core::ConsoleSingleton::instance()->warning("PrintTerminal::startPrint:: print document use max point %d",
                                                    printDocument->maxPointCount());

    notifyPrintDocProcessListener(printDocument.get());
    // Tested after the listeners have had the print document, since they receive a pointer through
    // which entities can be removed.
    if (!printDocument->hasEntities())
        return raise(PrintErr::NoPrintObject);
    const PrintErr::Err speedErr = checkMarkSpeedRange(printDocument.get());
    if (speedErr != PrintErr::NoErr)
        return raise(speedErr);
    // Kept for the whole run: prepareNextMark updates these entities and
    // notifyPrintContentListener reports their texts.
    runEntityIDs = printDocument->entityIDs();

    // The run value switches the check off whatever the stored setting says.
    const bool regionCheck = !runValueTrue("printRegionCheckIgnore") && settingTrue("MarkControl/printRegionCheck", true);
    if (regionCheck && printDataManager_->isBeyondRegion(printDocument.get()))
        return raise(PrintErr::PrintRegionErr);

    // Has to be read here, because release on the next line leaves the pointer null.
    const bool hasUpdateData = printDocument->hasUpdateData();
    printDataManager_->setPrintDocument(printDocument.release());
    // Asking for the current data shows whether there is anything to mark. If not, the supply is
    // cleared again so that the refused document does not stay in the data manager.
    if (printDataManager_->currentData().isEmpty()) {
        printDataManager_->clearSupplyer();
        return raise(PrintErr::NoPrintData);
    }
    // What was generated, not only the outlines (a wobble, a fill offset, a
    // placement reach further): a record outside the field would wrap
    // around in its 16 bits and be marked across the field.
    if (printDataManager_->isBeyondField()) {
        printDataManager_->clearSupplyer();
        Core::ConsoleSingleton::instance()->error("PrintTerminal::startPrint:: generated data outside the field.");
        return raise(PrintErr::PrintRegionErr);
    }
    if (printMode == 0 && startMode == 4 && printDataManager_->isDocumentSplit())
        return raise(PrintErr::MultiPieceForbidden);

    HistoryRecordManager* history = HistoryRecordManager::instance();
    // True only if nothing needs the program between marks: start mode 1 or 2, an unsplit
    // document, no data to update, no active history recorder and no event execution. The board
    // receives the result with the switch command below.
    const bool standalone = printMode == 0 && (startMode == 1 || startMode == 2) && !printDataManager_->isDocumentSplit()
        && !hasUpdateData && !(history && history->hasActiveRecorders())
        && !runValueTrue("EventExecute/enable");

    // The same member goes with the later pieces in sendRequestedDocument, so it has to hold this
    // run's number before the first send.
    documentSerialNumber = printDataManager_->documentSerialNumber();
    // The run's state is reset before the first send. A board request can arrive right after it,
    // and clearing m_requestUnanswered later would lose that request.
    m_refusedSends = 0;
    m_beyondFieldHeld = false;
    m_requestUnanswered = false; // a fresh run: no request of an earlier one is pending
    m_runPrintTotal = countParams.total();
    m_runMarksCounted = 0;
    if (!Laser::CmdExecuteWin::executeSendDocument(printDataManager_->currentData(), documentSerialNumber)) {
        printDataManager_->clearSupplyer();
        return raise(PrintErr::SendDocumentErr);
    }
    // Only start mode 1 moves the start key's port to the trigger input. The piece has already
    // been sent by then, but marking is still off, so a failure only needs the supply cleared.
    if (printMode == 0 && startMode == 1 && !syncOuterKeyStartAndTriggerIO(true)) {
        printDataManager_->clearSupplyer();
        return raise(PrintErr::OuterKeyTriggerIOErr);
    }
    // Counting for this run begins before marking is on: a fast board may
    // finish the first mark before the switch returns.
    results->beginRun();
    if (!Laser::CmdExecuteWin::executeSwitchMark(1, standalone)) {
        // Takes back what was prepared, in turn: the counting, the trigger input if it was moved,
        // and the supply.
        results->setPrintStatus(printStatus_); // the run never began
        if (triggerIOActive)
            syncOuterKeyStartAndTriggerIO(false);
        printDataManager_->clearSupplyer();
        return raise(PrintErr::StartMarkErr);
    }

    // Set only after the board has accepted the switch. Until then counter reports are ignored and
    // requests are only noted.
    setPrintStatus(PrintStatus::Printing);
    Core::SingleTimerCall::singleShot(5, this, SLOT(slotOnStartPrintBuffer()));
    settings->setValue("Print/document", document->filePath());
    settings->setValue("Print/beginLastDocument", false);
    return true;
}

// Ignores the board's answer and leaves the status alone, so it can be called whether or not a
// display is running.
void PrintTerminal::clearAlwaysInfraredPreview()
{
    switchInfraredOff();
}

// Only sends the off command. The status is left to the caller, as in stopInfraredPreview, which
// sets Idle once this returns true.
bool PrintTerminal::switchInfraredOff()
{
    Laser::InfraredPreviewData off;
    off.setIsStart(false);
    return Laser::CmdExecuteWin::executeInfraredPreview(off);
}

bool PrintTerminal::syncOuterKeyStartAndTriggerIO(bool toTrigger)
{
    // A local copy is changed and sent to the board; the stored configuration is not written here.
    Laser::IOConfigParams io = Laser::LaserConfig::instance()->ioConfigParams();
    if (toTrigger) {
        // Moves the port setting from one role to the other. If the start key uses port 3, the
        // trigger input gets port 3 and the key an empty setting, so one signal does not serve
        // both. The else branch reverses this from savedKeyStartIO.
        savedKeyStartIO = io.keyPressStartMark();
        io.setStartMark(savedKeyStartIO);
        io.setKeyPressStartMark(Laser::IOConfigBaseParams());
    } else {
        io.setKeyPressStartMark(savedKeyStartIO);
        io.setStartMark(Laser::IOConfigBaseParams());
        savedKeyStartIO = Laser::IOConfigBaseParams();
    }
    const bool ok = Laser::CmdExecuteWin::executeIOConfig(io);
    // Follows the board's answer. stopPrint and the failed switch in startPrint use this flag to
    // decide whether there is anything to put back.
    if (ok)
        triggerIOActive = toTrigger;
    Core::ConsoleSingleton::instance()->warning("PrintTerminal::syncOuterKeyStartAndTriggerIO::%d,%d", io.startMark().port(),
                                                io.keyPressStartMark().port());
    return ok;
}

bool PrintTerminal::checkLaserStatus()
{
    Laser::LaserStatusControler* controler = Laser::LaserStatusControler::instance();
    // With the status check turned off, listeners are told 0 and the start is allowed.
    if (!Laser::LaserConfig::instance()->enableLaserStatus()) {
        if (controler)
            controler->asyncNotifyLaserStatusListener(0);
        return true;
    }
    const int status = Laser::CmdExecuteWin::executeQueryLaserStatus();
    if (controler)
        controler->asyncNotifyLaserStatusListener(status);
    Core::Settings* settings = Core::Settings::instance();
    // The queried status goes only to the listeners. The decision rests on the run value, and a
    // missing value counts as good.
    return !(settings->hasRunValue("LaserStatus/statusOK") && !settings->runValue("LaserStatus/statusOK").toBool());
}

// Compares the frequency of each layer to be printed with the limits of the configured driver.
// Drivers with a switchable PWM output pass at once when it is off, because the frequency is then
// not used. A missing document fails without an error.
bool PrintTerminal::checkPWMFreqRange()
{
    Doc::Document* document = activeDocument();
    if (!document)
        return false;
    const Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
    int minimum = 0;
    int maximum = 0;
    switch (driver.driverType()) {
    case 0:
        minimum = driver.fiberParams().minPwmFrequency();
        maximum = driver.fiberParams().maxPwmFrequency();
        break;
    case 1:
        if (!driver.co2Params().enablePwmOutput())
            return true;
        minimum = driver.co2Params().minPwmFrequency();
        maximum = driver.co2Params().maxPwmFrequency();
        break;
    case 2:
        if (!driver.yagParams().enablePwmOutput())
            return true;
        minimum = driver.yagParams().minPwmFrequency();
        maximum = driver.yagParams().maxPwmFrequency();
        break;
    case 4:
        if (!driver.analogParams().enablePwmOutput())
            return true;
        minimum = driver.analogParams().minPwmFrequency();
        maximum = driver.analogParams().maxPwmFrequency();
        break;
    case 5:
        minimum = driver.spiParams().minPwmFrequency();
        maximum = driver.spiParams().maxPwmFrequency();
        break;
    default:
        break;
    }

    Doc::Storage* storage = document->storage();
    const QList<int> drawLayers = storage->queryInfiniteDrawLayers();
    for (int layerID : PrintDocument::printLayerIDs(document)) {
        QSharedPointer<Doc::Layer> layer = storage->queryLayer(layerID);
        if (!layer)
            continue;
        // Compared in whole hertz, while the layer holds kilohertz: 20.5 becomes 20500. Both
        // limits are themselves allowed.
        const int f = static_cast<int>(layer->markParams().frequency() * 1000.0);
        if (f < minimum || f > maximum) {
            // Layer index from 0 in drawing order, then the value and both limits. A first layer
            // at 15 with limits 20 and 80 gives "0,15(kHz),20(kHz),80(kHz)".
            errorText_ = QString::number(drawLayers.indexOf(layerID)) + "," + QString::number(f / 1000.0, 'g', 6)
                + "(kHz)," + QString::number(minimum / 1000.0, 'g', 6) + "(kHz),"
                + QString::number(maximum / 1000.0, 'g', 6) + "(kHz)";
            return raise(PrintErr::PWMFreqOutOfRange);
        }
    }
    return true;
}

// Returns the first violation and leaves raising it to startPrint. Layers are looked at before
// fills, so a layer's error hides one in a fill.
PrintErr::Err PrintTerminal::checkMarkSpeedRange(PrintDocument* document) const
{
    Core::Settings* settings = Core::Settings::instance();
    const double minimum = settings->value("MarkControl/minMarkSpeed", 1).toInt();
    const double maximum = settings->value("MarkControl/maxMarkSpeed", 10000).toInt();
    // Both bounds are allowed. With the default minimum of 1, a speed of 0.5 is too low and 1
    // passes.
    auto check = [&](double speed) {
        if (speed < minimum)
            return PrintErr::MarkSpeedTooLow;
        if (speed > maximum)
            return PrintErr::MarkSpeedTooHigh;
        return PrintErr::NoErr;
    };
    for (Doc::Layer* layer : document->layers()) {
        const PrintErr::Err err = check(layer->markParams().markingSpeed());
        if (err != PrintErr::NoErr)
            return err;
    }
    for (Doc::Entity* entity : document->entities()) {
        for (const Doc::FillMarkData& fill : entity->fillMarkDatas()) {
            // A fill takes part only if both the fill and its own mark parameters are enabled;
            // otherwise its speed is not tested.
            if (!fill.fillData().enable() || !fill.markParams().enable())
                continue;
            const PrintErr::Err err = check(fill.markParams().markingSpeed());
            if (err != PrintErr::NoErr)
                return err;
        }
    }
    return PrintErr::NoErr;
}

bool PrintTerminal::syncAnalogSpecToBoard()
{
    // Only driver type 4 takes its power this way; for the others there is nothing to send, which
    // counts as success.
    if (Laser::LaserConfig::instance()->laserDriverParams().driverType() != 4)
        return true;
    Doc::Document* document = activeDocument();
    if (!document)
        return false;
    Doc::Storage* storage = document->storage();
    // The selection is used only when selection marking is on and something is selected; otherwise
    // all drawn entities count.
    const QList<int> ids = runValueTrue("PrintParams/selectMark") && storage->hasSelectedDrawEntities()
        ? storage->querySelectedDrawEntities()
        : storage->queryInfiniteDrawEntities();
    if (ids.isEmpty())
        return false;
    // One power value goes to the board, taken from the layer of the first entity; the layers of
    // the others are not consulted. A missing entity or layer gives false, which the callers
    // report as AnalogSpecErr.
    QSharedPointer<Doc::Entity> entity = storage->queryEntity(ids.first());
    QSharedPointer<Doc::Layer> layer = entity ? storage->queryLayer(entity->layerID()) : QSharedPointer<Doc::Layer>();
    if (!layer)
        return false;
    // The fraction is cut off, so 55.9 is sent as 55.
    const int power = static_cast<int>(layer->markParams().power());
    Core::ConsoleSingleton::instance()->log("PrintTerminal::syncAnalogSpecToBoard:: %d", power);
    Laser::LaserSpecProcessData analogPower;
    analogPower.setPower(power);
    return Laser::CmdExecuteWin::executeAnalogSpecProcess(analogPower);
}

// Sends the document's print mode outside a run and ignores the board's answer. startPrint sends
// the mode itself and treats a refusal as an error.
void PrintTerminal::syncPrintModeToBoard()
{
    Doc::Document* document = activeDocument();
    if (!document)
        return;
    if (QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect())
        Laser::CmdExecuteWin::executeSetPrintMode(docObject->printModeData());
}

void PrintTerminal::savePreparePrintDocument(Doc::Document* document)
{
    if (!document)
        return;
    const bool save = settingTrue("Print/enablePrintSave", true);
    const bool test = settingTrue("Print/testPrint", false) || runValueTrue("isTestPrint");
    // Without undo or redo steps and without a modified storage there is nothing new to write.
    if (!document->isUndoAvailable() && !document->isRedoAvailable() && !document->storage()->isModified())
        return;
    if (save && !test)
        document->save();
}

// Timer target of forceStartPrint. All checks run again, because things may have changed during
// the delay.
void PrintTerminal::slotOnStarPrint()
{
    startPrint();
}

} // namespace Print
