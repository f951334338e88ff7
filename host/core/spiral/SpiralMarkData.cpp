/*
 * Converts the spiral settings to and from a flat JSON object and compares them. Reading starts
 * from a default-constructed object and overwrites a member only when its key holds a value of the
 * right type, so a partial object loads without an error.
 */
#include "core/spiral/SpiralMarkData.h"

#include <QJsonValue>

#include <cmath>

namespace SpiralMark {

namespace {

const QString kEnable = QStringLiteral("enable");
const QString kDiameter = QStringLiteral("diameter");
const QString kCentreDist = QStringLiteral("centreDist");

double readDouble(const QJsonObject& json, const QString& key, double fallback)
{
    const QJsonValue v = json.value(key);
    // A missing key gives an undefined value, which isDouble() rejects too, so absent and mistyped
    // keys share the fallback.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return fallback;
    return v.toDouble();
}

}  // namespace

QJsonObject SpiralMarkData::toJson() const
{
    QJsonObject json;
    json.insert(kEnable, m_enable);
    json.insert(kDiameter, m_diameter);
    json.insert(kCentreDist, m_centreDist);
    return json;
}

SpiralMarkData SpiralMarkData::fromJson(const QJsonObject& json)
{
    SpiralMarkData d;
    const QJsonValue enable = json.value(kEnable);
    if (enable.isBool())
        d.m_enable = enable.toBool();
    d.m_diameter = readDouble(json, kDiameter, d.m_diameter);
    d.m_centreDist = readDouble(json, kCentreDist, d.m_centreDist);
    return d;
}

bool SpiralMarkData::operator==(const SpiralMarkData& other) const
{
    // Exact comparison without tolerance: 0.1 and 0.1000001 differ.
    return m_enable == other.m_enable && m_diameter == other.m_diameter
        && m_centreDist == other.m_centreDist;
}

}  // namespace SpiralMark
