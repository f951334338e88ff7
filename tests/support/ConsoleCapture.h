#pragma once
// Captures console lines for the lifetime of the object (nested use keeps the
// outer capture running).
#include "core/ConsoleSingleton.h"

#include <QString>
#include <QStringList>

namespace TestSupport {

class ConsoleCapture
{
public:
    ConsoleCapture();
    ~ConsoleCapture();
    ConsoleCapture(const ConsoleCapture&) = delete;
    ConsoleCapture& operator=(const ConsoleCapture&) = delete;

    QStringList lines() const;
    bool has(const QString& line) const;
    int count(const QString& line) const;
    // Lines of one level only.
    QStringList lines(Core::ConsoleSingleton::Level level) const;
    void clear();

private:
    bool m_wasCapturing = false;
};

} // namespace TestSupport
