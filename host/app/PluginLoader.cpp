#include "app/PluginLoader.h"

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
    g_loaded = false;
}

bool PluginLoader::isLoaded() { return g_loaded; }
QStringList PluginLoader::loadedPlugins() { return QStringList(); }

} // namespace App
