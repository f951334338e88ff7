#pragma once
// The first rule a piece of flat print data breaks, and where.
#include <QString>

namespace Laser {
namespace Sim {

struct FlatReadError
{
    int offset = -1;   //!< byte offset in the piece; -1 when there is no error
    QString message;

    bool isError() const { return offset >= 0; }
    //! "at byte <offset>: <message>", empty when there is no error.
    QString toString() const
    {
        return isError() ? QStringLiteral("at byte %1: %2").arg(offset).arg(message) : QString();
    }
};

} // namespace Sim
} // namespace Laser
