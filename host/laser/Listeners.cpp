// Out-of-line destructors of the listener interfaces (one vtable each).
#include "laser/ExtendMoveResultNotifier.h"
#include "laser/LaserStatusListener.h"
#include "laser/PrintResultNotifier.h"
#include "laser/RequestDocumentListener.h"

namespace Laser {

PrintResultNotifier::~PrintResultNotifier() = default;
RequestDocumentListener::~RequestDocumentListener() = default;
ExtendMoveResultNotifier::~ExtendMoveResultNotifier() = default;
LaserStatusListener::~LaserStatusListener() = default;

} // namespace Laser
