#include "MinidumpWriter.h"

#include "ProcessMaps.h"
#include "SignalSafe.h"

#include <cerrno>
#include <cpuid.h>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/user.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

namespace CrashDump {

using namespace Minidump;
using namespace SignalSafe;

namespace {

constexpr uint64_t kRedZoneBytes = 128;
constexpr int64_t kStopWaitMs = 200;

// Sequential writer of the dump file: small records go through a buffer,
// memory goes straight from its address to the file, where the kernel
// reports an unreadable page as an error instead of a fault.
class DumpFile
{
public:
    explicit DumpFile(int fd)
        : m_fd(fd)
    {
    }

    uint32_t position() const { return m_position; }
    bool ok() const { return m_ok; }

    Location append(const void* data, size_t size)
    {
        const Location at{uint32_t(size), m_position};
        const unsigned char* p = static_cast<const unsigned char*>(data);
        while (size > 0) {
            if (m_used == sizeof m_buffer)
                flush();
            size_t n = sizeof m_buffer - m_used;
            if (n > size)
                n = size;
            for (size_t i = 0; i < n; ++i)
                m_buffer[m_used + i] = p[i];
            m_used += n;
            p += n;
            size -= n;
            m_position += uint32_t(n);
        }
        return at;
    }

    Location append(const ByteWriter& w) { return append(w.data(), w.size()); }

    //! Memory of this process; unreadable parts become zeros.
    Location appendMemory(uint64_t address, size_t size)
    {
        flush();
        const Location at{uint32_t(size), m_position};
        size_t done = 0;
        while (done < size && m_ok) {
            const long n = syscall(SYS_write, m_fd, reinterpret_cast<const void*>(address + done), size - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            done += size_t(n);
        }
        m_position += uint32_t(done);
        static const unsigned char zeros[256] = {};
        while (done < size && m_ok) {
            const size_t n = size - done < sizeof zeros ? size - done : sizeof zeros;
            append(zeros, n);
            done += n;
        }
        return at;
    }

    //! Whole contents of a (/proc) file.
    Location appendFile(const char* path)
    {
        Location at{0, m_position};
        const int fd = openFile(path, O_RDONLY);
        if (fd < 0)
            return at;
        unsigned char chunk[4096];
        for (;;) {
            const long n = readSome(fd, chunk, sizeof chunk);
            if (n <= 0)
                break;
            append(chunk, size_t(n));
            at.size += uint32_t(n);
        }
        closeFile(fd);
        return at;
    }

    void flush()
    {
        if (m_used > 0 && !writeAll(m_fd, m_buffer, m_used))
            m_ok = false;
        m_used = 0;
    }

    bool writeAt(uint64_t offset, const void* data, size_t size)
    {
        return syscall(SYS_pwrite64, m_fd, data, size, offset) == long(size);
    }

private:
    int m_fd;
    uint32_t m_position = 0;
    bool m_ok = true;
    unsigned char m_buffer[16 * 1024];
    size_t m_used = 0;
};

struct ThreadRecord
{
    long tid = 0;
    CpuRegisters registers;
    bool fromCrash = false;
    uint64_t stackStart = 0;
    Location stack;
    Location context;
};

struct ModuleRecord
{
    uint64_t base = 0;
    uint64_t end = 0;
    const char* path = "";
    uint64_t inode = 0;
    unsigned char buildId[64] = {};
    size_t buildIdSize = 0;
};

// Static storage: the child's stack is the crashed thread's alternate stack.
ProcessMaps g_maps;
ThreadRecord g_threads[MinidumpWriter::kMaxThreads];
size_t g_threadCount = 0;
long g_attached[MinidumpWriter::kMaxThreads];
size_t g_attachedCount = 0;
ModuleRecord g_modules[MinidumpWriter::kMaxModules];
size_t g_moduleCount = 0;
unsigned char g_record[8 * 1024];
unsigned char g_stackCopy[MinidumpWriter::kStackBytes + kRedZoneBytes];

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
        const long r = syscall(SYS_wait4, tid, &status, __WALL | WNOHANG, nullptr);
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
    g_attached[g_attachedCount++] = tid;
    if (syscall(SYS_ptrace, PTRACE_INTERRUPT, tid, 0, 0) != 0 || !waitForStop(tid))
        return false;
    user_regs_struct regs {};
    if (syscall(SYS_ptrace, PTRACE_GETREGS, tid, 0, &regs) != 0)
        return false;
    user_fpregs_struct fp {};
    const bool hasFp = syscall(SYS_ptrace, PTRACE_GETFPREGS, tid, 0, &fp) == 0;
    fromPtrace(regs, hasFp ? &fp : nullptr, registers);
    return true;
}

void listThreads(const CrashSnapshot& crash)
{
    g_threadCount = 0;
    g_attachedCount = 0;
    ThreadRecord& first = g_threads[g_threadCount++];
    first = ThreadRecord();
    first.tid = crash.threadId;
    first.registers = crash.registers;
    first.fromCrash = true;

    char path[64];
    FixedText(path, sizeof path).add("/proc/").addDecimal(uint64_t(crash.processId)).add("/task");
    const int fd = openFile(path, O_RDONLY | O_DIRECTORY);
    if (fd < 0)
        return;
    alignas(8) char entries[4096];
    for (;;) {
        const long n = syscall(SYS_getdents64, fd, entries, sizeof entries);
        if (n <= 0)
            break;
        for (long at = 0; at < n;) {
            const auto* e = reinterpret_cast<const struct dirent64*>(entries + at);
            at += e->d_reclen;
            const char* name = e->d_name;
            if (name[0] < '0' || name[0] > '9')
                continue;
            const long tid = long(parseDecimal(name));
            if (tid == crash.threadId || g_threadCount == MinidumpWriter::kMaxThreads)
                continue;
            ThreadRecord& t = g_threads[g_threadCount];
            t = ThreadRecord();
            t.tid = tid;
            if (captureThread(tid, &t.registers))
                ++g_threadCount;
        }
    }
    closeFile(fd);
}

void releaseThreads()
{
    for (size_t i = 0; i < g_attachedCount; ++i)
        syscall(SYS_ptrace, PTRACE_DETACH, g_attached[i], 0, 0);
    g_attachedCount = 0;
}

// The part of a thread's stack to keep: from just below the stack pointer
// (the red zone) upwards, inside readable memory. After a stack overflow the
// pointer lies in the guard gap; the stack then starts at the mapping above.
bool stackRange(uint64_t sp, uint64_t* start, uint64_t* size)
{
    uint64_t from = sp > kRedZoneBytes ? sp - kRedZoneBytes : 0;
    const Mapping* m = g_maps.find(from);
    if (m == nullptr || !m->readable)
        m = g_maps.find(sp);
    if (m == nullptr || !m->readable) {
        m = nullptr;
        for (size_t i = 0; i < g_maps.count(); ++i) {
            const Mapping& c = g_maps.at(i);
            if (c.readable && c.start > sp && c.start - sp <= MinidumpWriter::kStackBytes) {
                m = &c;
                break;
            }
        }
        if (m == nullptr)
            return false;
    }
    if (from < m->start)
        from = m->start;
    uint64_t to = from + MinidumpWriter::kStackBytes + kRedZoneBytes;
    if (to > m->end)
        to = m->end;
    *start = from;
    *size = to - from;
    return to > from;
}

void writeThreadData(DumpFile& file, long processId)
{
    for (size_t i = 0; i < g_threadCount; ++i) {
        ThreadRecord& t = g_threads[i];
        ByteWriter w(g_record, sizeof g_record);
        encodeContext(w, t.registers);
        t.context = file.append(w);
        uint64_t start = 0;
        uint64_t size = 0;
        if (!stackRange(t.registers.rsp, &start, &size))
            continue;
        t.stackStart = start;
        if (t.fromCrash) {
            // The child's copy of the memory is the crashing thread's stack as it was.
            t.stack = file.appendMemory(start, size_t(size));
            continue;
        }
        // Other threads ran on until they were stopped: read their live stacks.
        iovec local{g_stackCopy, size_t(size)};
        iovec remote{reinterpret_cast<void*>(start), size_t(size)};
        if (syscall(SYS_process_vm_readv, processId, &local, 1, &remote, 1, 0) == long(size))
            t.stack = file.append(g_stackCopy, size_t(size));
        else
            t.stack = file.appendMemory(start, size_t(size));
    }
}

uint64_t readU64(uint64_t address)
{
    uint64_t v = 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
    for (int i = 7; i >= 0; --i)
        v = v << 8 | p[i];
    return v;
}

uint32_t readU32(uint64_t address)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint16_t readU16(uint64_t address)
{
    const unsigned char* p = reinterpret_cast<const unsigned char*>(address);
    return uint16_t(p[0] | p[1] << 8);
}

// GNU build id from the loaded ELF image at base (program headers, PT_NOTE).
void readBuildId(ModuleRecord* module)
{
    const uint64_t base = module->base;
    if (!g_maps.isReadable(base, 64))
        return;
    const unsigned char* ident = reinterpret_cast<const unsigned char*>(base);
    if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F' || ident[4] != 2)
        return;
    const uint64_t phoff = readU64(base + 32);
    const uint16_t phentsize = readU16(base + 54);
    const uint16_t phnum = readU16(base + 56);
    if (phentsize < 56 || phnum == 0 || !g_maps.isReadable(base + phoff, uint64_t(phentsize) * phnum))
        return;
    uint64_t bias = base;
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t ph = base + phoff + uint64_t(i) * phentsize;
        if (readU32(ph) == 1 /* PT_LOAD */) {
            bias = base - readU64(ph + 16) + readU64(ph + 8);
            break;
        }
    }
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t ph = base + phoff + uint64_t(i) * phentsize;
        if (readU32(ph) != 4 /* PT_NOTE */)
            continue;
        uint64_t note = bias + readU64(ph + 16);
        const uint64_t end = note + readU64(ph + 40);
        if (!g_maps.isReadable(note, end - note))
            continue;
        while (note + 12 <= end) {
            const uint32_t nameSize = readU32(note);
            const uint32_t descSize = readU32(note + 4);
            const uint32_t type = readU32(note + 8);
            const uint64_t name = note + 12;
            const uint64_t desc = name + ((uint64_t(nameSize) + 3) & ~uint64_t(3));
            const uint64_t next = desc + ((uint64_t(descSize) + 3) & ~uint64_t(3));
            if (next > end)
                break;
            const char* n = reinterpret_cast<const char*>(name);
            if (type == 3 /* NT_GNU_BUILD_ID */ && nameSize == 4 && n[0] == 'G' && n[1] == 'N' && n[2] == 'U'
                && descSize > 0 && descSize <= sizeof module->buildId) {
                const unsigned char* d = reinterpret_cast<const unsigned char*>(desc);
                for (uint32_t k = 0; k < descSize; ++k)
                    module->buildId[k] = d[k];
                module->buildIdSize = descSize;
                return;
            }
            note = next;
        }
    }
}

// One module per mapped file: from its mapping at file offset 0 to the end
// of its last mapping.
void listModules()
{
    g_moduleCount = 0;
    for (size_t i = 0; i < g_maps.count(); ++i) {
        const Mapping& m = g_maps.at(i);
        if (m.path[0] != '/')
            continue;
        ModuleRecord* last = g_moduleCount > 0 ? &g_modules[g_moduleCount - 1] : nullptr;
        if (last != nullptr && last->inode == m.inode && equal(last->path, m.path) && m.start >= last->end) {
            last->end = m.end;
            continue;
        }
        if (m.offset != 0 || g_moduleCount == MinidumpWriter::kMaxModules)
            continue;
        ModuleRecord& r = g_modules[g_moduleCount++];
        r = ModuleRecord();
        r.base = m.start;
        r.end = m.end;
        r.path = m.path;
        r.inode = m.inode;
    }
    for (size_t i = 0; i < g_moduleCount; ++i)
        readBuildId(&g_modules[i]);
}

void cpuInfo(SystemInfo* info)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        info->vendorId[0] = b;
        info->vendorId[1] = d;
        info->vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        info->versionInformation = a;
        info->featureInformation = d;
        const unsigned family = (a >> 8) & 0xf;
        const unsigned model = (a >> 4) & 0xf;
        info->processorLevel = uint16_t(family == 0xf ? family + ((a >> 20) & 0xff) : family);
        info->processorRevision = uint16_t((family >= 6 ? model | ((a >> 16) & 0xf) << 4 : model) << 8 | (a & 0xf));
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d))
        info->amdExtendedFeatures = d;
}

} // namespace

void collectSystemFacts(DumpSystemFacts* facts)
{
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    facts->processorCount = uint8_t(cpus > 255 ? 255 : (cpus < 1 ? 1 : cpus));
    struct utsname u {};
    if (uname(&u) == 0) {
        FixedText(facts->osDescription, sizeof facts->osDescription)
            .add(u.sysname).add(' ').add(u.release).add(' ').add(u.version).add(' ').add(u.machine);
        const char* p = u.release;
        facts->kernelMajor = uint32_t(parseDecimal(p));
        if (*p == '.')
            facts->kernelMinor = uint32_t(parseDecimal(++p));
        if (*p == '.')
            facts->kernelPatch = uint32_t(parseDecimal(++p));
    }
}

bool MinidumpWriter::write(int fd, const CrashSnapshot& crash, const DumpSystemFacts& facts)
{
    constexpr uint32_t kStreamCount = 9;
    DumpFile file(fd);
    ByteWriter reserve(g_record, sizeof g_record);
    reserve.zeros(kHeaderBytes + kStreamCount * kDirectoryEntryBytes);
    file.append(reserve);

    struct Entry
    {
        uint32_t type;
        Location location;
    } directory[kStreamCount];
    uint32_t streams = 0;

    g_maps.load(crash.processId);

    // System information with the kernel's description as its "service pack" string.
    SystemInfo info;
    info.processorCount = facts.processorCount;
    info.majorVersion = facts.kernelMajor;
    info.minorVersion = facts.kernelMinor;
    info.buildNumber = facts.kernelPatch;
    cpuInfo(&info);
    {
        ByteWriter w(g_record, sizeof g_record);
        encodeString(w, facts.osDescription);
        info.csdVersionRva = file.append(w).rva;
        ByteWriter s(g_record, sizeof g_record);
        encodeSystemInfo(s, info);
        directory[streams++] = {kSystemInfoStream, file.append(s)};
    }

    char path[64];
    const struct
    {
        uint32_t type;
        const char* name;
    } procFiles[] = {{kLinuxProcStatus, "status"}, {kLinuxCmdLine, "cmdline"}, {kLinuxAuxv, "auxv"},
                     {kLinuxMaps, "maps"}};
    for (const auto& p : procFiles) {
        FixedText(path, sizeof path).add("/proc/").addDecimal(uint64_t(crash.processId)).add('/').add(p.name);
        directory[streams++] = {p.type, file.appendFile(path)};
    }

    listThreads(crash);
    writeThreadData(file, crash.processId);
    releaseThreads();
    {
        ByteWriter w(g_record, sizeof g_record);
        w.u32(uint32_t(g_threadCount));
        Location list = file.append(w);
        for (size_t i = 0; i < g_threadCount; ++i) {
            const ThreadRecord& t = g_threads[i];
            ByteWriter e(g_record, sizeof g_record);
            encodeThread(e, uint32_t(t.tid), t.stackStart, t.stack, t.context);
            list.size += file.append(e).size;
        }
        directory[streams++] = {kThreadListStream, list};
    }
    {
        ByteWriter w(g_record, sizeof g_record);
        encodeException(w, uint32_t(crash.threadId), uint32_t(crash.signal), uint32_t(crash.signalCode),
                        crash.faultAddress, g_threads[0].context);
        directory[streams++] = {kExceptionStream, file.append(w)};
    }

    listModules();
    uint32_t nameRva[kMaxModules];
    Location cv[kMaxModules];
    for (size_t i = 0; i < g_moduleCount; ++i) {
        ByteWriter w(g_record, sizeof g_record);
        encodeString(w, g_modules[i].path);
        nameRva[i] = file.append(w).rva;
        cv[i] = Location();
        if (g_modules[i].buildIdSize > 0) {
            ByteWriter b(g_record, sizeof g_record);
            encodeBuildIdRecord(b, g_modules[i].buildId, g_modules[i].buildIdSize);
            cv[i] = file.append(b);
        }
    }
    {
        ByteWriter w(g_record, sizeof g_record);
        w.u32(uint32_t(g_moduleCount));
        Location list = file.append(w);
        for (size_t i = 0; i < g_moduleCount; ++i) {
            ByteWriter e(g_record, sizeof g_record);
            const uint64_t size = g_modules[i].end - g_modules[i].base;
            encodeModule(e, g_modules[i].base, uint32_t(size > 0xffffffffu ? 0xffffffffu : size), nameRva[i], cv[i]);
            list.size += file.append(e).size;
        }
        directory[streams++] = {kModuleListStream, list};
    }
    {
        // The stacks again as plain memory, where debuggers look for memory.
        uint32_t ranges = 0;
        for (size_t i = 0; i < g_threadCount; ++i)
            ranges += g_threads[i].stack.size > 0 ? 1 : 0;
        ByteWriter w(g_record, sizeof g_record);
        w.u32(ranges);
        Location list = file.append(w);
        for (size_t i = 0; i < g_threadCount; ++i) {
            if (g_threads[i].stack.size == 0)
                continue;
            ByteWriter e(g_record, sizeof g_record);
            encodeMemoryDescriptor(e, g_threads[i].stackStart, g_threads[i].stack);
            list.size += file.append(e).size;
        }
        directory[streams++] = {kMemoryListStream, list};
    }
    file.flush();

    struct timespec now {};
    syscall(SYS_clock_gettime, CLOCK_REALTIME, &now);
    ByteWriter head(g_record, sizeof g_record);
    encodeHeader(head, streams, uint32_t(kHeaderBytes), uint32_t(now.tv_sec));
    for (uint32_t i = 0; i < streams; ++i)
        encodeDirectoryEntry(head, directory[i].type, directory[i].location);
    return file.ok() && head.ok() && file.writeAt(0, head.data(), head.size());
}

} // namespace CrashDump
