// The checks and board operations of the start sequence (PrintRun holds its
// order), and the trigger input of start mode 1.
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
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
#include "print/document/PrintDocument.h"

#include <QDir>

namespace Print {

using namespace TerminalContext;

// Resolution at which the calibrated field is addressed. A region of 100 gives 12700, one of 70
// gives 18142 (fraction dropped); a region of zero or less gives 0 instead of a division by zero.
int PrintTerminal::laserFieldDpi()
{
    const double region = Laser::LaserConfig::instance()->laserCalibParams().region();
    return region > 0.0 ? static_cast<int>(1270000.0 / region) : 0;
}

// Always returns false, so a failing check can report and leave in one statement. The listeners
// are told asynchronously.
bool PrintTerminal::raise(PrintErr::Err err)
{
    asyncNotifyPrintErrListeners(err);
    return false;
}

bool PrintTerminal::prepareStartPrint()
{
    return m_run.admit();
}

bool PrintTerminal::startPrint()
{
    return m_run.start();
}

void PrintTerminal::clearAlwaysInfraredPreview()
{
    switchInfraredOff();
}

bool PrintTerminal::switchInfraredOff()
{
    Laser::InfraredPreviewData off;
    off.setIsStart(false);
    return Laser::CmdExecuteWin::executeInfraredPreview(off);
}

// Moves the start key's input over to the trigger role, or back. With the key on port 3, switching
// to the trigger sends startMark 3 and an empty key entry; switching back sends the reverse. A
// switch back relies on the entry saved by the switch before it, so the two calls go in pairs.
bool PrintTerminal::syncOuterKeyStartAndTriggerIO(bool toTrigger)
{
    Laser::IOConfigParams io = Laser::LaserConfig::instance()->ioConfigParams();
    if (toTrigger) {
        savedKeyStartIO = io.keyPressStartMark();
        io.setStartMark(savedKeyStartIO);
        // The key role is emptied so that one input does not serve both roles at once.
        io.setKeyPressStartMark(Laser::IOConfigBaseParams());
    } else {
        io.setKeyPressStartMark(savedKeyStartIO);
        io.setStartMark(Laser::IOConfigBaseParams());
        savedKeyStartIO = Laser::IOConfigBaseParams();
    }
    const bool ok = Laser::CmdExecuteWin::executeIOConfig(io);
    // The flag follows the board: if the command is refused, it keeps its former value.
    if (ok)
        triggerIOActive = toTrigger;
    Core::ConsoleSingleton::instance()->warning("PrintTerminal::syncOuterKeyStartAndTriggerIO::%d,%d", io.startMark().port(),
                                                io.keyPressStartMark().port());
    return ok;
}

// With the status check disabled the listeners get 0 and the start may go on. Otherwise the
// queried status is only passed on to them; the answer itself comes from the laserStatusOK run
// value.
bool PrintTerminal::checkLaserStatus()
{
    Laser::LaserStatusControler* controler = Laser::LaserStatusControler::instance();
    if (!Laser::LaserConfig::instance()->enableLaserStatus()) {
        if (controler)
            controler->asyncNotifyLaserStatusListener(0);
        return true;
    }
    const int status = Laser::CmdExecuteWin::executeQueryLaserStatus();
    if (controler)
        controler->asyncNotifyLaserStatusListener(status);
    // Absent counts as true.
    return Core::Settings::instance()->runValue(Core::RunValue::laserStatusOK).toBool();
}

// Compares the frequency of each layer to be printed with the range of the configured driver.
// Limits are in Hz and both belong to the range. Without a document the result is false and no
// error is raised.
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
        // With the PWM output switched off, the layer frequencies do not matter for this driver,
        // so there is nothing to check.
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
        // The layer holds kHz, the driver limits are Hz: 20.5 becomes 20500.
        const int f = static_cast<int>(layer->markParams().frequency() * 1000.0);
        if (f < minimum || f > maximum) {
            // The text carries the zero-based place of the layer among the drawn layers, its
            // frequency and the two limits. Layer 2 at 250 kHz with limits of 1 and 100 kHz gives
            // "2,250(kHz),1(kHz),100(kHz)".
            errorText_ = QString::number(drawLayers.indexOf(layerID)) + "," + QString::number(f / 1000.0, 'g', 6)
                + "(kHz)," + QString::number(minimum / 1000.0, 'g', 6) + "(kHz),"
                + QString::number(maximum / 1000.0, 'g', 6) + "(kHz)";
            return raise(PrintErr::PWMFreqOutOfRange);
        }
    }
    return true;
}

// Reads the allowed marking speeds. Equal bounds are valid and allow a single speed; if the lower
// bound is above the upper one, say 5000 and 1000, both are replaced by their defaults. The warn
// flag lets a caller read the range without logging.
void PrintTerminal::markSpeedRange(double* minimum, double* maximum, bool warn)
{
    const Core::SettingKey& lowKey = Core::Setting::minMarkSpeed;
    const Core::SettingKey& highKey = Core::Setting::maxMarkSpeed;
    Core::Settings* settings = Core::Settings::instance();
    *minimum = settings->value(lowKey).toInt();
    *maximum = settings->value(highKey).toInt();
    if (*minimum <= *maximum)
        return;
    // Each bound is allowed alone, but together they would refuse every
    // document with a code that blames it.
    if (warn) {
        Core::ConsoleSingleton::instance()->warning(
            "PrintTerminal::checkMarkSpeedRange:: %s",
            qPrintable(QStringLiteral("%1: [%2] %3=%4 is above %5=%6; the defaults %3=%7 and %5=%8 are used.")
                           .arg(QDir::toNativeSeparators(settings->settingsFilePath()), lowKey.key().section('/', 0, 0),
                                lowKey.key().section('/', 1), QString::number(*minimum),
                                highKey.key().section('/', 1), QString::number(*maximum), lowKey.defaultText(),
                                highKey.defaultText())));
    }
    *minimum = lowKey.defaultValue;
    *maximum = highKey.defaultValue;
}

// Returns the first speed found outside the range, layers before fills, and leaves raising it to
// the caller. A speed equal to a bound passes.
PrintErr::Err PrintTerminal::checkMarkSpeedRange(PrintDocument* document) const
{
    double minimum = 0.0;
    double maximum = 0.0;
    markSpeedRange(&minimum, &maximum, true);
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
            // A fill's own speed is checked only when both the fill and its own mark parameters
            // are enabled.
            if (!fill.fillData().enable() || !fill.markParams().enable())
                continue;
            const PrintErr::Err err = check(fill.markParams().markingSpeed());
            if (err != PrintErr::NoErr)
                return err;
        }
    }
    return PrintErr::NoErr;
}

// Sends the laser power ahead of the print for driver type 4; other types need nothing and
// succeed. One value goes to the board for the whole document, taken from the layer of the first
// entity to be printed.
bool PrintTerminal::syncAnalogSpecToBoard()
{
    if (Laser::LaserConfig::instance()->laserDriverParams().driverType() != 4)
        return true;
    Doc::Document* document = activeDocument();
    if (!document)
        return false;
    Doc::Storage* storage = document->storage();
    // The selection counts only in select-mark mode and when something is selected; otherwise the
    // whole drawing order is used.
    const QList<int> ids = runValueTrue(Core::RunValue::selectMark) && storage->hasSelectedDrawEntities()
        ? storage->querySelectedDrawEntities()
        : storage->queryInfiniteDrawEntities();
    if (ids.isEmpty())
        return false;
    QSharedPointer<Doc::Entity> entity = storage->queryEntity(ids.first());
    QSharedPointer<Doc::Layer> layer = entity ? storage->queryLayer(entity->layerID()) : QSharedPointer<Doc::Layer>();
    if (!layer)
        return false;
    // The power is sent as a whole number, with the fraction dropped: 55.7 becomes 55.
    const int power = static_cast<int>(layer->markParams().power());
    Core::ConsoleSingleton::instance()->log("PrintTerminal::syncAnalogSpecToBoard:: %d", power);
    Laser::LaserSpecProcessData analogPower;
    analogPower.setPower(power);
    return Laser::CmdExecuteWin::executeAnalogSpecProcess(analogPower);
}

// Sends the document's print mode as it is stored. Nothing is sent without a document or its
// document object, and a refusal by the board is not reported here.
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
    const bool save = settingTrue(Core::Setting::enablePrintSave);
    const bool test = isTestPrinting();
    // Undo steps, redo steps or a modified storage each count as a change; a document with none of
    // them is not written again.
    if (!document->isUndoAvailable() && !document->isRedoAvailable() && !document->storage()->isModified())
        return;
    if (save && !test)
        document->save();
}

// Slot form of startPrint() for the timer in forceStartPrint(), which starts the print after the
// preview has been stopped.
void PrintTerminal::slotOnStarPrint()
{
    startPrint();
}

} // namespace Print
