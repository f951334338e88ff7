#pragma once
// Small lookups shared by the controller's source files (internal).
#include "app/Application.h"
#include "core/Settings.h"

namespace Print {
namespace TerminalContext {

//! A run value that exists and reads true; an absent key counts as false.
inline bool runValueTrue(const Core::SettingKey& key)
{
    Core::Settings* settings = Core::Settings::instance();
    return settings->hasRunValue(key) && settings->runValue(key).toBool();
}

//! A switch of settings.ini; absent or refused, its default.
inline bool settingTrue(const Core::SettingKey& key)
{
    return Core::Settings::instance()->value(key).toBool();
}

//! Every run is a test run (settings.ini), or the host tests printing.
inline bool isTestPrinting()
{
    return settingTrue(Core::Setting::testPrint) || runValueTrue(Core::RunValue::isTestPrint);
}

inline Doc::Document* activeDocument()
{
    return App::Application::instance().activateDocument();
}

} // namespace TerminalContext
} // namespace Print
