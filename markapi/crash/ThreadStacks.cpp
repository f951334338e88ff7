/*
 * Gives threads an alternate signal stack and takes it back when they end. createThread() passes
 * the real start routine through a heap record to startWithStack(), which calls
 * ensureCurrentThread() before running it. The mapping's base is stored under a thread-specific
 * key, whose destructor unmaps it.
 */
#include "ThreadStacks.h"

#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

namespace CrashDump {
namespace ThreadStacks {

namespace {

constexpr unsigned long kGuardBytes = 4096;

pthread_once_t g_keyOnce = PTHREAD_ONCE_INIT;
pthread_key_t g_key;
bool g_keyReady = false;

// Thread-specific destructor: the thread is ending, its stack is no longer in use.
void releaseStack(void* base)
{
    stack_t off {};
    // Switched off before the unmapping, or a signal arriving in between could run on memory that
    // is gone.
    off.ss_flags = SS_DISABLE;
    sigaltstack(&off, nullptr);
    munmap(base, kGuardBytes + kStackBytes);
}

void createKey()
{
    g_keyReady = pthread_key_create(&g_key, releaseStack) == 0;
}

struct StartRecord
{
    void* (*start)(void*);
    void* argument;
};

void* startWithStack(void* p)
{
    const StartRecord record = *static_cast<StartRecord*>(p);
    // Freed before the start routine runs, as that may leave through pthread_exit and never return
    // here.
    free(p);
    ensureCurrentThread();
    return record.start(record.argument);
}

} // namespace

void ensureCurrentThread()
{
    stack_t current {};
    // A stack installed below has exactly kStackBytes, so a second call on the same thread ends
    // here.
    if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE) && current.ss_size >= kStackBytes)
        return;
    pthread_once(&g_keyOnce, createKey);
    // Without the key nothing would unmap the stack at thread end, so none is made.
    if (!g_keyReady)
        return;
    void* base = mmap(nullptr, kGuardBytes + kStackBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        return;
    // The guard page below makes an overflow of the handler itself fault.
    mprotect(base, kGuardBytes, PROT_NONE);
    stack_t ours {};
    ours.ss_sp = static_cast<char*>(base) + kGuardBytes;
    ours.ss_size = kStackBytes;
    if (sigaltstack(&ours, nullptr) != 0 || pthread_setspecific(g_key, base) != 0) {
        stack_t off {};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(base, kGuardBytes + kStackBytes);
    }
}

int createThread(pthread_t* thread, const pthread_attr_t* attributes, void* (*start)(void*), void* argument)
{
    auto* record = static_cast<StartRecord*>(malloc(sizeof(StartRecord)));
    if (record == nullptr)
        return pthread_create(thread, attributes, start, argument);
    *record = {start, argument};
    const int result = pthread_create(thread, attributes, startWithStack, record);
    // No thread was started to free the record, so it still belongs to this function.
    if (result != 0)
        free(record);
    return result;
}

} // namespace ThreadStacks
} // namespace CrashDump
