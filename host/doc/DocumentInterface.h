#pragma once

#include "doc/DocExport.h"

#include <QList>

namespace Doc {

class Entity;

// A collection of entities that entities can look each other up in.
class VXDOC_EXPORT DocumentInterface
{
public:
    // Identifiers of the entities, in drawing (print) order.
    virtual QList<int> entityIDs() = 0;
    // The entity with that identifier, or null; not owned by the caller.
    virtual Entity* entity(int id) = 0;
    virtual ~DocumentInterface();
};

} // namespace Doc
