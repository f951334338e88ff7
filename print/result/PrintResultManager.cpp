/*
 * Compares each result record with the last one stored and derives from the difference how many
 * marks were finished, whether a key event took place and which extra counters moved. The
 * comparison runs in the thread that brings the record, under m_stateMutex, and puts counts and
 * keys into queues. Zero-delay timer calls then take one entry at a time and notify the listeners
 * with the mutex released. Counts carry the number of the run they belong to, so those of an ended
 * run are dropped on delivery.
 */
#include "print/result/PrintResultManager.h"

#include "core/ConsoleSingleton.h"
#include "core/OuterKey.h"
#include "core/Settings.h"
#include "core/SingleTimerCall.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/ExtendMoveResult.h"
#include "laser/LaserConfig.h"
#include "laser/LaserStatusControler.h"
#include "print/PrintSingleton.h"
#include "print/terminal/OuterKeyStatusListener.h"
#include "print/terminal/PrintCounterListener.h"
#include "print/terminal/PrintResultListener.h"

#include <QMetaType>

namespace Print {

PrintResultManager* PrintResultManager::_p_instance = nullptr;

namespace {

// True while a held start key is being tracked. It persists between records and decides how the
// next one is read.
const Core::SettingKey& startKeyStateKey = Core::RunValue::startPrintOuterKeyState;

// A key status of none of these kinds causes no key delivery, except while a start key is held.
bool isKeyEvent(int key)
{
    return Core::isStartPrintOuterKey(key) || Core::isStopPrintOuterKey(key) || Core::isStartInfraredPreviewOuterKey(key)
        || Core::isExtendOuterKey(key) || Core::isTriggerInputKey(key);
}

//! The start key starts a run while it is held (and its release stops it).
bool keyHeldStartMode()
{
    return Laser::LaserConfig::instance()->ioConfigParams().keyPressStartMarkMode() == 1;
}

} // namespace

void PrintResultManager::init()
{
    initSingleton(_p_instance, [] { return new PrintResultManager(nullptr); });
}

void PrintResultManager::destruct()
{
    destructSingleton(_p_instance);
}

PrintResultManager* PrintResultManager::instance()
{
    return _p_instance;
}

PrintResultManager::PrintResultManager(QObject* parent)
    : QObject(parent)
{
    // Registers the record type by name so that it can travel in queued signal and slot calls.
    qRegisterMetaType<Laser::PrintResultData>("Laser::PrintResultData");
    Laser::CmdRequestPrintResultWin::init();
    m_requester = Laser::CmdRequestPrintResultWin::instance();
    // The cast picks one of the two notifier bases. Removal uses the same cast so that the same
    // pointer is looked for.
    m_requester->appendListener(static_cast<Laser::PrintResultNotifier*>(this));
    m_extendMoveResult = new Laser::ExtendMoveResult(this);
    m_extendMoveResult->appendListener(static_cast<Laser::ExtendMoveResultNotifier*>(this));
    // Set here already, so code that calls instance() before init() has returned finds the
    // manager.
    _p_instance = this;
    connect(&m_simulateTimer, &QTimer::timeout, this, &PrintResultManager::slotOnSimulateTimeout);
}

PrintResultManager::~PrintResultManager()
{
    // The child object is deleted only in the QObject destructor, after this class's part is gone,
    // so it must stop calling back before that.
    m_extendMoveResult->removeListener(static_cast<Laser::ExtendMoveResultNotifier*>(this));
    // The stored pointer is used only if it is still the current requester; otherwise the object
    // behind it may no longer exist.
    if (Laser::CmdRequestPrintResultWin::instance() == m_requester && m_requester)
        m_requester->removeListener(static_cast<Laser::PrintResultNotifier*>(this));
    forgetSingleton(_p_instance, this);
}

// --- registries -------------------------------------------------------------

void PrintResultManager::addPrintCounterListener(PrintCounterListener* l) { m_printCounterListeners.add(l); }
void PrintResultManager::prependPrintCounterListener(PrintCounterListener* l) { m_printCounterListeners.prepend(l); }
void PrintResultManager::addPrintResultListener(PrintResultListener* l) { m_printResultListeners.add(l); }
void PrintResultManager::addOuterKeyStatusListener(OuterKeyStatusListener* l) { m_outerKeyStatusListeners.prepend(l); }

void PrintResultManager::removePrintCounterListener(PrintCounterListener* l) { m_printCounterListeners.remove(l); }
void PrintResultManager::removePrintResultListener(PrintResultListener* l) { m_printResultListeners.remove(l); }
void PrintResultManager::removeOuterKeyStatusListener(OuterKeyStatusListener* l) { m_outerKeyStatusListeners.remove(l); }

void PrintResultManager::notifyPrintCounterListener(int count)
{
    m_printCounterListeners.notify([count](PrintCounterListener* l) { l->updatePrintCounterListener(count); });
}

void PrintResultManager::notifyPrintResultListener(const Laser::PrintResultData& result)
{
    m_printResultListeners.notify([&result](PrintResultListener* l) { l->updatePrintResultListener(result); });
}

void PrintResultManager::notifyOuterKeyStatusListener(int keyStatus)
{
    Core::ConsoleSingleton::instance()->log("PrintResultManager::notifyOuterKeyStatusListener:: %d", keyStatus);
    m_outerKeyStatusListeners.notify([keyStatus](OuterKeyStatusListener* l) { l->updateOuterKeyStatusListener(keyStatus); });
}

// --- stored state -----------------------------------------------------------

Laser::PrintResultData PrintResultManager::resultData() const
{
    // Copies under the lock, so the caller gets one whole record even while a new one is arriving.
    QMutexLocker lock(&m_stateMutex);
    return m_resultData;
}

Laser::ExtendMoveResultData PrintResultManager::extendMoveResultData() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_extendMoveResultData;
}

bool PrintResultManager::isSpecialCountChanged() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_specialCountChanged;
}

bool PrintResultManager::isExtendAxisMoveChanged() const
{
    QMutexLocker lock(&m_stateMutex);
    return m_extendAxisMoveChanged;
}

void PrintResultManager::resetSpecialCount()
{
    QMutexLocker lock(&m_stateMutex);
    m_specialCountChanged = false;
}

void PrintResultManager::resetExtendAxisMove()
{
    QMutexLocker lock(&m_stateMutex);
    m_extendAxisMoveChanged = false;
}

// The next difference is taken from this value. If 50 is stored and the board restarts at 0, a
// record of 1 would give -49 and count nothing; after a reset to 0 it gives 1.
void PrintResultManager::resetPrintCount(int count)
{
    QMutexLocker lock(&m_stateMutex);
    m_resultData.setPrintCount(count);
}

// Runs before the status becomes Printing. setPrintStatus() then finds counting already on and
// keeps the number, so marks finished in between belong to the same run.
void PrintResultManager::beginRun()
{
    QMutexLocker lock(&m_stateMutex);
    ++m_runNumber;
    m_runCounting = true;
}

void PrintResultManager::setPrintStatus(PrintStatus::Status status)
{
    QMutexLocker lock(&m_stateMutex);
    m_printStatus = status;
    if (status != PrintStatus::Printing) {
        m_runCounting = false;
    } else if (!m_runCounting) {
        // Printing without a run begun (a host setting the status itself).
        ++m_runNumber;
        m_runCounting = true;
    }
}

// Affects print result records only; extended move results keep arriving.
void PrintResultManager::setEnable(bool on)
{
    if (on)
        m_requester->appendListener(static_cast<Laser::PrintResultNotifier*>(this));
    else
        m_requester->removeListener(static_cast<Laser::PrintResultNotifier*>(this));
}

bool PrintResultManager::isEnable()
{
    return true;
}

void PrintResultManager::setEnableSimulate(bool on) { m_simulateEnabled = on; }

// Has an effect only if simulation is enabled. Each 2000 ms the timer then reports one finished
// mark.
void PrintResultManager::startSimulate()
{
    if (!m_simulateEnabled)
        return;
    m_simulateTimer.setInterval(2000);
    m_simulateTimer.start();
}

void PrintResultManager::stopSimulate() { m_simulateTimer.stop(); }
bool PrintResultManager::isSimulating() const { return m_simulateTimer.isActive(); }

// --- records ----------------------------------------------------------------

void PrintResultManager::updatePrintResultNotifier(const Laser::PrintResultData& result)
{
    // A direct call, so the record is processed in the thread that delivers it.
    slotOnPrintResultChanged(result);
}

// Call with m_stateMutex held, as slotOnPrintResultChanged() does. It must not lock the mutex
// itself, because a QMutex is not recursive by default.
void PrintResultManager::scheduleKeyStatus(int key)
{
    m_pendingKeyStatus.enqueue(key);
    Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnNotifyOuterKeyStatus()));
}

void PrintResultManager::slotOnPrintResultChanged(const Laser::PrintResultData& result)
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    Core::Settings* settings = Core::Settings::instance();

    // Records are processed one at a time; the lock also covers the baseline
    // that resetPrintCount() may move from the main thread.
    QMutexLocker lock(&m_stateMutex);
    const Laser::PrintResultData old = m_resultData;
    console->log("PrintResultManager::slotOnPrintResultChanged: %d,%d,%d,%d", result.printCount(), old.printCount(),
                 result.specialCount(), old.specialCount());

    Laser::LaserStatusControler* statusControler = Laser::LaserStatusControler::instance();
    // Returns before anything is stored, so the old baseline stays. With 10 stored, a record of 11
    // that ends here and a following 12 give a difference of 2.
    if (statusControler && statusControler->asyncNotifyLaserStatusListener(result.status()))
        return;

    int key = result.keyStatus();
    const int delta = result.printCount() - old.printCount();
    // Bit 2 of the key status is the lock: 4 sets it, 3 does not.
    settings->setRunValue(Core::RunValue::ioForbidMarkLock, ((key >> 2) & 1) != 0);
    // Read once before the code below changes the stored value, so all later decisions use the
    // state from before this record. A value that was never set counts as not held.
    const bool held = settings->hasRunValue(startKeyStateKey) && settings->runValue(startKeyStateKey).toBool();

    // With any difference but 1, a key takes precedence and the method returns without storing the
    // record. Its marks are not lost: with 10 stored, a record of 12 carrying a stop key queues
    // only the key, and a following 12 without a key gives a difference of 2.
    if (delta != 1) {
        const bool start = Core::isStartPrintOuterKey(key);
        if (held) {
            // The start key was held and is now released: tracking ends and the key goes out
            // marked as a stop.
            if (!start) {
                settings->setRunValue(startKeyStateKey, false);
                Core::setStopPrintOuterKey(key, true);
                console->warning("PrintResultManager::slotOnPrintResultChanged:: send stop print outer key.");
            }
            scheduleKeyStatus(key);
            return;
        }
        if (isKeyEvent(key)) {
            if (start)
                settings->setRunValue(startKeyStateKey, keyHeldStartMode());
            scheduleKeyStatus(key);
            return;
        }
    }

    // A count belongs to the run that was counting when its record came
    // (the run begins just before marking is switched on, so a first mark
    // finished during the switch counts); it is delivered only while that
    // run is still the one printing.
    if (delta > 0) {
        // Several marks in one record stay one entry, for example 3. Run 0 means no run was
        // counting; delivery drops such an entry.
        m_pendingPrintCounts.enqueue(PendingCount{delta, m_runCounting ? m_runNumber : 0});
        Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnNotifyPrintCounter()));
    }

    // Also reached with a difference of 0 or less. If the board's count falls from 100 to 0,
    // nothing is counted, but 0 becomes the new baseline. Both flags describe this record against
    // the previous one.
    m_specialCountChanged = old.specialCount() != result.specialCount();
    m_extendAxisMoveChanged = old.extendAxisMoveCount() != result.extendAxisMoveCount();
    m_resultData = result;
    Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnNotifyPrintResult()));

    // With a held key only a difference of exactly 1 gets this far. The mark has been counted
    // above, and the release still has to go out as a stop.
    if (held && !Core::isStartPrintOuterKey(key)) {
        settings->setRunValue(startKeyStateKey, false);
        Core::setStopPrintOuterKey(key, true);
        scheduleKeyStatus(key);
    } else if (!held && delta == 1 && isKeyEvent(key)) {
        // A key in the record of exactly one finished mark: counted above,
        // and the key goes out as it would with any other difference.
        if (Core::isStartPrintOuterKey(key))
            settings->setRunValue(startKeyStateKey, keyHeldStartMode());
        scheduleKeyStatus(key);
    }
}

void PrintResultManager::slotOnNotifyPrintCounter()
{
    PendingCount pending{0, 0};
    bool current = false;
    {
        // The lock ends before the listeners are called, so they can use methods of this class
        // that lock the mutex themselves.
        QMutexLocker lock(&m_stateMutex);
        if (m_pendingPrintCounts.isEmpty())
            return;
        pending = m_pendingPrintCounts.dequeue();
        // An entry tagged with run 3 is dropped once beginRun() has moved on to 4, or when
        // printing has stopped. It has left the queue either way, so each timer call still matches
        // one entry.
        current = pending.run != 0 && pending.run == m_runNumber && m_runCounting && m_printStatus == PrintStatus::Printing;
    }
    if (current)
        notifyPrintCounterListener(pending.count);
}

void PrintResultManager::slotOnNotifyPrintResult()
{
    // Reads the stored record at delivery time. If two records arrive before the first call runs,
    // both calls pass on the newer one.
    notifyPrintResultListener(resultData());
}

void PrintResultManager::slotOnNotifyOuterKeyStatus()
{
    int key = 0;
    {
        QMutexLocker lock(&m_stateMutex);
        if (m_pendingKeyStatus.isEmpty())
            return;
        key = m_pendingKeyStatus.dequeue();
    }
    Core::ConsoleSingleton::instance()->log("PrintResultManager::slotOnNotifyOuterKeyStatus:: %d", key);
    notifyOuterKeyStatusListener(key);
}

void PrintResultManager::slotOnSimulateTimeout()
{
    // Goes straight to the listeners, past the queue and the run check, so simulated marks are
    // reported without a run.
    notifyPrintCounterListener(1);
}

// Stores the data for extendMoveResultData(). It does not touch m_extendAxisMoveChanged, which
// comes from the print result records.
void PrintResultManager::updateExtendMoveResultNotifier(const Laser::ExtendMoveResultData& data)
{
    {
        QMutexLocker lock(&m_stateMutex);
        m_extendMoveResultData = data;
    }
    Core::SingleTimerCall::singleShot(0, this, SLOT(slotOnNotifyExtendMoveResult()));
}

void PrintResultManager::slotOnNotifyExtendMoveResult() {}

} // namespace Print
