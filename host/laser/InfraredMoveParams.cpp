/*
 * Compares a park move command and converts it to and from JSON, with speed and position limited
 * on reading.
 */
#include "laser/InfraredMoveParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool InfraredMoveParams::operator==(const InfraredMoveParams& other) const
{
    // The position counts even when usePos is false, so two commands that both stay put can still
    // be unequal.
    return m_speed == other.m_speed
        && m_infraredValid == other.m_infraredValid
        && m_usePos == other.m_usePos
        && m_xPos == other.m_xPos
        && m_yPos == other.m_yPos;
}

QJsonObject InfraredMoveParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("speed"), m_speed);
    json.insert(QStringLiteral("infraredValid"), m_infraredValid);
    json.insert(QStringLiteral("usePos"), m_usePos);
    json.insert(QStringLiteral("xPos"), m_xPos);
    json.insert(QStringLiteral("yPos"), m_yPos);
    return json;
}

InfraredMoveParams InfraredMoveParams::fromJson(const QJsonObject& json, JsonError* error)
{
    InfraredMoveParams p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("speed"), p.m_speed, 1, 100000);
    r.readBool(QStringLiteral("infraredValid"), p.m_infraredValid);
    r.readBool(QStringLiteral("usePos"), p.m_usePos);
    // The limits are those of a signed 16-bit number. They apply whatever usePos says: an xPos of
    // 40000 rejects the record even if the position is not to be used.
    r.readInt(QStringLiteral("xPos"), p.m_xPos, -32768, 32767);
    r.readInt(QStringLiteral("yPos"), p.m_yPos, -32768, 32767);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : InfraredMoveParams();
}

} // namespace Laser
