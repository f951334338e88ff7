/*
 * Converts fill parameters to and from a JSON object, compares them, and brings angles into one
 * turn. Reading starts from a default-constructed object whose own members serve as fallbacks, so
 * a bad key costs only its own value. Ranges are not checked here: a spacing of 0 loads as it is,
 * and FillPathGenerator::fill() refuses it later.
 */
#include "core/fill/FillData.h"

#include <QJsonValue>

#include <cmath>

namespace Fill {

namespace {

// Both directions share these keys, so their exact spelling is part of the stored form; after a
// change, older documents would load the default for that key.
const QString kEnable = QStringLiteral("enable");
const QString kSpacing = QStringLiteral("spacing");
const QString kRotateAngle = QStringLiteral("rotateAngle");
const QString kLoopType = QStringLiteral("loopType");
const QString kOverralCalcType = QStringLiteral("overralCalcType");
const QString kRepeatCount = QStringLiteral("repeatCount");
const QString kAutoRotate = QStringLiteral("autoRotate");
const QString kAutoRotateAngle = QStringLiteral("autoRotateAngle");
const QString kEdgeOffset = QStringLiteral("edgeOffset");

double readDouble(const QJsonObject& json, const QString& key, double fallback)
{
    const QJsonValue v = json.value(key);
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        return fallback;
    return v.toDouble();
}

int readInt(const QJsonObject& json, const QString& key, int fallback)
{
    const QJsonValue v = json.value(key);
    if (!v.isDouble())
        return fallback;
    const double d = v.toDouble();
    // Only whole numbers in int range; anything else keeps the default.
    if (!std::isfinite(d) || d != std::floor(d) || d < -2147483648.0 || d > 2147483647.0)
        return fallback;
    // The range test above must come first, since casting an out-of-range double to int is
    // undefined. 3.0 gives 3; 2.5 and 3e9 give the fallback.
    return static_cast<int>(d);
}

bool readBool(const QJsonObject& json, const QString& key, bool fallback)
{
    const QJsonValue v = json.value(key);
    // Numbers do not count as booleans: a stored 1 gives the fallback.
    return v.isBool() ? v.toBool() : fallback;
}

}  // namespace

double FillData::formatRotateAngle(double degrees)
{
    if (!std::isfinite(degrees))
        return 0.0;
    // The remainder keeps the sign of the input: -450 leaves -90, which becomes 270 below.
    double a = std::fmod(degrees, 360.0);
    if (a < 0.0)
        a += 360.0;
    // -1e-20 + 360 rounds to 360, which is outside the range.
    if (a >= 360.0)
        a = 0.0;
    return a;
}

QJsonObject FillData::toJson() const
{
    QJsonObject json;
    json.insert(kEnable, m_enable);
    json.insert(kSpacing, m_spacing);
    json.insert(kRotateAngle, m_rotateAngle);
    json.insert(kLoopType, m_loopType);
    json.insert(kOverralCalcType, m_overralCalcType);
    json.insert(kRepeatCount, m_repeatCount);
    json.insert(kAutoRotate, m_autoRotate);
    json.insert(kAutoRotateAngle, m_autoRotateAngle);
    json.insert(kEdgeOffset, m_edgeOffset);
    return json;
}

FillData FillData::fromJson(const QJsonObject& json)
{
    FillData d;
    d.m_enable = readBool(json, kEnable, d.m_enable);
    d.m_spacing = readDouble(json, kSpacing, d.m_spacing);
    // Kept as read, so 370 stays 370 until sinCosDegrees() reduces it.
    d.m_rotateAngle = readDouble(json, kRotateAngle, d.m_rotateAngle);
    d.m_loopType = readInt(json, kLoopType, d.m_loopType);
    d.m_overralCalcType = readInt(json, kOverralCalcType, d.m_overralCalcType);
    d.m_repeatCount = readInt(json, kRepeatCount, d.m_repeatCount);
    d.m_autoRotate = readBool(json, kAutoRotate, d.m_autoRotate);
    d.m_autoRotateAngle = readDouble(json, kAutoRotateAngle, d.m_autoRotateAngle);
    d.m_edgeOffset = readDouble(json, kEdgeOffset, d.m_edgeOffset);
    return d;
}

bool FillData::operator==(const FillData& other) const
{
    // Exact comparison without tolerance: rotate angles 0 and 360 differ here, though they hatch
    // alike.
    return m_enable == other.m_enable && m_spacing == other.m_spacing
        && m_rotateAngle == other.m_rotateAngle && m_loopType == other.m_loopType
        && m_overralCalcType == other.m_overralCalcType
        && m_repeatCount == other.m_repeatCount && m_autoRotate == other.m_autoRotate
        && m_autoRotateAngle == other.m_autoRotateAngle
        && m_edgeOffset == other.m_edgeOffset;
}

}  // namespace Fill
