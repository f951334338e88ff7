#pragma once
// Red-light (pilot light) preview command. With enableOutline the board
// traces the document sent last; otherwise it traces the rectangle given by
// its two corners (board dots).

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>
#include <QPoint>

namespace Laser {

class VXLASER_EXPORT InfraredPreviewData
{
public:
    bool isStart() const { return m_isStart; }
    void setIsStart(bool isStart) { m_isStart = isStart; }
    int speed() const { return m_speed; }
    void setSpead(int speed) { m_speed = speed; }
    bool enableOutline() const { return m_enableOutline; }
    void setEnableOutline(bool enableOutline) { m_enableOutline = enableOutline; }
    QPoint topLeftPt() const { return m_topLeftPt; }
    void setTopLeftPt(const QPoint& topLeftPt) { m_topLeftPt = topLeftPt; }
    QPoint bottomRightPt() const { return m_bottomRightPt; }
    void setbottomRightPt(const QPoint& bottomRightPt) { m_bottomRightPt = bottomRightPt; }

    bool operator==(const InfraredPreviewData& other) const;
    bool operator!=(const InfraredPreviewData& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static InfraredPreviewData fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    bool m_isStart = false; //!< true starts the preview, false switches the light off
    int m_speed = 1000; //!< trace speed in mm/s
    bool m_enableOutline = false; //!< true: trace the last sent document
    QPoint m_topLeftPt; //!< first corner in dots
    QPoint m_bottomRightPt; //!< opposite corner in dots
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::InfraredPreviewData)
