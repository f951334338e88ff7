/*
 * Lets texts and barcodes show the text of other entities, which they name by ID. One half checks
 * the links for missing targets, targets without text and cycles; the other copies each source's
 * current text into the entities that show it and rebuilds them. Both go through linkOrder(),
 * which puts sources first so that a chain of links is brought up to date in one pass. The lists
 * hold plain pointers without ownership, so the entities must outlive the call.
 */
#include "doc/ContentLinks.h"

#include "doc/BarcodeEntity.h"
#include "doc/DataUpdateRecorder.h"
#include "doc/Entity.h"
#include "doc/ObjectGroupEntity.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "doc/VariableText.h"

#include <QHash>
#include <QSet>

namespace Doc {

namespace {

QString entityName(const Entity* entity)
{
    return entity->name().isEmpty() ? QStringLiteral("entity %1").arg(entity->getID())
                                    : QStringLiteral("entity %1 (\"%2\")").arg(entity->getID()).arg(entity->name());
}

// Null entries are skipped, and of several entities with the same ID the first one wins.
QHash<int, Entity*> byID(const QList<Entity*>& entities)
{
    QHash<int, Entity*> map;
    map.reserve(entities.size());
    for (Entity* e : entities)
        if (e && !map.contains(e->getID()))
            map.insert(e->getID(), e);
    return map;
}

// The entities with links in an order where every source comes before the
// entities showing it. False on a cycle (its path in `cycle`).
bool linkOrder(const QList<Entity*>& entities, const QHash<int, Entity*>& map, QList<Entity*>* order,
               QList<int>* cycle)
{
    // An ID without a mark has not been visited, Open means it is on the current path, and Done
    // means it is already in the order.
    enum Mark { Open, Done };
    QHash<int, Mark> marks;
    // Holds the IDs of the stack's frames in the same order, so a cycle can be cut out of it.
    QList<int> path;
    // Depth-first, without recursion: a chain of links may be long.
    for (Entity* start : entities) {
        VariableText content;
        if (!start || marks.contains(start->getID()) || !ContentLinks::contentOf(start, &content) || !content.hasLink())
            continue;
        struct Frame { Entity* entity; QList<int> next; int at; };
        QList<Frame> stack;
        stack.append(Frame{start, content.linkedEntities(), 0});
        marks.insert(start->getID(), Open);
        path = {start->getID()};
        while (!stack.isEmpty()) {
            Frame& top = stack.last();
            // An entity joins the order only after all its links are handled. If 1 shows 2 and 2
            // shows 3, the stack grows to 1, 2, 3 and empties from its end, which gives the order
            // 3, 2, 1.
            if (top.at == top.next.size()) {
                marks.insert(top.entity->getID(), Done);
                order->append(top.entity);
                stack.removeLast();
                path.removeLast();
                continue;
            }
            // The position moves on before the descent, so the frame continues with its next link
            // when the source is finished.
            const int id = top.next.at(top.at++);
            Entity* source = map.value(id, nullptr);
            if (!source)
                continue; // reported by check(); resolves to nothing
            const auto mark = marks.constFind(id);
            if (mark != marks.constEnd()) {
                // An open source is one the path came through. With 1 -> 2 -> 3 -> 2 the path is
                // 1, 2, 3 and the cycle becomes 2, 3, 2. A finished source is passed over, so one
                // shared by several entities is ordered once.
                if (mark.value() == Open) {
                    *cycle = path.mid(path.indexOf(id));
                    cycle->append(id);
                    return false;
                }
                continue;
            }
            VariableText sourceContent;
            ContentLinks::contentOf(source, &sourceContent);
            marks.insert(id, Open);
            path.append(id);
            // Appending may move the frames in memory, so top must not be used after this; the
            // loop fetches it again.
            stack.append(Frame{source, sourceContent.linkedEntities(), 0});
        }
    }
    return true;
}

} // namespace

// Hands out a copy, so changes reach the entity only through its setContent(). On false, *content
// is left as it was.
bool ContentLinks::contentOf(const Entity* entity, VariableText* content)
{
    if (const auto* text = dynamic_cast<const TextEntity*>(entity)) {
        *content = text->content();
        return true;
    }
    if (const auto* code = dynamic_cast<const BarcodeEntity*>(entity)) {
        *content = code->content();
        return true;
    }
    return false;
}

bool ContentLinks::hasLinks(const QList<Entity*>& entities)
{
    for (const Entity* e : entities)
        if (e && e->hasLinkedContent())
            return true;
    return false;
}

bool ContentLinks::check(const QList<Entity*>& entities, QString* error, int* entityID)
{
    const QHash<int, Entity*> map = byID(entities);
    // Stops at the first bad link, so error and entityID describe a single problem.
    for (Entity* e : entities) {
        VariableText content;
        if (!e || !contentOf(e, &content))
            continue;
        for (int id : content.linkedEntities()) {
            QString why;
            if (id == e->getID()) {
                why = QStringLiteral("%1 links to itself").arg(entityName(e));
            } else if (!map.contains(id)) {
                why = QStringLiteral("%1 links to entity %2, which does not exist").arg(entityName(e)).arg(id);
            } else {
                VariableText source;
                if (!contentOf(map.value(id), &source))
                    why = QStringLiteral("%1 links to %2, which has no text content (only texts and barcodes have)")
                              .arg(entityName(e), entityName(map.value(id)));
            }
            if (!why.isEmpty()) {
                if (error)
                    *error = why;
                if (entityID)
                    *entityID = e->getID();
                return false;
            }
        }
    }
    // Runs once every link is known to lead to an existing entity with text. Only the cycle
    // matters here; the order is dropped.
    QList<Entity*> order;
    QList<int> cycle;
    if (!linkOrder(entities, map, &order, &cycle)) {
        QStringList steps;
        for (int id : cycle)
            steps << QString::number(id);
        if (error)
            *error = QStringLiteral("%1 links to its own content through a cycle of links (%2)")
                         .arg(entityName(map.value(cycle.first())), steps.join(QStringLiteral(" -> ")));
        if (entityID)
            *entityID = cycle.first();
        return false;
    }
    return true;
}

bool ContentLinks::resolve(const QList<Entity*>& entities, DataUpdateRecorder* recorder, QString* error)
{
    if (!hasLinks(entities))
        return true;
    const QHash<int, Entity*> map = byID(entities);
    QList<Entity*> order;
    QList<int> cycle;
    // Happens before the first entity is touched, so a cycle leaves all contents unchanged.
    if (!linkOrder(entities, map, &order, &cycle)) {
        const QString why = QStringLiteral("the links of entity %1 form a cycle").arg(cycle.value(0));
        if (recorder)
            recorder->addStatus(DataUpdateRecorder::ContentNotPrintable, why);
        if (error)
            *error = why;
        return false;
    }
    bool ok = true;
    for (Entity* e : order) {
        VariableText content;
        contentOf(e, &content);
        // Kept to tell whether filling in the links changed anything.
        const VariableText before = content;
        for (int id : content.linkedEntities()) {
            const Entity* source = map.value(id, nullptr);
            // The source comes earlier in the order, so its text is already the new one. A source
            // that is not in the list gives an empty text.
            content.setLinkedContent(id, source ? source->contentText() : QString());
        }
        QString why;
        bool built = true;
        if (auto* text = dynamic_cast<TextEntity*>(e)) {
            // Skips the rebuild only if the links brought nothing new and the text last built also
            // matches the content.
            if (content == before && text->contentText() == content.text())
                continue;
            text->setContent(content);
            built = text->rebuild(&why);
        } else if (auto* code = dynamic_cast<BarcodeEntity*>(e)) {
            // For GS1, contentText() gives the checked element strings, so a code whose check
            // digit was filled in differs from its raw content and is built again.
            if (content == before && code->contentText() == content.text())
                continue;
            code->setContent(content);
            built = code->rebuild(&why);
        }
        if (!built) {
            // The loop goes on, so the other entities still get their text. The recorder receives
            // each failure, while error keeps the first one if it came in empty.
            ok = false;
            if (recorder)
                recorder->addStatus(DataUpdateRecorder::ContentNotPrintable, why);
            if (error && error->isEmpty())
                *error = why;
        }
    }
    return ok;
}

QList<Entity*> ContentLinks::storageEntities(Storage* storage)
{
    QList<Entity*> all;
    if (!storage)
        return all;
    // Keeps an entity that is reached twice, for example directly and through a group, from being
    // listed twice.
    QSet<const Entity*> seen;
    QList<QSharedPointer<Entity>> pending;
    for (int id : storage->queryInfiniteDrawEntities())
        if (QSharedPointer<Entity> e = storage->queryEntity(id))
            pending.append(e);
    // The list grows while it is walked, as a group adds its members at the end; nested groups are
    // opened the same way. That is why the loop uses an index and a copy of the shared pointer.
    for (int i = 0; i < pending.size(); ++i) {
        const QSharedPointer<Entity> e = pending.at(i);
        if (seen.contains(e.data()))
            continue;
        seen.insert(e.data());
        all.append(e.data());
        if (const auto* group = dynamic_cast<const ObjectGroupEntity*>(e.data()))
            pending.append(group->entities());
    }
    return all;
}

bool ContentLinks::resolve(Storage* storage, DataUpdateRecorder* recorder, QString* error)
{
    // A null storage gives an empty list, which has no links and so counts as success.
    return resolve(storageEntities(storage), recorder, error);
}

} // namespace Doc

namespace Doc {

QList<int> ContentLinks::withSources(const QList<Entity*>& entities, const QList<int>& ids)
{
    if (!hasLinks(entities))
        return ids;
    const QHash<int, Entity*> map = byID(entities);
    QList<int> all = ids;
    QSet<int> seen(ids.begin(), ids.end());
    // Also walks the IDs it appends, so sources of sources are included: with 1 showing 2 and 2
    // showing 3, the list {1} becomes {1, 2, 3}. The seen set makes it end on a cycle too. The
    // given IDs keep their place at the front.
    for (int i = 0; i < all.size(); ++i) {
        VariableText content;
        const Entity* e = map.value(all.at(i), nullptr);
        if (!e || !contentOf(e, &content))
            continue;
        for (int source : content.linkedEntities()) {
            if (!seen.contains(source)) {
                seen.insert(source);
                all.append(source);
            }
        }
    }
    return all;
}

} // namespace Doc
