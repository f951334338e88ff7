#include "print/data/PrintDataManager.h"

// The suppliers arrive with the flat data generator; until then the manager
// holds no supplier and answers as an empty one.

namespace Print {

class PrintDataSupplyer {};

PrintDataManager::PrintDataManager() = default;

PrintDataManager::~PrintDataManager()
{
    clearSupplyer();
}

bool PrintDataManager::isDocumentSplit() const { return false; }
void PrintDataManager::setPrintDocument(PrintDocument*) {}
QByteArray PrintDataManager::currentData() const { return QByteArray(); }
bool PrintDataManager::requestDocument(const Laser::DocumentSerialNumber&) { return false; }
Laser::DocumentSerialNumber PrintDataManager::documentSerialNumber() const { return Laser::DocumentSerialNumber(); }
int PrintDataManager::updateStep() const { return 1; }
void PrintDataManager::restartSupply() {}
QList<int> PrintDataManager::dynamicUpdate(const QList<int>&) { return {}; }
QList<int> PrintDataManager::dynamicUpdateWithoutGenerate(const QList<int>&) { return {}; }
bool PrintDataManager::isBeyondRegion(PrintDocument*) { return false; }
PrintDocument* PrintDataManager::printDocument() const { return nullptr; }

void PrintDataManager::clearSupplyer()
{
    delete supplyer;
    supplyer = nullptr;
}

void PrintDataManager::beginFeeding() {}
bool PrintDataManager::nextDocument() { return true; }
PrintDataSupplyer* PrintDataManager::createSupplyer(PrintDocument*) { return nullptr; }

} // namespace Print
