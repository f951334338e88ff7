/*
 * Compares the start settings of static printing and converts them to and from JSON, with the
 * start mode stored as its plain number.
 */
#include "laser/StaticPrintParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool StaticPrintParams::operator==(const StaticPrintParams& other) const
{
    return m_mode == other.m_mode
        && m_startDelayTime == other.m_startDelayTime
        && m_continusIntervalTime == other.m_continusIntervalTime;
}

QJsonObject StaticPrintParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("mode"), m_mode);
    json.insert(QStringLiteral("startDelayTime"), m_startDelayTime);
    json.insert(QStringLiteral("continusIntervalTime"), m_continusIntervalTime);
    return json;
}

StaticPrintParams StaticPrintParams::fromJson(const QJsonObject& json, JsonError* error)
{
    StaticPrintParams p;
    JsonFieldReader r(json);
    // A list instead of a range, because 3 lies between valid modes but has no StartMode value.
    // The mode() getter casts without checking, and setMode does not check either.
    r.readChoice(QStringLiteral("mode"), p.m_mode, {0, 1, 2, 4});
    // Both times are limited to 3600000 ms, which is one hour.
    r.readInt(QStringLiteral("startDelayTime"), p.m_startDelayTime, 0, 3600000);
    r.readInt(QStringLiteral("continusIntervalTime"), p.m_continusIntervalTime, 0, 3600000);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : StaticPrintParams();
}

} // namespace Laser
