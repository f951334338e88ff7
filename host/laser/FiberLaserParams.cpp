/*
 * Compares the fibre settings and converts them to and from JSON, adding a check across two fields
 * once each has passed its own range.
 */
#include "laser/FiberLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool FiberLaserParams::operator==(const FiberLaserParams& other) const
{
    return m_minPwmFrequency == other.m_minPwmFrequency
        && m_maxPwmFrequency == other.m_maxPwmFrequency
        && m_enableMOPA == other.m_enableMOPA;
}

QJsonObject FiberLaserParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("minPwmFrequency"), m_minPwmFrequency);
    json.insert(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency);
    json.insert(QStringLiteral("enableMOPA"), m_enableMOPA);
    return json;
}

FiberLaserParams FiberLaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    FiberLaserParams p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("minPwmFrequency"), p.m_minPwmFrequency, 0, 100000000);
    r.readInt(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, 0, 100000000);
    r.readBool(QStringLiteral("enableMOPA"), p.m_enableMOPA);
    r.finish();
    // This runs after the single reads because absent keys count with their defaults: a lone
    // minPwmFrequency of 2000000 is refused against the default maximum of 1000000. Equal limits
    // pass. The ok() test skips the comparison when a field has already failed.
    if (r.ok() && p.m_minPwmFrequency > p.m_maxPwmFrequency)
        r.fail(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, QStringLiteral("below minPwmFrequency"));
    if (error)
        *error = r.error();
    return r.ok() ? p : FiberLaserParams();
}

} // namespace Laser
