/*
 * Holds the state that the supplier kinds share: the document, the piece queue and the bookkeeping
 * of which pieces the board has used up. A request with a new serial number raises the consumed
 * count, and popConsumedPieces() later turns that count into removals from the head of the queue.
 * The generation and feeding hooks do nothing here or return a constant, leaving the real work to
 * derived classes. The mutex guards the serial number, the count and the first-request flag.
 */
#include "print/data/PrintDataSupplyer.h"

#include "print/data/PrintDataQueue.h"
#include "print/document/PrintDocument.h"

#include "core/DPIPathHandler.h"
#include "core/Settings.h"

#include <QMutexLocker>
#include <QRectF>

namespace Print {

PrintDataSupplyer::PrintDataSupplyer(QObject* parent) : QObject(parent), m_queue(new PrintDataQueue) {}

PrintDataSupplyer::~PrintDataSupplyer()
{
    m_queue->clear();
}

void PrintDataSupplyer::setDocument(PrintDocument* document)
{
    // Resetting the owning pointer to the object it already holds would delete that object and
    // leave the pointer dangling.
    if (document == m_document.get())
        return;
    m_document.reset(document);
}

Laser::DocumentSerialNumber PrintDataSupplyer::serialNumber() const
{
    QMutexLocker guard(&m_lock);
    return m_serialNumber;
}

int PrintDataSupplyer::consumedCount() const
{
    QMutexLocker guard(&m_lock);
    return m_consumedCount;
}

bool PrintDataSupplyer::isFirstRequestPending() const
{
    QMutexLocker guard(&m_lock);
    return m_firstRequestPending;
}

bool PrintDataSupplyer::isBeyondRegion(PrintDocument* document)
{
    if (!document || !document->dpiPathHandler())
        return false;
    // The extra 0.1 mm gives 0.05 mm of tolerance per side: a length of 100 makes a square from
    // -50.05 to 50.05, so an edge at 50.04 passes and one at 50.06 is outside.
    const double side = Core::Settings::instance()->runValue(Core::RunValue::lenRegion).toDouble() + 0.1; // mm
    const QRectF square(side * -0.5, side * -0.5, side, side);                              // mm
    const QRectF r = document->dpiPathHandler()->mapToPhysical(document->printRegion());   // mm
    return square.left() > r.left() || square.top() > r.top() || r.right() > square.right()
        || r.bottom() > square.bottom();
}

void PrintDataSupplyer::resetSupply()
{
    QMutexLocker guard(&m_lock);
    m_firstRequestPending = false;
}

void PrintDataSupplyer::startSupply() {}

void PrintDataSupplyer::beginFeeding() {}

void PrintDataSupplyer::stopFeeding() {}

bool PrintDataSupplyer::requestDocument(const Laser::DocumentSerialNumber& serialNumber)
{
    QMutexLocker guard(&m_lock);
    return countSerialNumber(serialNumber);
}

bool PrintDataSupplyer::nextDocument() { return true; }

void PrintDataSupplyer::markFirstRequest()
{
    QMutexLocker guard(&m_lock);
    m_firstRequestPending = true;
}

bool PrintDataSupplyer::isDocumentSplit() const { return false; }

bool PrintDataSupplyer::isBeyondField() const { return false; }

void PrintDataSupplyer::haltGeneration() {}

void PrintDataSupplyer::discardQueue()
{
    QMutexLocker guard(&m_lock);
    m_queue->clear();
    // The count refers to pieces just removed; if kept, it would make popConsumedPieces() drop new
    // pieces that were never used.
    m_consumedCount = 0;
}

bool PrintDataSupplyer::updateTransactionListener() { return true; }

// Takes no lock itself, so the caller must hold m_lock. A repeated serial number is not counted,
// which lets the board ask again for the same piece without using up another.
bool PrintDataSupplyer::countSerialNumber(const Laser::DocumentSerialNumber& serialNumber)
{
    if (serialNumber == m_serialNumber)
        return false;
    m_serialNumber = serialNumber;
    ++m_consumedCount;
    return true;
}

void PrintDataSupplyer::popConsumedPieces()
{
    // Also relies on the caller's lock. With a count of 3 and two queued pieces, both are removed,
    // the third popFront() fails and the remaining 1 is discarded below, so it cannot consume a
    // piece appended later.
    while (m_consumedCount > 0 && m_queue->popFront())
        --m_consumedCount;
    m_consumedCount = 0;
}

void PrintDataSupplyer::resetCounting()
{
    // The qualified name runs this class's version even if a derived class overrides it. It comes
    // before the guard because it locks m_lock itself.
    PrintDataSupplyer::resetSupply();
    QMutexLocker guard(&m_lock);
    m_updateStep = 1;
    m_consumedCount = 0;
    m_serialNumber.reset();
}

} // namespace Print
