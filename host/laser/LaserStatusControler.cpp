#include "laser/LaserStatusControler.h"

#include "laser/LaserConfig.h"

#include <QCoreApplication>
#include <QList>
#include <QPair>
#include <QStringList>
#include <QThread>

#include <mutex>

namespace Laser {

namespace {

LaserStatusControler& builtInControler()
{
    static LaserStatusControler controler;
    return controler;
}

std::atomic<LaserStatusControler*>& currentControler()
{
    static std::atomic<LaserStatusControler*> current{&builtInControler()};
    return current;
}

// Notifications on their way to the main thread. They are handed over under
// this std::mutex, not inside the posted call: ThreadSanitizer cannot see
// the ordering of Qt's event queue and would report the captured values.
struct PendingNotifications {
    std::mutex mutex;
    QList<QPair<bool, QString>> calls; // guarded by mutex
};

PendingNotifications& pending()
{
    static PendingNotifications p;
    return p;
}

void deliverPending()
{
    QList<QPair<bool, QString>> calls;
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        calls.swap(pending().calls);
    }
    for (const auto& call : calls)
        LaserConfig::instance()->notifyLaserStatusListeners(call.first, call.second);
}

} // namespace

LaserStatusControler::LaserStatusControler() = default;
LaserStatusControler::~LaserStatusControler() = default;

LaserStatusControler* LaserStatusControler::instance()
{
    return currentControler().load();
}

void LaserStatusControler::setInstance(LaserStatusControler* controller)
{
    currentControler().store(controller);
}

void LaserStatusControler::resetInstance()
{
    currentControler().store(&builtInControler());
}

bool LaserStatusControler::asyncNotifyLaserStatusListener(int status)
{
    if (m_lastStatus.exchange(status) == status)
        return false;
    const bool ok = status == 0;
    const QString message = statusText(status);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app) {
        LaserConfig::instance()->notifyLaserStatusListeners(ok, message);
        return false;
    }
    // Listeners run on the main thread, after the caller has returned, in
    // the order of the changes.
    {
        std::lock_guard<std::mutex> lock(pending().mutex);
        pending().calls.append(qMakePair(ok, message));
    }
    QMetaObject::invokeMethod(app, [] { deliverPending(); }, Qt::QueuedConnection);
    return false;
}

QString LaserStatusControler::statusText(int status)
{
    if (status == 0)
        return QStringLiteral("laser ok");
    QStringList alarms;
    if (status & OverTemperature)
        alarms << QStringLiteral("over temperature");
    if (status & PowerSupplyFault)
        alarms << QStringLiteral("power supply fault");
    if (status & NotReady)
        alarms << QStringLiteral("not ready");
    if (status & BackReflection)
        alarms << QStringLiteral("back reflection");
    if (status & ~(OverTemperature | PowerSupplyFault | NotReady | BackReflection))
        alarms << QStringLiteral("other alarm");
    return QStringLiteral("laser alarm %1: %2").arg(status).arg(alarms.join(QStringLiteral(", ")));
}

} // namespace Laser
