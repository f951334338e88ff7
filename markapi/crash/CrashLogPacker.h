#pragma once
// Packs a minidump into the crash log: a sequence of records until the end of
// the file, each a 32-bit little-endian length n followed by n bytes of one
// block in the form of qCompress (32-bit big-endian uncompressed length, then
// a zlib stream at the default level). Each block holds the next 1024 bytes
// of the dump, the last one fewer. zlib works in a fixed arena, so packing
// needs no heap and may run in a crash handler or its child.
#include <cstddef>
#include <cstdint>

namespace CrashDump {

class CrashLogPacker
{
public:
    static constexpr size_t kBlockBytes = 1024;

    //! Reads dumpFd from its current position to its end and appends the
    //! records to logFd. False when a read, the compression or a write fails.
    static bool pack(int dumpFd, int logFd);

    //! One record for the given bytes (at most kBlockBytes) into out
    //! (at least kMaxRecordBytes); answers the record's size or 0.
    static size_t encodeRecord(const void* data, size_t size, unsigned char* out, size_t capacity);

    static constexpr size_t kMaxRecordBytes = 4 + 4 + kBlockBytes + 64;
};

} // namespace CrashDump
