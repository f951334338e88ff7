#pragma once
// The laser source attached to the board: its driver type and the settings
// of every driver type (only the one of driverType() is in use).

#include "laser/JsonError.h"
#include "laser/FiberLaserParams.h"
#include "laser/Co2LaserParams.h"
#include "laser/LaserExport.h"
#include "laser/YagLaserParams.h"
#include "laser/AnalogLaserParams.h"
#include "laser/SpiLaserParams.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT LaserDriverParams
{
public:
    enum DriverType { Fiber = 0, CO2 = 1, YAG = 2, Analog = 4, SPI = 5 };

    int driverType() const { return m_driverType; }
    void setDriverType(int driverType) { m_driverType = driverType; }
    FiberLaserParams fiberParams() const { return m_fiberParams; }
    void setFiberParams(const FiberLaserParams& fiberParams) { m_fiberParams = fiberParams; }
    Co2LaserParams co2Params() const { return m_co2Params; }
    void setCo2Params(const Co2LaserParams& co2Params) { m_co2Params = co2Params; }
    YagLaserParams yagParams() const { return m_yagParams; }
    void setYagParams(const YagLaserParams& yagParams) { m_yagParams = yagParams; }
    AnalogLaserParams analogParams() const { return m_analogParams; }
    void setAnalogParams(const AnalogLaserParams& analogParams) { m_analogParams = analogParams; }
    SpiLaserParams spiParams() const { return m_spiParams; }
    void setSpiParams(const SpiLaserParams& spiParams) { m_spiParams = spiParams; }

    bool operator==(const LaserDriverParams& other) const;
    bool operator!=(const LaserDriverParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static LaserDriverParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_driverType = 0; //!< see DriverType
    FiberLaserParams m_fiberParams; //!< driver type 0
    Co2LaserParams m_co2Params; //!< driver type 1
    YagLaserParams m_yagParams; //!< driver type 2
    AnalogLaserParams m_analogParams; //!< driver type 4
    SpiLaserParams m_spiParams; //!< driver type 5
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::LaserDriverParams)
