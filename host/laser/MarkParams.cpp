/*
 * Compares sets of marking parameters and converts them to and from JSON. toJson() writes each of
 * the twenty compared fields under the key by which fromJson() reads it, so the two must change
 * together. fromJson() collects the values in a local record through one JsonFieldReader and hands
 * that record out only when nothing was refused.
 */
#include "laser/MarkParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool MarkParams::operator==(const MarkParams& other) const
{
    // Doubles are compared exactly, without a tolerance: a power of 0.1 + 0.2 differs from one of
    // 0.3. A field left out here would let two differing records pass as equal.
    return m_markingCount == other.m_markingCount
        && m_markingCountTotalCalc == other.m_markingCountTotalCalc
        && m_markingSpeed == other.m_markingSpeed
        && m_power == other.m_power
        && m_frequency == other.m_frequency
        && m_pulseWidth == other.m_pulseWidth
        && m_openLightLatency == other.m_openLightLatency
        && m_closeLightLatency == other.m_closeLightLatency
        && m_endLatency == other.m_endLatency
        && m_cornerLatency == other.m_cornerLatency
        && m_dotTime == other.m_dotTime
        && m_jumpSpeed == other.m_jumpSpeed
        && m_jumpLatency == other.m_jumpLatency
        && m_jumpMaxLatency == other.m_jumpMaxLatency
        && m_jumpDistance == other.m_jumpDistance
        && m_dotMode == other.m_dotMode
        && m_dotDiameter == other.m_dotDiameter
        && m_waveIOValue == other.m_waveIOValue
        && m_delayTime == other.m_delayTime
        && m_cw == other.m_cw;
}

QJsonObject MarkParams::toJson() const
{
    QJsonObject json;
    json.insert(QStringLiteral("markingCount"), m_markingCount);
    json.insert(QStringLiteral("markingCountTotalCalc"), m_markingCountTotalCalc);
    json.insert(QStringLiteral("markingSpeed"), m_markingSpeed);
    json.insert(QStringLiteral("power"), m_power);
    json.insert(QStringLiteral("frequency"), m_frequency);
    json.insert(QStringLiteral("pulseWidth"), m_pulseWidth);
    json.insert(QStringLiteral("openLightLatency"), m_openLightLatency);
    json.insert(QStringLiteral("closeLightLatency"), m_closeLightLatency);
    json.insert(QStringLiteral("endLatency"), m_endLatency);
    json.insert(QStringLiteral("cornerLatency"), m_cornerLatency);
    json.insert(QStringLiteral("dotTime"), m_dotTime);
    json.insert(QStringLiteral("jumpSpeed"), m_jumpSpeed);
    json.insert(QStringLiteral("jumpLatency"), m_jumpLatency);
    json.insert(QStringLiteral("jumpMaxLatency"), m_jumpMaxLatency);
    json.insert(QStringLiteral("jumpDistance"), m_jumpDistance);
    json.insert(QStringLiteral("dotMode"), m_dotMode);
    json.insert(QStringLiteral("dotDiameter"), m_dotDiameter);
    json.insert(QStringLiteral("waveIOValue"), m_waveIOValue);
    json.insert(QStringLiteral("delayTime"), m_delayTime);
    json.insert(QStringLiteral("cw"), m_cw);
    return json;
}

MarkParams MarkParams::fromJson(const QJsonObject& json, JsonError* error)
{
    MarkParams p;
    JsonFieldReader r(json);
    // The count starts at 1, so 0 is refused and not read as nothing to mark.
    r.readInt(QStringLiteral("markingCount"), p.m_markingCount, 1, 10000);
    r.readBool(QStringLiteral("markingCountTotalCalc"), p.m_markingCountTotalCalc);
    // The lower bound of 0.001 keeps the speed above zero; jumpSpeed below has the same bounds.
    r.readDouble(QStringLiteral("markingSpeed"), p.m_markingSpeed, 0.001, 100000.0);
    r.readDouble(QStringLiteral("power"), p.m_power, 0.0, 100.0);
    r.readDouble(QStringLiteral("frequency"), p.m_frequency, 0.0, 10000.0);
    r.readDouble(QStringLiteral("pulseWidth"), p.m_pulseWidth, 0.0, 1000000.0);
    // The six latencies may be negative, down to -100000; dotTime and delayTime may not.
    r.readDouble(QStringLiteral("openLightLatency"), p.m_openLightLatency, -100000.0, 100000.0);
    r.readDouble(QStringLiteral("closeLightLatency"), p.m_closeLightLatency, -100000.0, 100000.0);
    r.readDouble(QStringLiteral("endLatency"), p.m_endLatency, -100000.0, 100000.0);
    r.readDouble(QStringLiteral("cornerLatency"), p.m_cornerLatency, -100000.0, 100000.0);
    r.readInt(QStringLiteral("dotTime"), p.m_dotTime, 0, 10000000);
    r.readDouble(QStringLiteral("jumpSpeed"), p.m_jumpSpeed, 0.001, 100000.0);
    r.readDouble(QStringLiteral("jumpLatency"), p.m_jumpLatency, -100000.0, 100000.0);
    r.readDouble(QStringLiteral("jumpMaxLatency"), p.m_jumpMaxLatency, -100000.0, 100000.0);
    r.readDouble(QStringLiteral("jumpDistance"), p.m_jumpDistance, 0.0, 10000.0);
    r.readInt(QStringLiteral("dotMode"), p.m_dotMode, 0, 255);
    r.readDouble(QStringLiteral("dotDiameter"), p.m_dotDiameter, 0.0, 1000.0);
    // The upper bound is the largest 32-bit signed integer, so it excludes negative values only.
    r.readInt(QStringLiteral("waveIOValue"), p.m_waveIOValue, 0, 2147483647);
    r.readInt(QStringLiteral("delayTime"), p.m_delayTime, 0, 10000000);
    r.readInt(QStringLiteral("cw"), p.m_cw, 0, 1);
    // Must stay after the last read, so that the reads above have covered every known key.
    r.finish();
    if (error)
        *error = r.error();
    // One bad value discards the good ones too: with markingCount 5 and power 100.5 the caller
    // gets the default record, not one with a count of 5. Pass error to tell this from input that
    // happens to hold the defaults.
    return r.ok() ? p : MarkParams();
}

} // namespace Laser
