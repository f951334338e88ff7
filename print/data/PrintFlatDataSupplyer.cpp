#include "print/data/PrintFlatDataSupplyer.h"

#include "print/data/PrintDataQueue.h"
#include "print/data/PrintFlatDataGenerator.h"
#include "print/document/PrintDocument.h"

#include "core/SingleTimerCall.h"
#include "doc/DataUpdateRecorder.h"
#include "laser/CmdExecuteWin.h"

#include <QMutexLocker>

namespace Print {

PrintFlatDataSupplyer::PrintFlatDataSupplyer(QObject* parent) : PrintGeneratorDataSupplyer(parent)
{
    // One connection: doBuffer is virtual, so the flat buffer kind's
    // refill runs through it as well. Queued, so that a refill asked for by
    // a board request never generates in the requesting thread.
    connect(this, &PrintDataSupplyer::requestBuffer, this, &PrintFlatDataSupplyer::doBuffer, Qt::QueuedConnection);
}

PrintFlatDataSupplyer::~PrintFlatDataSupplyer()
{
    // The baton back before the generator is interrupted.
    finishNextDocument();
}

void PrintFlatDataSupplyer::startSupply()
{
    if (!m_document)
        return;
    restartGeneration();
    lookAhead(false);
}

void PrintFlatDataSupplyer::beginFeeding()
{
    m_stopped = false;
    doBuffer();
}

void PrintFlatDataSupplyer::doBuffer()
{
    fillQueue();
}

bool PrintFlatDataSupplyer::requestDocument(const Laser::DocumentSerialNumber& serialNumber)
{
    QMutexLocker guard(&m_lock);
    if (m_firstRequestPending) {
        m_firstRequestPending = false;
        m_serialNumber = serialNumber;
        return true;
    }
    countSerialNumber(serialNumber);
    popConsumedPieces();
    const bool answer = m_consumedCount < m_queue->count();
    if (m_filling)
        return answer;
    if (m_generator->isWaitingSync()) {
        // The piece after a synchronised entity waits until everything
        // before it has been taken and marked.
        if (!m_queue->isEmpty() || !Laser::CmdExecuteWin::executeGetPrintFifoEmpty())
            return answer;
        m_generator->clearWaitingSync();
    }
    // Never generate in the caller's (board) thread.
    if (Core::SingleTimerCall::instance()->enable())
        Core::SingleTimerCall::singleShot(0, this, "1doBuffer()");
    else
        emit requestBuffer();
    return answer;
}

bool PrintFlatDataSupplyer::nextDocument()
{
    if (!beginNextDocument())
        return false;
    finishNextDocument();
    return true;
}

bool PrintFlatDataSupplyer::beginNextDocument()
{
    QMutexLocker guard(&m_lock);
    if (!m_document)
        return false;
    Doc::DataUpdateRecorder recorder;
    m_document->updateData(&recorder, 1, nullptr);
    if (recorder.status() != 0)
        return false;
    if (!m_generator->isEnd())
        Laser::CmdExecuteWin::executeClearPrintData();
    m_generator->doInterrupt();
    if (!m_queue->isEmpty()) {
        m_consumedCount = 0;
        m_queue->trimToFirst();
        m_firstRequestPending = true;
    }
    m_generator->reset();
    beginFirstPiece();
    m_nextPending = true;
    return true;
}

void PrintFlatDataSupplyer::finishNextDocument()
{
    QMutexLocker guard(&m_lock);
    if (!m_nextPending)
        return;
    m_nextPending = false;
    const QByteArray piece = finishFirstPiece();
    if (!piece.isEmpty())
        m_queue->replaceAll(piece);
    lookAhead(true);
}

} // namespace Print
