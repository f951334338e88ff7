// Compiled as a host library: must fail, because the print module's headers
// are not on a host library's include path.
#include "app/Application.h"
#include "print/terminal/PrintErr.h"
