#pragma once
// What the crash handler records of the crashing thread before it starts the
// dump child: the signal, its fault address and the thread's registers from
// the signal context. Plain data, filled in the handler without heap.
#include "MinidumpFormat.h"

#include <csignal>

namespace CrashDump {

struct CrashSnapshot
{
    int signal = 0;
    int signalCode = 0;
    uint64_t faultAddress = 0;
    long processId = 0;
    long threadId = 0;
    Minidump::CpuRegisters registers;

    //! Fills the record from the handler's arguments (info and context may be null).
    void capture(int signalNumber, const siginfo_t* info, const void* context);
};


} // namespace CrashDump
