/*
 * Passes the board's document requests on to listeners through one process-wide instance. A
 * backend's post() finds the instance and calls the listeners directly, in the posting thread,
 * under the same mutex that guards creation and deletion. init() has to come before the first
 * request, because a request that finds no instance is dropped and reported as false.
 */
#include "laser/CmdRequestDocWin.h"

#include "laser/RequestDocumentListener.h"

#include <mutex>

namespace Laser {

namespace {

// Guards _p_instance and the instance's members; held during deliveries.
std::recursive_mutex& requestMutex()
{
    // Recursive because the members lock again while their caller already holds it: post() calls
    // requestDocument(), destruct() runs the destructor, and a listener may call back in.
    static std::recursive_mutex mutex;
    return mutex;
}

} // namespace

CmdRequestDocWin* CmdRequestDocWin::_p_instance = nullptr;

void CmdRequestDocWin::init()
{
    // Registering the type by name lets Qt carry it in queued signal connections.
    qRegisterMetaType<Laser::DocumentSerialNumber>("Laser::DocumentSerialNumber");
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    if (!_p_instance)
        _p_instance = new CmdRequestDocWin();
}

CmdRequestDocWin* CmdRequestDocWin::instance()
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    return _p_instance;
}

void CmdRequestDocWin::destruct()
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    delete _p_instance; // the destructor clears _p_instance
}

bool CmdRequestDocWin::post(const DocumentSerialNumber& serial)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    if (!_p_instance)
        return false;
    _p_instance->requestDocument(serial);
    return true;
}

CmdRequestDocWin::~CmdRequestDocWin()
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    // Clearing the pointer here also covers a plain delete of the instance, after which init() can
    // make a new one.
    if (_p_instance == this)
        _p_instance = nullptr;
}

void CmdRequestDocWin::addRequestDocumentListener(RequestDocumentListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    if (listener && !m_listeners.contains(listener))
        m_listeners.append(listener);
}

void CmdRequestDocWin::removeRequestDocumentListener(RequestDocumentListener* listener)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    m_listeners.removeAll(listener);
}

void CmdRequestDocWin::requestDocument(const DocumentSerialNumber& serial)
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    // Counted before the listeners are called and even when there are none.
    ++m_requestCount;
    // A copy: listeners may add or remove listeners while being called.
    const QList<RequestDocumentListener*> listeners = m_listeners;
    for (RequestDocumentListener* listener : listeners) {
        // Skips a listener that an earlier one removed during this request, since it may already
        // be deleted. One added meanwhile is first called on the next request.
        if (m_listeners.contains(listener))
            listener->updateRequestDocumentListener(serial);
    }
}

int CmdRequestDocWin::requestCount() const
{
    std::lock_guard<std::recursive_mutex> lock(requestMutex());
    return m_requestCount;
}

} // namespace Laser
