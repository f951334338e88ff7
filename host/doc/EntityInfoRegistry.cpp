/*
 * Holds the table that links each entity type number to its kind name in files and its display
 * name. The constructor fills it once, and afterwards it is only searched. Lookups return copies,
 * and a miss gives a default EntityInfo with type 0 and empty names.
 */
#include "doc/EntityInfoRegistry.h"

#include "doc/EntityType.h"

namespace Doc {

EntityInfoRegistry* EntityInfoRegistry::instance()
{
    static EntityInfoRegistry registry; // built once, thread-safe initialisation
    return &registry;
}

EntityInfoRegistry::EntityInfoRegistry()
{
    // infoAt() exposes this order, and the error for an unknown kind lists the names in it. A kind
    // added here also needs a case in kindReader() before files can contain it.
    m_infos << EntityInfo(EntityType::Path, QStringLiteral("path"), QStringLiteral("Path"))
            << EntityInfo(EntityType::Text, QStringLiteral("text"), QStringLiteral("Text"))
            << EntityInfo(EntityType::Barcode, QStringLiteral("barcode"), QStringLiteral("Barcode"))
            << EntityInfo(EntityType::Image, QStringLiteral("image"), QStringLiteral("Image"))
            << EntityInfo(EntityType::ObjectGroup, QStringLiteral("group"), QStringLiteral("Object group"))
            << EntityInfo(EntityType::Delay, QStringLiteral("delay"), QStringLiteral("Delay"))
            << EntityInfo(EntityType::Output, QStringLiteral("output"), QStringLiteral("Output"));
}

EntityInfo EntityInfoRegistry::infoAt(int index) const
{
    return (index >= 0 && index < m_infos.size()) ? m_infos.at(index) : EntityInfo();
}

EntityInfo EntityInfoRegistry::infoOfType(int type) const
{
    for (const EntityInfo& info : m_infos)
        if (info.type() == type)
            return info;
    return EntityInfo();
}

EntityInfo EntityInfoRegistry::infoOfKind(const QString& kindName) const
{
    for (const EntityInfo& info : m_infos)
        if (info.kindName() == kindName)
            return info;
    return EntityInfo();
}

QString EntityInfoRegistry::displayName(int type) const { return infoOfType(type).displayName(); }

} // namespace Doc
