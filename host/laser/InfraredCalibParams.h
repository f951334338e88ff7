#pragma once
// Calibration of the red light.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT InfraredCalibParams
{
public:
    int speed() const { return m_speed; }
    void setSpeed(int speed) { m_speed = speed; }
    double xOffset() const { return m_xOffset; }
    void setXOffset(double xOffset) { m_xOffset = xOffset; }
    double yOffset() const { return m_yOffset; }
    void setYOffset(double yOffset) { m_yOffset = yOffset; }

    bool operator==(const InfraredCalibParams& other) const;
    bool operator!=(const InfraredCalibParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static InfraredCalibParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_speed = 1000; //!< trace and park speed in mm/s
    double m_xOffset = 0.0; //!< offset of the red light from the laser in mm
    double m_yOffset = 0.0; //!< mm
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::InfraredCalibParams)
