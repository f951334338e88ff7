// A program that brings up the marking API (vx_init) and then crashes the
// way its first argument names; the crash-dump tests run it as a real
// process. Every crash site is a function of its own, so that a debugger's
// backtrace names it.
#include <Quorvel/Quorvel.h>

#include <atomic>
#include <cfenv>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <malloc.h>
#include <pthread.h>
#include <semaphore.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>

namespace {

int* volatile g_null = nullptr;
volatile double g_zero = 0.0;
volatile double g_result = 0.0;

extern "C" __attribute__((noinline)) void crashNullWrite()
{
    *g_null = 42;
}

extern "C" __attribute__((noinline)) void crashAbort()
{
    abort();
}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winfinite-recursion"
extern "C" __attribute__((noinline)) int crashStackOverflow(int depth)
{
    volatile char frame[4096];
    frame[0] = char(depth);
    return crashStackOverflow(depth + 1) + frame[0];
}
#pragma GCC diagnostic pop

extern "C" __attribute__((noinline)) void crashFloatingPoint()
{
    feenableexcept(FE_DIVBYZERO);
    g_result = 1.0 / g_zero;
}

extern "C" __attribute__((noinline)) void crashStackOverflowInSecondThread()
{
    std::thread([] { crashStackOverflow(0); }).join();
}

extern "C" __attribute__((noinline)) void crashInSecondThread()
{
    std::thread([] { crashNullWrite(); }).join();
}

// malloc_stats() prints to stderr while it holds the main heap arena's lock;
// a stderr that blocks on its first write keeps the lock held.
sem_t g_heapLocked;
sem_t g_never;

ssize_t blockingWrite(void*, const char*, size_t size)
{
    sem_post(&g_heapLocked);
    sem_wait(&g_never);
    return ssize_t(size);
}

extern "C" __attribute__((noinline)) void crashWhileHeapLocked()
{
    sem_init(&g_heapLocked, 0, 0);
    sem_init(&g_never, 0, 0);
    std::thread([] {
        FILE* blocking = fopencookie(nullptr, "w", cookie_io_functions_t{nullptr, blockingWrite, nullptr, nullptr});
        setvbuf(blocking, nullptr, _IONBF, 0);
        stderr = blocking;
        malloc_stats();
    }).detach();
    struct timespec deadline {};
    clock_gettime(CLOCK_REALTIME, &deadline);
    deadline.tv_sec += 10;
    if (sem_timedwait(&g_heapLocked, &deadline) != 0) {
        fprintf(stderr, "malloc_stats() never wrote: the heap lock is not held\n");
        _exit(4);
    }
    crashNullWrite();
}

extern "C" __attribute__((noinline)) void crashTwoThreadsAtOnce()
{
    static pthread_barrier_t barrier;
    pthread_barrier_init(&barrier, nullptr, 3);
    auto crasher = [] {
        pthread_barrier_wait(&barrier);
        crashNullWrite();
    };
    std::thread a(crasher);
    std::thread b(crasher);
    pthread_barrier_wait(&barrier);
    a.join();
    b.join();
}

void exitQuietly(int)
{
    _exit(0);
}

volatile sig_atomic_t g_userSignals = 0;

void countUserSignal(int)
{
    g_userSignals = g_userSignals + 1;
}

extern "C" __attribute__((noinline)) void crashAfterOtherHandler()
{
    // Handlers for other signals still reach the kernel.
    struct sigaction counter {};
    counter.sa_handler = countUserSignal;
    sigaction(SIGUSR1, &counter, nullptr);
    raise(SIGUSR1);
    if (g_userSignals != 1) {
        fprintf(stderr, "the SIGUSR1 handler did not run\n");
        _exit(3);
    }
    signal(SIGSEGV, exitQuietly);
    struct sigaction quiet {};
    quiet.sa_handler = exitQuietly;
    sigaction(SIGSEGV, &quiet, nullptr);
    crashNullWrite();
}

struct Row
{
    const char* name;
    void (*crash)();
};

const Row kRows[] = {
    {"null-write", crashNullWrite},
    {"abort", crashAbort},
    {"stack-overflow", [] { crashStackOverflow(0); }},
    {"fp-trap", crashFloatingPoint},
    {"second-thread", crashInSecondThread},
    {"thread-stack-overflow", crashStackOverflowInSecondThread},
    {"heap-locked", crashWhileHeapLocked},
    {"two-threads", crashTwoThreadsAtOnce},
    {"other-handler", crashAfterOtherHandler},
    {"after-destruct", crashNullWrite},
    {"handler-after-destruct", crashAfterOtherHandler},
};

} // namespace

int main(int argc, char** argv)
{
    // No core file: the minidump is the record, and cores slow the tests down.
    struct rlimit noCore {0, 0};
    setrlimit(RLIMIT_CORE, &noCore);
    if (argc != 2) {
        fprintf(stderr, "usage: %s CRASH\n", argv[0]);
        return 2;
    }
    for (const Row& row : kRows) {
        if (strcmp(argv[1], row.name) != 0)
            continue;
        vx_init();
        if (strstr(row.name, "after-destruct") != nullptr)
            vx_destruct();
        row.crash();
        return 0;
    }
    fprintf(stderr, "%s: unknown crash '%s'\n", argv[0], argv[1]);
    return 2;
}
