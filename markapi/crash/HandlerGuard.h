#pragma once
// Keeps other code from replacing the crash handlers after installation.
//
// While engaged, the calls of sigaction() and signal() that other modules
// make for the guarded signals are answered without reaching the kernel:
// the request is recorded, the previous recorded request is returned as the
// old action, and the crash handler stays in place. It works by pointing the
// modules' own import slots (GOT entries) for those two functions at the
// guard's wrappers: no exported symbol, no code patched, libc untouched.
// engage() covers the modules loaded at that moment and may be called again
// after more are loaded; release() puts every slot back. The same slots of
// pthread_create start new threads with an alternate signal stack
// (ThreadStacks), so that a stack overflow in any thread is dumped.
//
// Not covered: code that calls the rt_sigaction system call directly, libc's
// internal calls, and modules loaded after the last engage(). In sanitizer
// builds the guard stays off: the sanitizer runtimes intercept sigaction
// themselves and own their handlers.
namespace CrashDump {
namespace HandlerGuard {

//! Records the signals to guard and redirects the import slots of every
//! loaded module but this library, libc and the dynamic linker.
void engage(const int* guardedSignals, int count);
//! Puts the original import slots back; later calls reach libc again.
void release();
//! True while engaged (false in sanitizer builds).
bool isEngaged();

} // namespace HandlerGuard
} // namespace CrashDump
