#pragma once
// Print mode of a document and the parameters of static printing.

#include "laser/JsonError.h"
#include "laser/LaserExport.h"
#include "laser/StaticPrintParams.h"

#include <QJsonObject>
#include <QMetaType>

namespace Laser {

class VXLASER_EXPORT PrintModeParams
{
public:
    int mode() const { return m_mode; }
    void setMode(int mode) { m_mode = mode; }
    StaticPrintParams staticParams() const { return m_staticParams; }
    void setStaticParams(const StaticPrintParams& staticParams) { m_staticParams = staticParams; }

    bool operator==(const PrintModeParams& other) const;
    bool operator!=(const PrintModeParams& other) const { return !(*this == other); }

    //! Every field under its own name.
    QJsonObject toJson() const;
    //! Absent keys keep their defaults; on the first bad or unknown key the
    //! error is filled and a default record is returned.
    static PrintModeParams fromJson(const QJsonObject& json, JsonError* error = nullptr);

private:
    int m_mode = 0; //!< 0: static printing (start mode in staticParams); other values board-defined
    StaticPrintParams m_staticParams; //!< start mode, delay and interval
};

} // namespace Laser

Q_DECLARE_METATYPE(Laser::PrintModeParams)
