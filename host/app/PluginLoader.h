#pragma once

#include "app/AppExport.h"

#include <QStringList>

namespace App {

// Loads the application's plug-ins: the Qt plug-ins (*.so) of <home>/plugins/
// whose root object is an App::PluginInterface, in file-name order, each
// initialised once. Neither call notifies: the caller tells the plug-in
// state listeners. Main thread only.
//
// A plug-in file or folder that users other than its owner may write is not
// loaded (anyone who can write it could run code in this process); the
// warning names it.
class VXAPP_EXPORT PluginLoader
{
public:
    // `enabledOnly`: skip the plug-ins named (file name) in the setting
    // "Plugins/disabled". False when a plug-in found could not be loaded or
    // refused to start; the others stay loaded.
    static bool loadPlugins(bool enabledOnly);
    // Shuts the plug-ins down and unloads them, the last loaded first.
    static void unloadPlugins();
    static bool isLoaded();
    // File names of the loaded plug-ins, in load order.
    static QStringList loadedPlugins();
    // <home>/plugins
    static QString pluginDirPath();
};

} // namespace App
