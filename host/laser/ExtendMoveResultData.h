#pragma once
// Result of a move of the extension axis.

#include "laser/JsonError.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class ExtendMoveResultData
{
public:
    int axis() const { return m_axis; }
    void setAxis(int axis) { m_axis = axis; }
    double position() const { return m_position; }
    void setPosition(double position) { m_position = position; }
    int moveCount() const { return m_moveCount; }
    void setMoveCount(int moveCount) { m_moveCount = moveCount; }
    int status() const { return m_status; }
    void setStatus(int status) { m_status = status; }

    bool operator==(const ExtendMoveResultData& other) const;
    bool operator!=(const ExtendMoveResultData& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static ExtendMoveResultData fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_axis = 0; //!< axis number
    double m_position = 0.0; //!< position reached in mm
    int m_moveCount = 0; //!< moves made
    int m_status = 0; //!< 0 done, else board-defined fault
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::ExtendMoveResultData)
