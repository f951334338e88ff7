#pragma once

#include <QStringList>

namespace App {

// Loads the application's plug-ins. This build has no plug-in libraries:
// loading records the state only, so callers can rely on the calls.
// Neither call notifies: the caller tells the plug-in state listeners.
class PluginLoader
{
public:
    // `enabledOnly`: load only the plug-ins enabled in the settings. The
    // caller tells the plug-in state listeners afterwards.
    static bool loadPlugins(bool enabledOnly);
    static void unloadPlugins();
    static bool isLoaded();
    static QStringList loadedPlugins();
};

} // namespace App
