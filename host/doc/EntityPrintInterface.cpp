/*
 * Gives the optional print callbacks their defaults, which report no interruption and print
 * nothing, so implementers override only what they support.
 */
#include "doc/EntityPrintInterface.h"

namespace Doc {

EntityPrintInterface::~EntityPrintInterface() = default;
bool EntityPrintInterface::isPrintInterrupted() { return false; }
void EntityPrintInterface::printPolygonLoop(const QPolygonF&) {}
void EntityPrintInterface::reservedOperation5() {}
void EntityPrintInterface::reservedOperation8() {}
void EntityPrintInterface::addSingleAction(const QByteArray&) {}

} // namespace Doc
