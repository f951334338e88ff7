#pragma once

#include "doc/DocExport.h"
#include "doc/EntityInfo.h"

#include <QList>

namespace Doc {

// The known entity kinds, in a fixed order (path, text, barcode, image,
// object group, delay, output). Read-only after construction: thread-safe.
class VXDOC_EXPORT EntityInfoRegistry
{
public:
    static EntityInfoRegistry* instance();

    int count() const { return m_infos.size(); }
    EntityInfo infoAt(int index) const;          // an invalid info (type 0) out of range
    EntityInfo infoOfType(int type) const;       // an invalid info when unknown
    EntityInfo infoOfKind(const QString& kindName) const;
    QString displayName(int type) const;         // empty when unknown

private:
    EntityInfoRegistry();
    QList<EntityInfo> m_infos;
};

} // namespace Doc
