// Test printing: one mark of a whole document or of a single path, sent
// directly with the synchronous piece encoder, outside any print run.
#include "print/terminal/PrintTerminal.h"
#include "print/terminal/TerminalContext.h"

#include "core/ConsoleSingleton.h"
#include "core/CoreFunctions.h"
#include "core/DPIPathHandler.h"
#include "core/PathVariant.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/LaserConfig.h"
#include "laser/MarkParams.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"
#include "print/document/PrintDocument.h"
#include "print/terminal/FlatPieceEncoder.h"

#include <memory>

namespace Print {

namespace {

constexpr int kPollSliceMs = 100;
//! How long a test mark may take before marking is switched off (ms); the
//! checked read gives a positive limit.
int testPrintLimitMs()
{
    return Core::Settings::instance()->value(Core::Setting::testPrintTimeLimit).toInt();
}

//! Board coordinates are signed 16-bit dots: a point beyond the field
//! would wrap around to the other side of it. True when the rectangle (mm)
//! lies inside the calibrated field (centred on 0, 0.05 mm of slack).
bool insideField(const QRectF& mm)
{
    const double half = Laser::LaserConfig::instance()->laserCalibParams().region() / 2.0 + 0.05;
    return mm.left() >= -half && mm.top() >= -half && mm.right() <= half && mm.bottom() <= half;
}

bool refuseOutsideField(const char* where, const QRectF& mm)
{
    if (insideField(mm))
        return false;
    Core::ConsoleSingleton::instance()->warning(
        "PrintTerminal::%s:: (%g, %g) .. (%g, %g) mm lies outside the field; not sent.", where, mm.left(), mm.top(),
        mm.right(), mm.bottom());
    return true;
}

//! While alive, the result requester counts the board's records without
//! telling its listeners; restored on every way out.
class IgnoredResultNotifications {
public:
    IgnoredResultNotifications() { set(true); }
    ~IgnoredResultNotifications() { set(false); }
    IgnoredResultNotifications(const IgnoredResultNotifications&) = delete;
    IgnoredResultNotifications& operator=(const IgnoredResultNotifications&) = delete;

private:
    static void set(bool ignored)
    {
        Laser::CmdRequestPrintResultWin::init(); // the finished count is read from it
        Laser::CmdRequestPrintResultWin::instance()->setNotifyIgnored(ignored);
    }
};

//! Keeps the test-printing flag set for the time of one test mark.
class TestPrintScope {
public:
    explicit TestPrintScope(bool& flag) : flag_(flag) { flag_ = true; }
    ~TestPrintScope() { flag_ = false; }
    TestPrintScope(const TestPrintScope&) = delete;
    TestPrintScope& operator=(const TestPrintScope&) = delete;

private:
    bool& flag_;
};

} // namespace

bool PrintTerminal::canStartTestPrint() const
{
    // A test mark during a run or the preview would replace the board's data
    // and switch its marking off; a second one inside the wait of the first
    // would do the same to that one.
    if (m_testPrinting || m_run.m_status != PrintStatus::Idle) {
        Core::ConsoleSingleton::instance()->warning("PrintTerminal::printTest:: busy, test print refused.");
        return false;
    }
    return true;
}

bool PrintTerminal::isTestMarking() const
{
    return m_testPrinting;
}

bool PrintTerminal::waitTestMarkFinished()
{
    Laser::CmdRequestPrintResultWin* requester = Laser::CmdRequestPrintResultWin::instance();
    const int limitMs = testPrintLimitMs();
    int spentMs = 0;
    while (requester && requester->printFinishedCount() < 1 && spentMs < limitMs) {
        Core::processAppEvent(kPollSliceMs);
        spentMs += kPollSliceMs;
        requester = Laser::CmdRequestPrintResultWin::instance();
    }
    return requester && requester->printFinishedCount() >= 1;
}

bool PrintTerminal::markTestPiece(const QByteArray& data, const char* where)
{
    IgnoredResultNotifications ignored;
    const bool sent = Laser::CmdExecuteWin::executeSendDocument(data);
    if (Laser::CmdRequestPrintResultWin* requester = Laser::CmdRequestPrintResultWin::instance())
        requester->resetFinishedCount();
    const bool started = sent && Laser::CmdExecuteWin::executeSwitchMark(1, true);
    m_testMarkFinished = false;
    if (started) {
        // Marking goes off when the board reports the mark, not after a fixed
        // time that a longer document would outlast.
        m_testMarkFinished = waitTestMarkFinished();
        if (!m_testMarkFinished)
            Core::ConsoleSingleton::instance()->warning(
                "PrintTerminal::%s:: no finished mark reported; marking switched off.", where);
        Laser::CmdExecuteWin::executeSwitchMark(0, false);
    }
    return started;
}

bool PrintTerminal::printTestDocument(Doc::Document* document)
{
    if (!document || !document->storage() || !canStartTestPrint())
        return false;
    QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect();
    if (!docObject)
        return false;
    TestPrintScope scope(m_testPrinting);
    m_testMarkFinished = false;
    if (!Laser::CmdExecuteWin::executeSetPrintCount(docObject->printCountData()))
        return false;
    // A test mark is made at once: in a start mode that waits for a trigger
    // (or repeats) the board would wait or go on marking.
    Laser::PrintModeParams mode = docObject->printModeData();
    if (mode.mode() == 0 && mode.staticParams().mode() != 0) {
        Laser::StaticPrintParams once = mode.staticParams();
        once.setMode(0);
        mode.setStaticParams(once);
    }
    if (!Laser::CmdExecuteWin::executeSetPrintMode(mode))
        return false;

    QByteArray data;
    {
        PrintDocument printDocument(document, 0);
        if (printDocument.hasEntities() && printDocument.dpiPathHandler()
            && refuseOutsideField("printTestDocument",
                                  printDocument.dpiPathHandler()->mapToPhysical(printDocument.printRegion())))
            return false;
        data = FlatPieceEncoder(nullptr).encodeDocument(&printDocument);
    }
    if (data.isEmpty())
        return false;

    return markTestPiece(data, "printTestDocument");
}

bool PrintTerminal::printTestPath(const Core::PathVariant& path)
{
    return printTestPath(FlatPieceEncoder::defaultPathParams(), path);
}

bool PrintTerminal::printTestPath(const Laser::MarkParams& params, const Core::PathVariant& path)
{
    if (path.isEmpty() || !canStartTestPrint() || refuseOutsideField("printTestPath", path.boundingRect()))
        return false;
    TestPrintScope scope(m_testPrinting);
    m_testMarkFinished = false;
    if (!Laser::CmdExecuteWin::executeSetPrintCount(Laser::PrintCountParams()))
        return false;
    Laser::PrintModeParams mode;
    mode.setMode(0);
    if (!Laser::CmdExecuteWin::executeSetPrintMode(mode))
        return false;

    Core::DPIPathHandler handler(laserFieldDpi());
    const QByteArray data = FlatPieceEncoder(&handler).encodePath(path, params);
    if (data.isEmpty())
        return false;

    return markTestPiece(data, "printTestPath");
}

} // namespace Print
