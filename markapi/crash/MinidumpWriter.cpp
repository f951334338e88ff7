/*
 * Builds the dump front to back: data is appended first, its Location is kept, and the records
 * that refer to it follow. The header and directory come last, over a region reserved at the
 * start, because stream positions are known only then. The mappings loaded early decide which
 * stack bytes are read and which modules are listed. Static tables and one record buffer carry the
 * working data, so a record must be appended before another ByteWriter starts on that buffer.
 */
#include "MinidumpWriter.h"

#include "DumpFile.h"
#include "ModuleList.h"
#include "ProcessMaps.h"
#include "SignalSafe.h"
#include "ThreadCapture.h"

#include <cpuid.h>
#include <ctime>
#include <sys/syscall.h>
#include <sys/uio.h>
#include <sys/utsname.h>
#include <unistd.h>

namespace CrashDump {

using namespace Minidump;
using namespace SignalSafe;

namespace {

// The x86-64 System V ABI lets a function keep live data in the 128 bytes below rsp without moving
// it.
constexpr uint64_t kRedZoneBytes = 128;

// Static storage: the child's stack is the crashed thread's alternate stack.
ProcessMaps g_maps;
ThreadRecord g_threads[ThreadCapture::kMaxThreads];
size_t g_threadCount = 0;
ModuleRecord g_modules[ModuleList::kMaxModules];
size_t g_moduleCount = 0;
unsigned char g_record[8 * 1024];
// Holds the largest range stackRange() can return: 65536 + 128 = 65664 bytes.
unsigned char g_stackCopy[MinidumpWriter::kStackBytes + kRedZoneBytes];

// The part of a thread's stack to keep: from just below the stack pointer
// (the red zone) upwards, inside readable memory. After a stack overflow the
// pointer lies in the guard gap; the stack then starts at the mapping above.
bool stackRange(uint64_t sp, uint64_t* start, uint64_t* size)
{
    // Guards against wrapping around for a tiny or zero stack pointer.
    uint64_t from = sp > kRedZoneBytes ? sp - kRedZoneBytes : 0;
    const Mapping* m = g_maps.find(from);
    // The red zone may reach below the mapping that holds sp. With a mapping at 0x7000 and sp
    // 0x7010, from is 0x6f90 and finds nothing there; sp finds the mapping, and from is raised to
    // 0x7000 below.
    if (m == nullptr || !m->readable)
        m = g_maps.find(sp);
    if (m == nullptr || !m->readable) {
        m = nullptr;
        for (size_t i = 0; i < g_maps.count(); ++i) {
            const Mapping& c = g_maps.at(i);
            // /proc maps are in ascending order, so the first hit is the nearest mapping above.
            // The distance limit rejects far-off mappings when rsp holds a wild value; c.start >
            // sp is tested first so that the difference cannot wrap.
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

// Fills context, stackStart and stack in g_threads, which the thread, exception and memory streams
// read afterwards. Has to run between capture() and release(), or live stacks could move on from
// the captured registers.
void writeThreadData(DumpFile& file, long processId)
{
    for (size_t i = 0; i < g_threadCount; ++i) {
        ThreadRecord& t = g_threads[i];
        ByteWriter w(g_record, sizeof g_record);
        encodeContext(w, t.registers);
        t.context = file.append(w);
        uint64_t start = 0;
        uint64_t size = 0;
        // The thread stays in the dump with its registers even when no stack range is found.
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
        // The call may copy less than asked, so only a full count is accepted. Otherwise the
        // child's own copy of the same addresses is used, which dates from when the child was
        // started.
        if (syscall(SYS_process_vm_readv, processId, &local, 1, &remote, 1, 0) == long(size))
            t.stack = file.append(g_stackCopy, size_t(size));
        else
            t.stack = file.appendMemory(start, size_t(size));
    }
}

// A CPUID leaf that is not supported leaves its fields at their defaults.
void cpuInfo(SystemInfo* info)
{
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid(0, &a, &b, &c, &d)) {
        // CPUID returns the vendor text in the order EBX, EDX, ECX.
        info->vendorId[0] = b;
        info->vendorId[1] = d;
        info->vendorId[2] = c;
    }
    if (__get_cpuid(1, &a, &b, &c, &d)) {
        info->versionInformation = a;
        info->featureInformation = d;
        const unsigned family = (a >> 8) & 0xf;
        const unsigned model = (a >> 4) & 0xf;
        // The extended family counts only when the base family is 0xf: 0xf plus 8 gives 0x17.
        info->processorLevel = uint16_t(family == 0xf ? family + ((a >> 20) & 0xff) : family);
        // Model in the high byte, stepping in the low one. For a = 0x906ea the family is 6, the
        // model 0x9e and the stepping 0xa, giving 0x9e0a.
        info->processorRevision = uint16_t((family >= 6 ? model | ((a >> 16) & 0xf) << 4 : model) << 8 | (a & 0xf));
    }
    if (__get_cpuid(0x80000001, &a, &b, &c, &d))
        info->amdExtendedFeatures = d;
}

} // namespace

void collectSystemFacts(DumpSystemFacts* facts)
{
    const long cpus = sysconf(_SC_NPROCESSORS_ONLN);
    // The dump has one byte for this: 300 processors become 255, and a failed query (-1) becomes
    // 1.
    facts->processorCount = uint8_t(cpus > 255 ? 255 : (cpus < 1 ? 1 : cpus));
    struct utsname u {};
    if (uname(&u) == 0) {
        FixedText(facts->osDescription, sizeof facts->osDescription)
            .add(u.sysname).add(' ').add(u.release).add(' ').add(u.version).add(' ').add(u.machine);
        // parseDecimal() moves p to the first non-digit, so "6.8.0-45" yields 6, 8 and 0. After
        // "6.8-rc1" p stands at '-', and kernelPatch keeps its value.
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
    // One system info, four /proc files, threads, exception, modules and memory. It sizes both the
    // directory array and the reserved region (32 + 9 * 12 = 140 bytes), so a new stream must
    // raise it.
    constexpr uint32_t kStreamCount = 9;
    DumpFile file(fd);
    ByteWriter reserve(g_record, sizeof g_record);
    reserve.zeros(kHeaderBytes + kStreamCount * kDirectoryEntryBytes);
    // Has to be the first append, so that the region lies at offset 0.
    file.append(reserve);

    struct Entry
    {
        uint32_t type;
        Location location;
    } directory[kStreamCount];
    uint32_t streams = 0;

    // If this fails the table is empty: the dump is still written, but without stacks or modules.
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
        // The string goes first because the system info record carries its position.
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

    g_threadCount = ThreadCapture::capture(crash, g_threads);
    writeThreadData(file, crash.processId);
    ThreadCapture::release();
    {
        ByteWriter w(g_record, sizeof g_record);
        w.u32(uint32_t(g_threadCount));
        // A list stream is its count followed directly by the entries, with size growing per
        // append: three threads make 4 + 3 * 48 = 148 bytes. Nothing else may be appended until
        // the list is complete.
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
        // Points at the context already written for entry 0, so the crashing thread has to be the
        // first record.
        encodeException(w, uint32_t(crash.threadId), uint32_t(crash.signal), uint32_t(crash.signalCode),
                        crash.faultAddress, g_threads[0].context);
        directory[streams++] = {kExceptionStream, file.append(w)};
    }

    g_moduleCount = ModuleList::collect(g_maps, g_modules);
    // Static to spare the small stack: 512 * 4 + 512 * 8 = 6144 bytes. Names and build ids are
    // appended in a loop of their own, before the list, to keep the list's entries contiguous.
    static uint32_t nameRva[ModuleList::kMaxModules];
    static Location cv[ModuleList::kMaxModules];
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
            // The size field has 32 bits, so a larger span is capped instead of wrapping.
            encodeModule(e, g_modules[i].base, uint32_t(size > 0xffffffffu ? 0xffffffffu : size), nameRva[i], cv[i]);
            list.size += file.append(e).size;
        }
        directory[streams++] = {kModuleListStream, list};
    }
    {
        // The stacks again as plain memory, where debuggers look for memory.
        uint32_t ranges = 0;
        // Must use the same test as the loop below, or the count would disagree with the entries.
        for (size_t i = 0; i < g_threadCount; ++i)
            ranges += g_threads[i].stack.size > 0 ? 1 : 0;
        ByteWriter w(g_record, sizeof g_record);
        w.u32(ranges);
        Location list = file.append(w);
        for (size_t i = 0; i < g_threadCount; ++i) {
            if (g_threads[i].stack.size == 0)
                continue;
            ByteWriter e(g_record, sizeof g_record);
            // Refers to the stack bytes already in the file; they are not stored twice.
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
    // Written last and only if all went well before, so an unfinished dump has no signature at its
    // start.
    return file.ok() && head.ok() && file.writeAt(0, head.data(), head.size());
}

} // namespace CrashDump
