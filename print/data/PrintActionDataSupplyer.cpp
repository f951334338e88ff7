#include "print/data/PrintActionDataSupplyer.h"

#include "print/data/ActionFrame.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/Entity.h"
#include "doc/EntityPrintHandler.h"
#include "laser/CmdExecuteWin.h"

#include <QMutexLocker>

namespace Print {

PrintActionDataSupplyer::PrintActionDataSupplyer(QObject* parent) : PrintGeneratorDataSupplyer(parent)
{
    // Queued: requests arrive on the board's thread (or from inside a call
    // that holds the supplier mutex); the work is done in the supplier's thread.
    connect(this, &PrintDataSupplyer::requestBuffer, this, &PrintActionDataSupplyer::doBuffer, Qt::QueuedConnection);
    connect(this, &PrintActionDataSupplyer::requestActionData, this, &PrintActionDataSupplyer::doAction,
            Qt::QueuedConnection);
}

PrintActionDataSupplyer::~PrintActionDataSupplyer() = default;

void PrintActionDataSupplyer::startSupply()
{
    if (!m_document)
        return;
    m_generator->doInterrupt();
    m_generator->reset();
    m_generatorIdle = true;
    for (;;) {
        const QByteArray piece = generateNextPiece();
        const ActionFrame frame = ActionFrame::parse(piece);
        if (frame.isValid()) {
            // Actions at the very start are carried out before anything is sent.
            if (performAction(frame) && !m_generator->isEnd())
                continue;
            break;
        }
        if (!piece.isEmpty())
            m_queue->replaceAll(piece);
        break;
    }
}

void PrintActionDataSupplyer::beginFeeding() { m_stopped = false; }

void PrintActionDataSupplyer::doBuffer()
{
    fillQueue();
}

bool PrintActionDataSupplyer::requestDocument(const Laser::DocumentSerialNumber& serialNumber)
{
    // The board may ask from inside its own thread while the main thread
    // holds the mutex: answer at once, the board asks again later.
    if (!m_lock.tryLock())
        return false;
    if (m_firstRequestPending) {
        m_firstRequestPending = false;
        m_serialNumber = serialNumber;
        m_lock.unlock();
        return true;
    }
    countSerialNumber(serialNumber);
    popConsumedPieces();
    bool answer = false;
    bool headIsFrame = false;
    bool askAction = false;
    bool askBuffer = false;
    if (m_consumedCount < m_queue->count()) {
        headIsFrame = ActionFrame::isFrame(m_queue->head());
        answer = !headIsFrame;
        askAction = headIsFrame && !m_actionPending.exchange(true);
    }
    if (!m_filling && m_queue->count() < kQueueDepth && !m_stopped && !m_generator->isEnd()) {
        if (!m_generator->isWaitingSync()) {
            askBuffer = true;
        } else if (!headIsFrame && m_queue->isEmpty() && Laser::CmdExecuteWin::executeGetPrintFifoEmpty()) {
            // Everything before the synchronised entity has been marked.
            m_generator->clearWaitingSync();
            askBuffer = true;
        }
    }
    m_lock.unlock();
    // Emitted after unlocking; both connections are queued, so neither the
    // action nor the refill runs in the caller's thread.
    if (askAction)
        emit requestActionData();
    if (askBuffer)
        emit requestBuffer();
    return answer;
}

bool PrintActionDataSupplyer::nextDocument()
{
    QMutexLocker guard(&m_lock);
    if (!m_document)
        return false;
    if (!m_queue->isEmpty())
        m_serialNumber.setIndex(m_serialNumber.index() + 1);
    Doc::DataUpdateRecorder recorder;
    m_document->updateData(&recorder, 1, nullptr);
    if (recorder.status() != 0)
        return false;
    restartGeneration();
    return true;
}

bool PrintActionDataSupplyer::doAction()
{
    QMutexLocker guard(&m_lock);
    const ActionFrame frame = ActionFrame::parse(m_queue->head());
    if (frame.isValid() && Laser::CmdExecuteWin::executeGetPrintFifoEmpty()) {
        const bool done = performAction(frame);
        if (done) {
            m_actionPending = false;
            m_queue->popFront();
        }
        return done;
    }
    m_actionPending = false;
    return false;
}

bool PrintActionDataSupplyer::performAction(const ActionFrame& frame)
{
    if (!m_document)
        return false;
    for (Doc::Entity* entity : m_document->entities()) {
        if (entity->getID() == frame.entityID() && entity->name() == frame.entityName())
            return entity->printHandler()->doAction();
    }
    return false;
}

} // namespace Print
