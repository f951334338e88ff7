/*
 * Compares CO2 laser settings and converts them to and from JSON. The reader fills a default
 * record field by field and checks the frequency limits last, handing back the record only if no
 * step failed. The writer and the reader must use the same keys for a record to survive the round
 * trip.
 */
#include "laser/Co2LaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool Co2LaserParams::operator==(const Co2LaserParams& other) const
{
    return m_enablePwmOutput == other.m_enablePwmOutput
        && m_minPwmFrequency == other.m_minPwmFrequency
        && m_maxPwmFrequency == other.m_maxPwmFrequency;
}

QJsonObject Co2LaserParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("enablePwmOutput"), m_enablePwmOutput);
    json.insert(QStringLiteral("minPwmFrequency"), m_minPwmFrequency);
    json.insert(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency);
    return json;
}

Co2LaserParams Co2LaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    Co2LaserParams p;
    JsonFieldReader r(json);
    r.readBool(QStringLiteral("enablePwmOutput"), p.m_enablePwmOutput);
    r.readInt(QStringLiteral("minPwmFrequency"), p.m_minPwmFrequency, 0, 100000000);
    r.readInt(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, 0, 100000000);
    r.finish();
    // Compares the values after defaults are applied: a lone maxPwmFrequency of 500 fails, because
    // the default minimum is 1000.
    if (r.ok() && p.m_minPwmFrequency > p.m_maxPwmFrequency)
        r.fail(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, QStringLiteral("below minPwmFrequency"));
    if (error)
        *error = r.error();
    // A failure discards the fields already read, so the caller does not get a half-filled record.
    return r.ok() ? p : Co2LaserParams();
}

} // namespace Laser
