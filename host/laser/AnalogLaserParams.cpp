/*
 * Converts the settings to and from one flat JSON object: the PWM base supplies and reads the
 * shared keys, and this class adds its own flag.
 */
#include "laser/AnalogLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

QJsonObject AnalogLaserParams::toJson() const
{
    QJsonObject json = pwmJson();
    json.insert(QStringLiteral("enableSlowPowerCtrl"), m_enableSlowPowerCtrl);
    return json;
}

AnalogLaserParams AnalogLaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    AnalogLaserParams p;
    JsonFieldReader r(json);
    p.readPwm(r);
    r.readBool(QStringLiteral("enableSlowPowerCtrl"), p.m_enableSlowPowerCtrl);
    r.finish();
    p.checkPwm(r);
    if (error)
        *error = r.error();
    // A failed read may leave p partly filled, so a default record goes out instead.
    return r.ok() ? p : AnalogLaserParams();
}

} // namespace Laser
