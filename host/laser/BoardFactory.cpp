#include "laser/BoardFactory.h"

#include <QMap>
#include <mutex>

namespace Laser {

namespace {

// The registry; any thread, guarded by its mutex. The simulated board
// registers itself as "sim" when the library is loaded.
struct Registry
{
    std::mutex mutex;
    QMap<QString, BoardFactory::Creator> creators;
};

Registry& registry()
{
    static Registry r;
    return r;
}

} // namespace

void BoardFactory::registerBackend(const QString& name, Creator creator)
{
    if (name.isEmpty() || !creator)
        return;
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.creators.insert(name, std::move(creator));
}

Board* BoardFactory::create(const QString& name)
{
    Creator creator;
    {
        Registry& r = registry();
        std::lock_guard<std::mutex> lock(r.mutex);
        creator = r.creators.value(name);
    }
    return creator ? creator() : nullptr;
}

QStringList BoardFactory::names()
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.creators.keys();
}

bool BoardFactory::contains(const QString& name)
{
    Registry& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    return r.creators.contains(name);
}

} // namespace Laser
