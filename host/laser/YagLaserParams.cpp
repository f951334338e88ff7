/*
 * Converts the record to and from JSON by adding one switch to the PWM fields of the base.
 */
#include "laser/YagLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

QJsonObject YagLaserParams::toJson() const
{
    QJsonObject json = pwmJson();
    json.insert(QStringLiteral("pulseReplacePower"), m_pulseReplacePower);
    return json;
}

YagLaserParams YagLaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    YagLaserParams p;
    JsonFieldReader r(json);
    p.readPwm(r);
    r.readBool(QStringLiteral("pulseReplacePower"), p.m_pulseReplacePower);
    r.finish();
    p.checkPwm(r);
    if (error)
        *error = r.error();
    // Any failure, a reversed range included, discards the fields read so far.
    return r.ok() ? p : YagLaserParams();
}

} // namespace Laser
