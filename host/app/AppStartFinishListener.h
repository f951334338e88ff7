#pragma once
#include "app/AppExport.h"

namespace App {

// Told once the application has finished starting.
class VXAPP_EXPORT AppStartFinishListener
{
public:
    virtual ~AppStartFinishListener() = default;
    virtual void updateAppStartFinishListener() = 0;
};

} // namespace App
