// A test plug-in: reports a start-up problem of its own through the run
// value "InitPrintEnv" (12), as a host plug-in would.
#include "app/PluginInterface.h"
#include "core/Settings.h"

#include <QObject>

class InitPrintEnvPlugin : public QObject, public App::PluginInterface {
    Q_OBJECT
    Q_PLUGIN_METADATA(IID VX_APP_PLUGIN_IID)
    Q_INTERFACES(App::PluginInterface)

public:
    bool initialize() override
    {
        Core::Settings::instance()->setRunValue(Core::RunValue::initPrintEnv, 12);
        return true;
    }
};

#include "InitPrintEnvPlugin.moc"
