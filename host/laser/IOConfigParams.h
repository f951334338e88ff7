#pragma once
// Which board lines carry the outer keys, the trigger, the forbid input and
// the laser-ready output, and how the ready output treats errors.

#include "laser/JsonError.h"
#include "laser/IOConfigBaseParams.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT IOConfigParams
{
public:
    IOConfigBaseParams keyPressStartMark() const { return m_keyPressStartMark; }
    void setKeyPressStartMark(const IOConfigBaseParams& keyPressStartMark) { m_keyPressStartMark = keyPressStartMark; }
    IOConfigBaseParams startMark() const { return m_startMark; }
    void setStartMark(const IOConfigBaseParams& startMark) { m_startMark = startMark; }
    IOConfigBaseParams stopMark() const { return m_stopMark; }
    void setStopMark(const IOConfigBaseParams& stopMark) { m_stopMark = stopMark; }
    IOConfigBaseParams infraredPreviewKey() const { return m_infraredPreviewKey; }
    void setInfraredPreviewKey(const IOConfigBaseParams& infraredPreviewKey) { m_infraredPreviewKey = infraredPreviewKey; }
    IOConfigBaseParams forbidMark() const { return m_forbidMark; }
    void setForbidMark(const IOConfigBaseParams& forbidMark) { m_forbidMark = forbidMark; }
    IOConfigBaseParams laserReady() const { return m_laserReady; }
    void setLaserReady(const IOConfigBaseParams& laserReady) { m_laserReady = laserReady; }
    int keyPressStartMarkMode() const { return m_keyPressStartMarkMode; }
    void setKeyPressStartMarkMode(int keyPressStartMarkMode) { m_keyPressStartMarkMode = keyPressStartMarkMode; }
    int laserReadyIgnore() const { return m_laserReadyIgnore; }
    void setLaserReadyIgnore(int laserReadyIgnore) { m_laserReadyIgnore = laserReadyIgnore; }
    bool keepReadyStartupPrint() const { return m_keepReadyStartupPrint; }
    void setKeepReadyStartupPrint(bool keepReadyStartupPrint) { m_keepReadyStartupPrint = keepReadyStartupPrint; }

    bool operator==(const IOConfigParams& other) const;
    bool operator!=(const IOConfigParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static IOConfigParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    IOConfigBaseParams m_keyPressStartMark; //!< outer start key
    IOConfigBaseParams m_startMark; //!< start-mark trigger input
    IOConfigBaseParams m_stopMark; //!< outer stop key
    IOConfigBaseParams m_infraredPreviewKey; //!< outer red-light preview key
    IOConfigBaseParams m_forbidMark; //!< input that forbids marking
    IOConfigBaseParams m_laserReady; //!< laser-ready output
    int m_keyPressStartMarkMode = 0; //!< 0: a press starts; 1: marking lasts while the key is held
    int m_laserReadyIgnore = 0; //!< bits of conditions the laser-ready output ignores
    bool m_keepReadyStartupPrint = false; //!< keep the ready output on while printing
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::IOConfigParams)
