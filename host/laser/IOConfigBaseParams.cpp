/*
 * Compares one line setting and converts it to and from JSON; IOConfigParams nests this form once
 * per line.
 */
#include "laser/IOConfigBaseParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool IOConfigBaseParams::operator==(const IOConfigBaseParams& other) const
{
    return m_port == other.m_port
        && m_activeHigh == other.m_activeHigh;
}

QJsonObject IOConfigBaseParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("port"), m_port);
    json.insert(QStringLiteral("activeHigh"), m_activeHigh);
    return json;
}

IOConfigBaseParams IOConfigBaseParams::fromJson(const QJsonObject& json, JsonError* error)
{
    IOConfigBaseParams p;
    JsonFieldReader r(json);
    // Zero is accepted because it marks a line that is not configured, so 0 to 32 pass and 33 is
    // refused.
    r.readInt(QStringLiteral("port"), p.m_port, 0, 32);
    r.readBool(QStringLiteral("activeHigh"), p.m_activeHigh);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : IOConfigBaseParams();
}

} // namespace Laser
