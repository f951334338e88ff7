#pragma once
// Small lookups shared by the controller's source files (internal).
#include "app/Application.h"
#include "core/Settings.h"

namespace Print {
namespace TerminalContext {

//! A run value that exists and reads true; an absent key counts as false.
inline bool runValueTrue(const char* key)
{
    Core::Settings* settings = Core::Settings::instance();
    return settings->hasRunValue(key) && settings->runValue(key).toBool();
}

inline bool settingTrue(const char* key, bool defaultValue)
{
    return Core::Settings::instance()->value(key, defaultValue).toBool();
}

inline Doc::Document* activeDocument()
{
    return App::Application::instance().activateDocument();
}

} // namespace TerminalContext
} // namespace Print
