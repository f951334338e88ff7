#pragma once
// Settings of an analog-power laser driver (driver type 4).

#include "laser/PwmLaserParams.h"

#include <QMetaType>

namespace Laser {

class AnalogLaserParams : public PwmLaserParams
{
public:
    AnalogLaserParams() : PwmLaserParams(false) {}

    bool enableSlowPowerCtrl() const { return m_enableSlowPowerCtrl; }
    void setEnableSlowPowerCtrl(bool enableSlowPowerCtrl) { m_enableSlowPowerCtrl = enableSlowPowerCtrl; }

    bool operator==(const AnalogLaserParams& other) const { return samePwm(other) && m_enableSlowPowerCtrl == other.m_enableSlowPowerCtrl; }
    bool operator!=(const AnalogLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static AnalogLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_enableSlowPowerCtrl = false; //!< ramp the power up and down along each path (slow power control)
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::AnalogLaserParams)
