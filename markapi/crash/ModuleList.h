#pragma once
// The modules of the crashed process, for the dump child: one per mapped
// file, from its mapping at file offset 0 to the end of its last mapping,
// with the GNU build id read from the loaded ELF image (its PT_NOTE
// segments), so that a debugger finds the matching file.
#include "ProcessMaps.h"

#include <cstddef>
#include <cstdint>

namespace CrashDump {

struct ModuleRecord
{
    uint64_t base = 0;
    uint64_t end = 0;
    const char* path = "";
    uint64_t inode = 0;
    unsigned char buildId[64] = {};
    size_t buildIdSize = 0;
};

class ModuleList
{
public:
    static constexpr size_t kMaxModules = 512;

    //! Fills modules (at most kMaxModules) from maps; answers how many.
    static size_t collect(const ProcessMaps& maps, ModuleRecord* modules);
};

} // namespace CrashDump
