/*
 * Serialises minidump records field by field into a caller's fixed buffer. The encoders write each
 * field in the order and width of the packed layout, so a write that is added, dropped or resized
 * shifts all that follows it. All output passes through ByteWriter::u8, which holds the one bounds
 * check, and lack of room shows only in ok(). Locations of other data come in as arguments, so
 * that data must have its place in the file first.
 */
#include "MinidumpFormat.h"

#include <initializer_list>

namespace CrashDump {
namespace Minidump {

// m_ok never turns true again, so one check after a whole record is enough.
void ByteWriter::u8(uint8_t v)
{
    if (m_size + 1 > m_capacity) {
        m_ok = false;
        return;
    }
    m_buffer[m_size++] = v;
}

// Shifts put the low byte first whatever the host's byte order: 0x1234 goes out as 34 12. The
// wider writers build on this.
void ByteWriter::u16(uint16_t v)
{
    u8(uint8_t(v));
    u8(uint8_t(v >> 8));
}

void ByteWriter::u32(uint32_t v)
{
    u16(uint16_t(v));
    u16(uint16_t(v >> 16));
}

void ByteWriter::u64(uint64_t v)
{
    u32(uint32_t(v));
    u32(uint32_t(v >> 32));
}

// Data that does not fit is cut at the capacity, not dropped as a whole.
void ByteWriter::bytes(const void* data, size_t size)
{
    const unsigned char* p = static_cast<const unsigned char*>(data);
    for (size_t i = 0; i < size; ++i)
        u8(p[i]);
}

void ByteWriter::zeros(size_t count)
{
    for (size_t i = 0; i < count; ++i)
        u8(0);
}

// Six 32-bit fields and one 64-bit field: 6 * 4 + 8 = 32, which must stay equal to kHeaderBytes.
void encodeHeader(ByteWriter& w, uint32_t streamCount, uint32_t directoryRva, uint32_t timeStamp)
{
    w.u32(kSignature);
    w.u32(kVersion);
    w.u32(streamCount);
    w.u32(directoryRva);
    w.u32(0); // checksum
    w.u32(timeStamp);
    w.u64(0); // flags
}

void encodeDirectoryEntry(ByteWriter& w, uint32_t streamType, Location location)
{
    w.u32(streamType);
    w.u32(location.size);
    w.u32(location.rva);
}

void encodeContext(ByteWriter& w, const CpuRegisters& r)
{
    // Lets the padding at the end count this record alone, even when w already holds other bytes.
    const size_t start = w.size();
    w.zeros(6 * 8); // P1Home..P6Home
    // Without an FXSAVE image the flags are 0x100007, with one 0x10000f, so a reader can tell
    // absent floating-point state from zeros.
    uint32_t flags = kContextControl | kContextInteger | kContextSegments;
    if (r.hasFxsave)
        flags |= kContextFloatingPoint;
    w.u32(flags);
    uint32_t mxcsr = 0;
    // MXCSR lies at byte 24 of the FXSAVE image; the record carries it here and again inside the
    // image.
    if (r.hasFxsave)
        mxcsr = uint32_t(r.fxsave[24]) | uint32_t(r.fxsave[25]) << 8 | uint32_t(r.fxsave[26]) << 16
                | uint32_t(r.fxsave[27]) << 24;
    w.u32(mxcsr);
    w.u16(r.cs);
    w.u16(r.ds);
    w.u16(r.es);
    w.u16(r.fs);
    w.u16(r.gs);
    w.u16(r.ss);
    w.u32(r.eflags);
    w.zeros(6 * 8); // Dr0-Dr3, Dr6, Dr7
    // The record's register order, which differs from the declaration order in CpuRegisters: rcx
    // and rdx come before rbx.
    for (uint64_t v : {r.rax, r.rcx, r.rdx, r.rbx, r.rsp, r.rbp, r.rsi, r.rdi, r.r8, r.r9, r.r10, r.r11, r.r12,
                       r.r13, r.r14, r.r15, r.rip})
        w.u64(v);
    // Both branches write 512 bytes, so the record stands at 768 here and the padding adds 464 to
    // reach kContextBytes. That subtraction is unsigned and would wrap if the fields ever outgrew
    // 1232 bytes.
    if (r.hasFxsave)
        w.bytes(r.fxsave, kFxsaveBytes);
    else
        w.zeros(kFxsaveBytes);
    // Vector registers, vector and debug control, branch records: not captured.
    w.zeros(kContextBytes - (w.size() - start));
}

void encodeThread(ByteWriter& w, uint32_t threadId, uint64_t stackStart, Location stack, Location context)
{
    w.u32(threadId);
    w.u32(0); // suspend count
    w.u32(0); // priority class
    w.u32(0); // priority
    w.u64(0); // thread environment block
    encodeMemoryDescriptor(w, stackStart, stack);
    w.u32(context.size);
    w.u32(context.rva);
}

void encodeMemoryDescriptor(ByteWriter& w, uint64_t start, Location memory)
{
    w.u64(start);
    w.u32(memory.size);
    w.u32(memory.rva);
}

void encodeModule(ByteWriter& w, uint64_t base, uint32_t size, uint32_t nameRva, Location cvRecord)
{
    w.u64(base);
    w.u32(size);
    w.u32(0); // checksum
    w.u32(0); // time stamp
    w.u32(nameRva);
    w.zeros(13 * 4); // fixed file version information: none on Linux
    w.u32(cvRecord.size);
    w.u32(cvRecord.rva);
    w.u32(0); // misc record
    w.u32(0);
    w.u64(0); // reserved
    w.u64(0);
}

// The id's length is not stored; it follows from the record size, 4 + 20 = 24 for a 20-byte id.
void encodeBuildIdRecord(ByteWriter& w, const unsigned char* buildId, size_t size)
{
    w.u32(kCvSignatureElfBuildId);
    w.bytes(buildId, size);
}

namespace {

// Next code point of UTF-8 text; malformed bytes become U+FFFD.
uint32_t nextCodePoint(const unsigned char*& p)
{
    // Must not be called at the terminator. At least one byte is consumed, so the callers' loops
    // advance.
    const uint32_t c = *p++;
    int extra = 0;
    uint32_t value = 0;
    if (c < 0x80)
        return c;
    if ((c & 0xe0) == 0xc0) {
        extra = 1;
        value = c & 0x1f;
    } else if ((c & 0xf0) == 0xe0) {
        extra = 2;
        value = c & 0x0f;
    } else if ((c & 0xf8) == 0xf0) {
        extra = 3;
        value = c & 0x07;
    } else {
        return 0xfffd;
    }
    for (int i = 0; i < extra; ++i) {
        // Tested before advancing, so a sequence cut off by the terminator does not step over it.
        // The offending byte is decoded afresh: E2 82 41 gives U+FFFD, then 'A'.
        if ((*p & 0xc0) != 0x80)
            return 0xfffd;
        value = value << 6 | (*p++ & 0x3f);
    }
    return value > 0x10ffff ? 0xfffd : value;
}

} // namespace

void encodeString(ByteWriter& w, const char* utf8)
{
    // Two passes: the length in bytes comes first.
    uint32_t units = 0;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;)
        units += nextCodePoint(p) > 0xffff ? 2 : 1;
    // The prefix leaves out the terminator: "ab" stores 4 but takes 4 + 4 + 2 = 10 bytes.
    w.u32(units * 2);
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(utf8); *p != 0;) {
        const uint32_t cp = nextCodePoint(p);
        if (cp > 0xffff) {
            // Surrogate pair: U+1F600 less 0x10000 is 0xf600, whose upper bits 0x3d give D83D and
            // lower ten bits 0x200 give DE00.
            w.u16(uint16_t(0xd800 + ((cp - 0x10000) >> 10)));
            w.u16(uint16_t(0xdc00 + ((cp - 0x10000) & 0x3ff)));
        } else {
            w.u16(uint16_t(cp));
        }
    }
    w.u16(0);
}

void encodeSystemInfo(ByteWriter& w, const SystemInfo& info)
{
    w.u16(kArchitectureAmd64);
    w.u16(info.processorLevel);
    w.u16(info.processorRevision);
    w.u8(info.processorCount);
    w.u8(1); // product type: workstation
    w.u32(info.majorVersion);
    w.u32(info.minorVersion);
    w.u32(info.buildNumber);
    w.u32(kPlatformLinux);
    w.u32(info.csdVersionRva);
    w.u16(0); // suite mask
    w.u16(0);
    w.u32(info.vendorId[0]);
    w.u32(info.vendorId[1]);
    w.u32(info.vendorId[2]);
    w.u32(info.versionInformation);
    w.u32(info.featureInformation);
    w.u32(info.amdExtendedFeatures);
}

void encodeException(ByteWriter& w, uint32_t threadId, uint32_t signal, uint32_t signalCode, uint64_t address,
                     Location context)
{
    w.u32(threadId);
    // The writer never aligns by itself, so padding that belongs to the layout is written out.
    w.u32(0); // alignment
    w.u32(signal);
    w.u32(signalCode);
    w.u64(0); // nested exception record
    w.u64(address);
    w.u32(0); // number of parameters
    w.u32(0);
    w.zeros(15 * 8);
    w.u32(context.size);
    w.u32(context.rva);
}

} // namespace Minidump
} // namespace CrashDump
