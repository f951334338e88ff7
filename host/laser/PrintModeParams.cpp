/*
 * Compares print modes and converts them to and from JSON, handing the static printing part to its
 * own class for each of these.
 */
#include "laser/PrintModeParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool PrintModeParams::operator==(const PrintModeParams& other) const
{
    return m_mode == other.m_mode
        && m_staticParams == other.m_staticParams;
}

QJsonObject PrintModeParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("mode"), m_mode);
    // Nested as its own object, so the inner record's "mode" key cannot collide with the outer
    // "mode".
    json.insert(QStringLiteral("staticParams"), m_staticParams.toJson());
    return json;
}

PrintModeParams PrintModeParams::fromJson(const QJsonObject& json, JsonError* error)
{
    PrintModeParams p;
    JsonFieldReader r(json);
    r.readInt(QStringLiteral("mode"), p.m_mode, 0, 15);
    r.readRecord(QStringLiteral("staticParams"), p.m_staticParams);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : PrintModeParams();
}

} // namespace Laser
