#pragma once
// Calibration of the marking field.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT LaserCalibratParams
{
public:
    double region() const { return m_region; }
    void setRegion(double region) { m_region = region; }
    double xScale() const { return m_xScale; }
    void setXScale(double xScale) { m_xScale = xScale; }
    double yScale() const { return m_yScale; }
    void setYScale(double yScale) { m_yScale = yScale; }

    bool operator==(const LaserCalibratParams& other) const;
    bool operator!=(const LaserCalibratParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static LaserCalibratParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    double m_region = 100.0; //!< edge length of the square field in mm
    double m_xScale = 1.0; //!< galvo scale factor along x
    double m_yScale = 1.0; //!< galvo scale factor along y
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::LaserCalibratParams)
