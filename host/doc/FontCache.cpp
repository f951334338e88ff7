/*
 * Looks fonts up by name or path in two process-wide maps and loads a font on its first request.
 * Callers hold the recursive mutex through the lookup and their use of the font. Entries are not
 * removed, so returned pointers stay valid as the maps grow.
 */
#include "doc/FontCache.h"

#include "doc/content/HersheyFont.h"
#include "doc/content/OutlineFont.h"

#include <map>
#include <memory>

namespace Doc {

namespace {

// Guarded by FontCache::mutex().
std::map<QString, std::unique_ptr<HersheyFont>>& hersheyFonts()
{
    static std::map<QString, std::unique_ptr<HersheyFont>> fonts;
    return fonts;
}

std::map<QString, std::unique_ptr<OutlineFont>>& outlineFonts()
{
    static std::map<QString, std::unique_ptr<OutlineFont>> fonts;
    return fonts;
}

} // namespace

QMutex* FontCache::mutex()
{
    static QMutex m(QMutex::Recursive);
    return &m;
}

const HersheyFont* FontCache::hershey(const QString& nameOrPath, QString* error)
{
    // An empty name shares the entry of "futural" instead of loading that font twice.
    const QString key = nameOrPath.isEmpty() ? QStringLiteral("futural") : nameOrPath;
    auto& fonts = hersheyFonts();
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second.get();
    auto font = std::make_unique<HersheyFont>();
    // A failed load stores nothing, so the next request for this key tries again.
    if (!font->load(key, error))
        return nullptr;
    return fonts.emplace(key, std::move(font)).first->second.get();
}

const OutlineFont* FontCache::outline(const QString& path, QString* error)
{
    const QString key = path.isEmpty() ? OutlineFont::defaultFontPath() : path;
    auto& fonts = outlineFonts();
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second.get();
    auto font = std::make_unique<OutlineFont>();
    if (!font->load(key, error))
        return nullptr;
    return fonts.emplace(key, std::move(font)).first->second.get();
}

} // namespace Doc
