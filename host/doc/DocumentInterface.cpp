/*
 * Defines the destructor out of line, which anchors the vtable here.
 */
#include "doc/DocumentInterface.h"

namespace Doc {

DocumentInterface::~DocumentInterface() = default;

} // namespace Doc
