#pragma once
// Power ramps of a layer for an analog driver with slow power control: the
// power rises over the first riseDist of each path and falls over its last
// fallDist.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT SlowPowerCtrlData
{
public:
    double slowPowerRiseDist() const { return m_slowPowerRiseDist; }
    void setSlowPowerRiseDist(double slowPowerRiseDist) { m_slowPowerRiseDist = slowPowerRiseDist; }
    double slowPowerFallDist() const { return m_slowPowerFallDist; }
    void setSlowPowerFallDist(double slowPowerFallDist) { m_slowPowerFallDist = slowPowerFallDist; }

    bool operator==(const SlowPowerCtrlData& other) const;
    bool operator!=(const SlowPowerCtrlData& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static SlowPowerCtrlData fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    double m_slowPowerRiseDist = 0.0; //!< mm
    double m_slowPowerFallDist = 0.0; //!< mm
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::SlowPowerCtrlData)
