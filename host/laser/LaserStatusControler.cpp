#include "laser/LaserStatusControler.h"

#include "laser/LaserConfig.h"

#include <QCoreApplication>
#include <QStringList>
#include <QThread>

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
    // Listeners run on the main thread, after the caller has returned.
    QMetaObject::invokeMethod(app, [ok, message] { LaserConfig::instance()->notifyLaserStatusListeners(ok, message); },
                              Qt::QueuedConnection);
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
