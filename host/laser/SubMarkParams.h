#pragma once
// Parameters of one fill of an entity: when enabled they replace the layer's
// frequency, power, speed and pulse width while that fill is marked.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT SubMarkParams
{
public:
    bool enable() const { return m_enable; }
    void setEnable(bool enable) { m_enable = enable; }
    int markingCount() const { return m_markingCount; }
    void setMarkingCount(int markingCount) { m_markingCount = markingCount; }
    double markingSpeed() const { return m_markingSpeed; }
    void setMarkingSpeed(double markingSpeed) { m_markingSpeed = markingSpeed; }
    double power() const { return m_power; }
    void setPower(double power) { m_power = power; }
    double frequency() const { return m_frequency; }
    void setFrequency(double frequency) { m_frequency = frequency; }
    double pulseWidth() const { return m_pulseWidth; }
    void setPulseWidth(double pulseWidth) { m_pulseWidth = pulseWidth; }

    bool operator==(const SubMarkParams& other) const;
    bool operator!=(const SubMarkParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static SubMarkParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_enable = false; //!< false: the fill is marked with the layer's parameters
    int m_markingCount = 1; //!< passes over the fill
    double m_markingSpeed = 500.0; //!< mm/s
    double m_power = 30.0; //!< percent
    double m_frequency = 20.0; //!< kHz
    double m_pulseWidth = 200.0; //!< ns
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::SubMarkParams)
