#pragma once
// Sequential writer of the dump file for the dump child: small records go
// through a fixed buffer, memory goes straight from its address to the file,
// where the kernel reports an unreadable page as an error instead of a fault.
// Positions are the file offsets (RVAs) that the minidump records refer to.
#include "MinidumpFormat.h"

namespace CrashDump {

class DumpFile
{
public:
    explicit DumpFile(int fd)
        : m_fd(fd)
    {
    }

    uint32_t position() const { return m_position; }
    //! False once a write failed.
    bool ok() const { return m_ok; }

    Minidump::Location append(const void* data, size_t size);
    Minidump::Location append(const Minidump::ByteWriter& w) { return append(w.data(), w.size()); }
    //! Memory of this process; unreadable parts become zeros.
    Minidump::Location appendMemory(uint64_t address, size_t size);
    //! Whole contents of a (/proc) file; empty when it cannot be read.
    Minidump::Location appendFile(const char* path);
    void flush();
    bool writeAt(uint64_t offset, const void* data, size_t size);

private:
    int m_fd;
    uint32_t m_position = 0;
    bool m_ok = true;
    unsigned char m_buffer[16 * 1024];
    size_t m_used = 0;
};

} // namespace CrashDump
