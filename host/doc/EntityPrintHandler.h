#pragma once
#include "doc/DocExport.h"

namespace Doc {

class Entity;
class EntityPrintInterface;

// Prints one entity through the print callbacks. The default prints the
// entity's path; kinds with other output (delay, output records) override.
// Owned by its entity.
class VXDOC_EXPORT EntityPrintHandler
{
public:
    explicit EntityPrintHandler(Entity* entity);
    virtual ~EntityPrintHandler();

    Entity* entity() const { return m_entity; }
    virtual void print(EntityPrintInterface* printer);
    // Carries out a host-side action; true on success. The default has none.
    virtual bool doAction();

private:
    Entity* m_entity; // the owner
};

} // namespace Doc
