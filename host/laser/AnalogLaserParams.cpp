/*
 * Compares analog laser settings and converts them to and from JSON. Reading starts from a default
 * record, fills it field by field, then checks the two frequency limits against each other, so the
 * result is either a complete valid record or plain defaults. A new field has to be added to the
 * comparison, the writer and the reader alike, with the same key in the last two.
 */
#include "laser/AnalogLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool AnalogLaserParams::operator==(const AnalogLaserParams& other) const
{
    return m_enablePwmOutput == other.m_enablePwmOutput
        && m_minPwmFrequency == other.m_minPwmFrequency
        && m_maxPwmFrequency == other.m_maxPwmFrequency
        && m_enableSlowPowerCtrl == other.m_enableSlowPowerCtrl;
}

QJsonObject AnalogLaserParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("enablePwmOutput"), m_enablePwmOutput);
    json.insert(QStringLiteral("minPwmFrequency"), m_minPwmFrequency);
    json.insert(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency);
    json.insert(QStringLiteral("enableSlowPowerCtrl"), m_enableSlowPowerCtrl);
    return json;
}

AnalogLaserParams AnalogLaserParams::fromJson(const QJsonObject& json, JsonError* error)
{
    AnalogLaserParams p;
    JsonFieldReader r(json);
    r.readBool(QStringLiteral("enablePwmOutput"), p.m_enablePwmOutput);
    r.readInt(QStringLiteral("minPwmFrequency"), p.m_minPwmFrequency, 0, 100000000);
    r.readInt(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, 0, 100000000);
    r.readBool(QStringLiteral("enableSlowPowerCtrl"), p.m_enableSlowPowerCtrl);
    r.finish();
    // Runs only while no error is recorded, so an earlier one is kept. Defaults take part: a lone
    // minPwmFrequency of 200000 fails against the default maximum of 100000, while equal limits
    // pass.
    if (r.ok() && p.m_minPwmFrequency > p.m_maxPwmFrequency)
        r.fail(QStringLiteral("maxPwmFrequency"), p.m_maxPwmFrequency, QStringLiteral("below minPwmFrequency"));
    // Written on success too, which replaces whatever the caller's object held before.
    if (error)
        *error = r.error();
    return r.ok() ? p : AnalogLaserParams();
}

} // namespace Laser
