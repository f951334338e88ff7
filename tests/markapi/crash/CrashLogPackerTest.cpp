// The crash log's record format: blocks of 1024 dump bytes, each written as
// a little-endian length and a qCompress block, byte for byte what
// qCompress gives at the default level.
#include "crash/CrashLogPacker.h"

#include <QByteArray>
#include <QTemporaryFile>
#include <QtEndian>
#include <gtest/gtest.h>

#include <unistd.h>
#include <vector>

namespace {

using CrashDump::CrashLogPacker;

// One dump size with the blocks it must be cut into. The blocks add up to the dump size, as in
// 1024 + 1024 + 452 = 2500.
struct PackRow
{
    const char* name;
    int dumpBytes;
    std::vector<int> blockBytes; //!< uncompressed bytes of each record, in order
};

class CrashLogPackerTest : public ::testing::TestWithParam<PackRow>
{
};

// Dump-like content: stretches of zeros, text and noise.
QByteArray sampleDump(int size)
{
    QByteArray b(size, '\0');
    quint32 x = 12345;
    for (int i = 0; i < size; ++i) {
        // A fixed start value and unsigned wrap-around give the same noise on each run, so a
        // failure can be repeated.
        x = x * 1103515245u + 12345u;
        // The content changes every 300 bytes: 0 to 299 stay zero from the constructor, 300 to 599
        // are noise, 600 to 899 are text, and from 900 the cycle starts again.
        if ((i / 300) % 3 == 1)
            b[i] = char(x >> 24);
        else if ((i / 300) % 3 == 2)
            b[i] = "MDMP stack "[i % 11];
    }
    return b;
}

TEST_P(CrashLogPackerTest, RecordsAreQCompressBlocksOf1024DumpBytes)
{
    const PackRow& row = GetParam();
    const QByteArray dump = sampleDump(row.dumpBytes);
    QTemporaryFile dumpFile;
    QTemporaryFile logFile;
    ASSERT_TRUE(dumpFile.open());
    ASSERT_TRUE(logFile.open());
    ASSERT_EQ(dumpFile.write(dump), dump.size());
    // pack() works on the raw descriptor, so bytes still in Qt's buffer would be missing from the
    // dump it reads. The write also left the descriptor at the end, hence the seek back to 0.
    ASSERT_TRUE(dumpFile.flush());
    ASSERT_EQ(::lseek(dumpFile.handle(), 0, SEEK_SET), 0);

    ASSERT_TRUE(CrashLogPacker::pack(dumpFile.handle(), logFile.handle()));

    ASSERT_TRUE(logFile.seek(0));
    const QByteArray log = logFile.readAll();
    int offset = 0;
    int dumpOffset = 0;
    std::vector<int> blocks;
    while (offset < log.size()) {
        // The four length bytes must fit before they are read, and the block must fit before it is
        // cut out; a truncated record ends the test here.
        ASSERT_LE(offset + 4, log.size());
        const int length = int(qFromLittleEndian<quint32>(log.constData() + offset));
        ASSERT_LE(offset + 4 + length, log.size()) << "record " << blocks.size() + 1;
        const QByteArray block = log.mid(offset + 4, length);
        // mid() returns fewer bytes at the end of the dump: for 2500 bytes the third call starts
        // at 2048 and yields 452.
        const QByteArray expected = qCompress(dump.mid(dumpOffset, CrashLogPacker::kBlockBytes), -1);
        EXPECT_EQ(block.toHex().toStdString(), expected.toHex().toStdString()) << "record " << blocks.size() + 1;
        const QByteArray plain = qUncompress(block);
        EXPECT_EQ(plain, dump.mid(dumpOffset, plain.size()));
        blocks.push_back(plain.size());
        dumpOffset += plain.size();
        offset += 4 + length;
    }
    EXPECT_EQ(blocks, row.blockBytes);
    // Together with the block sizes this shows that no byte at the end of the dump was left out.
    EXPECT_EQ(dumpOffset, dump.size());
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, CrashLogPackerTest,
    ::testing::Values(PackRow{"Dump2500Bytes", 2500, {1024, 1024, 452}},
                      PackRow{"ExactlyTwoBlocks", 2048, {1024, 1024}}, // no empty record after a full block
                      PackRow{"OneByte", 1, {1}},
                      PackRow{"Empty", 0, {}}), // nothing to pack: an empty log
    [](const ::testing::TestParamInfo<PackRow>& row) { return std::string(row.param.name); });

TEST(CrashLogPackerRecord, LayoutIsLittleEndianLengthThenBigEndianSizeThenZlib)
{
    const QByteArray data("abc");
    unsigned char out[CrashLogPacker::kMaxRecordBytes];
    // Returns the length of the whole record, here 19: 4 length bytes and a block of 15, which is
    // 4 size bytes and 11 bytes of zlib stream.
    const size_t n = CrashLogPacker::encodeRecord(data.constData(), size_t(data.size()), out, sizeof out);
    const QByteArray record(reinterpret_cast<const char*>(out), int(n));
    // Block length 15 (little-endian), uncompressed size 3 (big-endian), zlib stream.
    EXPECT_EQ(record.toHex().toStdString(), "0f000000"
                                            "00000003"
                                            "789c4b4c4a0600024d0127");
}

// The input is one byte over the limit, 1025, while the output buffer has the full record size, so
// the refusal comes from the input. A return value of 0 means that no record was made.
TEST(CrashLogPackerRecord, RefusesMoreThanOneBlock)
{
    static const char big[CrashLogPacker::kBlockBytes + 1] = {};
    unsigned char out[CrashLogPacker::kMaxRecordBytes];
    EXPECT_EQ(CrashLogPacker::encodeRecord(big, sizeof big, out, sizeof out), 0u);
}

} // namespace
