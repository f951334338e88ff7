#include "TestHome.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

namespace TestSupport {

TestHome::TestHome()
{
    if (m_dir.isValid())
        Core::Settings::setHomeDir(m_dir.path());
    Core::Settings::instance()->clearRunValues();
    Core::ConsoleSingleton::instance()->startCapture();
}

TestHome::~TestHome()
{
    Core::ConsoleSingleton::instance()->stopCapture();
    // Back to the default home, resolved lazily, so that nothing is written
    // into the removed directory.
    Core::Settings::setHomeDir(QString());
}

} // namespace TestSupport
