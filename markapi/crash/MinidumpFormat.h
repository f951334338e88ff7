#pragma once
// Byte layout of the minidump ("MDMP") records this writer emits, for
// x86-64 Linux processes: every record is encoded here by one small function
// into a fixed buffer, little-endian, without padding (the layout is the
// packed one that minidump readers expect). The dump writer decides what to
// write; only this file knows how the bytes look.
#include <cstddef>
#include <cstdint>

namespace CrashDump {
namespace Minidump {

constexpr uint32_t kSignature = 0x504d444d; // "MDMP"
constexpr uint32_t kVersion = 0xa793;

// Stream types.
constexpr uint32_t kThreadListStream = 3;
constexpr uint32_t kModuleListStream = 4;
constexpr uint32_t kMemoryListStream = 5;
constexpr uint32_t kExceptionStream = 6;
constexpr uint32_t kSystemInfoStream = 7;
constexpr uint32_t kLinuxProcStatus = 0x47670004;
constexpr uint32_t kLinuxCmdLine = 0x47670006;
constexpr uint32_t kLinuxAuxv = 0x47670008;
constexpr uint32_t kLinuxMaps = 0x47670009;

constexpr uint16_t kArchitectureAmd64 = 9;
constexpr uint32_t kPlatformLinux = 0x8201;
constexpr uint32_t kCvSignatureElfBuildId = 0x4270454c; // "LEpB": CodeView record carrying a GNU build id

// Context flags of the AMD64 thread context.
constexpr uint32_t kContextAmd64 = 0x00100000;
constexpr uint32_t kContextControl = kContextAmd64 | 0x1;
constexpr uint32_t kContextInteger = kContextAmd64 | 0x2;
constexpr uint32_t kContextSegments = kContextAmd64 | 0x4;
constexpr uint32_t kContextFloatingPoint = kContextAmd64 | 0x8;

constexpr size_t kHeaderBytes = 32;
constexpr size_t kDirectoryEntryBytes = 12;
constexpr size_t kContextBytes = 1232;
constexpr size_t kThreadBytes = 48;
constexpr size_t kModuleBytes = 108;
constexpr size_t kMemoryDescriptorBytes = 16;
constexpr size_t kSystemInfoBytes = 56;
constexpr size_t kExceptionStreamBytes = 168;
constexpr size_t kFxsaveBytes = 512;

//! The registers of one thread, as the signal context or ptrace gives them.
struct CpuRegisters
{
    uint64_t rax = 0, rbx = 0, rcx = 0, rdx = 0, rsi = 0, rdi = 0, rbp = 0, rsp = 0;
    uint64_t r8 = 0, r9 = 0, r10 = 0, r11 = 0, r12 = 0, r13 = 0, r14 = 0, r15 = 0;
    uint64_t rip = 0;
    uint32_t eflags = 0;
    uint16_t cs = 0, ds = 0, es = 0, fs = 0, gs = 0, ss = 0;
    bool hasFxsave = false;
    unsigned char fxsave[kFxsaveBytes] = {}; //!< FXSAVE image: x87, MXCSR, XMM0-15
};

struct Location
{
    uint32_t size = 0;
    uint32_t rva = 0;
};

//! Little-endian writer into a caller's fixed buffer; never overflows
//! (what does not fit is dropped and ok() turns false).
class ByteWriter
{
public:
    ByteWriter(unsigned char* buffer, size_t capacity)
        : m_buffer(buffer)
        , m_capacity(capacity)
    {
    }
    void u8(uint8_t v);
    void u16(uint16_t v);
    void u32(uint32_t v);
    void u64(uint64_t v);
    void bytes(const void* data, size_t size);
    void zeros(size_t count);
    size_t size() const { return m_size; }
    bool ok() const { return m_ok; }
    const unsigned char* data() const { return m_buffer; }

private:
    unsigned char* m_buffer;
    size_t m_capacity;
    size_t m_size = 0;
    bool m_ok = true;
};

void encodeHeader(ByteWriter& w, uint32_t streamCount, uint32_t directoryRva, uint32_t timeStamp);
void encodeDirectoryEntry(ByteWriter& w, uint32_t streamType, Location location);
void encodeContext(ByteWriter& w, const CpuRegisters& regs);
void encodeThread(ByteWriter& w, uint32_t threadId, uint64_t stackStart, Location stack, Location context);
void encodeMemoryDescriptor(ByteWriter& w, uint64_t start, Location memory);
void encodeModule(ByteWriter& w, uint64_t base, uint32_t size, uint32_t nameRva, Location cvRecord);
//! CodeView record holding an ELF build id.
void encodeBuildIdRecord(ByteWriter& w, const unsigned char* buildId, size_t size);
//! Length-prefixed UTF-16LE string with its terminator, from UTF-8 text.
void encodeString(ByteWriter& w, const char* utf8);

struct SystemInfo
{
    uint16_t processorLevel = 0;
    uint16_t processorRevision = 0;
    uint8_t processorCount = 0;
    uint32_t majorVersion = 0, minorVersion = 0, buildNumber = 0;
    uint32_t csdVersionRva = 0;
    uint32_t vendorId[3] = {};
    uint32_t versionInformation = 0;
    uint32_t featureInformation = 0;
    uint32_t amdExtendedFeatures = 0;
};
void encodeSystemInfo(ByteWriter& w, const SystemInfo& info);

//! Exception record of a Linux crash: code = signal number, flags = si_code,
//! address = the fault address of the signal.
void encodeException(ByteWriter& w, uint32_t threadId, uint32_t signal, uint32_t signalCode, uint64_t address,
                     Location context);

} // namespace Minidump
} // namespace CrashDump
