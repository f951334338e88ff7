#pragma once

#include <QStringList>

namespace App {

// Loads the application's plug-ins. This build has no plug-in libraries:
// loading records the state only, so callers can rely on the calls.
class PluginLoader
{
public:
    // `notify`: tell the application's plug-in state listeners.
    static bool loadPlugins(bool notify);
    static void unloadPlugins();
    static bool isLoaded();
    static QStringList loadedPlugins();
};

} // namespace App
