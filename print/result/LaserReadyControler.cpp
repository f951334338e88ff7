/*
 * Turns document, print and laser events into bits of one word, m_readyReasons, and sends 1 or 0
 * to the output according to whether that word equals the required set. The constructor registers
 * the instance with its event sources and the destructor takes it out again, so init() has to run
 * before any event is followed. Bits persist between events: a handler changes only the ones its
 * event speaks for, then has the output written from the whole word.
 */
#include "print/result/LaserReadyControler.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "print/PrintSingleton.h"

namespace Print {

LaserReadyControler* LaserReadyControler::_p_instance = nullptr;

namespace {

Core::ConsoleSingleton* console() { return Core::ConsoleSingleton::instance(); }

// Read from the configuration at each call, so a changed mask takes effect with the next event
// that asks for it, not at once.
int ignoreMask()
{
    return Laser::LaserConfig::instance()->ioConfigParams().laserReadyIgnore();
}

// bit is an Ignore value, not a Reason: the two enums reuse the same numbers, for example 8 is
// IgnoreRegionErr in one and NotPrinting in the other.
bool ignored(int bit)
{
    return (ignoreMask() & bit) != 0;
}

} // namespace

void LaserReadyControler::init(PrintRunPort* port)
{
    initSingleton(_p_instance, [port] { return new LaserReadyControler(port); });
}

void LaserReadyControler::destruct()
{
    destructSingleton(_p_instance);
}

LaserReadyControler* LaserReadyControler::instance()
{
    return _p_instance;
}

// This is the only constructor that sets m_registered. Without a port, document and laser events
// are still followed.
LaserReadyControler::LaserReadyControler(PrintRunPort* port)
    : m_registered(true),
      m_port(port)
{
    App::Application& application = App::Application::instance();
    application.addNewDocumentListener(this);
    application.addActiveDocumentListener(this);
    application.addCloseDocumentListener(this);
    if (m_port) {
        m_port->addPrintStatusListener(this);
        m_port->addPrintErrListener(this);
    } else {
        console()->error("LaserReadyControler::LaserReadyControler:: no print controller, print events are not followed.");
    }
    Laser::LaserConfig::instance()->addLaserStatusListener(this);
}

// m_registered and m_port keep their defaults, false and null, so destroying a copy removes no
// listener.
LaserReadyControler::LaserReadyControler(const LaserReadyControler& other)
    : App::NewDocumentListener(),
      App::ActiveDocumentListener(),
      App::CloseDocumentListener(),
      PrintErrListener(),
      PrintStatusListener(),
      Laser::LaserStatusListener(),
      m_readyReasons(other.m_readyReasons)
{
}

// Leaves the registration and port of the target alone, and does not write the output.
LaserReadyControler& LaserReadyControler::operator=(const LaserReadyControler& other)
{
    m_readyReasons = other.m_readyReasons;
    return *this;
}

// Unregisters in the reverse order of the constructor. The application is asked for only while it
// is initialised, since it may already be gone at this point.
LaserReadyControler::~LaserReadyControler()
{
    if (m_registered) {
        Laser::LaserConfig::instance()->removeLaserStatusListener(this);
        if (m_port) {
            m_port->removePrintErrListener(this);
            m_port->removePrintStatusListener(this);
        }
        if (App::Application::isInitialised()) {
            App::Application& application = App::Application::instance();
            application.removeCloseDocumentListener(this);
            application.removeActiveDocumentListener(this);
            application.removeNewDocumentListener(this);
        }
    }
    forgetSingleton(_p_instance, this);
}

void LaserReadyControler::setReadyReason(int reason, bool on)
{
    // 15 is all four bits together. Values may be combined: setting 3 on a word of 10 gives 11,
    // and clearing 8 from 15 gives 7.
    if (reason < 1 || reason > 15)
        return;
    if (on)
        m_readyReasons |= reason;
    else
        m_readyReasons &= ~reason;
    console()->log("LaserReadyControler::setReadyReason:: %d,%d", reason, on ? 1 : 0);
}

void LaserReadyControler::notifyLaserReady()
{
    Laser::LaserConfig* config = Laser::LaserConfig::instance();
    if (config->ioConfigParams().laserReady().port() <= 0)
        return;
    int required = DocumentReady | NoPrintError | LaserStatusGood | NotPrinting;
    // Without laser status the required word drops from 15 to 11. The comparison below is for
    // equality, so a leftover LaserStatusGood bit would keep the output off: 15 is not 11. That is
    // why the bit is cleared too.
    if (!config->enableLaserStatus()) {
        // Without status reporting the laser's state is unknown, not good.
        required &= ~LaserStatusGood;
        if (m_readyReasons & LaserStatusGood)
            setReadyReason(LaserStatusGood, false);
    }
    const bool ready = (m_readyReasons == required);
    console()->log("LaserReadyControler::notifyLaserReady:: %d,%d", m_readyReasons, ready ? 1 : 0);
    Laser::CmdExecuteWin::executeOutputLaserReady(ready ? 1 : 0);
}

// No document clears the bit. A document without an object, or whose mode() is not 0, leaves the
// bit as it was. With mode() 0 the bit is set unless the static mode is 1 and IgnoreStartMode is
// off. The output is written in every case.
void LaserReadyControler::updateDocumentReady()
{
    Doc::Document* document = App::Application::isInitialised() ? App::Application::instance().activateDocument() : nullptr;
    if (!document) {
        setReadyReason(DocumentReady, false);
    } else if (QSharedPointer<Doc::DocObject> docObject = document->storage()->queryDocObjectDirect()) {
        const Laser::PrintModeParams mode = docObject->printModeData();
        if (mode.mode() == 0)
            setReadyReason(DocumentReady, ignored(IgnoreStartMode) || mode.staticParams().mode() != 1);
    }
    notifyLaserReady();
}

void LaserReadyControler::updateNewDocumentListener(Doc::Document*)
{
    console()->log("LaserReadyControler::updateNewDocumentListener.");
    updateDocumentReady();
}

void LaserReadyControler::updateActiveDocumentListener(Doc::Document*)
{
    console()->log("LaserReadyControler::updateActiveDocumentListener.");
    updateDocumentReady();
}

void LaserReadyControler::updateCloseDocumentListener(Doc::Document*)
{
    console()->log("LaserReadyControler::updateCloseDocumentListener.");
    updateDocumentReady();
    // Must come after the recompute, which may still find an active document and set the bit. The
    // second write then leaves the output off until a later event sets the bit again.
    setReadyReason(DocumentReady, false);
    notifyLaserReady();
}

// The latest error code alone decides the bit, whatever was reported before. NoErr sets it; any
// other code clears it unless its ignore bit is on. With a mask of 16, for example, both speed
// errors count as no error.
void LaserReadyControler::updatePrintErrListener(PrintErr::Err err, const QString&)
{
    console()->log("LaserReadyControler::updatePrintErrListener.");
    bool on = false;
    switch (err) {
    case PrintErr::NoErr: on = true; break;
    case PrintErr::DataUpdateErr1: on = ignored(IgnoreDataUpdateErr1); break;
    case PrintErr::DataUpdateErr2: on = ignored(IgnoreDataUpdateErr2); break;
    case PrintErr::DataUpdateErr4: on = ignored(IgnoreDataUpdateErr4); break;
    case PrintErr::PrintRegionErr: on = ignored(IgnoreRegionErr); break;
    case PrintErr::MarkSpeedTooLow:
    case PrintErr::MarkSpeedTooHigh: on = ignored(IgnoreSpeedErr); break;
    default: on = ignored(IgnoreOtherErr); break;
    }
    setReadyReason(NoPrintError, on);
    notifyLaserReady();
}

void LaserReadyControler::updatePrintStatusListener(PrintStatus::Status status)
{
    console()->log("LaserReadyControler::updatePrintStatusListener.");
    if (status == PrintStatus::Printing) {
        // Sets both bits at once (value 3), whatever earlier events left in them.
        setReadyReason(DocumentReady | NoPrintError, true);
        // If either setting applies, NotPrinting is not cleared and the output can stay on during
        // the run.
        if (!Laser::LaserConfig::instance()->ioConfigParams().keepReadyStartupPrint() && !ignored(IgnoreStartingRun))
            setReadyReason(NotPrinting, false);
        notifyLaserReady();
    } else if (status == PrintStatus::Idle) {
        // The document bit was forced on when printing began, so it is worked out again here; that
        // call also writes the output. Statuses other than Printing and Idle change nothing.
        setReadyReason(NotPrinting, true);
        updateDocumentReady();
    }
}

void LaserReadyControler::updateLaserStatusListener(bool ok, const QString&)
{
    console()->log("LaserReadyControler::updateLaserStatusListener:: %d.", ok ? 1 : 0);
    // With IgnoreLaserStatus a bad status sets the bit as well, but notifyLaserReady() still
    // clears it when status reporting is disabled.
    setReadyReason(LaserStatusGood, ok || ignored(IgnoreLaserStatus));
    notifyLaserReady();
}

} // namespace Print
