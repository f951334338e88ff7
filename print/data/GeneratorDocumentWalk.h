#pragma once
#include <QList>

namespace Doc {
class Entity;
class EntityPrintInterface;
}

namespace Print {

class GeneratorOutput;

//! The generator's walk over a print document: layer groups (runs of
//! adjacent entities on one layer) found while walking, each printed with
//! its layer's parameters and repeated by its marking count (entity by
//! entity, or the whole group per pass), with the pause before a
//! synchronised entity.
//!
//! Threads: runs on the generator thread while it holds the baton.
class GeneratorDocumentWalk {
public:
    GeneratorDocumentWalk(GeneratorOutput* output, Doc::EntityPrintInterface* printer)
        : m_output(output), m_printer(printer)
    {
    }

    //! Walks the output's document and builds its last piece.
    void generateDocument();
    //! Marking count of the layer group being printed.
    int markingCount() const { return m_markingCount; }
    void setMarkingCount(int count) { m_markingCount = count; }

private:
    //! Index after the layer group that starts at `begin`.
    static int groupEnd(const QList<Doc::Entity*>& entities, int begin);
    //! Prints the layer group starting at `begin` `count` times (entity by
    //! entity, or the whole group per pass) and answers where the next
    //! group starts.
    int printEntities(const QList<Doc::Entity*>& entities, int begin, int count, bool wholeGroup);
    void printEntity(Doc::Entity* entity);
    void syncBeforeEntity(Doc::Entity* entity);

    GeneratorOutput* m_output;             //!< not owned
    Doc::EntityPrintInterface* m_printer;  //!< not owned; the generator's entity callbacks
    int m_markingCount = 1;                //!< marking count of the current layer
};

} // namespace Print
