#pragma once
// Settings of a YAG laser driver (driver type 2).

#include "laser/PwmLaserParams.h"

#include <QMetaType>

namespace Laser {

class YagLaserParams : public PwmLaserParams
{
public:
    YagLaserParams() : PwmLaserParams(true) {}

    bool pulseReplacePower() const { return m_pulseReplacePower; }
    void setPulseReplacePower(bool pulseReplacePower) { m_pulseReplacePower = pulseReplacePower; }

    bool operator==(const YagLaserParams& other) const { return samePwm(other) && m_pulseReplacePower == other.m_pulseReplacePower; }
    bool operator!=(const YagLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static YagLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_pulseReplacePower = false; //!< grayscale raster drives the pulse width instead of the power
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::YagLaserParams)
