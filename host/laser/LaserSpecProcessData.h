#pragma once
// Analog power set on the board before a run or a preview.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT LaserSpecProcessData
{
public:
    int power() const { return m_power; }
    void setPower(int power) { m_power = power; }

    bool operator==(const LaserSpecProcessData& other) const;
    bool operator!=(const LaserSpecProcessData& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static LaserSpecProcessData fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_power = 0; //!< percent
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::LaserSpecProcessData)
