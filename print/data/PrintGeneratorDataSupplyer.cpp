/*
 * Runs the generator for the suppliers and keeps their queue filled. A run starts with
 * beginFirstPiece() and finishFirstPiece(), later pieces come from generateNextPiece(), and
 * fillQueue() repeats that up to the queue depth. Because doInterrupt() gives the baton up,
 * reset() follows it wherever generation may go on. m_generatorIdle records that the next piece
 * needs a new run.
 */
#include "print/data/PrintGeneratorDataSupplyer.h"

#include "print/data/FillLookAhead.h"
#include "print/data/FillResultCache.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"

namespace Print {

PrintGeneratorDataSupplyer::PrintGeneratorDataSupplyer(QObject* parent)
    : PrintDataSupplyer(parent)
    , m_fillCache(std::make_unique<FillResultCache>())
    , m_lookAhead(std::make_unique<FillLookAhead>(m_fillCache.get(), FillLookAhead::defaultDepth()))
    , m_generator(new PrintFlatDataGenerator)
{
    m_generator->setFillCache(m_fillCache.get());
    // The supplier holds the generator's baton from the start.
    m_generator->reset();
}

PrintGeneratorDataSupplyer::~PrintGeneratorDataSupplyer()
{
    m_generator->doInterrupt();
    m_generator.reset(); // before the look-ahead and the cache it uses
}

void PrintGeneratorDataSupplyer::resetSupply()
{
    resetCounting();
    m_stopped = true;
}

void PrintGeneratorDataSupplyer::stopFeeding()
{
    m_stopped = true;
    m_queue->trimToFirst();
    haltGeneration();
}

bool PrintGeneratorDataSupplyer::isDocumentSplit() const { return m_generator->isDocumentSplit(); }

bool PrintGeneratorDataSupplyer::isBeyondField() const { return m_generator->isBeyondField(); }

void PrintGeneratorDataSupplyer::haltGeneration()
{
    m_generator->doInterrupt();
    m_generator->reset();
    // Makes generateNextPiece() start the document again instead of continuing a run that no
    // longer exists.
    m_generatorIdle = true;
}

QByteArray PrintGeneratorDataSupplyer::generateFirstPiece()
{
    beginFirstPiece();
    return finishFirstPiece();
}

void PrintGeneratorDataSupplyer::beginFirstPiece()
{
    m_generatorIdle = false;
    m_generator->startGenerate(m_document.get());
    m_firstPieceLetGo = m_generator->continueGeneration();
}

QByteArray PrintGeneratorDataSupplyer::finishFirstPiece()
{
    // When the generator was not let go there is no piece to wait for.
    if (m_firstPieceLetGo)
        m_generator->waitForPiece();
    m_firstPieceLetGo = false;
    // A thread that ended at once without reaching the end is started again.
    while (!m_generator->isEnd() && !m_generator->isRunning()) {
        m_generator->startGenerate(m_document.get());
        m_generator->continueAndWait();
    }
    return m_generator->pieceData();
}

QByteArray PrintGeneratorDataSupplyer::generateNextPiece()
{
    if (m_generatorIdle)
        return generateFirstPiece();
    // Cleared first, so a run that ends without building another piece answers empty rather than
    // the previous piece a second time.
    m_generator->clearPieceData();
    m_generator->continueAndWait();
    return m_generator->pieceData();
}

void PrintGeneratorDataSupplyer::restartGeneration()
{
    m_generator->doInterrupt();
    m_generator->reset();
    m_lookAhead->resync();
    const QByteArray piece = generateFirstPiece();
    // With no first piece the queue keeps what it held.
    if (!piece.isEmpty())
        m_queue->replaceAll(piece);
}

void PrintGeneratorDataSupplyer::lookAhead(bool advanced) { m_lookAhead->schedule(m_document.get(), advanced); }

bool PrintGeneratorDataSupplyer::fillQueue()
{
    // Tests and sets in one step, so a second fill is refused while one is under way.
    if (m_filling.exchange(true))
        return false;
    while (m_queue->count() < kQueueDepth) {
        // Checked before each piece, since the one just made may have reached the end or a
        // synchronised entity. With one piece queued and a depth of three, at most two are
        // appended.
        if (m_stopped || !m_document || m_generator->isWaitingSync() || m_generator->isEnd())
            break;
        const QByteArray piece = generateNextPiece();
        if (!piece.isEmpty())
            m_queue->append(piece);
    }
    m_filling = false;
    return true;
}

} // namespace Print
