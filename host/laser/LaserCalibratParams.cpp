/*
 * Compares the calibration record and converts it to and from JSON, with limits applied on
 * reading.
 */
#include "laser/LaserCalibratParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool LaserCalibratParams::operator==(const LaserCalibratParams& other) const
{
    // Exact comparison: any difference in a stored double makes the records unequal.
    return m_region == other.m_region
        && m_xScale == other.m_xScale
        && m_yScale == other.m_yScale;
}

QJsonObject LaserCalibratParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("region"), m_region);
    json.insert(QStringLiteral("xScale"), m_xScale);
    json.insert(QStringLiteral("yScale"), m_yScale);
    return json;
}

LaserCalibratParams LaserCalibratParams::fromJson(const QJsonObject& json, JsonError* error)
{
    LaserCalibratParams p;
    JsonFieldReader r(json);
    r.readDouble(QStringLiteral("region"), p.m_region, 1.0, 2000.0);
    // The limit of 0.01 shuts out zero and negative scales. If both scales are bad, xScale is the
    // one reported because it is read first.
    r.readDouble(QStringLiteral("xScale"), p.m_xScale, 0.01, 100.0);
    r.readDouble(QStringLiteral("yScale"), p.m_yScale, 0.01, 100.0);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : LaserCalibratParams();
}

} // namespace Laser
