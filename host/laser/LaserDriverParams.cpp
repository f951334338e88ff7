/*
 * Compares driver settings and converts them to and from JSON with the blocks of all five driver
 * types, so the settings of a type not in use survive a save and a load.
 */
#include "laser/LaserDriverParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool LaserDriverParams::operator==(const LaserDriverParams& other) const
{
    return m_driverType == other.m_driverType
        && m_fiberParams == other.m_fiberParams
        && m_co2Params == other.m_co2Params
        && m_yagParams == other.m_yagParams
        && m_analogParams == other.m_analogParams
        && m_spiParams == other.m_spiParams;
}

QJsonObject LaserDriverParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("driverType"), m_driverType);
    json.insert(QStringLiteral("fiberParams"), m_fiberParams.toJson());
    json.insert(QStringLiteral("co2Params"), m_co2Params.toJson());
    json.insert(QStringLiteral("yagParams"), m_yagParams.toJson());
    json.insert(QStringLiteral("analogParams"), m_analogParams.toJson());
    json.insert(QStringLiteral("spiParams"), m_spiParams.toJson());
    return json;
}

LaserDriverParams LaserDriverParams::fromJson(const QJsonObject& json, JsonError* error)
{
    LaserDriverParams p;
    JsonFieldReader r(json);
    // The numbers are those of DriverType, which has no 3, so 3 is refused like any other unlisted
    // number. A new driver type must be added here too.
    r.readChoice(QStringLiteral("driverType"), p.m_driverType, {0, 1, 2, 4, 5});
    r.readRecord(QStringLiteral("fiberParams"), p.m_fiberParams);
    r.readRecord(QStringLiteral("co2Params"), p.m_co2Params);
    r.readRecord(QStringLiteral("yagParams"), p.m_yagParams);
    r.readRecord(QStringLiteral("analogParams"), p.m_analogParams);
    r.readRecord(QStringLiteral("spiParams"), p.m_spiParams);
    r.finish();
    if (error)
        *error = r.error();
    // A refusal also drops the blocks already read into p.
    return r.ok() ? p : LaserDriverParams();
}

} // namespace Laser
