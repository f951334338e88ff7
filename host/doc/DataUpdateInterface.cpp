/*
 * Supplies the defaults: objects take part in updates and keep them.
 */
#include "doc/DataUpdateInterface.h"

namespace Doc {

bool DataUpdateInterface::isUpdateEnabled() { return true; }
bool DataUpdateInterface::isUpdatePersistent() { return true; }
DataUpdateInterface::~DataUpdateInterface() = default;

} // namespace Doc
