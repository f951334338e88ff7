#include "core/SingleTimerCall.h"

#include "core/ConsoleSingleton.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>
#include <QTimer>

namespace Core {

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
    const char* signature = (*slot >= '0' && *slot <= '9') ? slot + 1 : slot;
    const QByteArray normalized = QMetaObject::normalizedSignature(signature);
    const int open = normalized.indexOf('(');
    if (open <= 0 || receiver->metaObject()->indexOfMethod(normalized.constData()) < 0) {
        ConsoleSingleton::instance()->warning("SingleTimerCall::singleShot: unknown slot %s.", signature);
        return;
    }
    const QByteArray name = normalized.left(open);
    QObject* target = const_cast<QObject*>(receiver);
    const int delay = ms < 0 ? 0 : ms;

    // Runs in the receiver's thread: the timer belongs to that thread and the
    // call comes from its event loop.
    auto start = [target, name, delay]() {
        QPointer<QObject> guard(target);
        QTimer::singleShot(delay, target, [guard, name]() {
            if (guard)
                QMetaObject::invokeMethod(guard.data(), name.constData(), Qt::DirectConnection);
        });
    };
    if (receiver->thread() == QThread::currentThread())
        start();
    else
        QMetaObject::invokeMethod(target, start, Qt::QueuedConnection);
}

} // namespace Core
