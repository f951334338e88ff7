/*
 * Drives printing from the document's entity list down to closed segments and pieces. Each layer
 * group gets its parameters pushed, its entities printed through their handlers, and its remaining
 * records closed as a segment. The handlers write through m_printer, while m_output holds the
 * shared state: current layer, open records and the interrupt flag that is polled between
 * entities. An entity that needs synchronising forces the piece out early.
 */
#include "print/data/GeneratorDocumentWalk.h"

#include "print/data/GeneratorOutput.h"
#include "print/document/PrintDocument.h"

#include "doc/Entity.h"
#include "doc/EntityPrintHandler.h"
#include "doc/EntityPrintInterface.h"
#include "doc/Layer.h"

namespace Print {

void GeneratorDocumentWalk::generateDocument()
{
    // Layer groups are runs of adjacent entities on one layer; they are
    // found while walking, so the first piece does not wait for a scan of
    // the whole document.
    PrintDocument* document = m_output->document();
    const QList<Doc::Entity*> entities = document->entities();
    int begin = 0;
    while (begin < entities.size()) {
        Doc::Layer* layer = document->layer(entities.at(begin)->layerID());
        m_output->setCurrentLayer(layer);
        // The print document only admits entities whose layer it copied.
        if (!layer) {
            begin = groupEnd(entities, begin);
            continue;
        }
        const Laser::MarkParams params = layer->markParams();
        m_markingCount = params.markingCount();
        // The generator repeats the marking itself: the board marks each
        // segment once.
        Laser::MarkParams once = params;
        once.setMarkingCount(1);
        // The layer itself is changed, not just the pushed copy, because syncBeforeEntity reads
        // the parameters back from the current layer when it closes a segment.
        layer->setMarkParams(once);
        m_output->pushMarkParams(once);

        begin = printEntities(entities, begin, m_markingCount, once.markingCountTotalCalc());
        // A segment carries a single layer block, so open records must be closed before the next
        // group brings other parameters.
        if (m_output->hasRecords())
            m_output->closeSegment(once);

        // Restored before the interrupt check, so a stopped run also leaves the layer with its
        // real marking count.
        layer->setMarkParams(params);
        m_output->popMarkParams();
        if (m_output->isInterrupted())
            break;
    }
    // Also reached after an interruption and for a document without entities.
    m_output->generateCurrentPrintDocument(true);
    m_output->clearParamStacks();
    m_output->setCurrentEntity(nullptr);
}

int GeneratorDocumentWalk::groupEnd(const QList<Doc::Entity*>& entities, int begin)
{
    const int layerID = entities.at(begin)->layerID();
    int end = begin + 1;
    while (end < entities.size() && entities.at(end)->layerID() == layerID)
        ++end;
    return end;
}

void GeneratorDocumentWalk::printEntity(Doc::Entity* entity)
{
    if (m_output->isInterrupted())
        return;
    m_output->setCurrentEntity(entity);
    if (Doc::EntityPrintHandler* handler = entity->printHandler())
        handler->print(m_printer);
}

int GeneratorDocumentWalk::printEntities(const QList<Doc::Entity*>& entities, int begin, int count,
                                         bool wholeGroup)
{
    // With entities A and B and a count of 2, this branch prints A A B B, while the whole-group
    // branch below prints A B A B. A count below 1 prints nothing but still walks to the end of
    // the group, so the caller advances.
    if (count < 1 || !wholeGroup) {
        const int layerID = entities.at(begin)->layerID();
        int i = begin;
        for (; i < entities.size() && entities.at(i)->layerID() == layerID; ++i) {
            if (count < 1)
                continue;
            if (m_output->isInterrupted())
                return groupEnd(entities, begin);
            syncBeforeEntity(entities.at(i));
            for (int k = 0; k < count; ++k)
                printEntity(entities.at(i));
        }
        return i;
    }
    const int end = groupEnd(entities, begin);
    for (int pass = 0; pass < count; ++pass) {
        for (int i = begin; i < end; ++i) {
            // Synchronising belongs to the first pass only; later passes repeat the group without
            // another pause.
            if (pass == 0)
                syncBeforeEntity(entities.at(i));
            printEntity(entities.at(i));
        }
    }
    return end;
}

void GeneratorDocumentWalk::syncBeforeEntity(Doc::Entity* entity)
{
    if (!entity->needsPrintSync())
        return;
    PrintDocument* document = m_output->document();
    const QList<Doc::Entity*> entities = document->entities();
    // The document's first entity has nothing before it to finish, so it skips the pause and is
    // just marked as synced.
    if (entities.isEmpty() || entities.first() != entity) {
        if (m_output->hasRecords()) {
            m_output->closeSegment(m_output->currentLayer()->markParams());
        } else {
            // The piece before the pause must hold something the board can run.
            m_printer->addDelay(5);
            const QList<Doc::Layer*> layers = document->layers();
            if (!layers.isEmpty())
                m_output->closeSegment(layers.first()->markParams());
        }
        m_output->generateCurrentPrintDocument(false);
        if (!m_output->isInterrupted()) {
            // Set before handOver, so the waiting state is already in place when control passes
            // on.
            m_output->setWaitingSync(true);
            m_output->handOver();
        }
    }
    entity->setPrintSynced(true);
}

} // namespace Print
