#pragma once
// Registry of board backends by name ("sim", ...). A backend
// registers itself from its own source file, so adding one needs no edit
// here. Thread-safe.

#include "laser/LaserExport.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace Laser {

class Board;

class VXLASER_EXPORT BoardFactory
{
public:
    using Creator = std::function<Board*()>;

    //! Adds or replaces the creator of name. An empty name or creator is ignored.
    static void registerBackend(const QString& name, Creator creator);
    //! A new backend owned by the caller; null when name is unknown.
    static Board* create(const QString& name);
    //! Registered names, sorted.
    static QStringList names();
    static bool contains(const QString& name);
};

} // namespace Laser
