#include "core/SingleTimerCall.h"

#include "core/ConsoleSingleton.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <mutex>

namespace Core {

namespace {

// One delayed call handed over from another thread.
struct PendingCall {
    QPointer<QObject> receiver;
    QByteArray member; // SLOT() form, with its code digit
    int ms = 0;
};

} // namespace

// Starts, in the main thread, the timers of calls made from other threads.
// Lives in the main thread; m_pending is guarded by m_mutex. Calls are posted
// to it by name so that no data of ours crosses threads outside the lock.
class SingleTimerDispatcher : public QObject
{
    Q_OBJECT
public:
    void post(PendingCall call)
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_pending.append(std::move(call));
        }
        QMetaObject::invokeMethod(this, "drain", Qt::QueuedConnection);
    }

private:
    Q_INVOKABLE void drain()
    {
        QList<PendingCall> calls;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            calls.swap(m_pending);
        }
        for (const PendingCall& call : calls) {
            // A receiver in another thread gets the call through a queued
            // connection, so it still runs in that thread's event loop; a
            // receiver deleted meanwhile gets none.
            if (call.receiver)
                QTimer::singleShot(call.ms, call.receiver.data(), call.member.constData());
        }
    }

    std::mutex m_mutex;
    QList<PendingCall> m_pending;
};

namespace {

SingleTimerDispatcher* dispatcher()
{
    // Kept for the whole process; created and moved to the main thread on
    // first use.
    static SingleTimerDispatcher* d = [] {
        auto* created = new SingleTimerDispatcher;
        if (QCoreApplication* app = QCoreApplication::instance())
            created->moveToThread(app->thread());
        return created;
    }();
    return d;
}

// Creates the dispatcher in the main thread while the application object is
// built. Created lazily by the first call from another thread, its QObject
// data would be written there and read by the main thread's event loop with
// no ordering a race detector can see.
void createDispatcher()
{
    dispatcher();
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(createDispatcher)

SingleTimerCall* SingleTimerCall::instance()
{
    static SingleTimerCall call;
    return &call;
}

bool SingleTimerCall::enable() const
{
    return m_enabled.loadAcquire() != 0 && QCoreApplication::instance() != nullptr;
}

void SingleTimerCall::setEnabled(bool enabled)
{
    m_enabled.storeRelease(enabled ? 1 : 0);
}

void SingleTimerCall::singleShot(int ms, const QObject* receiver, const char* slot)
{
    if (!receiver || !slot || !*slot) {
        ConsoleSingleton::instance()->warning("SingleTimerCall::singleShot: no receiver or slot.");
        return;
    }
    // SLOT() strings start with a code digit, then the signature.
    const bool coded = *slot >= '0' && *slot <= '9';
    const char* signature = coded ? slot + 1 : slot;
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    if (normalized.indexOf('(') <= 0 || receiver->metaObject()->indexOfMethod(normalized.constData()) < 0) {
        ConsoleSingleton::instance()->warning("SingleTimerCall::singleShot: unknown slot %s.", signature);
        return;
    }
    const QByteArray member = QByteArray(coded ? QByteArray(1, *slot) : QByteArray("1")) + normalized;
    const int delay = ms < 0 ? 0 : ms;

    QThread* current = QThread::currentThread();
    QCoreApplication* app = QCoreApplication::instance();
    if (receiver->thread() == current || (app && app->thread() == current)) {
        // The timer runs in this thread, which has an event loop; Qt queues
        // the call to the receiver's thread when that is another one.
        QTimer::singleShot(delay, receiver, member.constData());
        return;
    }
    if (!app) {
        ConsoleSingleton::instance()->warning("SingleTimerCall::singleShot: no application object.");
        return;
    }
    dispatcher()->post(PendingCall {QPointer<QObject>(const_cast<QObject*>(receiver)), member, delay});
}

} // namespace Core

#include "SingleTimerCall.moc"
