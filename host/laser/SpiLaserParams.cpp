/*
 * Compares PWM frequency limits and converts them to and from JSON, where loading also checks the
 * two limits against each other.
 */
#include "laser/SpiLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool SpiLaserParams::operator==(const SpiLaserParams& other) const
{
    return m_minPwmFrequency == other.m_minPwmFrequency
        && m_maxPwmFrequency == other.m_maxPwmFrequency;
}

QJsonObject SpiLaserParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("minPwmFrequency"), m_minPwmFrequency);
    json.insert(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency);
    return json;
}

SpiLaserParams SpiLaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    SpiLaserParams p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("minPwmFrequency"), p.m_minPwmFrequency, 0, 100000000);
    r.readInt(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, 0, 100000000);
    r.finish();
    // Checked only after clean reads, so an earlier error is kept. Defaults take part: a lone
    // minPwmFrequency of 2000000 fails against the default maximum of 1000000. Equal limits pass.
    if (r.ok() && p.m_minPwmFrequency > p.m_maxPwmFrequency)
        r.fail(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, QStringLiteral("below minPwmFrequency"));
    if (error)
        *error = r.error();
    return r.ok() ? p : SpiLaserParams();
}

} // namespace Laser
