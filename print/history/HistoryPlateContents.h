#pragma once
// What the parts of the next mark will show, for the history manager's
// duplicate check and its records ahead of the mark. Internal to the
// history manager; main thread only.
#include <QList>

#include <memory>
#include <vector>

namespace Doc {
class Document;
class Entity;
}

namespace Print {

class HistoryRecorder;
class PrintDocument;

namespace PlateContents {

//! The recorded entities of the document as parts 0..count-1 of the next
//! mark show them, one list per part: clones (owned by `keep`) moved on k
//! steps for part k, with their links resolved among them. A part whose
//! content cannot move on that far is empty, as its placement does not
//! print either. One part: the entities themselves.
QList<QList<Doc::Entity*>> partContents(const QList<Doc::Entity*>& recorded, Doc::Document* document, int count,
                                        std::vector<std::unique_ptr<Doc::Entity>>* keep);

//! The same, the parts one after the other.
QList<Doc::Entity*> placementContents(const QList<Doc::Entity*>& recorded, Doc::Document* document, int count,
                                      std::vector<std::unique_ptr<Doc::Entity>>* keep);

//! What the recorder's entities marked in the mark just made. Every
//! placement is a part of its own: its copies hold what it marked, which
//! the document's entity holds for the first only.
QList<Doc::Entity*> markedEntities(HistoryRecorder* recorder, PrintDocument* document);

//! Placements the next run marks (the run value a print document takes
//! them from, read without taking it), 1 without any.
int runPlacementCount();

} // namespace PlateContents
} // namespace Print
