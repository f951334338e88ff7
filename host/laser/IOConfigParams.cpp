/*
 * Compares the line assignment and converts it to and from JSON, leaving each of the six lines to
 * IOConfigBaseParams. The remaining fields are plain values in the same object. On reading, an
 * error inside a line comes back with that line's key in front, and one bad line resets the whole
 * record to its defaults.
 */
#include "laser/IOConfigParams.h"
#include "laser/JsonFieldReader.h"

namespace Laser {

bool IOConfigParams::operator==(const IOConfigParams& other) const
{
    return m_keyPressStartMark == other.m_keyPressStartMark
        && m_startMark == other.m_startMark
        && m_stopMark == other.m_stopMark
        && m_infraredPreviewKey == other.m_infraredPreviewKey
        && m_forbidMark == other.m_forbidMark
        && m_laserReady == other.m_laserReady
        && m_keyPressStartMarkMode == other.m_keyPressStartMarkMode
        && m_laserReadyIgnore == other.m_laserReadyIgnore
        && m_keepReadyStartupPrint == other.m_keepReadyStartupPrint;
}

QJsonObject IOConfigParams::toJson() const
{
    QJsonObject json;
    // Each line becomes a nested object, the shape readRecord expects when it is read back.
    json.insert(QStringLiteral("keyPressStartMark"), m_keyPressStartMark.toJson());
    json.insert(QStringLiteral("startMark"), m_startMark.toJson());
    json.insert(QStringLiteral("stopMark"), m_stopMark.toJson());
    json.insert(QStringLiteral("infraredPreviewKey"), m_infraredPreviewKey.toJson());
    json.insert(QStringLiteral("forbidMark"), m_forbidMark.toJson());
    json.insert(QStringLiteral("laserReady"), m_laserReady.toJson());
    json.insert(QStringLiteral("keyPressStartMarkMode"), m_keyPressStartMarkMode);
    json.insert(QStringLiteral("laserReadyIgnore"), m_laserReadyIgnore);
    json.insert(QStringLiteral("keepReadyStartupPrint"), m_keepReadyStartupPrint);
    return json;
}

IOConfigParams IOConfigParams::fromJson(const QJsonObject& json, JsonError* error)
{
    IOConfigParams p;
    JsonFieldReader r(json);
    // An absent line stays at port 0, active high. A port of 40 under startMark gives the error
    // key startMark.port with the reason "out of range 0..32".
    r.readRecord(QStringLiteral("keyPressStartMark"), p.m_keyPressStartMark);
    r.readRecord(QStringLiteral("startMark"), p.m_startMark);
    r.readRecord(QStringLiteral("stopMark"), p.m_stopMark);
    r.readRecord(QStringLiteral("infraredPreviewKey"), p.m_infraredPreviewKey);
    r.readRecord(QStringLiteral("forbidMark"), p.m_forbidMark);
    r.readRecord(QStringLiteral("laserReady"), p.m_laserReady);
    r.readChoice(QStringLiteral("keyPressStartMarkMode"), p.m_keyPressStartMarkMode, {0, 1});
    // 511 is nine bits set, so any combination of bits 0 to 8 passes and 512 is refused.
    r.readInt(QStringLiteral("laserReadyIgnore"), p.m_laserReadyIgnore, 0, 511);
    r.readBool(QStringLiteral("keepReadyStartupPrint"), p.m_keepReadyStartupPrint);
    r.finish();
    if (error)
        *error = r.error();
    return r.ok() ? p : IOConfigParams();
}

} // namespace Laser
