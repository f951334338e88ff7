#pragma once
// The threads of the crashed process, for the dump child: the crashing
// thread with the registers of its signal context, every other thread
// stopped with ptrace (PTRACE_SEIZE + PTRACE_INTERRUPT, at most 200 ms each)
// for its registers. Threads that cannot be stopped are left out. Static
// storage; one capture at a time.
#include "CrashSnapshot.h"

#include <cstddef>

namespace CrashDump {

struct ThreadRecord
{
    long tid = 0;
    Minidump::CpuRegisters registers;
    bool fromCrash = false; //!< the crashing thread (first in the list)
    uint64_t stackStart = 0;
    Minidump::Location stack;
    Minidump::Location context;
};

class ThreadCapture
{
public:
    static constexpr size_t kMaxThreads = 256;

    //! Fills threads (at most kMaxThreads); answers how many.
    static size_t capture(const CrashSnapshot& crash, ThreadRecord* threads);
    //! Lets the stopped threads go.
    static void release();
};

} // namespace CrashDump
