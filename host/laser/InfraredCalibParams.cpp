/*
 * Compares the red-light calibration and converts it to and from JSON, refusing values outside
 * fixed limits on reading.
 */
#include "laser/InfraredCalibParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool InfraredCalibParams::operator==(const InfraredCalibParams& other) const
{
    // The offsets are compared exactly, without a tolerance.
    return m_speed == other.m_speed
        && m_xOffset == other.m_xOffset
        && m_yOffset == other.m_yOffset;
}

QJsonObject InfraredCalibParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("speed"), m_speed);
    json.insert(QStringLiteral("xOffset"), m_xOffset);
    json.insert(QStringLiteral("yOffset"), m_yOffset);
    return json;
}

InfraredCalibParams InfraredCalibParams::fromJson(const QJsonObject& json, JsonError* error)
{
    InfraredCalibParams p;
    JsonFieldReader r(json);
    // The lower limit of 1 refuses a speed of 0, whereas leaving the key out gives the default of
    // 1000.
    r.readInt(QStringLiteral("speed"), p.m_speed, 1, 100000);
    r.readDouble(QStringLiteral("xOffset"), p.m_xOffset, -1000.0, 1000.0);
    r.readDouble(QStringLiteral("yOffset"), p.m_yOffset, -1000.0, 1000.0);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : InfraredCalibParams();
}

} // namespace Laser
