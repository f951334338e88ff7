#pragma once
// Settings of a fibre laser driver (driver type 0).

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class FiberLaserParams
{
public:
    int minPwmFrequency() const { return m_minPwmFrequency; }
    void setMinPwmFrequency(int minPwmFrequency) { m_minPwmFrequency = minPwmFrequency; }
    int maxPwmFrequency() const { return m_maxPwmFrequency; }
    void setMaxPwmFrequency(int maxPwmFrequency) { m_maxPwmFrequency = maxPwmFrequency; }
    bool enableMOPA() const { return m_enableMOPA; }
    void setEnableMOPA(bool enableMOPA) { m_enableMOPA = enableMOPA; }

    bool operator==(const FiberLaserParams& other) const;
    bool operator!=(const FiberLaserParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static FiberLaserParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_minPwmFrequency = 1000; //!< Hz
    int m_maxPwmFrequency = 1000000; //!< Hz
    bool m_enableMOPA = false; //!< MOPA source: the pulse width is adjustable
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::FiberLaserParams)
