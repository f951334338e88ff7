/*
 * Forwards lookups to the document interface given at construction; without one they yield an
 * empty list or null.
 */
#include "doc/EntityDataConnector.h"

#include "doc/DocumentInterface.h"
#include "doc/Entity.h"

namespace Doc {

EntityDataConnector::EntityDataConnector(DocumentInterface* document) : m_document(document) {}

QList<int> EntityDataConnector::entityIDs() const
{
    return m_document ? m_document->entityIDs() : QList<int>();
}

Entity* EntityDataConnector::entity(int id) const
{
    return m_document ? m_document->entity(id) : nullptr;
}

Entity* EntityDataConnector::entityByName(const QString& name) const
{
    if (!m_document)
        return nullptr;
    // The order of entityIDs() decides between equal names; an identifier that yields no entity is
    // passed over.
    for (int id : m_document->entityIDs()) {
        Entity* e = m_document->entity(id);
        if (e && e->name() == name)
            return e;
    }
    return nullptr;
}

} // namespace Doc
