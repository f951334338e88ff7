// Byte layout of the minidump records: the small ones written out in hex,
// the large ones by size and the offsets that readers (lldb, the minidump
// tools, vxmark crash info) take their fields from.
#include "crash/MinidumpFormat.h"

#include <QByteArray>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace CrashDump::Minidump;

// Runs one encoder on a fresh stack buffer and returns what it wrote as hex text. The ok() check
// does not stop the function, so a record that overruns the buffer fails the test but still
// returns the bytes counted so far.
std::string encoded(const std::function<void(ByteWriter&)>& encode)
{
    // Must hold the largest record tested, the AMD64 context with its 1232 bytes.
    unsigned char buffer[2048];
    ByteWriter w(buffer, sizeof buffer);
    encode(w);
    EXPECT_TRUE(w.ok());
    // toHex() gives lowercase digits without separators, so the expected strings have to be
    // written the same way.
    return QByteArray(reinterpret_cast<const char*>(buffer), int(w.size())).toHex().toStdString();
}

// The name becomes part of the test name, so it has to be unique and made of letters, digits and
// underscores. The encoder runs only when the test body calls it.
struct LayoutRow
{
    const char* name;
    std::function<void(ByteWriter&)> encode;
    std::string hex;
};

class MinidumpLayoutTest : public ::testing::TestWithParam<LayoutRow>
{
};

TEST_P(MinidumpLayoutTest, Bytes)
{
    EXPECT_EQ(encoded(GetParam().encode), GetParam().hex);
}

// Integers are little-endian: 0x5f5e1000 appears as 00105e5f. A string starts with its length in
// bytes of UTF-16, not counting the closing zero unit: three characters give 6, and one character
// outside the basic plane gives 4 because it needs the surrogate pair d83d de00. An invalid UTF-8
// byte becomes U+FFFD.
INSTANTIATE_TEST_SUITE_P(
    Records, MinidumpLayoutTest,
    ::testing::Values(
        LayoutRow{"Header", [](ByteWriter& w) { encodeHeader(w, 9, 32, 0x5f5e1000); },
                  "4d444d50" "93a70000" "09000000" "20000000" "00000000" "00105e5f" "0000000000000000"},
        LayoutRow{"DirectoryEntry", [](ByteWriter& w) { encodeDirectoryEntry(w, kThreadListStream, {48, 0x100}); },
                  "03000000" "30000000" "00010000"},
        LayoutRow{"Thread",
                  [](ByteWriter& w) { encodeThread(w, 0x1234, 0x7ffd0000, {0x100, 0x2000}, {1232, 0x1000}); },
                  "34120000" "00000000" "00000000" "00000000" "0000000000000000" // id, suspend, class, priority, TEB
                  "0000fd7f00000000" "00010000" "00200000"                      // stack: start, size, rva
                  "d0040000" "00100000"},                                       // context: size, rva
        LayoutRow{"MemoryDescriptor", [](ByteWriter& w) { encodeMemoryDescriptor(w, 0x1122334455, {16, 64}); },
                  "5544332211000000" "10000000" "40000000"},
        LayoutRow{"StringWithUmlaut", [](ByteWriter& w) { encodeString(w, "a/\xc3\xbc"); },
                  "06000000" "6100" "2f00" "fc00" "0000"},
        LayoutRow{"StringOutsideBasicPlane", [](ByteWriter& w) { encodeString(w, "\xf0\x9f\x98\x80"); },
                  "04000000" "3dd8" "00de" "0000"},
        LayoutRow{"StringWithBrokenUtf8", [](ByteWriter& w) { encodeString(w, "\xff"); }, "02000000" "fdff" "0000"},
        LayoutRow{"BuildIdRecord",
                  [](ByteWriter& w) {
                      // The id bytes follow the four signature bytes in their given order, not
                      // swapped as an integer would be. The record holds no length of its own.
                      const unsigned char id[] = {0xb9, 0x71, 0x68, 0xe2};
                      encodeBuildIdRecord(w, id, sizeof id);
                  },
                  "4c457042" "b97168e2"}),
    [](const ::testing::TestParamInfo<LayoutRow>& row) { return std::string(row.param.name); });

// Goes through encoded() so that the overflow check applies here too. The result owns its bytes
// and outlives the stack buffer.
QByteArray bytesOf(const std::function<void(ByteWriter&)>& encode)
{
    return QByteArray::fromHex(QByteArray::fromStdString(encoded(encode)));
}

// Reads without a bounds check, so tests assert the record size first. The offset need not be
// aligned.
quint32 u32(const QByteArray& b, int offset)
{
    return qFromLittleEndian<quint32>(b.constData() + offset);
}

quint64 u64(const QByteArray& b, int offset)
{
    return qFromLittleEndian<quint64>(b.constData() + offset);
}

TEST(MinidumpRecords, ContextPutsEachRegisterWhereReadersLook)
{
    // Each register set here gets its own value, so one written into another's slot is noticed.
    CpuRegisters r;
    r.rax = 0xa1;
    r.rsp = 0x7ffd1000;
    r.rbp = 0x7ffd1100;
    r.r15 = 0xf15;
    r.rip = 0x55550000abcd;
    r.eflags = 0x246;
    r.cs = 0x33;
    r.hasFxsave = true;
    // The encoder also has to repeat this value in the context's own MXCSR field at offset 52.
    r.fxsave[24] = 0x80; // MXCSR 0x1f80
    r.fxsave[25] = 0x1f;
    r.fxsave[160] = 0x5a; // XMM0, first byte
    const QByteArray c = bytesOf([&](ByteWriter& w) { encodeContext(w, r); });
    ASSERT_EQ(c.size(), int(kContextBytes));
    EXPECT_EQ(u32(c, 48), 0x0010000fu); // AMD64: control, integer, segments, floating point
    EXPECT_EQ(u32(c, 52), 0x1f80u);
    EXPECT_EQ(qFromLittleEndian<quint16>(c.constData() + 56), 0x33);
    EXPECT_EQ(u32(c, 68), 0x246u);
    // General registers are eight bytes apart, starting with rax at 120. Three others lie between
    // rax and rsp, which puts rsp at 152.
    EXPECT_EQ(u64(c, 120), 0xa1u);
    EXPECT_EQ(u64(c, 152), 0x7ffd1000u);
    EXPECT_EQ(u64(c, 160), 0x7ffd1100u);
    EXPECT_EQ(u64(c, 240), 0xf15u);
    EXPECT_EQ(u64(c, 248), 0x55550000abcdu);
    // The FXSAVE image starts at offset 256, so its byte 160 is byte 416 of the context.
    EXPECT_EQ(quint8(c.at(256 + 160)), 0x5a);

    // Without the image the floating point flag, 8, is dropped from 0x0010000f and MXCSR is zero,
    // although r.fxsave still holds the earlier bytes.
    r.hasFxsave = false;
    const QByteArray noFp = bytesOf([&](ByteWriter& w) { encodeContext(w, r); });
    EXPECT_EQ(u32(noFp, 48), 0x00100007u);
    EXPECT_EQ(u32(noFp, 52), 0u);
}

TEST(MinidumpRecords, ModuleExceptionAndSystemInfoOffsets)
{
    const QByteArray m = bytesOf([](ByteWriter& w) { encodeModule(w, 0x7f0000001000, 0x5000, 0x400, {24, 0x500}); });
    ASSERT_EQ(m.size(), int(kModuleBytes));
    EXPECT_EQ(u64(m, 0), 0x7f0000001000u);
    EXPECT_EQ(u32(m, 8), 0x5000u);
    EXPECT_EQ(u32(m, 20), 0x400u);
    // The version block fills bytes 24 to 75, so the size and position of the build id record
    // follow at 76 and 80.
    EXPECT_EQ(u32(m, 76), 24u);
    EXPECT_EQ(u32(m, 80), 0x500u);

    const QByteArray e = bytesOf([](ByteWriter& w) { encodeException(w, 77, 11, 1, 0xdead0, {1232, 0x900}); });
    ASSERT_EQ(e.size(), int(kExceptionStreamBytes));
    EXPECT_EQ(u32(e, 0), 77u);
    EXPECT_EQ(u32(e, 8), 11u);
    EXPECT_EQ(u32(e, 12), 1u);
    EXPECT_EQ(u64(e, 24), 0xdead0u);
    // Fifteen 8-byte exception parameters fill bytes 40 to 159, which puts the context location at
    // 160.
    EXPECT_EQ(u32(e, 160), 1232u);
    EXPECT_EQ(u32(e, 164), 0x900u);

    // Architecture and platform are not set here, yet both are checked below: they must be right
    // without the caller's help.
    SystemInfo info;
    info.processorCount = 4;
    info.majorVersion = 6;
    info.csdVersionRva = 0x60;
    const QByteArray s = bytesOf([&](ByteWriter& w) { encodeSystemInfo(w, info); });
    ASSERT_EQ(s.size(), int(kSystemInfoBytes));
    EXPECT_EQ(qFromLittleEndian<quint16>(s.constData()), kArchitectureAmd64);
    EXPECT_EQ(quint8(s.at(6)), 4);
    EXPECT_EQ(u32(s, 8), 6u);
    EXPECT_EQ(u32(s, 20), kPlatformLinux);
    EXPECT_EQ(u32(s, 24), 0x60u);
}

TEST(MinidumpRecords, WriterNeverRunsPastItsBuffer)
{
    unsigned char buffer[8] = {};
    // The limit leaves room for the first value in bytes 0 to 3 and for only half of the second.
    ByteWriter w(buffer, 6);
    w.u32(1);
    w.u32(2);
    EXPECT_FALSE(w.ok());
    // The size is 6 and not 4: it runs up to the limit when a value fits only in part, so callers
    // must look at ok() to know whether a record is whole.
    EXPECT_EQ(w.size(), 6u);
    EXPECT_EQ(buffer[6], 0);
}

} // namespace
