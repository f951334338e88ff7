#pragma once
// Settings of an analog-power laser driver (driver type 4).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class AnalogLaserParams
{
public:
    bool enablePwmOutput() const { return m_enablePwmOutput; }
    void setEnablePwmOutput(bool enablePwmOutput) { m_enablePwmOutput = enablePwmOutput; }
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }
    bool enableSlowPowerCtrl() const { return m_enableSlowPowerCtrl; }
    void setEnableSlowPowerCtrl(bool enableSlowPowerCtrl) { m_enableSlowPowerCtrl = enableSlowPowerCtrl; }

    bool operator==(const AnalogLaserParams& other) const;
    bool operator!=(const AnalogLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static AnalogLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_enablePwmOutput = false; //!< false: no PWM output, the frequency range is not checked
    int m_minPwmFrequency = 1000; //!< Hz
    int m_maxPwmFrequency = 100000; //!< Hz
    bool m_enableSlowPowerCtrl = false; //!< ramp the power up and down along each path (slow power control)
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::AnalogLaserParams)
