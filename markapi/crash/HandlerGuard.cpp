/*
 * Redirects imported functions of the loaded modules to wrappers. engage() marks the signals,
 * reads the memory map and walks the modules; patchModule() finds each one's relocation tables and
 * patchRelocations() swaps the matching slots, noting them in g_slots. From then on the wrappers
 * answer from g_requested for guarded signals and pass other calls to libc. release() uses g_slots
 * to undo the swaps.
 */
#include "HandlerGuard.h"

#include "ProcessMaps.h"
#include "SanitizerBuild.h"
#include "ThreadStacks.h"

#include <atomic>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <elf.h>
#include <link.h>
#include <mutex>
#include <sys/mman.h>
#include <unistd.h>


namespace CrashDump {
namespace HandlerGuard {

namespace {

// Signal numbers index the tables directly, so 1 to 64 fit and 0 stays unused.
constexpr int kMaxSignal = 65;
constexpr size_t kMaxSlots = 512;

// replacement is kept so that release() can tell whether the slot still holds the guard's pointer.
struct Slot
{
    void** address;
    void* original;
    void* replacement;
};

std::atomic<bool> g_engaged{false};
bool g_guarded[kMaxSignal] = {};
// Requests of other code for guarded signals, answered as their old actions.
std::mutex g_requestsMutex;
struct sigaction g_requested[kMaxSignal];
Slot g_slots[kMaxSlots];
size_t g_slotCount = 0;
// A snapshot, read anew by engage() and release(); writeSlot() relies on it for the protection of
// a page.
ProcessMaps g_maps;

bool isGuarded(int sig)
{
    return g_engaged.load() && sig > 0 && sig < kMaxSignal && g_guarded[sig];
}

// The first caller gets a zeroed action, which reads as SIG_DFL, and a second caller gets what the
// first one asked for. The kernel's action does not change, and 0 reports success.
int guardedSigaction(int sig, const struct sigaction* action, struct sigaction* old)
{
    if (!isGuarded(sig))
        return sigaction(sig, action, old);
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    if (old != nullptr)
        *old = g_requested[sig];
    if (action != nullptr)
        g_requested[sig] = *action;
    return 0;
}

sighandler_t guardedSignal(int sig, sighandler_t handler)
{
    if (!isGuarded(sig))
        return signal(sig, handler);
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    const sighandler_t previous = g_requested[sig].sa_handler;
    // Drops flags and mask of an earlier sigaction request, so that they do not mix with the new
    // plain handler.
    g_requested[sig] = {};
    g_requested[sig].sa_handler = handler;
    return previous;
}

struct Hook
{
    const char* name;
    void* replacement;
};

const Hook kHooks[] = {
    {"sigaction", reinterpret_cast<void*>(&guardedSigaction)},
    {"signal", reinterpret_cast<void*>(&guardedSignal)},
    {"pthread_create", reinterpret_cast<void*>(&ThreadStacks::createThread)},
};

const void* hookFor(const char* name)
{
    for (const Hook& h : kHooks) {
        if (strcmp(name, h.name) == 0)
            return h.replacement;
    }
    return nullptr;
}

// engage() may visit a module repeatedly. Without this check the second visit would save the
// wrapper as the original, and release() would put the wrapper back.
bool alreadyPatched(void** address)
{
    for (size_t i = 0; i < g_slotCount; ++i) {
        if (g_slots[i].address == address)
            return true;
    }
    return false;
}

// Writes a pointer into an import slot, making a read-only (RELRO) page
// writable for the moment and restoring its protection.
bool writeSlot(void** address, void* value)
{
    const Mapping* m = g_maps.find(reinterpret_cast<uint64_t>(address));
    if (m == nullptr || !m->readable)
        return false;
    if (m->writable) {
        // Atomic because other threads may be calling through this slot at the same moment.
        __atomic_store_n(address, value, __ATOMIC_SEQ_CST);
        return true;
    }
    const long page = sysconf(_SC_PAGESIZE);
    // mprotect needs a page start: with 4096-byte pages, 0x5678 becomes 0x5000.
    void* start = reinterpret_cast<void*>(reinterpret_cast<uintptr_t>(address) & ~uintptr_t(page - 1));
    if (mprotect(start, size_t(page), PROT_READ | PROT_WRITE) != 0)
        return false;
    __atomic_store_n(address, value, __ATOMIC_SEQ_CST);
    mprotect(start, size_t(page), PROT_READ | (m->executable ? PROT_EXEC : 0));
    return true;
}

// This module must keep its real imports: the wrappers call sigaction and signal themselves and
// would otherwise end up in themselves again.
bool skipModule(const dl_phdr_info* info, uintptr_t ownBase)
{
    if (info->dlpi_addr == ownBase)
        return true;
    const char* name = info->dlpi_name != nullptr ? info->dlpi_name : "";
    return strstr(name, "linux-vdso") != nullptr || strstr(name, "/ld-linux") != nullptr
           || strstr(name, "/libc.so") != nullptr;
}

void patchRelocations(const dl_phdr_info* info, const ElfW(Rela)* relocations, size_t bytes,
                      const ElfW(Sym)* symbols, const char* strings)
{
    for (size_t i = 0; i < bytes / sizeof(ElfW(Rela)); ++i) {
        const ElfW(Rela)& r = relocations[i];
        const auto type = ELF64_R_TYPE(r.r_info);
        // JUMP_SLOT entries serve calls through the PLT, GLOB_DAT entries serve addresses loaded
        // from the GOT; a module may reach a function by either.
        if (type != R_X86_64_JUMP_SLOT && type != R_X86_64_GLOB_DAT)
            continue;
        const void* replacement = hookFor(strings + symbols[ELF64_R_SYM(r.r_info)].st_name);
        // Once the table is full, further slots stay as they are, since a change that is not
        // recorded could not be undone.
        if (replacement == nullptr || g_slotCount == kMaxSlots)
            continue;
        void** slot = reinterpret_cast<void**>(info->dlpi_addr + r.r_offset);
        if (alreadyPatched(slot))
            continue;
        // With lazy binding this may still be the address that leads to the resolver; putting it
        // back later simply lets the function be resolved then.
        void* original = *slot;
        if (writeSlot(slot, const_cast<void*>(replacement)))
            g_slots[g_slotCount++] = {slot, original, const_cast<void*>(replacement)};
    }
}

// Returns 0 in every case, because any other value would stop dl_iterate_phdr before the remaining
// modules.
int patchModule(dl_phdr_info* info, size_t, void* data)
{
    if (skipModule(info, *static_cast<uintptr_t*>(data)))
        return 0;
    const ElfW(Dyn)* dynamic = nullptr;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        if (info->dlpi_phdr[i].p_type == PT_DYNAMIC)
            dynamic = reinterpret_cast<const ElfW(Dyn)*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
    }
    if (dynamic == nullptr)
        return 0;
    // The dynamic linker has already turned these into addresses on x86-64;
    // a value below the load address is still an offset.
    auto address = [info](ElfW(Addr) v) { return v < info->dlpi_addr ? v + info->dlpi_addr : v; };
    const ElfW(Sym)* symbols = nullptr;
    const char* strings = nullptr;
    const ElfW(Rela)* plt = nullptr;
    size_t pltBytes = 0;
    const ElfW(Rela)* rela = nullptr;
    size_t relaBytes = 0;
    bool pltIsRela = true;
    for (const ElfW(Dyn)* d = dynamic; d->d_tag != DT_NULL; ++d) {
        switch (d->d_tag) {
        case DT_SYMTAB: symbols = reinterpret_cast<const ElfW(Sym)*>(address(d->d_un.d_ptr)); break;
        case DT_STRTAB: strings = reinterpret_cast<const char*>(address(d->d_un.d_ptr)); break;
        case DT_JMPREL: plt = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
        case DT_PLTRELSZ: pltBytes = d->d_un.d_val; break;
        case DT_PLTREL: pltIsRela = d->d_un.d_val == DT_RELA; break;
        case DT_RELA: rela = reinterpret_cast<const ElfW(Rela)*>(address(d->d_un.d_ptr)); break;
        case DT_RELASZ: relaBytes = d->d_un.d_val; break;
        default: break;
        }
    }
    if (symbols == nullptr || strings == nullptr)
        return 0;
    // The PLT table may hold either relocation form, and only entries with an addend match the
    // structure read here.
    if (plt != nullptr && pltIsRela)
        patchRelocations(info, plt, pltBytes, symbols, strings);
    if (rela != nullptr)
        patchRelocations(info, rela, relaBytes, symbols, strings);
    return 0;
}

} // namespace

void engage(const int* guardedSignals, int count)
{
#if !defined(__x86_64__)
    (void)guardedSignals;
    (void)count;
#else
    if (kSanitizerBuild)
        return;
    for (int i = 0; i < count; ++i) {
        if (guardedSignals[i] > 0 && guardedSignals[i] < kMaxSignal)
            g_guarded[guardedSignals[i]] = true;
    }
    Dl_info self {};
    if (dladdr(reinterpret_cast<void*>(&engage), &self) == 0)
        return;
    // The module holding this code; its load address is its load bias (PIC).
    uintptr_t ownBase = reinterpret_cast<uintptr_t>(self.dli_fbase);
    if (!g_maps.load(getpid()))
        return;
    // Set before any slot changes, so that the first redirected call already finds the guard
    // active.
    g_engaged.store(true);
    dl_iterate_phdr(patchModule, &ownBase);
#endif
}

void release()
{
    // Clearing the flag first makes the wrappers pass calls on to libc while their slots are still
    // being restored. A second release() ends here.
    if (!g_engaged.exchange(false))
        return;
    g_maps.load(getpid());
    for (size_t i = 0; i < g_slotCount; ++i) {
        // A module unloaded since (a plug-in) took its slot with it; its
        // address may belong to other memory now.
        const Slot& s = g_slots[i];
        const Mapping* m = g_maps.find(reinterpret_cast<uint64_t>(s.address));
        // A slot that no longer holds the wrapper was changed by someone else and is left alone.
        if (m != nullptr && m->readable && __atomic_load_n(s.address, __ATOMIC_SEQ_CST) == s.replacement)
            writeSlot(s.address, s.original);
    }
    g_slotCount = 0;
    std::lock_guard<std::mutex> lock(g_requestsMutex);
    // The recorded requests are dropped, not handed to the kernel, so a handler that a module
    // asked for meanwhile does not take effect now.
    for (struct sigaction& a : g_requested)
        a = {};
}

bool isEngaged()
{
    return g_engaged.load();
}

} // namespace HandlerGuard
} // namespace CrashDump
