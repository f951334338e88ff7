/*
 * Compares a preview command and converts it to and from JSON, writing its two corners as number
 * pairs.
 */
#include "laser/InfraredPreviewData.h"
#include "laser/JsonFieldReader.h"

#include <QJsonArray>

namespace Laser {

bool InfraredPreviewData::operator==(const InfraredPreviewData& other) const
{
    return m_isStart == other.m_isStart
        && m_speed == other.m_speed
        && m_enableOutline == other.m_enableOutline
        && m_topLeftPt == other.m_topLeftPt
        && m_bottomRightPt == other.m_bottomRightPt;
}

QJsonObject InfraredPreviewData::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("isStart"), m_isStart);
    json.insert(QStringLiteral("speed"), m_speed);
    json.insert(QStringLiteral("enableOutline"), m_enableOutline);
    // The order x, then y in a two-element array is what readPoint takes back; changing one side
    // alone would swap or reject the corners.
    json.insert(QStringLiteral("topLeftPt"), QJsonArray{m_topLeftPt.x(), m_topLeftPt.y()});
    json.insert(QStringLiteral("bottomRightPt"), QJsonArray{m_bottomRightPt.x(), m_bottomRightPt.y()});
    return json;
}

InfraredPreviewData InfraredPreviewData::fromJson(const QJsonObject& json, JsonError* error)
{
    InfraredPreviewData p;
    JsonFieldReader r(json);
    r.readBool(QStringLiteral("isStart"), p.m_isStart);
    r.readInt(QStringLiteral("speed"), p.m_speed, 1, 100000);
    r.readBool(QStringLiteral("enableOutline"), p.m_enableOutline);
    // Coordinates need only be whole numbers in int range, and no order between the corners is
    // enforced. An absent corner stays at (0, 0), the QPoint default.
    r.readPoint(QStringLiteral("topLeftPt"), p.m_topLeftPt);
    r.readPoint(QStringLiteral("bottomRightPt"), p.m_bottomRightPt);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : InfraredPreviewData();
}

} // namespace Laser
