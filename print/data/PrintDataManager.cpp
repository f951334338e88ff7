/*
 * Routes the print controller's calls to a single supplier that is exchanged with each print
 * document. setPrintDocument() drops the old supplier, lets createSupplyer() choose a kind from
 * the document's content and start mode, and starts supply; piece requests and copy changes then
 * go to that supplier. While there is none, the forwarding calls answer with fixed defaults. The
 * dynamic updates keep the supplier and edit its document in place, which is why they empty the
 * queue and end generation first.
 */
#include "print/data/PrintDataManager.h"

#include "print/data/PrintActionDataSupplyer.h"
#include "print/data/PrintDataQueue.h"
#include "print/data/PrintDataSupplyer.h"
#include "print/data/PrintFlatBufferDataSupplyer.h"
#include "print/data/PrintFlatDataSupplyer.h"
#include "print/document/PrintDocument.h"

#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"

namespace Print {

PrintDataManager::PrintDataManager() = default;

PrintDataManager::~PrintDataManager()
{
    clearSupplyer();
}

bool PrintDataManager::isBeyondField() const
{
    return m_supplyer ? m_supplyer->isBeyondField() : false;
}

bool PrintDataManager::isDocumentSplit() const
{
    return m_supplyer ? m_supplyer->isDocumentSplit() : false;
}

void PrintDataManager::setPrintDocument(PrintDocument* document)
{
    if (!document)
        return;
    std::unique_ptr<PrintDocument> taken(document); // deleted here without a supplier
    clearSupplyer();
    m_supplyer.reset(createSupplyer(document));
    if (!m_supplyer)
        return;
    // Ownership passes to the supplier here; until this point an early return deletes the document
    // through the local pointer.
    m_supplyer->setDocument(taken.release());
    m_supplyer->resetSupply();
    m_supplyer->startSupply();
}

QByteArray PrintDataManager::currentData() const
{
    return m_supplyer ? m_supplyer->queue()->head() : QByteArray();
}

bool PrintDataManager::requestDocument(const Laser::DocumentSerialNumber& serialNumber)
{
    return m_supplyer ? m_supplyer->requestDocument(serialNumber) : false;
}

Laser::DocumentSerialNumber PrintDataManager::documentSerialNumber() const
{
    return m_supplyer ? m_supplyer->serialNumber() : Laser::DocumentSerialNumber();
}

// The fallback of 1 equals the step that PrintDataSupplyer::resetCounting() sets.
int PrintDataManager::updateStep() const
{
    return m_supplyer ? m_supplyer->updateStep() : 1;
}

void PrintDataManager::restartSupply()
{
    if (!m_supplyer)
        return;
    m_supplyer->resetSupply();
    // Has to follow resetSupply(), which clears the first-request flag; in the other order the
    // mark would be lost.
    m_supplyer->markFirstRequest();
    m_supplyer->startSupply();
    m_supplyer->beginFeeding();
}

// Needs a supplier: there is no null check here, because both callers return early without one.
void PrintDataManager::replaceEntities(const QList<int>& ids)
{
    m_supplyer->discardQueue();
    Laser::CmdExecuteWin::executeClearPrintData();
    // The generator may be paused inside an entity whose copy is about to
    // be replaced: end that generation first.
    m_supplyer->haltGeneration();
    PrintDocument* document = m_supplyer->document();
    if (document) {
        for (int id : ids) {
            document->updateEntity(id);
            document->updateLayer(id);
        }
    }
    // With the action supplier, the next request then only records its serial number and is
    // granted, without counting a piece as consumed.
    m_supplyer->markFirstRequest();
}

QList<int> PrintDataManager::dynamicUpdate(const QList<int>& ids)
{
    if (ids.isEmpty() || !m_supplyer)
        return QList<int>();
    replaceEntities(ids);
    m_supplyer->startSupply();
    return ids;
}

// Does the same replacement as dynamicUpdate() but does not call startSupply(), so producing the
// new pieces is left to a later call. An empty result means that nothing was replaced.
QList<int> PrintDataManager::dynamicUpdateWithoutGenerate(const QList<int>& ids)
{
    Core::ConsoleSingleton::instance()->log("PrintDataManager::dynamicUpdateWithoutGenerate::begin.");
    if (ids.isEmpty() || !m_supplyer)
        return QList<int>();
    replaceEntities(ids);
    Core::ConsoleSingleton::instance()->log("PrintDataManager::dynamicUpdateWithoutGenerate::end.");
    return ids;
}

bool PrintDataManager::isBeyondRegion(PrintDocument* document)
{
    // The probe only lends its region check: it never gets the document through setDocument(), so
    // its destruction at the end leaves the caller's document alone. A null document gives no
    // probe and the answer false.
    const std::unique_ptr<PrintDataSupplyer> probe(createSupplyer(document));
    return probe && probe->isBeyondRegion(document);
}

PrintDocument* PrintDataManager::printDocument() const
{
    return m_supplyer ? m_supplyer->document() : nullptr;
}

void PrintDataManager::clearSupplyer()
{
    m_supplyer.reset();
}

void PrintDataManager::beginFeeding()
{
    if (m_supplyer)
        m_supplyer->beginFeeding();
}

// Without a supplier the answer is true, unlike requestDocument(), which answers false.
bool PrintDataManager::nextDocument()
{
    return m_supplyer ? m_supplyer->nextDocument() : true;
}

bool PrintDataManager::beginNextDocument()
{
    return m_supplyer ? m_supplyer->beginNextDocument() : true;
}

void PrintDataManager::finishNextDocument()
{
    if (m_supplyer)
        m_supplyer->finishNextDocument();
}

PrintDataSupplyer* PrintDataManager::createSupplyer(PrintDocument* document)
{
    if (!document)
        return nullptr;
    // Stays 0 when the print document has no source document or that has no stored object, which
    // rules out the low-delay kind below.
    int startMode = 0;
    if (Doc::Document* source = document->document()) {
        if (QSharedPointer<Doc::DocObject> docObject = source->storage()->queryDocObjectDirect())
            startMode = docObject->printModeData().staticParams().mode();
    }
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    // Tested first, so a document with an action entity gets the action supplier even when mode 1
    // and the low-delay setting would both select the flat buffer.
    if (document->hasActionEntity()) {
        console->log("PrintDataManager::setPrintDocument:: action.");
        return new PrintActionDataSupplyer;
    }
    if (startMode == 1 && Core::Settings::instance()->value(Core::Setting::lowDelayBuffer).toBool()) {
        console->log("PrintDataManager::setPrintDocument:: flat buffer.");
        return new PrintFlatBufferDataSupplyer;
    }
    console->log("PrintDataManager::setPrintDocument:: flat.");
    return new PrintFlatDataSupplyer;
}

} // namespace Print
