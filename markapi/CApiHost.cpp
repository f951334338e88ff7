#include "CApiHost.h"

#include "core/CoreFunctions.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QObject>
#include <QThread>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <thread>

namespace Quorvel {

namespace {

thread_local std::string t_lastError;
thread_local int t_callbackDepth = 0;

//! Waiting on the Qt thread's event loop or on a status change, in slices.
constexpr int kWaitSliceMs = 20;

//! Runs the calls handed to the Qt thread. Each call waits in a queue of
//! our own under a std::mutex, and a bare posted event wakes the receiver:
//! neither a queued functor (its slot object is freed by whichever thread
//! drops the last reference, through atomics ThreadSanitizer cannot see in
//! an uninstrumented Qt) nor an event carrying the call (read by our code
//! after Qt handed it over under its own, invisible, mutex).
class CallReceiver : public QObject
{
public:
    void post(std::function<void()> work)
    {
        // Made before the lock is released, so that the Qt thread, which
        // takes the lock before it looks at the event, sees it whole.
        auto* wake = new QEvent(QEvent::User);
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.push_back(std::move(work));
        }
        QCoreApplication::postEvent(this, wake);
    }

    bool event(QEvent* e) override
    {
        // Whatever event arrives, the calls waiting go first, in order.
        std::deque<std::function<void()>> ready;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            ready.swap(m_pending);
        }
        for (std::function<void()>& work : ready)
            work();
        return e->type() == QEvent::User || QObject::event(e);
    }

private:
    std::mutex m_mutex;
    std::deque<std::function<void()>> m_pending; //!< guarded by m_mutex
};

void post(QObject* context, std::function<void()> work)
{
    static_cast<CallReceiver*>(context)->post(std::move(work));
}

} // namespace

struct CApiHost::State {
    std::mutex callbackMutex;
    vxm_status_callback status = nullptr;
    void* statusUser = nullptr;
    vxm_finish_callback finish = nullptr;
    void* finishUser = nullptr;

    //! Lives on the Qt thread; calls are queued to it. Null outside init..shutdown.
    std::atomic<QObject*> context{nullptr};
    std::thread own; //!< the library's own Qt thread, when it runs one
    bool shutDown = false;

    std::mutex waitMutex;
    std::condition_variable statusChanged;
};

CApiHost& CApiHost::instance()
{
    static CApiHost* host = new CApiHost;
    return *host;
}

CApiHost::State* CApiHost::state()
{
    static State* s = new State;
    return s;
}

int CApiHost::answer(int code, const QString& message)
{
    t_lastError = code == VXM_OK ? std::string() : message.toUtf8().toStdString();
    return code;
}

const char* CApiHost::lastError() { return t_lastError.c_str(); }

bool CApiHost::inCallback() { return t_callbackDepth > 0; }

bool CApiHost::onQtThread() const
{
    QObject* context = const_cast<CApiHost*>(this)->state()->context;
    return context && QThread::currentThread() == context->thread();
}

bool CApiHost::startOwnThread()
{
    State* s = state();
    std::promise<void> ready;
    std::future<void> started = ready.get_future();
    s->own = std::thread([s, &ready] {
        static int argc = 1;
        static char name[] = "vxmark";
        static char* argv[] = {name, nullptr};
        QCoreApplication app(argc, argv);
        {
            CallReceiver context;
            s->context = &context;
            ready.set_value();
            app.exec();
            s->context = nullptr;
        }
        // Whatever the stack left to deliver goes before the application.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
    started.wait();
    return s->context != nullptr;
}

int CApiHost::init(const std::function<CResult()>& initOperation)
{
    if (inCallback())
        return answer(VXM_ERR_IN_CALLBACK, QStringLiteral("vxm_init: called from inside a callback"));
    State* s = state();
    if (s->shutDown)
        return answer(VXM_ERR_NOT_INITIALISED,
                      QStringLiteral("vxm_init: the library was shut down; it starts once per process"));
    if (s->context)
        return answer(VXM_OK);
    if (QCoreApplication* app = QCoreApplication::instance()) {
        auto* context = new CallReceiver;
        context->moveToThread(app->thread());
        s->context = context;
    } else if (!startOwnThread()) {
        return answer(VXM_ERR_NO_THREAD, QStringLiteral("vxm_init: the library's Qt thread did not start"));
    }
    return call("vxm_init", initOperation);
}

int CApiHost::shutdown(const std::function<CResult()>& shutdownOperation)
{
    if (inCallback())
        return answer(VXM_ERR_IN_CALLBACK, QStringLiteral("vxm_shutdown: called from inside a callback"));
    State* s = state();
    if (s->shutDown)
        return answer(VXM_OK);
    QObject* context = s->context;
    if (!context)
        return answer(VXM_ERR_NOT_INITIALISED, QStringLiteral("vxm_shutdown: the library is not initialised"));
    const int result = call("vxm_shutdown", shutdownOperation);
    s->shutDown = true;
    if (s->own.joinable()) {
        post(context, [] { QCoreApplication::quit(); });
        s->own.join();
    } else {
        s->context = nullptr;
        // Deleted on its own thread, by an event made there.
        post(context, [context] { context->deleteLater(); });
    }
    return result;
}

int CApiHost::call(const char* function, const std::function<CResult()>& operation)
{
    State* s = state();
    QObject* context = s->context;
    if (!context) {
        return answer(VXM_ERR_NOT_INITIALISED,
                      QStringLiteral("%1: the library is %2").arg(QLatin1String(function))
                          .arg(s->shutDown ? QStringLiteral("shut down") : QStringLiteral("not initialised (call vxm_init first)")));
    }
    CResult result;
    if (QThread::currentThread() == context->thread()) {
        result = operation();
    } else {
        // A posted call and a wait of our own rather than a blocking queued
        // connection: its semaphore is invisible to ThreadSanitizer, these
        // are not.
        std::mutex mutex;
        std::condition_variable ran;
        bool done = false;
        post(context, [&] {
            CResult r = operation();
            std::lock_guard<std::mutex> lock(mutex);
            result = std::move(r);
            done = true;
            ran.notify_one();
        });
        std::unique_lock<std::mutex> lock(mutex);
        ran.wait(lock, [&] { return done; });
    }
    return answer(result.code, result.message);
}

int CApiHost::wait(int timeoutMs, const std::function<bool()>& running)
{
    State* s = state();
    QElapsedTimer clock;
    clock.start();
    for (;;) {
        bool busy = false;
        const int rc = call("vxm_wait", [&] {
            busy = running();
            return CResult{};
        });
        if (rc != VXM_OK)
            return rc;
        if (!busy)
            return answer(VXM_OK);
        const qint64 left = timeoutMs < 0 ? kWaitSliceMs : timeoutMs - clock.elapsed();
        if (left <= 0)
            return answer(VXM_ERR_TIMEOUT, QStringLiteral("vxm_wait: the run is still going after %1 ms").arg(timeoutMs));
        const int slice = static_cast<int>(qMin<qint64>(left, kWaitSliceMs));
        if (onQtThread()) {
            Core::processAppEvent(slice);
        } else {
            std::unique_lock<std::mutex> lock(s->waitMutex);
            s->statusChanged.wait_for(lock, std::chrono::milliseconds(slice));
        }
    }
}

void CApiHost::setStatusCallback(vxm_status_callback callback, void* user)
{
    State* s = state();
    std::lock_guard<std::mutex> lock(s->callbackMutex);
    s->status = callback;
    s->statusUser = callback ? user : nullptr;
}

void CApiHost::setFinishCallback(vxm_finish_callback callback, void* user)
{
    State* s = state();
    std::lock_guard<std::mutex> lock(s->callbackMutex);
    s->finish = callback;
    s->finishUser = callback ? user : nullptr;
}

void CApiHost::callStatus(int status)
{
    State* s = state();
    vxm_status_callback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(s->callbackMutex);
        callback = s->status;
        user = s->statusUser;
    }
    if (callback) {
        ++t_callbackDepth;
        callback(user, status);
        --t_callbackDepth;
    }
    {
        std::lock_guard<std::mutex> lock(s->waitMutex);
    }
    s->statusChanged.notify_all();
}

void CApiHost::callFinish(int mark, const QByteArray& contents, int result)
{
    State* s = state();
    vxm_finish_callback callback;
    void* user;
    {
        std::lock_guard<std::mutex> lock(s->callbackMutex);
        callback = s->finish;
        user = s->finishUser;
    }
    if (!callback)
        return;
    ++t_callbackDepth;
    callback(user, mark, contents.constData(), result);
    --t_callbackDepth;
}

bool isValidUtf8(const char* text)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        const unsigned char c = *p;
        int follow = 0;
        unsigned int code = 0;
        unsigned int least = 0;
        if (c < 0x80) {
            ++p;
            continue;
        } else if ((c & 0xE0) == 0xC0) {
            follow = 1, code = c & 0x1F, least = 0x80;
        } else if ((c & 0xF0) == 0xE0) {
            follow = 2, code = c & 0x0F, least = 0x800;
        } else if ((c & 0xF8) == 0xF0) {
            follow = 3, code = c & 0x07, least = 0x10000;
        } else {
            return false;
        }
        ++p;
        for (int i = 0; i < follow; ++i, ++p) {
            if ((*p & 0xC0) != 0x80) // also the terminating NUL
                return false;
            code = (code << 6) | (*p & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
            return false;
    }
    return true;
}

int copyOut(const QByteArray& bytes, char* buf, size_t capacity, size_t* needed)
{
    const size_t size = static_cast<size_t>(bytes.size());
    *needed = size + 1;
    if (capacity >= size + 1) {
        std::memcpy(buf, bytes.constData(), size);
        buf[size] = '\0';
        return VXM_OK;
    }
    if (buf && capacity > 0) {
        // As much as fits, never half a character.
        size_t n = capacity - 1;
        while (n > 0 && (static_cast<unsigned char>(bytes[static_cast<int>(n)]) & 0xC0) == 0x80)
            --n;
        std::memcpy(buf, bytes.constData(), n);
        buf[n] = '\0';
    }
    return VXM_ERR_BUFFER_TOO_SMALL;
}

} // namespace Quorvel
