/*
 * Turns the board's result records into a count of finished marks and passes them on to listeners.
 * A record enters through post() and is counted against the last known board counter, stored, and
 * then handed out in the posting thread. The whole path runs under one recursive mutex, which also
 * guards the instance's lifetime. Records and count bases that arrive while there is no instance
 * are dropped.
 */
#include "laser/CmdRequestPrintResultWin.h"

#include "laser/PrintResultNotifier.h"

#include <QMetaType>
#include <mutex>

namespace Laser {

namespace {

// Guards _p_instance and the instance's members; held during deliveries.
std::recursive_mutex& requesterMutex()
{
    // Recursive because post() holds it while deliver() locks again, as do destruct() and the
    // destructor, and because listeners may call members from inside a delivery.
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

CmdRequestPrintResultWin* CmdRequestPrintResultWin::_p_instance = nullptr;

void CmdRequestPrintResultWin::init()
{
    qRegisterMetaType<Laser::PrintResultData>("Laser::PrintResultData");
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    if (!_p_instance)
        _p_instance = new CmdRequestPrintResultWin();
}

CmdRequestPrintResultWin* CmdRequestPrintResultWin::instance()
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    return _p_instance;
}

void CmdRequestPrintResultWin::destruct()
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    delete _p_instance; // the destructor clears _p_instance
}

bool CmdRequestPrintResultWin::post(const PrintResultData& result)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    if (!_p_instance)
        return false;
    _p_instance->deliver(result);
    return true;
}

// Does nothing without an instance; a later init() starts with a base of 0.
void CmdRequestPrintResultWin::postPrintCountBase(int count)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    if (_p_instance)
        _p_instance->setPrintCountBase(count);
}

CmdRequestPrintResultWin::~CmdRequestPrintResultWin()
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    if (_p_instance == this)
        _p_instance = nullptr;
}

void CmdRequestPrintResultWin::appendListener(PrintResultNotifier* listener)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void CmdRequestPrintResultWin::removeListener(PrintResultNotifier* listener)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    m_listeners.removeAll(listener);
}

// Affects the listener calls only: the finished count, the base and the last result keep following
// the records.
void CmdRequestPrintResultWin::setNotifyIgnored(bool ignored)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    m_notifyIgnored = ignored;
}

bool CmdRequestPrintResultWin::isNotifyIgnored() const
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    return m_notifyIgnored;
}

int CmdRequestPrintResultWin::printFinishedCount() const
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    return m_finishedCount;
}

// The base stays as it is, so the next record adds only its rise since the last one, not the
// board's whole count.
void CmdRequestPrintResultWin::resetFinishedCount()
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    m_finishedCount = 0;
}

// Leaves the finished count untouched; only the point from which the next rise is measured moves.
void CmdRequestPrintResultWin::setPrintCountBase(int count)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    m_printCountBase = count;
}

// Adds the rise of the board's counter to the total. With a base of 10, a record of 13 adds 3; a
// following 2 adds nothing and becomes the base, and a 5 after that adds 3 again. A repeated count
// adds nothing.
void CmdRequestPrintResultWin::deliver(const PrintResultData& result)
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    // A falling count means the board's counter was restarted: no marks, new base.
    if (result.printCount() > m_printCountBase)
        m_finishedCount += result.printCount() - m_printCountBase;
    m_printCountBase = result.printCount();
    // Stored before the listeners run, so one that asks for lastResult() or printFinishedCount()
    // already sees this record included.
    m_lastResult = result;
    if (m_notifyIgnored)
        return;
    // A copy: listeners may add or remove listeners while being called.
    const QList<PrintResultNotifier*> listeners = m_listeners;
    for (PrintResultNotifier* listener : listeners) {
        // Looks in the live list again, because a listener removed by an earlier one may no longer
        // exist.
        if (m_listeners.contains(listener))
            listener->updatePrintResultNotifier(result);
    }
}

PrintResultData CmdRequestPrintResultWin::lastResult() const
{
    std::lock_guard<std::recursive_mutex> lock(requesterMutex());
    return m_lastResult;
}

} // namespace Laser
