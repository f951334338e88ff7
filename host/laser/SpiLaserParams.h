#pragma once
// Settings of an SPI laser driver (driver type 5).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class SpiLaserParams
{
public:
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }

    bool operator==(const SpiLaserParams& other) const;
    bool operator!=(const SpiLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static SpiLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_minPwmFrequency = 1000; //!< Hz
    int m_maxPwmFrequency = 1000000; //!< Hz
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::SpiLaserParams)
