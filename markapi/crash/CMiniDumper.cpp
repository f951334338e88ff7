#include "CMiniDumper.h"

#include "CrashLogPacker.h"
#include "CrashSnapshot.h"
#include "HandlerGuard.h"
#include "MinidumpWriter.h"
#include "SanitizerBuild.h"
#include "SignalSafe.h"
#include "ThreadStacks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace CrashDump;
using namespace CrashDump::SignalSafe;

namespace {

constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
constexpr int64_t kChildTimeoutMs = 30000;
constexpr int64_t kDayMs = 24 * 3600 * 1000;

// Null means not installed; install(), remove() and the handler all go by this pointer.
std::atomic<CMiniDumper*> g_instance{nullptr};
// Thread id of the thread writing the dump; 0 while no crash is handled.
std::atomic<long> g_dumpingThread{0};
// An entry is meaningful only where g_installed is true at the same index.
struct sigaction g_previous[kSignalCount];
bool g_installed[kSignalCount] = {};
char g_tempDir[PATH_MAX];
CrashSnapshot g_crash;
DumpSystemFacts g_facts;

// Ends the process with sig's default action, from inside its handler.
void dieBySignal(int sig)
{
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    sigemptyset(&defaultAction.sa_mask);
    sigaction(sig, &defaultAction, nullptr);
    // The signal is blocked while its own handler runs, so this one stays pending until the
    // unblock below delivers it under the default action.
    syscall(SYS_tgkill, currentProcessId(), currentThreadId(), sig);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, sig);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    // Still alive (the signal was ignored by a debugger, say): return and let
    // the faulting instruction run again under the default action.
}

// Uses the raw system call so that no atexit handlers or static destructors of the copied program
// run in the child.
[[noreturn]] void exitChild(int code)
{
    for (;;)
        syscall(SYS_exit_group, code);
}

[[noreturn]] void runDumpChild(CMiniDumper* dumper, int dumpFd, int goFd)
{
    // A fault in the child ends the child, never a second dump.
    struct sigaction defaultAction {};
    defaultAction.sa_handler = SIG_DFL;
    for (int sig : kSignals)
        sigaction(sig, &defaultAction, nullptr);
    if (goFd >= 0) {
        // The parent first allows us to ptrace it (where Yama restricts ptrace).
        pollfd p{goFd, POLLIN, 0};
        syscall(SYS_poll, &p, 1, 2000);
        char c;
        readSome(goFd, &c, 1);
    }
    const bool written = MinidumpWriter::write(dumpFd, g_crash, g_facts);
    closeFile(dumpFd);
    // Packing is tried even after a failed write, so a partial dump can still reach the log; the
    // exit code is 0 only when both steps succeed. The file is opened again by its path, hence the
    // close before.
    const bool packed = dumper->packDumpToLog();
    exitChild(written && packed ? 0 : 1);
}

} // namespace

CMiniDumper::CMiniDumper()
{
    // readlink does not terminate its result, so one byte is kept back for the zero. On failure
    // the path becomes empty, and packDumpToLog() then refuses to run.
    const ssize_t n = readlink("/proc/self/exe", exePath, sizeof exePath - 1);
    exePath[n > 0 ? n : 0] = 0;
    FixedText dir(m_logDirPath, sizeof m_logDirPath);
    size_t slash = 0;
    for (size_t i = 0; exePath[i] != 0; ++i) {
        if (exePath[i] == '/')
            slash = i;
    }
    // Copies up to, but without, the last slash: for /opt/app/tool slash is 8, which gives
    // /opt/app and then /opt/app/log.
    for (size_t i = 0; i < slash; ++i)
        dir.add(exePath[i]);
    dir.add("/log");
    const time_t now = time(nullptr);
    struct tm local {};
    // Worked out here because localtime_r is not async-signal-safe. A later change of daylight
    // saving time is not followed.
    if (localtime_r(&now, &local) != nullptr)
        m_utcOffsetMs = local.tm_gmtoff * 1000;
}

CMiniDumper::~CMiniDumper() = default;

CMiniDumper* CMiniDumper::instance()
{
    return g_instance.load();
}

void CMiniDumper::install()
{
    if (g_instance.load() != nullptr)
        return;
    const char* tmp = getenv("TMPDIR");
    FixedText dir(g_tempDir, sizeof g_tempDir);
    // A relative TMPDIR is passed over, since its meaning would change with the working directory.
    dir.add(tmp != nullptr && tmp[0] == '/' ? tmp : "/tmp");
    collectSystemFacts(&g_facts);
    ThreadStacks::ensureCurrentThread();
    // The object must be published before the first handler is registered, because a signal may
    // arrive immediately afterwards and the handler may not allocate.
    g_instance.store(new CMiniDumper());

    struct sigaction action {};
    action.sa_sigaction = topLevelFilter;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    // Keeps another handled signal sent to this thread pending while the handler runs.
    for (int sig : kSignals)
        sigaddset(&action.sa_mask, sig);
    for (int i = 0; i < kSignalCount; ++i) {
        // In sanitizer builds a signal that the sanitizer runtime handles
        // stays its own: its report is the better record there.
        struct sigaction current {};
        g_installed[i] = !kSanitizerBuild
                         || (sigaction(kSignals[i], nullptr, &current) == 0 && !(current.sa_flags & SA_SIGINFO)
                             && (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN));
        if (g_installed[i])
            sigaction(kSignals[i], &action, &g_previous[i]);
    }
    HandlerGuard::engage(kSignals, kSignalCount);
}

void CMiniDumper::remove()
{
    CMiniDumper* dumper = g_instance.load();
    if (dumper == nullptr)
        return;
    HandlerGuard::release();
    for (int i = 0; i < kSignalCount; ++i) {
        if (g_installed[i])
            sigaction(kSignals[i], &g_previous[i], nullptr);
        g_installed[i] = false;
    }
    // Cleared only after the handlers are back, so a crash during the loop above still finds a
    // dumper to write with.
    g_instance.store(nullptr);
    delete dumper;
}

void CMiniDumper::guardLoadedModules()
{
    if (g_instance.load() != nullptr)
        HandlerGuard::engage(kSignals, kSignalCount);
}

void CMiniDumper::topLevelFilter(int signal, siginfo_t* info, void* context)
{
    const long self = currentThreadId();
    long expected = 0;
    // A failed exchange puts the owner's thread id into expected. If that is this thread, the
    // handler was entered again during its own dump; otherwise the loop below never ends by
    // itself, and the thread sleeps until the process is gone.
    if (!g_dumpingThread.compare_exchange_strong(expected, self)) {
        // Another thread writes the dump and then ends the process.
        while (expected != self)
            sleepMs(1000);
        dieBySignal(signal); // a fault while writing: no second attempt
        return;
    }
    if (CMiniDumper* dumper = g_instance.load())
        dumper->writeDump(signal, info, context);
    dieBySignal(signal);
}

// Leaves the chosen name in tempDumpPath, where the child finds it for packing. The first try has
// no number and later ones add -1 to -63. Only an existing file leads to another try, since other
// errors would not go away with a new name.
bool CMiniDumper::makeTemporaryDump(int* fd)
{
    for (unsigned attempt = 0; attempt < 64; ++attempt) {
        FixedText name(tempDumpPath, sizeof tempDumpPath);
        name.add(g_tempDir).add("/vx").addHex(uint64_t(currentProcessId()));
        if (attempt > 0)
            name.add('-').addDecimal(attempt);
        name.add(".tmp");
        if (name.truncated())
            return false;
        // Dumps hold process memory: owner only, never through a planted link.
        *fd = openFile(tempDumpPath, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        if (*fd >= 0)
            return true;
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool CMiniDumper::writeDump(int signal, siginfo_t* info, void* context)
{
    g_crash.capture(signal, info, context);
    int dumpFd = -1;
    if (!makeTemporaryDump(&dumpFd)) {
        tempDumpPath[0] = 0;
        return false;
    }
    int go[2] = {-1, -1};
    const bool havePipe = syscall(SYS_pipe2, go, O_CLOEXEC) == 0;
    // No exit signal: the program's own SIGCHLD handling never sees the child.
    const long child = syscall(SYS_clone, 0, 0, 0, 0, 0);
    if (child == 0)
        runDumpChild(this, dumpFd, havePipe ? go[0] : -1);
    closeFile(dumpFd);
    if (child > 0) {
        // Must come before the byte in the pipe, which lets the child go on to attach.
        syscall(SYS_prctl, PR_SET_PTRACER, child, 0, 0, 0);
    }
    if (havePipe) {
        writeAll(go[1], "g", 1);
        closeFile(go[0]);
        closeFile(go[1]);
    }
    if (child < 0)
        return false;
    const int64_t deadline = monotonicMs() + kChildTimeoutMs;
    for (;;) {
        int status = 0;
        // __WALL is needed because a child without SIGCHLD as its exit signal is otherwise ignored
        // by wait4. WNOHANG keeps the loop able to notice the deadline.
        const long r = syscall(SYS_wait4, child, &status, __WALL | WNOHANG, nullptr);
        if (r == child)
            return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0 && errno != EINTR)
            return false;
        if (monotonicMs() > deadline) {
            syscall(SYS_kill, child, SIGKILL);
            syscall(SYS_wait4, child, &status, __WALL, nullptr);
            return false;
        }
        sleepMs(2);
    }
}

bool CMiniDumper::packDumpToLog()
{
    if (exePath[0] == 0 || !fileExists(exePath))
        return false;
    const int dumpFd = openFile(tempDumpPath, O_RDONLY);
    if (dumpFd < 0)
        return false;
    makeDir(m_logDirPath, 0755);
    struct timespec now {};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    const int64_t localMs = int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000 + m_utcOffsetMs;
    const int64_t sinceMidnight = ((localMs % kDayMs) + kDayMs) % kDayMs;
    char logPath[PATH_MAX];
    FixedText name(logPath, sizeof logPath);
    name.add(m_logDirPath).add("/zephrune.").addDecimal(uint64_t(sinceMidnight)).add(".log");
    const int logFd = name.truncated() ? -1 : openFile(logPath, O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW, 0600);
    if (logFd < 0) {
        closeFile(dumpFd);
        return false; // the dump stays in the temporary folder
    }
    // A log of that name left by an earlier day keeps its mode through
    // O_TRUNC: owner only again, it is to hold process memory.
    syscall(SYS_fchmod, logFd, 0600);
    const bool packed = CrashLogPacker::pack(dumpFd, logFd);
    closeFile(dumpFd);
    if (closeFile(logFd) != 0 || !packed)
        return false;
    unlinkFile(tempDumpPath);
    return true;
}
