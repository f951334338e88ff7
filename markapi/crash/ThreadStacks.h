#pragma once
// Alternate signal stacks, so that the crash handler runs after a stack
// overflow too. A thread gets one when it installs the writer, and every
// thread started through pthread_create while the later-change guard is on
// gets one before its start routine runs (the guard redirects the modules'
// pthread_create to createThread). Each stack is unmapped when its thread
// ends (a thread-specific destructor), never while it runs.
#include <pthread.h>

namespace CrashDump {
namespace ThreadStacks {

//! Bytes of each alternate stack (a guard page lies below it).
constexpr unsigned long kStackBytes = 128 * 1024;

//! Gives the calling thread an alternate stack unless it has one of at least
//! kStackBytes. Not for signal handlers.
void ensureCurrentThread();

//! pthread_create whose thread first gets an alternate stack.
int createThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument);

} // namespace ThreadStacks
} // namespace CrashDump
