#pragma once

#include <QtPlugin>

namespace App {

// What a plug-in of the application offers: a Qt plug-in (a shared library in
// <home>/plugins/ with Q_PLUGIN_METADATA) whose root object implements this
// interface. initialize() runs once after loading, on the main thread; a
// plug-in reports start-up problems through the run value "InitPrintEnv".
class PluginInterface
{
public:
    virtual ~PluginInterface() = default;
    // False: the plug-in could not start; it is unloaded again.
    virtual bool initialize() = 0;
    // Called before the plug-in is unloaded.
    virtual void shutdown() {}
};

} // namespace App

#define VX_APP_PLUGIN_IID "org.vxmark.App.PluginInterface/1.0"
Q_DECLARE_INTERFACE(App::PluginInterface, VX_APP_PLUGIN_IID)
