/*
 * Compares the power setting and converts it to and from JSON, where whole percentages from 0 to
 * 100 are accepted.
 */
#include "laser/LaserSpecProcessData.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool LaserSpecProcessData::operator==(const LaserSpecProcessData& other) const
{
    return m_power == other.m_power;
}

QJsonObject LaserSpecProcessData::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("power"), m_power);
    return json;
}

LaserSpecProcessData LaserSpecProcessData::fromJson(const QJsonObject& json, JsonError* error)
{
    LaserSpecProcessData p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("power"), p.m_power, 0, 100);
    r.finish();
    if (error)
        *error = r.error();
    // A refused power such as 101 gives the default 0; only error tells it from a stored 0.
    return r.ok() ? p : LaserSpecProcessData();
}

} // namespace Laser
