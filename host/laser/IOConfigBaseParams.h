#pragma once
// One input or output line of the board.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT IOConfigBaseParams
{
public:
    int port() const { return m_port; }
    void setPort(int port) { m_port = port; }
    bool activeHigh() const { return m_activeHigh; }
    void setActiveHigh(bool activeHigh) { m_activeHigh = activeHigh; }

    bool operator==(const IOConfigBaseParams& other) const;
    bool operator!=(const IOConfigBaseParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static IOConfigBaseParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_port = 0; //!< line number 1..32; 0 = not configured
    bool m_activeHigh = true; //!< true: active at high level
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::IOConfigBaseParams)
