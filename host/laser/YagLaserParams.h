#pragma once
// Settings of a YAG laser driver (driver type 2).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class YagLaserParams
{
public:
    bool enablePwmOutput() const { return m_enablePwmOutput; }
    void setEnablePwmOutput(bool enablePwmOutput) { m_enablePwmOutput = enablePwmOutput; }
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }
    bool pulseReplacePower() const { return m_pulseReplacePower; }
    void setPulseReplacePower(bool pulseReplacePower) { m_pulseReplacePower = pulseReplacePower; }

    bool operator==(const YagLaserParams& other) const;
    bool operator!=(const YagLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static YagLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_enablePwmOutput = true; //!< false: no PWM output, the frequency range is not checked
    int m_minPwmFrequency = 1000; //!< Hz
    int m_maxPwmFrequency = 100000; //!< Hz
    bool m_pulseReplacePower = false; //!< grayscale raster drives the pulse width instead of the power
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::YagLaserParams)
