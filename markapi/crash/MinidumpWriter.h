#pragma once
// Writes the minidump of a crashed process into an open file. Runs in the
// dump child that the crash handler starts: the child holds a copy of the
// crashed process's memory, reads the crashing thread's stack from that copy,
// stops the other threads with ptrace for their registers and stacks, and
// copies the /proc files that debuggers read. Fixed buffers only; one writer
// at a time per process (static storage).
#include "CrashSnapshot.h"

namespace CrashDump {

struct DumpSystemFacts
{
    uint8_t processorCount = 0;
    char osDescription[256] = {}; //!< "Linux <release> <version> <machine>"
    uint32_t kernelMajor = 0, kernelMinor = 0, kernelPatch = 0;
};

class MinidumpWriter
{
public:
    //! Bytes of stack kept per thread, from the stack pointer upwards.
    static constexpr uint64_t kStackBytes = 64 * 1024;

    //! Writes the dump of crash to fd (at its start); false when a write failed.
    static bool write(int fd, const CrashSnapshot& crash, const DumpSystemFacts& facts);
};

//! Fills facts outside any crash (at installation).
void collectSystemFacts(DumpSystemFacts* facts);

} // namespace CrashDump
