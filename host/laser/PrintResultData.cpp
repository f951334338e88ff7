/*
 * Compares board result records and converts them to and from JSON. The keys written by toJson are
 * the ones fromJson reads, so a new field has to be added to both and to the comparison.
 */
#include "laser/PrintResultData.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool PrintResultData::operator==(const PrintResultData& other) const
{
    return m_printCount == other.m_printCount
        && m_specialCount == other.m_specialCount
        && m_extendAxisMoveCount == other.m_extendAxisMoveCount
        && m_keyStatus == other.m_keyStatus
        && m_status == other.m_status
        && m_printTime == other.m_printTime;
}

QJsonObject PrintResultData::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("printCount"), m_printCount);
    json.insert(QStringLiteral("specialCount"), m_specialCount);
    json.insert(QStringLiteral("extendAxisMoveCount"), m_extendAxisMoveCount);
    json.insert(QStringLiteral("keyStatus"), m_keyStatus);
    json.insert(QStringLiteral("status"), m_status);
    json.insert(QStringLiteral("printTime"), m_printTime);
    return json;
}

PrintResultData PrintResultData::fromJson(const QJsonObject& json, JsonError* error)
{
    PrintResultData p;
    JsonFieldReader r(json);
    // The counters and status words may be negative; only printTime, a duration, starts at 0.
    r.readInt(QStringLiteral("printCount"), p.m_printCount, -2147483647, 2147483647);
    r.readInt(QStringLiteral("specialCount"), p.m_specialCount, -2147483647, 2147483647);
    r.readInt(QStringLiteral("extendAxisMoveCount"), p.m_extendAxisMoveCount, -2147483647, 2147483647);
    r.readInt(QStringLiteral("keyStatus"), p.m_keyStatus, -2147483647, 2147483647);
    r.readInt(QStringLiteral("status"), p.m_status, -2147483647, 2147483647);
    r.readInt(QStringLiteral("printTime"), p.m_printTime, 0, 2147483647);
    r.finish();
    // Runs on success as well, so an error left in the caller's object by an earlier call is
    // overwritten.
    if (error)
        *error = r.error();
    // All or nothing: with printCount 5 and printTime -1, the 5 is already in p, yet the caller
    // gets a record with printCount 0.
    return r.ok() ? p : PrintResultData();
}

} // namespace Laser
