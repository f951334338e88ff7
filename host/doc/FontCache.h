#pragma once

#include <QMutex>
#include <QString>

namespace Doc {

class HersheyFont;
class OutlineFont;

// Fonts loaded once per process and kept. Outline fonts load glyphs into
// their FreeType face on every query, so all use of a cached font happens
// while holding mutex() (any thread: the main thread for live entities,
// the supplier thread for print-side updates).
class FontCache
{
public:
    static QMutex* mutex();
    // Call with mutex() held. Null with `error` when the font cannot be loaded.
    static const HersheyFont* hershey(const QString& nameOrPath, QString* error);
    // Empty path: the default outline font.
    static const OutlineFont* outline(const QString& path, QString* error);
};

} // namespace Doc
