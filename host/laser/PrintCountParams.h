#pragma once
// How many marks a run makes and how many the document already made.
// The board's print counter starts at finishedCount when the parameters are
// sent.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT PrintCountParams
{
public:
    int total() const { return m_total; }
    void setTotal(int total) { m_total = total; }
    int finishedCount() const { return m_finishedCount; }
    void setFinishedCount(int finishedCount) { m_finishedCount = finishedCount; }

    bool operator==(const PrintCountParams& other) const;
    bool operator!=(const PrintCountParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static PrintCountParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_total = 0; //!< marks to make; 0 = unlimited
    int m_finishedCount = 0; //!< marks already made
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::PrintCountParams)
