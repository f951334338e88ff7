/*
 * Starts and stops the plug-ins found in one folder. loadPlugins() checks each file, loads it,
 * asks its root object to initialise and then appends it to g_plugins. The other methods work from
 * that list: loadedPlugins() reads the names from it, which loadPlugins() uses to pass over files
 * it already holds, and unloadPlugins() empties it from the back.
 */
#include "app/PluginLoader.h"

#include "app/PluginInterface.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

#include <QDir>
#include <QFileInfo>
#include <QPluginLoader>

#include <memory>
#include <vector>

namespace App {

namespace {

// The interface pointer belongs to the library that the loader opened, so it dangles once unload()
// has succeeded.
struct LoadedPlugin {
    std::unique_ptr<QPluginLoader> loader;
    PluginInterface* plugin = nullptr;
};

// Main thread only.
bool g_loaded = false;
std::vector<LoadedPlugin> g_plugins;

Core::ConsoleSingleton* console() { return Core::ConsoleSingleton::instance(); }

bool writableByOthers(const QFileInfo& info)
{
    return info.permission(QFileDevice::WriteGroup) || info.permission(QFileDevice::WriteOther);
}

} // namespace

QString PluginLoader::pluginDirPath()
{
    return QDir(Core::Settings::instance()->applicationDirPath()).filePath(QStringLiteral("plugins"));
}

bool PluginLoader::loadPlugins(bool enabledOnly)
{
    // Set before the checks, so isLoaded() is true even when the folder is absent or the call
    // returns false; unloadPlugins() resets it.
    g_loaded = true;
    const QDir dir(pluginDirPath());
    if (!dir.exists())
        return true;
    if (writableByOthers(QFileInfo(dir.absolutePath()))) {
        console()->warning("PluginLoader::loadPlugins:: %s is writable by other users; no plug-in loaded.",
                           qPrintable(dir.absolutePath()));
        return false;
    }
    const QStringList disabled = enabledOnly
        ? Core::Settings::instance()->value(Core::Setting::disabledPlugins).toStringList()
        : QStringList();
    bool allLoaded = true;
    for (const QFileInfo& file : dir.entryInfoList({QStringLiteral("*.so")}, QDir::Files, QDir::Name)) {
        if (disabled.contains(file.fileName()) || loadedPlugins().contains(file.fileName()))
            continue;
        if (writableByOthers(file)) {
            console()->warning("PluginLoader::loadPlugins:: %s is writable by other users; not loaded.",
                               qPrintable(file.absoluteFilePath()));
            allLoaded = false;
            continue;
        }
        auto loader = std::make_unique<QPluginLoader>(file.absoluteFilePath());
        QObject* root = loader->instance();
        // The cast gives null for a null root too, so a failed load and a foreign root object both
        // end here; `root` picks the message.
        PluginInterface* plugin = qobject_cast<PluginInterface*>(root);
        if (!plugin) {
            console()->warning("PluginLoader::loadPlugins:: %s: %s", qPrintable(file.fileName()),
                               root ? "not a plug-in of this application" : qPrintable(loader->errorString()));
            // Destroying a QPluginLoader does not unload its library, so this has to be explicit.
            loader->unload();
            allLoaded = false;
            continue;
        }
        if (!plugin->initialize()) {
            console()->warning("PluginLoader::loadPlugins:: %s did not start; unloaded.", qPrintable(file.fileName()));
            loader->unload();
            allLoaded = false;
            continue;
        }
        console()->log("PluginLoader::loadPlugins:: %s loaded.", qPrintable(file.fileName()));
        // Reached after a successful initialize(), so unloadPlugins() calls shutdown() just on
        // plug-ins that started.
        g_plugins.push_back({std::move(loader), plugin});
    }
    return allLoaded;
}

void PluginLoader::unloadPlugins()
{
    while (!g_plugins.empty()) {
        LoadedPlugin& last = g_plugins.back();
        // The code of shutdown() lives in the library, so it must run before unload().
        last.plugin->shutdown();
        last.loader->unload();
        g_plugins.pop_back();
    }
    g_loaded = false;
}

bool PluginLoader::isLoaded() { return g_loaded; }

QStringList PluginLoader::loadedPlugins()
{
    QStringList names;
    for (const LoadedPlugin& p : g_plugins)
        names << QFileInfo(p.loader->fileName()).fileName();
    return names;
}

} // namespace App
