/*
 * Writes the shared PWM fields to JSON and reads them back in two steps: readPwm() bounds each
 * field alone, then checkPwm() compares the pair once both are known.
 */
#include "laser/PwmLaserParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

QJsonObject PwmLaserParams::pwmJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("enablePwmOutput"), m_enablePwmOutput);
    json.insert(QStringLiteral("minPwmFrequency"), m_minPwmFrequency);
    json.insert(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency);
    return json;
}

void PwmLaserParams::readPwm(JsonFieldReader& reader)
{
    reader.readBool(QStringLiteral("enablePwmOutput"), m_enablePwmOutput);
    reader.readInt(QStringLiteral("minPwmFrequency"), m_minPwmFrequency, 0, 100000000);
    reader.readInt(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency, 0, 100000000);
}

void PwmLaserParams::checkPwm(JsonFieldReader& reader) const
{
    // An equal pair passes, and an earlier error stays because the comparison runs only while the
    // reader is ok.
    if (reader.ok() && m_minPwmFrequency > m_maxPwmFrequency)
        reader.fail(QStringLiteral("maxPwmFrequency"), m_maxPwmFrequency, QStringLiteral("below minPwmFrequency"));
}

} // namespace Laser
