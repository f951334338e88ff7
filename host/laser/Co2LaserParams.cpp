/*
 * Maps the inherited PWM fields to and from JSON; checkPwm() follows finish(), so an unknown or
 * unreadable key is reported before its complaints.
 */
#include "laser/Co2LaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

QJsonObject Co2LaserParams::toJson() const
{
    QJsonObject json = pwmJson();
    return json;
}

Co2LaserParams Co2LaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    Co2LaserParams p;
    JsonFieldReader r(json);
    p.readPwm(r);
    r.finish();
    p.checkPwm(r);
    if (error)
        *error = r.error();
    return r.ok() ? p : Co2LaserParams();
}

} // namespace Laser
