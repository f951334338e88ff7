/*
 * Compresses a dump into length-prefixed records without touching the heap. pack() reads block
 * after block and passes each through encodeWith(), which resets one zlib stream instead of
 * building a new one. That stream takes its memory from the static g_arena, which
 * Deflater::start() empties, so only one Deflater may be in use at a time.
 */
#include "CrashLogPacker.h"

#include "SignalSafe.h"

#include <zlib.h>

namespace CrashDump {

namespace {

// deflate at level 6, windowBits 15, memLevel 8 needs about 270 KB.
constexpr size_t kArenaBytes = 384 * 1024;
alignas(16) unsigned char g_arena[kArenaBytes];
size_t g_arenaUsed = 0;

voidpf arenaAlloc(voidpf, uInt items, uInt size)
{
    // Rounds up to 16 so that the next piece stays aligned: 100 bytes take 112. Returning Z_NULL
    // makes deflateInit fail, and start() then reports false.
    const size_t bytes = (size_t(items) * size + 15) & ~size_t(15);
    if (bytes > kArenaBytes - g_arenaUsed)
        return Z_NULL;
    void* p = g_arena + g_arenaUsed;
    g_arenaUsed += bytes;
    return p;
}

// Single pieces are never given back; start() reclaims the whole arena at once.
void arenaFree(voidpf, voidpf) {}

// The stream that every record of one pack reuses (deflateReset between blocks).
struct Deflater
{
    z_stream stream{};
    bool ready = false;

    bool start()
    {
        g_arenaUsed = 0;
        stream = z_stream();
        stream.zalloc = arenaAlloc;
        stream.zfree = arenaFree;
        ready = deflateInit(&stream, Z_DEFAULT_COMPRESSION) == Z_OK;
        return ready;
    }
    ~Deflater()
    {
        if (ready)
            deflateEnd(&stream);
    }
};

void putLe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
    p[2] = static_cast<unsigned char>(v >> 16);
    p[3] = static_cast<unsigned char>(v >> 24);
}

void putBe32(unsigned char* p, uint32_t v)
{
    p[0] = static_cast<unsigned char>(v >> 24);
    p[1] = static_cast<unsigned char>(v >> 16);
    p[2] = static_cast<unsigned char>(v >> 8);
    p[3] = static_cast<unsigned char>(v);
}

// Needs a started Deflater. The compressed data goes behind 8 bytes kept for the two lengths. With
// 300 compressed bytes the first length is 304, as it counts the second length field but not
// itself, and the result is 308. Any end other than Z_STREAM_END means the record is incomplete,
// so 0 is returned.
size_t encodeWith(Deflater& d, const void* data, size_t size, unsigned char* out, size_t capacity)
{
    if (size > CrashLogPacker::kBlockBytes || capacity < 8 || deflateReset(&d.stream) != Z_OK)
        return 0;
    d.stream.next_in = static_cast<Bytef*>(const_cast<void*>(data));
    d.stream.avail_in = uInt(size);
    d.stream.next_out = out + 8;
    d.stream.avail_out = uInt(capacity - 8);
    if (deflate(&d.stream, Z_FINISH) != Z_STREAM_END)
        return 0;
    const size_t block = 4 + d.stream.total_out;
    putLe32(out, uint32_t(block));
    putBe32(out + 4, uint32_t(size));
    return 4 + block;
}

} // namespace

// Starts its own stream and thereby empties the shared arena, so it must not run during pack().
size_t CrashLogPacker::encodeRecord(const void* data, size_t size, unsigned char* out, size_t capacity)
{
    Deflater d;
    return d.start() ? encodeWith(d, data, size, out, capacity) : 0;
}

bool CrashLogPacker::pack(int dumpFd, int logFd)
{
    static unsigned char block[kBlockBytes];
    static unsigned char record[kMaxRecordBytes];
    Deflater d;
    if (!d.start())
        return false;
    for (;;) {
        const long n = SignalSafe::readFull(dumpFd, block, kBlockBytes);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        const size_t bytes = encodeWith(d, block, size_t(n), record, sizeof record);
        if (bytes == 0 || !SignalSafe::writeAll(logFd, record, bytes))
            return false;
        // A short block marks the end: 2500 bytes give blocks of 1024, 1024 and 452. A dump of
        // exactly 2048 bytes ends at the empty read above instead.
        if (size_t(n) < kBlockBytes)
            return true;
    }
}

} // namespace CrashDump
