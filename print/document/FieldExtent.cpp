/*
 * Finds the printing entities whose bounds leave the square marking field and words them for
 * messages. The document's region entity IDs are looked up in storage one by one, and each
 * rectangle outside the slightly widened square is returned with its label. Nothing is kept
 * between calls.
 */
#include "print/document/FieldExtent.h"

#include "print/document/PrintDocument.h"

#include "doc/Document.h"
#include "doc/Entity.h"
#include "doc/EntityInfoRegistry.h"
#include "doc/Storage.h"

namespace Print {

namespace {

// The region check of a run allows this much beyond the edge.
constexpr double kSlackMm = 0.1;

QString mm(double value)
{
    return QString::number(value, 'f', 3);
}

} // namespace

QRectF FieldExtent::field(double edgeMm)
{
    return QRectF(-edgeMm / 2.0, -edgeMm / 2.0, edgeMm, edgeMm);
}

QList<EntityExtent> FieldExtent::outlinesBeyond(Doc::Document* document, double edgeMm)
{
    QList<EntityExtent> beyond;
    if (!document)
        return beyond;
    // The slack is added to the whole edge, so half falls on each side: an edge of 100 gives
    // limits of -50.05 and 50.05.
    const QRectF square = field(edgeMm + kSlackMm);
    Doc::Storage* storage = document->storage();
    for (int id : PrintDocument::regionEntityIDs(document)) {
        const QSharedPointer<Doc::Entity> entity = storage->queryEntity(id);
        if (!entity)
            continue;
        // Normalizing keeps left <= right and top <= bottom, which the four comparisons rely on; a
        // rectangle exactly on a limit still counts as inside.
        const QRectF r = entity->regionRect().normalized();
        if (r.left() < square.left() || r.top() < square.top() || r.right() > square.right()
            || r.bottom() > square.bottom())
            beyond.append({id, label(*entity), r});
    }
    return beyond;
}

QString FieldExtent::label(const Doc::Entity& entity)
{
    QString kind = Doc::EntityInfoRegistry::instance()->displayName(entity.entityType());
    if (kind.isEmpty())
        kind = QStringLiteral("entity");
    QString text = QStringLiteral("[%1] %2").arg(entity.getID()).arg(kind);
    if (!entity.name().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(entity.name());
    return text;
}

QString FieldExtent::extentText(const QRectF& r)
{
    return QStringLiteral("x from %1 to %2 mm, y from %3 to %4 mm")
        .arg(mm(r.left()), mm(r.right()), mm(r.top()), mm(r.bottom()));
}

} // namespace Print
