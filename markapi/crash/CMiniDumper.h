#pragma once
// The process-wide crash-dump writer of the marking API. install() (first
// vx_init) puts a handler on SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT and
// SIGSYS, on an alternate signal stack so that a stack overflow is dumped
// too; remove() (vx_destruct) puts the previous handlers back.
//
// On a crash the handler records the signal and the thread's registers,
// starts a dump child (a copy of the process), which stops the other threads
// with ptrace, writes a minidump to a temporary file "vx..." in the temporary
// folder and packs it into log/zephrune.<ms since local midnight>.log beside
// the executable (see CrashLogPacker), deleting the temporary file once
// packed. The process then dies by the crash signal itself (default action),
// so that its parent sees a crash. Everything on the crash path is
// async-signal-safe: no heap, no locks, no Qt. When several threads crash at
// once, the first one writes the dump and the others wait for the end.
//
// install() and remove() run on the thread of vx_init / vx_destruct; they are
// not meant to race with each other.
#include <climits>
#include <csignal>

class CMiniDumper
{
public:
    virtual ~CMiniDumper();

    //! Installs the writer unless it is installed; also the later-change guard.
    static void install();
    //! Removes the writer and puts the handlers back that install() found.
    static void remove();
    //! Extends the later-change guard to modules loaded since install().
    static void guardLoadedModules();
    static CMiniDumper* instance();

    //! The signal handler.
    static void topLevelFilter(int signal, siginfo_t* info, void* context);

    //! Writes the dump of this crash and packs it; true when the log was written.
    bool writeDump(int signal, siginfo_t* info, void* context);

    //! Packs the temporary dump into the log file; false leaves the dump in
    //! the temporary folder. Called by the dump child.
    bool packDumpToLog();

    const char* temporaryDumpPath() const { return tempDumpPath; }

private:
    CMiniDumper();
    bool makeTemporaryDump(int* fd);

    char tempDumpPath[PATH_MAX] = {};
    char exePath[PATH_MAX] = {};
    char m_logDirPath[PATH_MAX] = {};
    long m_utcOffsetMs = 0; //!< local time offset at installation
};
