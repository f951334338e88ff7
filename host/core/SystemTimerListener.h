#pragma once
#include "core/CoreExport.h"

namespace Core {

// Receives the system tick (about once a second) from the main thread.
class VXCORE_EXPORT SystemTimerListener
{
public:
    virtual ~SystemTimerListener() = default;
    virtual void updateSystemTimerListener() = 0;
};

} // namespace Core
