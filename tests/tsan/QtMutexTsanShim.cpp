// ThreadSanitizer builds only. Qt 5's QMutex takes its lock inside
// libQt5Core (futexes and uninstrumented atomics), so TSan sees no
// happens-before edge between two threads that use one QMutex and reports
// false races. This file, compiled into every test executable, interposes the
// exported lock entry points, calls Qt's own code and tells TSan about the
// acquire and release. Calls from our code reach these definitions first,
// because symbols of the executable win over those of shared libraries.
// Built as a shared object too, which the process tests preload into the
// programs they start: preloaded symbols win the same way.
#include <QDeadlineTimer>
#include <QMutex>
#include <QWaitCondition>

#include <dlfcn.h>
#include <sanitizer/tsan_interface.h>

namespace {

template <typename Fn>
Fn realFunction(const char* mangled)
{
    void* symbol = dlsym(RTLD_NEXT, mangled);
    if (!symbol)
        __builtin_trap();
    return reinterpret_cast<Fn>(symbol);
}

} // namespace

void QBasicMutex::lockInternal() QT_MUTEX_LOCK_NOEXCEPT
{
    using Fn = void (*)(QBasicMutex*);
    static const Fn real = realFunction<Fn>("_ZN11QBasicMutex12lockInternalEv");
    real(this);
    __tsan_acquire(this);
}

bool QBasicMutex::lockInternal(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using Fn = bool (*)(QBasicMutex*, int);
    static const Fn real = realFunction<Fn>("_ZN11QBasicMutex12lockInternalEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QBasicMutex::unlockInternal() noexcept
{
    using Fn = void (*)(QBasicMutex*);
    static const Fn real = realFunction<Fn>("_ZN11QBasicMutex14unlockInternalEv");
    __tsan_release(this);
    real(this);
}

void QMutex::lock() QT_MUTEX_LOCK_NOEXCEPT
{
    using Fn = void (*)(QMutex*);
    static const Fn real = realFunction<Fn>("_ZN6QMutex4lockEv");
    real(this);
    __tsan_acquire(this);
}

bool QMutex::tryLock(int timeout) QT_MUTEX_LOCK_NOEXCEPT
{
    using Fn = bool (*)(QMutex*, int);
    static const Fn real = realFunction<Fn>("_ZN6QMutex7tryLockEi");
    const bool locked = real(this, timeout);
    if (locked)
        __tsan_acquire(this);
    return locked;
}

void QMutex::unlock() noexcept
{
    using Fn = void (*)(QMutex*);
    static const Fn real = realFunction<Fn>("_ZN6QMutex6unlockEv");
    __tsan_release(this);
    real(this);
}

bool QWaitCondition::wait(QMutex* mutex, QDeadlineTimer deadline)
{
    using Fn = bool (*)(QWaitCondition*, QMutex*, QDeadlineTimer);
    static const Fn real = realFunction<Fn>("_ZN14QWaitCondition4waitEP6QMutex14QDeadlineTimer");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, deadline);
    __tsan_acquire(mutex);
    return woken;
}

bool QWaitCondition::wait(QMutex* mutex, unsigned long time)
{
    using Fn = bool (*)(QWaitCondition*, QMutex*, unsigned long);
    static const Fn real = realFunction<Fn>("_ZN14QWaitCondition4waitEP6QMutexm");
    __tsan_release(mutex);
    const bool woken = real(this, mutex, time);
    __tsan_acquire(mutex);
    return woken;
}
