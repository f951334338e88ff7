#pragma once
// The memory mappings of a process, read from /proc/<pid>/maps into fixed
// tables without heap: what the dump child uses to know which addresses it
// may read, where a thread's stack lies and which files are loaded.
// One instance per dump child; not for concurrent use.
#include <cstddef>
#include <cstdint>

namespace CrashDump {

struct Mapping
{
    uint64_t start = 0;
    uint64_t end = 0;
    uint64_t offset = 0;
    uint64_t inode = 0;
    bool readable = false;
    bool writable = false;
    bool executable = false;
    const char* path = ""; //!< file, "[stack]" and the like, or empty
};

class ProcessMaps
{
public:
    static constexpr size_t kMaxMappings = 8192;

    //! False when the file cannot be read; a table cut at kMaxMappings still loads.
    bool load(long pid);
    size_t count() const { return m_count; }
    const Mapping& at(size_t i) const { return m_mappings[i]; }
    //! The mapping holding address, or null.
    const Mapping* find(uint64_t address) const;
    //! True when [address, address + size) lies in readable mappings.
    bool isReadable(uint64_t address, uint64_t size) const;

private:
    void addLine(const char* line);

    Mapping m_mappings[kMaxMappings];
    size_t m_count = 0;
    char m_paths[256 * 1024];
    size_t m_pathsUsed = 0;
};

} // namespace CrashDump
