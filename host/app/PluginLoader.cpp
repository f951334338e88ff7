#include "app/PluginLoader.h"

#include "app/Application.h"

namespace App {

namespace {
bool g_loaded = false; // main thread only
}

bool PluginLoader::loadPlugins(bool)
{
    g_loaded = true;
    return true;
}

void PluginLoader::unloadPlugins()
{
    if (!g_loaded)
        return;
    g_loaded = false;
    if (Application::isInitialised())
        Application::instance().notifyPluginStateChangeListener(0);
}

bool PluginLoader::isLoaded() { return g_loaded; }
QStringList PluginLoader::loadedPlugins() { return QStringList(); }

} // namespace App
