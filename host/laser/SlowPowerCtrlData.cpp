/*
 * Compares the two ramp lengths of a layer and converts them to and from JSON, checking each
 * length on its own when loading.
 */
#include "laser/SlowPowerCtrlData.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool SlowPowerCtrlData::operator==(const SlowPowerCtrlData& other) const
{
    // Exact comparison of doubles without tolerance, so lengths that differ only by rounding count
    // as different.
    return m_slowPowerRiseDist == other.m_slowPowerRiseDist
        && m_slowPowerFallDist == other.m_slowPowerFallDist;
}

QJsonObject SlowPowerCtrlData::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("slowPowerRiseDist"), m_slowPowerRiseDist);
    json.insert(QStringLiteral("slowPowerFallDist"), m_slowPowerFallDist);
    return json;
}

SlowPowerCtrlData SlowPowerCtrlData::fromJson(const QJsonObject& json, JsonError* error)
{
    SlowPowerCtrlData p;
    JsonFieldReader r(json);
    // Each ramp may be 0 to 10000 mm; their sum is not limited here.
    r.readDouble(QStringLiteral("slowPowerRiseDist"), p.m_slowPowerRiseDist, 0.0, 10000.0);
    r.readDouble(QStringLiteral("slowPowerFallDist"), p.m_slowPowerFallDist, 0.0, 10000.0);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : SlowPowerCtrlData();
}

} // namespace Laser
