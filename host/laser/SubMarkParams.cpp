/*
 * Compares the parameters of a fill and converts them to and from JSON. The enable flag is treated
 * as one more field: it does not change how the other values are compared, written or checked.
 */
#include "laser/SubMarkParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool SubMarkParams::operator==(const SubMarkParams& other) const
{
    // Two disabled records with different power are therefore unequal, although neither overrides
    // the layer.
    return m_enable == other.m_enable
        && m_markingCount == other.m_markingCount
        && m_markingSpeed == other.m_markingSpeed
        && m_power == other.m_power
        && m_frequency == other.m_frequency
        && m_pulseWidth == other.m_pulseWidth;
}

QJsonObject SubMarkParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("enable"), m_enable);
    // Written even when enable is false, so the values survive saving and loading while switched
    // off.
    json.insert(QStringLiteral("markingCount"), m_markingCount);
    json.insert(QStringLiteral("markingSpeed"), m_markingSpeed);
    json.insert(QStringLiteral("power"), m_power);
    json.insert(QStringLiteral("frequency"), m_frequency);
    json.insert(QStringLiteral("pulseWidth"), m_pulseWidth);
    return json;
}

SubMarkParams SubMarkParams::fromJson(const QJsonObject& json, JsonError* error)
{
    SubMarkParams p;
    JsonFieldReader r(json);
    r.readBool(QStringLiteral("enable"), p.m_enable);
    r.readInt(QStringLiteral("markingCount"), p.m_markingCount, 1, 10000);
    // The speed must be above zero, with 0.001 mm/s as the lowest value, whereas power, frequency
    // and pulse width may be 0.
    r.readDouble(QStringLiteral("markingSpeed"), p.m_markingSpeed, 0.001, 100000.0);
    r.readDouble(QStringLiteral("power"), p.m_power, 0.0, 100.0);
    r.readDouble(QStringLiteral("frequency"), p.m_frequency, 0.0, 10000.0);
    r.readDouble(QStringLiteral("pulseWidth"), p.m_pulseWidth, 0.0, 1000000.0);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : SubMarkParams();
}

} // namespace Laser
