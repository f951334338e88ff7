#pragma once
// Settings of a CO2 laser driver (driver type 1).

#include "laser/PwmLaserParams.h"

#include <QMetaType>

namespace Laser {

class Co2LaserParams : public PwmLaserParams
{
public:
    Co2LaserParams() : PwmLaserParams(true) {}

    bool operator==(const Co2LaserParams& other) const { return samePwm(other); }
    bool operator!=(const Co2LaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static Co2LaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::Co2LaserParams)
