/*
 * Compares two print counts field by field and converts them to and from JSON. Loading fills a
 * scratch record, which the caller receives only if the reader reports no error at the end.
 */
#include "laser/PrintCountParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool PrintCountParams::operator==(const PrintCountParams& other) const
{
    return m_total == other.m_total
        && m_finishedCount == other.m_finishedCount;
}

QJsonObject PrintCountParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("total"), m_total);
    json.insert(QStringLiteral("finishedCount"), m_finishedCount);
    return json;
}

PrintCountParams PrintCountParams::fromJson(const QJsonObject& json, JsonError* error)
{
    PrintCountParams p;
    JsonFieldReader r(json);
    // Negative counts are refused, while 0 passes because a total of 0 means unlimited.
    r.readInt(QStringLiteral("total"), p.m_total, 0, 2147483647);
    r.readInt(QStringLiteral("finishedCount"), p.m_finishedCount, 0, 2147483647);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : PrintCountParams();
}

} // namespace Laser
