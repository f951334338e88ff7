#pragma once
// Receives results of extension-axis moves from ExtendMoveResult.

#include "laser/ExtendMoveResultData.h"

namespace Laser {

class ExtendMoveResultNotifier
{
public:
    virtual ~ExtendMoveResultNotifier();
    //! Called in the thread that delivers the result.
    virtual void updateExtendMoveResultNotifier(const ExtendMoveResultData& data) = 0;
};

} // namespace Laser
