#pragma once
// Settings of a CO2 laser driver (driver type 1).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class Co2LaserParams
{
public:
    bool enablePwmOutput() const { return m_enablePwmOutput; }
    void setEnablePwmOutput(bool enablePwmOutput) { m_enablePwmOutput = enablePwmOutput; }
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }

    bool operator==(const Co2LaserParams& other) const;
    bool operator!=(const Co2LaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static Co2LaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_enablePwmOutput = true; //!< false: no PWM output, the frequency range is not checked
    int m_minPwmFrequency = 1000; //!< Hz
    int m_maxPwmFrequency = 100000; //!< Hz
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::Co2LaserParams)
