#include "TestHome.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"

namespace TestSupport {

TestHome::TestHome()
    : m_previousHome(Core::Settings::homeDir())
    , m_wasCapturing(Core::ConsoleSingleton::instance()->isCapturing())
{
    if (m_dir.isValid())
        Core::Settings::setHomeDir(m_dir.path());
    Core::Settings::instance()->clearRunValues();
    Core::ConsoleSingleton::instance()->startCapture();
}

TestHome::~TestHome()
{
    if (!m_wasCapturing)
        Core::ConsoleSingleton::instance()->stopCapture();
    // The previous home (by default resolved lazily again), so that nothing
    // is written into the directory about to be removed.
    Core::Settings::setHomeDir(m_previousHome);
}

} // namespace TestSupport
