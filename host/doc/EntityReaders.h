#pragma once

// Internal to the document library: one reader per entity kind of the
// .vxdoc format, chosen by the entity's type.

#include "doc/DocumentReadSupport.h"

#include <QJsonValue>
#include <QSharedPointer>
#include <QString>

namespace Doc {

class Entity;

namespace ReadSupport {

// The entity at `path`, or null with ctx.error set. Members of a group may
// leave their layer out.
QSharedPointer<Entity> readEntity(const QJsonValue& v, const QString& path, ReadContext& ctx, bool member);
// Group members without a layer take the group's; groups without one take
// their first member's; at every depth.
void settleGroupLayers(const QSharedPointer<Entity>& e);

} // namespace ReadSupport
} // namespace Doc
