#pragma once
// Moves the galvo to a park position, with the red light on or off.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT InfraredMoveParams
{
public:
    int speed() const { return m_speed; }
    void setSpeed(int speed) { m_speed = speed; }
    bool infraredValid() const { return m_infraredValid; }
    void setInfraredValid(bool infraredValid) { m_infraredValid = infraredValid; }
    bool usePos() const { return m_usePos; }
    void setUsePos(bool usePos) { m_usePos = usePos; }
    int xPos() const { return m_xPos; }
    void setXPos(int xPos) { m_xPos = xPos; }
    int yPos() const { return m_yPos; }
    void setYPos(int yPos) { m_yPos = yPos; }

    bool operator==(const InfraredMoveParams& other) const;
    bool operator!=(const InfraredMoveParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static InfraredMoveParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_speed = 1000; //!< mm/s
    bool m_infraredValid = false; //!< red light on during and after the move
    bool m_usePos = false; //!< false: stay where the galvo is
    int m_xPos = 0; //!< dots
    int m_yPos = 0; //!< dots
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::InfraredMoveParams)
