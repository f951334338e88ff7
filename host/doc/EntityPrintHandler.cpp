/*
 * Prints an entity by handing its placed path to the printer, unless printing was interrupted or
 * the path is empty.
 */
#include "doc/EntityPrintHandler.h"

#include "doc/Entity.h"
#include "doc/EntityPrintInterface.h"

namespace Doc {

EntityPrintHandler::EntityPrintHandler(Entity* entity) : m_entity(entity) {}
EntityPrintHandler::~EntityPrintHandler() = default;

void EntityPrintHandler::print(EntityPrintInterface* printer)
{
    if (!printer || printer->isPrintInterrupted())
        return;
    const Core::PathVariant path = m_entity->pathVariant();
    if (!path.isEmpty())
        printer->printPath(path);
}

bool EntityPrintHandler::doAction() { return false; }

} // namespace Doc
