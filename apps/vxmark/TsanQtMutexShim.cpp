// ThreadSanitizer builds only: the program takes the same Qt mutex shim as
// the test executables (see the included file), so that its runs under the
// tests see the happens-before edges of QMutex and QWaitCondition.
#if defined(__SANITIZE_THREAD__)
#include "../../tests/tsan/QtMutexTsanShim.cpp"
#endif
