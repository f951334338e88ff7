/*
 * Gathers the registers of a crashed process's threads through ptrace. The crashing thread takes
 * the first record, filled from the snapshot; the others are found under /proc, then seized,
 * interrupted and read one by one. They stay stopped after capture() returns, until release()
 * detaches them. The ids to detach are kept in unlocked static storage between the two calls, so
 * each capture needs its release before the next one starts.
 */
#include "ThreadCapture.h"

#include "SignalSafe.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/user.h>
#include <sys/wait.h>

namespace CrashDump {

using namespace Minidump;
using namespace SignalSafe;

namespace {

constexpr int64_t kStopWaitMs = 200;

long g_attached[ThreadCapture::kMaxThreads];
size_t g_attachedCount = 0;

void fromPtrace(const user_regs_struct& u, const user_fpregs_struct* fp, CpuRegisters* r)
{
    r->rax = u.rax;
    r->rbx = u.rbx;
    r->rcx = u.rcx;
    r->rdx = u.rdx;
    r->rsi = u.rsi;
    r->rdi = u.rdi;
    r->rbp = u.rbp;
    r->rsp = u.rsp;
    r->r8 = u.r8;
    r->r9 = u.r9;
    r->r10 = u.r10;
    r->r11 = u.r11;
    r->r12 = u.r12;
    r->r13 = u.r13;
    r->r14 = u.r14;
    r->r15 = u.r15;
    r->rip = u.rip;
    r->eflags = uint32_t(u.eflags);
    r->cs = uint16_t(u.cs);
    r->ds = uint16_t(u.ds);
    r->es = uint16_t(u.es);
    r->fs = uint16_t(u.fs);
    r->gs = uint16_t(u.gs);
    r->ss = uint16_t(u.ss);
    if (fp != nullptr) {
        const unsigned char* b = reinterpret_cast<const unsigned char*>(fp);
        for (size_t i = 0; i < kFxsaveBytes; ++i)
            r->fxsave[i] = b[i];
        r->hasFxsave = true;
    }
}

// Waits until the seized thread reports its stop, at most kStopWaitMs.
bool waitForStop(long tid)
{
    const int64_t deadline = monotonicMs() + kStopWaitMs;
    for (;;) {
        int status = 0;
        // __WALL makes the wait cover threads made by clone as well as ordinary children. WNOHANG
        // gives 0 while nothing has changed, which leads to the deadline check and the 1 ms sleep.
        const long r = syscall(SYS_wait4, tid, &status, __WALL | WNOHANG, nullptr);
        // A thread that exited instead of stopping also ends up here; WIFSTOPPED is then false and
        // the thread is dropped.
        if (r == tid)
            return WIFSTOPPED(status);
        if (r < 0 && errno != EINTR)
            return false;
        if (monotonicMs() > deadline)
            return false;
        sleepMs(1);
    }
}

// Registers of another thread of the crashed process, stopped with ptrace.
bool captureThread(long tid, CpuRegisters* registers)
{
    if (syscall(SYS_ptrace, PTRACE_SEIZE, tid, 0, 0) != 0)
        return false;
    // Noted before the steps that can still fail, so that releaseThreads() tries to detach this
    // thread even when its capture fails.
    g_attached[g_attachedCount++] = tid;
    if (syscall(SYS_ptrace, PTRACE_INTERRUPT, tid, 0, 0) != 0 || !waitForStop(tid))
        return false;
    user_regs_struct regs {};
    if (syscall(SYS_ptrace, PTRACE_GETREGS, tid, 0, &regs) != 0)
        return false;
    user_fpregs_struct fp {};
    // Missing floating-point state does not lose the thread: its general registers are kept and
    // hasFxsave stays false.
    const bool hasFp = syscall(SYS_ptrace, PTRACE_GETFPREGS, tid, 0, &fp) == 0;
    fromPtrace(regs, hasFp ? &fp : nullptr, registers);
    return true;
}

size_t listThreads(const CrashSnapshot& crash, ThreadRecord* threads)
{
    size_t count = 0;
    g_attachedCount = 0;
    ThreadRecord& first = threads[count++];
    first = ThreadRecord();
    first.tid = crash.threadId;
    first.registers = crash.registers;
    first.fromCrash = true;

    char path[64];
    FixedText(path, sizeof path).add("/proc/").addDecimal(uint64_t(crash.processId)).add("/task");
    const int fd = openFile(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return count;
    alignas(8) char entries[4096];
    for (;;) {
        // Gives the bytes filled in, 0 at the end of the directory, negative on failure. Either
        // way the threads found so far are kept.
        const long n = syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(entries + at);
            // Entries vary in length; stepping on first lets every continue below move to the next
            // one.
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] < '0' || name[0] > '9')
                continue;
            const long tid = long(parseDecimal(name));
            if (tid == crash.threadId || count == ThreadCapture::kMaxThreads)
                continue;
            // The slot counts only once the capture succeeds, so after a failure the next thread
            // resets and reuses it.
            ThreadRecord& t = threads[count];
            t = ThreadRecord();
            t.tid = tid;
            if (captureThread(tid, &t.registers))
                ++count;
        }
    }
    closeFile(fd);
    return count;
}

void releaseThreads()
{
    for (size_t i = 0; i < g_attachedCount; ++i)
        syscall(SYS_ptrace, PTRACE_DETACH, g_attached[i], 0, 0);
    g_attachedCount = 0;
}

// The part of a thread's stack to keep: from just below the stack pointer
// (the red zone) upwards, inside readable memory. After a stack overflow the

} // namespace

size_t ThreadCapture::capture(const CrashSnapshot& crash, ThreadRecord* threads)
{
    return listThreads(crash, threads);
}

void ThreadCapture::release()
{
    releaseThreads();
}

} // namespace CrashDump
