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
    return supplyer ? supplyer->isBeyondField() : false;
}

bool PrintDataManager::isDocumentSplit() const
{
    return supplyer ? supplyer->isDocumentSplit() : false;
}

void PrintDataManager::setPrintDocument(PrintDocument* document)
{
    if (!document)
        return;
    clearSupplyer();
    supplyer = createSupplyer(document);
    if (!supplyer) {
        delete document; // taken over: nobody else would delete it
        return;
    }
    supplyer->setDocument(document);
    supplyer->resetSupply();
    supplyer->startSupply();
}

QByteArray PrintDataManager::currentData() const
{
    return supplyer ? supplyer->queue()->head() : QByteArray();
}

bool PrintDataManager::requestDocument(const Laser::DocumentSerialNumber& serialNumber)
{
    return supplyer ? supplyer->requestDocument(serialNumber) : false;
}

Laser::DocumentSerialNumber PrintDataManager::documentSerialNumber() const
{
    return supplyer ? supplyer->serialNumber() : Laser::DocumentSerialNumber();
}

int PrintDataManager::updateStep() const
{
    return supplyer ? supplyer->updateStep() : 1;
}

void PrintDataManager::restartSupply()
{
    if (!supplyer)
        return;
    supplyer->resetSupply();
    supplyer->markFirstRequest();
    supplyer->startSupply();
    supplyer->beginFeeding();
}

void PrintDataManager::replaceEntities(const QList<int>& ids)
{
    supplyer->discardQueue();
    Laser::CmdExecuteWin::executeClearPrintData();
    // The generator may be paused inside an entity whose copy is about to
    // be replaced: end that generation first.
    supplyer->haltGeneration();
    PrintDocument* document = supplyer->document();
    if (document) {
        for (int id : ids) {
            document->updateEntity(id);
            document->updateLayer(id);
        }
    }
    supplyer->markFirstRequest();
}

QList<int> PrintDataManager::dynamicUpdate(const QList<int>& ids)
{
    if (ids.isEmpty() || !supplyer)
        return QList<int>();
    replaceEntities(ids);
    supplyer->startSupply();
    return ids;
}

QList<int> PrintDataManager::dynamicUpdateWithoutGenerate(const QList<int>& ids)
{
    Core::ConsoleSingleton::instance()->log("PrintDataManager::dynamicUpdateWithoutGenerate::begin.");
    if (ids.isEmpty() || !supplyer)
        return QList<int>();
    replaceEntities(ids);
    Core::ConsoleSingleton::instance()->log("PrintDataManager::dynamicUpdateWithoutGenerate::end.");
    return ids;
}

bool PrintDataManager::isBeyondRegion(PrintDocument* document)
{
    PrintDataSupplyer* probe = createSupplyer(document);
    if (!probe)
        return false;
    const bool beyond = probe->isBeyondRegion(document);
    delete probe;
    return beyond;
}

PrintDocument* PrintDataManager::printDocument() const
{
    return supplyer ? supplyer->document() : nullptr;
}

void PrintDataManager::clearSupplyer()
{
    delete supplyer;
    supplyer = nullptr;
}

void PrintDataManager::beginFeeding()
{
    if (supplyer)
        supplyer->beginFeeding();
}

bool PrintDataManager::nextDocument()
{
    return supplyer ? supplyer->nextDocument() : true;
}

PrintDataSupplyer* PrintDataManager::createSupplyer(PrintDocument* document)
{
    if (!document)
        return nullptr;
    int startMode = 0;
    if (Doc::Document* source = document->document()) {
        if (QSharedPointer<Doc::DocObject> docObject = source->storage()->queryDocObjectDirect())
            startMode = docObject->printModeData().staticParams().mode();
    }
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    if (document->hasActionEntity()) {
        console->log("PrintDataManager::setPrintDocument:: action.");
        return new PrintActionDataSupplyer;
    }
    if (startMode == 1 && Core::Settings::instance()->value("Print/lowDelayBuffer", false).toBool()) {
        console->log("PrintDataManager::setPrintDocument:: flat buffer.");
        return new PrintFlatBufferDataSupplyer;
    }
    console->log("PrintDataManager::setPrintDocument:: flat.");
    return new PrintFlatDataSupplyer;
}

} // namespace Print
