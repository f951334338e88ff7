#pragma once

#include "doc/DocExport.h"

#include <QList>
#include <QString>

namespace Doc {

class DataUpdateRecorder;
class Entity;
class Storage;
class VariableText;

// Link segments show another entity's current content. They are never
// advanced themselves: after anything that changes contents (a load, a
// mark's update, a skip of a recorded content, a set-text, the build of a
// print copy) the collection's links are resolved again, sources before
// the entities that show them, so that every content of one plate comes
// from the same step.
//
// Main thread, or the thread that owns the collection (a print copy under
// its supplier's mutex).
class VXDOC_EXPORT ContentLinks
{
public:
    // The variable content of a text or a barcode; false for other kinds.
    static bool contentOf(const Entity* entity, VariableText* content);
    // Some entity of the list has a link.
    static bool hasLinks(const QList<Entity*>& entities);
    // Every link of `entities` names another entity of the list that has
    // a content, and no chain of links returns to where it started. On
    // false `error` names the entity and the fault; `entityID` is the one
    // whose link is at fault.
    static bool check(const QList<Entity*>& entities, QString* error, int* entityID = nullptr);
    // Gives every link in `entities` its source's content (the first entity
    // of the list with that identifier), sources first, and lays out again
    // the entities whose text changed. False when one cannot be laid out
    // with its new text (bits and reason in the recorder, reason in error).
    static bool resolve(const QList<Entity*>& entities, DataUpdateRecorder* recorder = nullptr, QString* error = nullptr);
    // Every entity of the storage, group members included, in drawing order
    // (a member after its group).
    static QList<Entity*> storageEntities(Storage* storage);
    static bool resolve(Storage* storage, DataUpdateRecorder* recorder = nullptr, QString* error = nullptr);
    // `ids` followed by the sources their links show (at any depth) that
    // are not among them.
    static QList<int> withSources(const QList<Entity*>& entities, const QList<int>& ids);
};

} // namespace Doc
