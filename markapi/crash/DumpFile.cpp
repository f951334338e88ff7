/*
 * Writes the dump front to back while tracking the offset of every piece. Small data collects in
 * m_buffer, and m_position counts it at once, so it may run ahead of what the file holds. A failed
 * flush clears m_ok for good, while positions go on counting.
 */
#include "DumpFile.h"

#include "SignalSafe.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace CrashDump {

using Minidump::Location;
using namespace SignalSafe;

Location DumpFile::append(const void* data, size_t size)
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

Location DumpFile::appendMemory(uint64_t address, size_t size)
{
    // Buffered bytes must reach the file first, or the memory would land ahead of them.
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
    // Pads to the promised size after the first failed write: if 4096 of 8192 bytes went out, 4096
    // zeros follow.
    while (done < size && m_ok) {
        const size_t n = size - done < sizeof zeros ? size - done : sizeof zeros;
        append(zeros, n);
        done += n;
    }
    return at;
}

Location DumpFile::appendFile(const char* path)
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
        // Counted while reading, because /proc files commonly report a size of 0.
        at.size += uint32_t(n);
    }
    closeFile(fd);
    return at;
}

void DumpFile::flush()
{
    if (m_used > 0 && !writeAll(m_fd, m_buffer, m_used))
        m_ok = false;
    m_used = 0;
}

// Leaves the sequential file offset alone. Call flush() first if the target may still be buffered,
// or the old bytes would later overwrite it.
bool DumpFile::writeAt(uint64_t offset, const void* data, size_t size)
{
    return syscall(SYS_pwrite64, m_fd, data, size, offset) == long(size);
}

} // namespace CrashDump
