/*
 * Reads the maps file in chunks, reassembles lines and parses each into a Mapping, with path text
 * packed into one shared character pool. Lookups scan that table linearly. Mapping paths point
 * into the pool, so loading again invalidates the earlier ones.
 */
#include "ProcessMaps.h"

#include "SignalSafe.h"

#include <fcntl.h>

namespace CrashDump {

using namespace SignalSafe;

bool ProcessMaps::load(long pid)
{
    // Reset before opening, so a failed load leaves an empty table.
    m_count = 0;
    m_pathsUsed = 0;
    char path[64];
    FixedText(path, sizeof path).add("/proc/").addDecimal(uint64_t(pid)).add("/maps");
    const int fd = openFile(path, O_RDONLY);
    if (fd < 0)
        return false;
    char chunk[4096];
    char line[4096 + 64];
    size_t lineSize = 0;
    for (;;) {
        const long n = readSome(fd, chunk, sizeof chunk);
        if (n <= 0)
            break;
        for (long i = 0; i < n; ++i) {
            // line and lineSize outlive the chunk because a read may end in mid-line. Characters
            // beyond the buffer are dropped, which shortens the path but keeps the addresses.
            if (chunk[i] == '\n') {
                line[lineSize] = 0;
                addLine(line);
                lineSize = 0;
            } else if (lineSize + 1 < sizeof line) {
                line[lineSize++] = chunk[i];
            }
        }
    }
    closeFile(fd);
    return true;
}

// "start-end perms offset dev inode   path"
void ProcessMaps::addLine(const char* line)
{
    if (m_count == kMaxMappings)
        return;
    Mapping m;
    const char* p = line;
    m.start = parseHex(p);
    // The parse helpers advance p; a line without the expected separator is skipped.
    if (*p++ != '-')
        return;
    m.end = parseHex(p);
    if (*p++ != ' ')
        return;
    m.readable = p[0] == 'r';
    m.writable = p[1] == 'w';
    m.executable = p[2] == 'x';
    while (*p != 0 && *p != ' ')
        ++p;
    while (*p == ' ')
        ++p;
    m.offset = parseHex(p);
    while (*p == ' ')
        ++p;
    while (*p != 0 && *p != ' ') // device
        ++p;
    while (*p == ' ')
        ++p;
    m.inode = parseDecimal(p);
    while (*p == ' ')
        ++p;
    const size_t size = length(p);
    // When the pool is full the mapping is still stored, with an empty path, so address lookups
    // keep working.
    if (size > 0 && m_pathsUsed + size + 1 <= sizeof m_paths) {
        char* stored = m_paths + m_pathsUsed;
        for (size_t i = 0; i <= size; ++i)
            stored[i] = p[i];
        m_pathsUsed += size + 1;
        m.path = stored;
    }
    m_mappings[m_count++] = m;
}

const Mapping* ProcessMaps::find(uint64_t address) const
{
    for (size_t i = 0; i < m_count; ++i) {
        // The end is exclusive: an address equal to it belongs to the next mapping, if one starts
        // there.
        if (address >= m_mappings[i].start && address < m_mappings[i].end)
            return &m_mappings[i];
    }
    return nullptr;
}

// Walks across adjoining mappings. With 0x1000-0x2000 and 0x2000-0x3000 readable, 0x1000 bytes
// from 0x1800 take 0x800 from each. Size 0 is true for any address.
bool ProcessMaps::isReadable(uint64_t address, uint64_t size) const
{
    while (size > 0) {
        const Mapping* m = find(address);
        if (m == nullptr || !m->readable)
            return false;
        const uint64_t here = m->end - address;
        if (here >= size)
            return true;
        address += here;
        size -= here;
    }
    return true;
}

} // namespace CrashDump
