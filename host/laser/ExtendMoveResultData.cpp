/*
 * Compares a move result field by field and converts it to and from JSON, with the ranges enforced
 * only on reading.
 */
#include "laser/ExtendMoveResultData.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool ExtendMoveResultData::operator==(const ExtendMoveResultData& other) const
{
    // The position is compared exactly, so results differing by a rounding step are unequal.
    return m_axis == other.m_axis
        && m_position == other.m_position
        && m_moveCount == other.m_moveCount
        && m_status == other.m_status;
}

QJsonObject ExtendMoveResultData::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("axis"), m_axis);
    json.insert(QStringLiteral("position"), m_position);
    json.insert(QStringLiteral("moveCount"), m_moveCount);
    json.insert(QStringLiteral("status"), m_status);
    return json;
}

ExtendMoveResultData ExtendMoveResultData::fromJson(const QJsonObject& json, JsonError* error)
{
    ExtendMoveResultData p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("axis"), p.m_axis, 0, 15);
    r.readDouble(QStringLiteral("position"), p.m_position, -1000000000.0, 1000000000.0);
    r.readInt(QStringLiteral("moveCount"), p.m_moveCount, 0, 2147483647);
    // The lower limit is one above the smallest int, so -2147483648 is refused as out of range.
    r.readInt(QStringLiteral("status"), p.m_status, -2147483647, 2147483647);
    r.finish();
    if (error)
        *error = r.error();
    // A failure discards the fields already read: axis 3 with moveCount -1 returns a record whose
    // axis is 0.
    return r.ok() ? p : ExtendMoveResultData();
}

} // namespace Laser
