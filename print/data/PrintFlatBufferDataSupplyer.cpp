/*
 * Keeps the queue filled across the boundary between copies. doBuffer takes pieces of the running
 * copy until the generator ends; generateNextCopy then updates the document, restarts the
 * generator and queues the new first piece. A failed update or an empty copy sets m_stopped, which
 * also keeps later refills from generating.
 */
#include "print/data/PrintFlatBufferDataSupplyer.h"

#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"

#include "doc/DataUpdateRecorder.h"

#include <QMutexLocker>

namespace Print {

PrintFlatBufferDataSupplyer::PrintFlatBufferDataSupplyer(QObject* parent) : PrintFlatDataSupplyer(parent) {}

PrintFlatBufferDataSupplyer::~PrintFlatBufferDataSupplyer() = default;

bool PrintFlatBufferDataSupplyer::nextDocument() { return true; }

void PrintFlatBufferDataSupplyer::doBuffer()
{
    if (m_filling.exchange(true))
        return;
    while (m_queue->count() < kQueueDepth) {
        if (m_stopped || !m_document || m_generator->isWaitingSync())
            break;
        if (m_generator->isEnd()) {
            if (!generateNextCopy())
                break;
            // The new copy's first piece is already queued, so the depth is tested again: with two
            // pieces waiting it makes three and the loop ends.
            continue;
        }
        const QByteArray piece = generateNextPiece();
        if (!piece.isEmpty())
            m_queue->append(piece);
    }
    m_filling = false;
}

bool PrintFlatBufferDataSupplyer::generateNextCopy()
{
    QMutexLocker guard(&m_lock);
    Doc::DataUpdateRecorder recorder;
    // Comes before the restart, so that the first piece is built from the new data.
    m_document->updateData(&recorder, 1, nullptr);
    if (recorder.status() != 0) {
        m_stopped = true;
        return false;
    }
    // The generator has ended: this hands its baton back.
    m_generator->doInterrupt();
    m_generator->reset();
    const QByteArray piece = generateFirstPiece();
    if (piece.isEmpty()) {
        // A copy without data: generating further copies would only advance
        // the variable data without ever marking it.
        m_stopped = true;
        return false;
    }
    m_queue->append(piece);
    lookAhead(true);
    return true;
}

} // namespace Print
