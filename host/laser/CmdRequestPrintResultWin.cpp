#include "laser/CmdRequestPrintResultWin.h"

#include "laser/PrintResultNotifier.h"

#include <QMetaType>
#include <QMutexLocker>
#include <QRecursiveMutex>

namespace Laser {

namespace {

// Guards _p_instance and the instance's members; held during deliveries.
QRecursiveMutex& requesterMutex()
{
    static QRecursiveMutex mutex;
    return mutex;
}

} // namespace

CmdRequestPrintResultWin* CmdRequestPrintResultWin::_p_instance = nullptr;

void CmdRequestPrintResultWin::init()
{
    qRegisterMetaType<Laser::PrintResultData>("Laser::PrintResultData");
    QMutexLocker lock(&requesterMutex());
    if (!_p_instance)
        _p_instance = new CmdRequestPrintResultWin();
}

CmdRequestPrintResultWin* CmdRequestPrintResultWin::instance()
{
    QMutexLocker lock(&requesterMutex());
    return _p_instance;
}

void CmdRequestPrintResultWin::destruct()
{
    QMutexLocker lock(&requesterMutex());
    delete _p_instance; // the destructor clears _p_instance
}

bool CmdRequestPrintResultWin::post(const PrintResultData& result)
{
    QMutexLocker lock(&requesterMutex());
    if (!_p_instance)
        return false;
    _p_instance->deliver(result);
    return true;
}

void CmdRequestPrintResultWin::postPrintCountBase(int count)
{
    QMutexLocker lock(&requesterMutex());
    if (_p_instance)
        _p_instance->setPrintCountBase(count);
}

CmdRequestPrintResultWin::~CmdRequestPrintResultWin()
{
    QMutexLocker lock(&requesterMutex());
    if (_p_instance == this)
        _p_instance = nullptr;
}

void CmdRequestPrintResultWin::appendListener(PrintResultNotifier* listener)
{
    QMutexLocker lock(&requesterMutex());
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void CmdRequestPrintResultWin::removeListener(PrintResultNotifier* listener)
{
    QMutexLocker lock(&requesterMutex());
    m_listeners.removeAll(listener);
}

void CmdRequestPrintResultWin::setNotifyIgnored(bool ignored)
{
    QMutexLocker lock(&requesterMutex());
    m_notifyIgnored = ignored;
}

bool CmdRequestPrintResultWin::isNotifyIgnored() const
{
    QMutexLocker lock(&requesterMutex());
    return m_notifyIgnored;
}

int CmdRequestPrintResultWin::printFinishedCount() const
{
    QMutexLocker lock(&requesterMutex());
    return m_finishedCount;
}

void CmdRequestPrintResultWin::resetFinishedCount()
{
    QMutexLocker lock(&requesterMutex());
    m_finishedCount = 0;
}

void CmdRequestPrintResultWin::setPrintCountBase(int count)
{
    QMutexLocker lock(&requesterMutex());
    m_printCountBase = count;
}

void CmdRequestPrintResultWin::deliver(const PrintResultData& result)
{
    QMutexLocker lock(&requesterMutex());
    // A falling count means the board's counter was restarted: no marks, new base.
    if (result.printCount() > m_printCountBase)
        m_finishedCount += result.printCount() - m_printCountBase;
    m_printCountBase = result.printCount();
    m_lastResult = result;
    if (m_notifyIgnored)
        return;
    // A copy: listeners may add or remove listeners while being called.
    const QList<PrintResultNotifier*> listeners = m_listeners;
    for (PrintResultNotifier* listener : listeners) {
        if (m_listeners.contains(listener))
            listener->updatePrintResultNotifier(result);
    }
}

PrintResultData CmdRequestPrintResultWin::lastResult() const
{
    QMutexLocker lock(&requesterMutex());
    return m_lastResult;
}

} // namespace Laser
