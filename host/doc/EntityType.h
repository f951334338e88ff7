#pragma once

namespace Doc {

// Type identifiers of the entity kinds (Entity::entityType); the display
// names are in EntityInfoRegistry.
struct EntityType
{
    enum Type {
        Invalid = 0,
        Path = 1,
        Text = 2,
        Barcode = 3,
        Image = 4,
        ObjectGroup = 5,
        Delay = 6,
        Output = 7
    };
};

} // namespace Doc
