#pragma once

#include "core/CoreExport.h"

#include <QAtomicInt>

class QObject;

namespace Core {

// One-shot delayed slot calls delivered in the receiver's thread.
// Safe to call from any thread; the only state is an atomic flag.
class VXCORE_EXPORT SingleTimerCall
{
public:
    static SingleTimerCall* instance();

    // True when delayed calls can be made (an application object exists and
    // the service has not been switched off); callers fall back to a direct
    // signal otherwise.
    bool enable() const;
    void setEnabled(bool enabled);

    // Calls `slot` (SLOT() notation, e.g. "1slotOnStopPrint()", a slot without
    // arguments) on `receiver` once, after `ms` milliseconds, from the event
    // loop of the receiver's thread, also when called from another thread.
    // A receiver deleted before the time passes gets no call. A null receiver
    // or an unknown slot is logged as a warning and ignored.
    static void singleShot(int ms, const QObject* receiver, const char* slot);

    SingleTimerCall(const SingleTimerCall&) = delete;
    SingleTimerCall& operator=(const SingleTimerCall&) = delete;

private:
    SingleTimerCall() = default;
    QAtomicInt m_enabled {1};
};

} // namespace Core
