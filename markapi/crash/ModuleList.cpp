/*
 * Condenses the mapping table into modules, then parses each module's ELF headers in the child's
 * own memory to find a build id. Headers, program headers and notes are checked against the maps
 * before they are read, and a module that fails a check stays listed without an id. Records borrow
 * their path from the ProcessMaps object, which must outlive them and not be loaded again
 * meanwhile.
 */
#include "ModuleList.h"

#include "SignalSafe.h"

namespace CrashDump {

using namespace SignalSafe;

namespace {

// Goes from the highest byte down, so the value is little-endian and address needs no alignment.
// The caller must have checked that the bytes are readable.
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
void readBuildId(const ProcessMaps& maps, ModuleRecord* module)
{
    const uint64_t base = module->base;
    // 64 bytes is the whole ELF64 header, which covers the fields read below.
    if (!maps.isReadable(base, 64))
        return;
    const unsigned char* ident = reinterpret_cast<const unsigned char*>(base);
    // Class 2 is 64-bit ELF; the field offsets used here hold only for that class.
    if (ident[0] != 0x7f || ident[1] != 'E' || ident[2] != 'L' || ident[3] != 'F' || ident[4] != 2)
        return;
    const uint64_t phoff = readU64(base + 32);
    const uint16_t phentsize = readU16(base + 54);
    const uint16_t phnum = readU16(base + 56);
    // 56 is the size of an ELF64 program header. Larger entries work too, since the loops step by
    // phentsize.
    if (phentsize < 56 || phnum == 0 || !maps.isReadable(base + phoff, uint64_t(phentsize) * phnum))
        return;
    uint64_t bias = base;
    for (uint16_t i = 0; i < phnum; ++i) {
        const uint64_t ph = base + phoff + uint64_t(i) * phentsize;
        if (readU32(ph) == 1 /* PT_LOAD */) {
            // Difference between run-time and link-time addresses. A library linked at 0 gets bias
            // = base; a fixed executable linked and loaded at 0x400000 gets 0.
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
        if (!maps.isReadable(note, end - note))
            continue;
        while (note + 12 <= end) {
            const uint32_t nameSize = readU32(note);
            const uint32_t descSize = readU32(note + 4);
            const uint32_t type = readU32(note + 8);
            const uint64_t name = note + 12;
            // Name and descriptor are padded to 4 bytes, computed in 64 bits so that huge sizes do
            // not wrap. A "GNU" note with a 20-byte id spans 12 + 4 + 20 = 36 bytes.
            const uint64_t desc = name + ((uint64_t(nameSize) + 3) & ~uint64_t(3));
            const uint64_t next = desc + ((uint64_t(descSize) + 3) & ~uint64_t(3));
            // Keeps the reads of name and descriptor inside the range checked above.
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
size_t listModules(const ProcessMaps& maps, ModuleRecord* modules)
{
    size_t count = 0;
    for (size_t i = 0; i < maps.count(); ++i) {
        const Mapping& m = maps.at(i);
        // Anonymous and special mappings are passed over without closing the current module.
        if (m.path[0] != '/')
            continue;
        ModuleRecord* last = count > 0 ? &modules[count - 1] : nullptr;
        // Comes before the offset test, since later segments have a nonzero offset. Pieces at
        // 0x1000-0x3000 and 0x3000-0x5000 become one module ending at 0x5000; gaps between pieces
        // are included.
        if (last != nullptr && last->inode == m.inode && equal(last->path, m.path) && m.start >= last->end) {
            last->end = m.end;
            continue;
        }
        // With a full table the loop goes on, so the last module can still grow.
        if (m.offset != 0 || count == ModuleList::kMaxModules)
            continue;
        ModuleRecord& r = modules[count++];
        r = ModuleRecord();
        r.base = m.start;
        r.end = m.end;
        r.path = m.path;
        r.inode = m.inode;
    }
    for (size_t i = 0; i < count; ++i)
        readBuildId(maps, &modules[i]);
    return count;
}

} // namespace

size_t ModuleList::collect(const ProcessMaps& maps, ModuleRecord* modules)
{
    return listModules(maps, modules);
}

} // namespace CrashDump
