// Compiled as a host library: must fail, because test support is not on a
// host library's include path.
#include "app/Application.h"
#include "tests/support/TestHome.h"
