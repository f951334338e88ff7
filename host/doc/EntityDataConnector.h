#pragma once

#include "doc/DocExport.h"

#include <QList>
#include <QString>

namespace Doc {

class DocumentInterface;
class Entity;

// Lets an entity reach the other entities of the collection it belongs to
// (the live storage or a print-side copy). Does not own the collection.
class VXDOC_EXPORT EntityDataConnector
{
public:
    explicit EntityDataConnector(DocumentInterface* document);

    DocumentInterface* documentInterface() const { return m_document; }
    QList<int> entityIDs() const;
    Entity* entity(int id) const;
    // First entity with that name (exact, case-sensitive), or null.
    Entity* entityByName(const QString& name) const;

private:
    DocumentInterface* m_document; // not owned
};

} // namespace Doc
