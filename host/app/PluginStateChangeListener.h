#pragma once
#include "app/AppExport.h"

namespace App {

// Told when the plug-in state changes (1: plug-ins loaded, 0: unloaded).
class VXAPP_EXPORT PluginStateChangeListener
{
public:
    virtual ~PluginStateChangeListener() = default;
    virtual void updatePluginStateChangeListener(int state) = 0;
};

} // namespace App
