// The red-light preview: frame, auxiliary path, print paths, a caller's
// rectangle, the show-always display and moving the previewed entities.
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"
#include "core/DPIPathHandler.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/InfraredPreviewData.h"
#include "laser/LaserConfig.h"
#include "print/data/PrintDataManager.h"
#include "print/document/ObjectGroupPrintWatcher.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/FlatPieceEncoder.h"

#include <memory>

namespace Print {

using namespace TerminalContext;

namespace {

int infraredSpeed()
{
    return Laser::LaserConfig::instance()->infraredCalibParams().speed();
}

// The board takes the rectangle as bottom-left and top-right corners.
void setCorners(Laser::InfraredPreviewData& command, const QRectF& dots)
{
    // QRectF's bottomLeft() carries the larger y: a rectangle at x 10, y 20, 30 wide and 40 high
    // gives (10, 60) here and (40, 20) below. toPoint() rounds each coordinate to the nearest
    // whole dot.
    command.setTopLeftPt(dots.bottomLeft().toPoint());
    command.setbottomRightPt(dots.topRight().toPoint());
}

// Start command for a plain rectangle given in board dots. The outline flag is off because the
// corners define the figure; the outline flag goes on where a document has been sent to the board
// first.
Laser::InfraredPreviewData frameCommand(const QRectF& dots)
{
    Laser::InfraredPreviewData command;
    command.setIsStart(true);
    command.setSpead(infraredSpeed());
    command.setEnableOutline(false);
    setCorners(command, dots);
    return command;
}

// Takes a path in physical units and converts it to dots at the calibrated field's resolution. The
// encoder is given the handler's address, so the handler is declared first and outlives it.
QByteArray encodePhysicalPath(const Core::PathVariant& path)
{
    Core::DPIPathHandler handler(PrintTerminal::laserFieldDpi());
    FlatPieceEncoder encoder(&handler);
    return encoder.encodePath(path);
}

} // namespace

// With always set, a successful start leaves the status Idle and tells no status listener, so
// stopInfraredPreview() does not act on such a display. Otherwise the status becomes
// InfraredPreview.
bool PrintTerminal::startInfraredPreview(bool always)
{
    // The listeners get 1 for a start here and 0 for a stop in stopInfraredPreview().
    if (!notifyPrepareInfraredListeners(1))
        return raise(PrintErr::InfraredRefused);
    // Being busy or having no document is answered with a plain false; unlike the refusals around
    // it, no error code is raised.
    if (m_testPrinting || m_run.m_status != PrintStatus::Idle || !activeDocument() || extendAxisStatus_ != ExtendAxisStatus::Idle)
        return false;
    if (!syncAnalogSpecToBoard())
        return raise(PrintErr::AnalogSpecErr);
    clearAlwaysInfraredPreview();
    Core::ConsoleSingleton::instance()->log("PrintTerminal::startInfraredPreview:: %d", always ? 1 : 0);
    const bool ok = forceInfraredPreview(false);
    if (ok && !always) {
        storePrintStatus(PrintStatus::InfraredPreview);
        notifyPrintStatusListeners(PrintStatus::InfraredPreview);
    }
    return ok;
}

// Shows the active document either as a frame or, with printPaths or the outline setting, as its
// paths. The run status is left as it is; the caller records a successful start.
bool PrintTerminal::forceInfraredPreview(bool printPaths)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    // A running preview has to go off first. This stands before the split, so returning here
    // leaves no groups to restore.
    if (m_run.m_status == PrintStatus::InfraredPreview && !switchInfraredOff())
        return false;

    // From here on each return must be preceded by release(), or the document's groups stay split.
    groupPrintWatcher->splitActiveObjectGroups();
    Doc::Document* document = activeDocument();
    std::unique_ptr<PrintDocument> printDocument(new PrintDocument(document, 0));
    // Kept for doInfraredPreviewingMove(), which works after the groups are restored and so needs
    // group IDs instead of those of the split parts.
    previewEntityIDs = groupPrintWatcher->toGroupEntityIDs(printDocument->entityIDs());
    // The print document and the split never outlive the preview command.
    auto release = [&] {
        printDocument.reset();
        groupPrintWatcher->restoreActiveObjectGroups();
    };

    if (previewEntityIDs.isEmpty()) {
        release();
        return raise(PrintErr::NoPrintObject);
    }
    if (!notifyPrepareInfraredListeners(printDocument.get())) {
        release();
        return raise(PrintErr::InfraredRefused);
    }
    if (settingTrue(Core::Setting::printRegionCheck) && printDataManager_->isBeyondRegion(printDocument.get())) {
        release();
        return raise(PrintErr::PrintRegionErr);
    }

    Laser::InfraredPreviewData command;
    command.setIsStart(true);
    command.setSpead(infraredSpeed());

    // With showOutline on, inPrintPreview off and printPaths false this is false and the paths are
    // shown; inPrintPreview turns that same case into a frame. printPaths true rules the frame out
    // in every case.
    const bool frameMode = (!settingTrue(Core::Setting::showOutline) || inPrintPreview) && !printPaths;
    if (frameMode) {
        // The auxiliary path has precedence. Without one, a valid multi-calibration sends the
        // print region as a closed path, mapped from dots to physical units because
        // encodePhysicalPath() converts back.
        Core::PathVariant path = PrintDocument::auxiliaryPath(document);
        if (path.isEmpty() && Laser::LaserConfig::instance()->hasValidMultiCalib())
            path.addRect(printDocument->dpiPathHandler()->mapToPhysical(printDocument->printRegion()), true);
        bool sent = false;
        if (!path.isEmpty()) {
            command.setEnableOutline(true);
            sent = Laser::CmdExecuteWin::executeSendDocument(encodePhysicalPath(path));
        }
        // Reached both when there is no path and when sending it failed; the outline flag is reset
        // so that the corners are used.
        if (!sent) {
            const QRectF r = printDocument->printRegion();
            console->log("PrintTerminal::forceInfraredPreview::rect:: %f,%f,%f,%f,%f,%f", r.top(), r.right(), r.bottom(),
                         r.left(), r.width(), r.height());
            command.setEnableOutline(false);
            setCorners(command, r);
        }
        release();
    } else {
        // Covers a red light left on while the status is Idle, which the check at the top passes
        // over.
        switchInfraredOff();
        command.setEnableOutline(true);
        FlatPieceEncoder encoder(nullptr);
        const QByteArray data = encoder.encodeDocument(printDocument.get());
        bool result = false;
        // Empty data leaves result false, so this case also passes through release() before the
        // method returns.
        if (data.isEmpty()) {
            console->log("PrintTerminal::forceInfraredPreview: no print data.");
            asyncNotifyPrintErrListeners(PrintErr::NoPrintData);
        } else {
            result = Laser::CmdExecuteWin::executeSendDocument(data);
        }
        release();
        if (!result)
            return false;
        console->log("PrintTerminal::forceInfraredPreview: send print data finished.");
    }

    const bool ok = Laser::CmdExecuteWin::executeInfraredPreview(command);
    console->log("PrintTerminal::forceInfraredPreview: %d.", ok ? 1 : 0);
    return ok;
}

// The rectangle comes in physical units and is mapped to dots. No entities are recorded for it in
// previewEntityIDs.
bool PrintTerminal::startInfraredPreview(const QRectF& rect)
{
    if (m_run.m_status == PrintStatus::InfraredPreview)
        return false;
    switchInfraredOff();
    const QRectF dotRect = Core::DPIPathHandler(laserFieldDpi()).mapToDot(rect);
    const bool ok = Laser::CmdExecuteWin::executeInfraredPreview(frameCommand(dotRect));
    Core::ConsoleSingleton::instance()->log("PrintTerminal::startInfraredPreview: %d.", ok ? 1 : 0);
    if (ok) {
        storePrintStatus(PrintStatus::InfraredPreview);
        notifyPrintStatusListeners(PrintStatus::InfraredPreview);
    }
    return ok;
}

// Picks the display by the showAlwaysType setting. inPrintPreview is true just for the duration of
// these calls, and forceInfraredPrintPreview() refuses to work without it.
void PrintTerminal::startInfraredPrintPreview()
{
    inPrintPreview = true;
    switch (Core::Settings::instance()->value(Core::Setting::showAlwaysType).toInt()) {
    case 1:
        // The document's region is the fallback whenever the auxiliary path cannot be shown:
        // status not Idle, path empty, or a send or command that failed.
        if (!forceInfraredAuxiliaryPrintPreview())
            forceInfraredPrintPreview();
        break;
    case 2:
        forceInfraredPreview(true);
        break;
    default:
        if (m_run.m_status != PrintStatus::InfraredPreview)
            startPrintMove(true);
        break;
    }
    inPrintPreview = false;
}

bool PrintTerminal::forceInfraredAuxiliaryPrintPreview()
{
    if (m_run.m_status != PrintStatus::Idle)
        return false;
    // The groups are split just while the path is read; the result is held locally, so they are
    // restored before anything is sent.
    groupPrintWatcher->splitActiveObjectGroups();
    const Core::PathVariant path = PrintDocument::auxiliaryPath(activeDocument());
    groupPrintWatcher->restoreActiveObjectGroups();
    return forceInfraredPathPreview(path);
}

bool PrintTerminal::forceInfraredPrintPreview()
{
    if (!inPrintPreview)
        return false;
    if (m_run.m_status == PrintStatus::InfraredPreview && !switchInfraredOff())
        return false;
    Doc::Document* document = activeDocument();
    if (!document)
        return false;
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    const Laser::PrintModeParams mode = docObject ? docObject->printModeData() : Laser::PrintModeParams();
    QRectF rect;
    // Mode 0 with static mode 0 and a valid multi-calibration shows the region as an encoded path
    // in physical units. Other cases, or a failing documentRegion(), use the dot region's corners,
    // which overwrite rect.
    if (mode.mode() == 0 && mode.staticParams().mode() == 0 && Laser::LaserConfig::instance()->hasValidMultiCalib()
        && PrintDocument::documentRegion(document, rect)) {
        Core::PathVariant path;
        path.addRect(rect, true);
        return forceInfraredPathPreview(path);
    }
    if (!PrintDocument::documentDotRegion(document, rect))
        return false;
    const bool ok = Laser::CmdExecuteWin::executeInfraredPreview(frameCommand(rect));
    Core::ConsoleSingleton::instance()->log("PrintTerminal::forceInfraredPrintPreview: %d.", ok ? 1 : 0);
    return ok;
}

// The path must reach the board before the start command, whose outline flag refers to it. The
// status is not changed.
bool PrintTerminal::forceInfraredPathPreview(const Core::PathVariant& path)
{
    if (path.isEmpty())
        return false;
    if (!Laser::CmdExecuteWin::executeSendDocument(encodePhysicalPath(path)))
        return false;
    Laser::InfraredPreviewData command;
    command.setIsStart(true);
    command.setEnableOutline(true);
    command.setSpead(infraredSpeed());
    return Laser::CmdExecuteWin::executeInfraredPreview(command);
}

bool PrintTerminal::startInfraredMovePreview()
{
    if (m_run.m_status == PrintStatus::InfraredPreview)
        return false;
    return startPrintMove(true);
}

bool PrintTerminal::stopInfraredPreview()
{
    if (m_run.m_status != PrintStatus::InfraredPreview)
        return false;
    if (!notifyPrepareInfraredListeners(0))
        return raise(PrintErr::InfraredRefused);
    // The status returns to Idle only once the switch-off succeeded; after a failure it stays
    // InfraredPreview and the startup point below is not shown.
    const bool ok = switchInfraredOff();
    if (ok) {
        storePrintStatus(PrintStatus::Idle);
        notifyPrintStatusListeners(PrintStatus::Idle);
        Core::Settings::instance()->setRunValue(Core::RunValue::printStatus, 0);
    }
    if (settingTrue(Core::Setting::showStartupPoint) && m_run.m_status != PrintStatus::InfraredPreview)
        startPrintMove(true);
    previewEntityIDs.clear();
    return ok;
}

// Returns false for a zero offset or when no entities are being previewed.
bool PrintTerminal::doInfraredPreviewingMove(double dx, double dy)
{
    if ((Core::isDoubleEqual(dx, 0.0) && Core::isDoubleEqual(dy, 0.0)) || previewEntityIDs.isEmpty())
        return false;
    const bool calibrating = runValueTrue(Core::RunValue::infraredCalibrating);
    Core::ConsoleSingleton::instance()->log("PrintTerminal::doInfraredPreviewingMove:: %d.", calibrating ? 1 : 0);
    // While calibrating, the document stays untouched and just the listeners receive the offset.
    if (!calibrating) {
        if (Doc::Document* document = activeDocument()) {
            Doc::Storage* storage = document->storage();
            for (int id : previewEntityIDs) {
                // IDs whose entity no longer exists are skipped.
                if (QSharedPointer<Doc::Entity> entity = storage->queryEntity(id))
                    entity->move(QPointF(dx, dy));
            }
            storage->setModified(true);
        }
    }
    notifyPreviewMoveListener(dx, dy);
    return true;
}

} // namespace Print
