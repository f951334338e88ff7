/*
 * Switches on line capture in the shared console while an object lives and answers questions from
 * what was captured. The object stores only the earlier capture state; the lines belong to the
 * console, so nested objects read the same list and clear() empties it for all of them.
 */
#include "ConsoleCapture.h"

namespace TestSupport {

ConsoleCapture::ConsoleCapture()
{
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    // Must be read before startCapture, otherwise the destructor could not tell whether an outer
    // capture was running.
    m_wasCapturing = console->isCapturing();
    console->startCapture();
}

ConsoleCapture::~ConsoleCapture()
{
    if (!m_wasCapturing)
        Core::ConsoleSingleton::instance()->stopCapture();
}

QStringList ConsoleCapture::lines() const
{
    return Core::ConsoleSingleton::instance()->capturedLines();
}

bool ConsoleCapture::has(const QString& line) const
{
    return Core::ConsoleSingleton::instance()->hasCaptured(line);
}

int ConsoleCapture::count(const QString& line) const
{
    return Core::ConsoleSingleton::instance()->capturedCount(line);
}

QStringList ConsoleCapture::lines(Core::ConsoleSingleton::Level level) const
{
    QStringList out;
    for (const auto& entry : Core::ConsoleSingleton::instance()->capturedEntries()) {
        if (entry.first == level)
            out << entry.second;
    }
    return out;
}

void ConsoleCapture::clear()
{
    Core::ConsoleSingleton::instance()->clearCaptured();
}

} // namespace TestSupport
