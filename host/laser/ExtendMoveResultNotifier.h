#pragma once
// Receives results of extension-axis moves from ExtendMoveResult.

#include "laser/ExtendMoveResultData.h"
#include "laser/LaserExport.h"

namespace Laser {

class VXLASER_EXPORT ExtendMoveResultNotifier
{
public:
    virtual ~ExtendMoveResultNotifier();
    //! Called in the thread that delivers the result.
    virtual void updateExtendMoveResultNotifier(const ExtendMoveResultData& data) = 0;
};

} // namespace Laser
