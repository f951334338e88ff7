/*
 * Copies what the kernel hands to a signal handler into a plain record that outlives the signal
 * frame. The register part is filled on x86-64 only; elsewhere the registers keep their initial
 * values.
 */
#include "CrashSnapshot.h"

#include "SignalSafe.h"

#include <ucontext.h>

namespace CrashDump {

void CrashSnapshot::capture(int signalNumber, const siginfo_t* info, const void* context)
{
    signal = signalNumber;
    signalCode = info != nullptr ? info->si_code : 0;
    faultAddress = info != nullptr ? reinterpret_cast<uint64_t>(info->si_addr) : 0;
    processId = SignalSafe::currentProcessId();
    threadId = SignalSafe::currentThreadId();
    // Clears values of an earlier capture, so a null context leaves no stale registers behind.
    registers = Minidump::CpuRegisters();
    if (context == nullptr)
        return;
#if defined(__x86_64__)
    const ucontext_t* uc = static_cast<const ucontext_t*>(context);
    const greg_t* g = uc->uc_mcontext.gregs;
    Minidump::CpuRegisters& r = registers;
    r.rax = uint64_t(g[REG_RAX]);
    r.rbx = uint64_t(g[REG_RBX]);
    r.rcx = uint64_t(g[REG_RCX]);
    r.rdx = uint64_t(g[REG_RDX]);
    r.rsi = uint64_t(g[REG_RSI]);
    r.rdi = uint64_t(g[REG_RDI]);
    r.rbp = uint64_t(g[REG_RBP]);
    r.rsp = uint64_t(g[REG_RSP]);
    r.r8 = uint64_t(g[REG_R8]);
    r.r9 = uint64_t(g[REG_R9]);
    r.r10 = uint64_t(g[REG_R10]);
    r.r11 = uint64_t(g[REG_R11]);
    r.r12 = uint64_t(g[REG_R12]);
    r.r13 = uint64_t(g[REG_R13]);
    r.r14 = uint64_t(g[REG_R14]);
    r.r15 = uint64_t(g[REG_R15]);
    r.rip = uint64_t(g[REG_RIP]);
    r.eflags = uint32_t(g[REG_EFL]);
    // CSGSFS packs cs, gs and fs (16 bits each); ss is not in the signal context.
    const uint64_t csgsfs = uint64_t(g[REG_CSGSFS]);
    // The casts keep the low 16 bits of each shift: 0x0000000700050033 gives cs 0x33, gs 5 and fs
    // 7.
    r.cs = uint16_t(csgsfs);
    r.gs = uint16_t(csgsfs >> 16);
    r.fs = uint16_t(csgsfs >> 32);
    // The kernel may supply no floating-point state; hasFxsave tells a valid copy from untouched
    // bytes.
    if (uc->uc_mcontext.fpregs != nullptr) {
        const unsigned char* fx = reinterpret_cast<const unsigned char*>(uc->uc_mcontext.fpregs);
        for (size_t i = 0; i < Minidump::kFxsaveBytes; ++i)
            r.fxsave[i] = fx[i];
        r.hasFxsave = true;
    }
#endif
}

} // namespace CrashDump
