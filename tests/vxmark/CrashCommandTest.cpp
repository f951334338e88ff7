// vxmark crash unpack / info on logs built here: a sound log unpacks to the
// bytes it packs; a damaged one is refused with its record number and the
// byte offset of the broken field.
#include "VxmarkProcess.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

using VxmarkTest::ProgramRun;

QByteArray sampleDump(int size)
{
    // "MDMP" is the signature a minidump starts with; the `true` cuts the text when size is below
    // 4.
    QByteArray b = QByteArray("MDMP").leftJustified(size, 'x', true);
    // The letters repeat every 23 bytes, which does not divide 1024, so blocks start differently
    // (the second with 'm', the third with 'b') and a swapped or repeated block shows in a
    // comparison.
    for (int i = 4; i < size; ++i)
        b[i] = char('a' + i % 23);
    return b;
}

// One record: a little-endian length, then the block. qCompress itself puts the uncompressed size,
// big-endian, before the zlib stream, so within a record the length is at byte 0, the declared
// size at byte 4 and the stream at byte 8. The offsets expected below rest on this layout.
QByteArray record(const QByteArray& block)
{
    QByteArray length(4, '\0');
    qToLittleEndian<quint32>(quint32(block.size()), length.data());
    return length + block;
}

//! The log of dump as the crash writer packs it.
QByteArray packedLog(const QByteArray& dump)
{
    QByteArray log;
    // mid() returns what is left at the end, so 2500 bytes give blocks of 1024, 1024 and 452. An
    // empty dump gives an empty log.
    for (int at = 0; at < dump.size(); at += 1024)
        log += record(qCompress(dump.mid(at, 1024), -1));
    return log;
}

class CrashCommandTest : public ::testing::Test
{
protected:
    // The file is closed, and so flushed, when `f` goes out of scope; a program started afterwards
    // reads all the bytes.
    QString write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }
    // The program's home lies inside the temporary folder too, and is removed with it.
    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(dir.filePath("home"), args); }

    QTemporaryDir dir;
};

TEST_F(CrashCommandTest, UnpackWritesTheDumpBesideTheLogOrToOut)
{
    const QByteArray dump = sampleDump(2500);
    const QString log = write("zephrune.123.log", packedLog(dump));

    const ProgramRun beside = run({"crash", "unpack", log});
    ASSERT_EQ(beside.exitCode, 0) << beside.err.toStdString();
    // Two full blocks and one of 452 bytes make the three records.
    EXPECT_TRUE(beside.out.contains("2500 bytes from 3 records")) << beside.out.toStdString();
    // Without OUT, only the last suffix of the log's name changes: the number before it stays.
    QFile besideFile(dir.filePath("zephrune.123.dmp"));
    ASSERT_TRUE(besideFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(besideFile.readAll(), dump);

    const QString out = dir.filePath("out.dmp");
    ASSERT_EQ(run({"crash", "unpack", log, out}).exitCode, 0);
    QFile outFile(out);
    ASSERT_TRUE(outFile.open(QIODevice::ReadOnly));
    EXPECT_EQ(outFile.readAll(), dump);
}

TEST_F(CrashCommandTest, AnUnpackedDumpIsReadableByItsOwnerOnly)
{
    const QString log = write("zephrune.124.log", packedLog(sampleDump(600)));
    const QString out = dir.filePath("kept.dmp");
    // Also over an older dump that everyone could read.
    QFile older(out);
    ASSERT_TRUE(older.open(QIODevice::WriteOnly));
    older.close();
    // Writing over an existing file keeps its mode on POSIX systems, so the program has to narrow
    // the permissions itself and not rely on those of a new file.
    ASSERT_TRUE(QFile::setPermissions(out, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                               | QFileDevice::ReadOther));
    // The first run creates a new dump beside the log, the second overwrites the older one.
    for (const QStringList& args : {QStringList{"crash", "unpack", log}, QStringList{"crash", "unpack", log, out}}) {
        const ProgramRun r = run(args);
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    }
    for (const QString& dumpFile : {dir.filePath("zephrune.124.dmp"), out})
        EXPECT_EQ(QFile::permissions(dumpFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                  | QFileDevice::WriteOther),
                  QFileDevice::Permissions())
            << dumpFile.toStdString();
}

struct DamageRow
{
    const char* name;
    // A function, so that the log is built when its test runs.
    std::function<QByteArray()> log;
    QString message; //!< the refusal names the record and the byte offset
};

void PrintTo(const DamageRow& row, std::ostream* os)
{
    *os << row.name;
}

// The fixture already derives from Test, so only the parameter interface is added; TestWithParam
// would bring in a second Test base.
class CrashLogDamageTest : public CrashCommandTest, public ::testing::WithParamInterface<DamageRow>
{
};

TEST_P(CrashLogDamageTest, UnpackAndInfoRefuseWithRecordAndOffset)
{
    const QString log = write("zephrune.1.log", GetParam().log());
    const QString out = dir.filePath("out.dmp");
    for (const QString& command : {QStringLiteral("unpack"), QStringLiteral("info")}) {
        const ProgramRun r = command == QLatin1String("unpack") ? run({"crash", command, log, out})
                                                                : run({"crash", command, log});
        // 1 stands for input that cannot be used; a wrong command line exits with 2.
        EXPECT_EQ(r.exitCode, 1) << command.toStdString();
        EXPECT_TRUE(r.err.contains("is damaged: " + GetParam().message)) << r.err.toStdString();
    }
    // Holds also for rows whose first record is sound: output already decoded must not be left
    // behind.
    EXPECT_FALSE(QFile::exists(out)) << "no dump from a damaged log";
}

// A sound log of 2500 bytes: records at bytes 0, r1, r1 + r2.
const QByteArray kDump = sampleDump(2500);
// These are initialised in the order they are written, so kDump must stay above them.
const QByteArray kFirst = record(qCompress(kDump.mid(0, 1024), -1));
const QByteArray kSecond = record(qCompress(kDump.mid(1024, 1024), -1));
const QByteArray kLast = record(qCompress(kDump.mid(2048), -1));

QByteArray withBlockSize(QByteArray rec, quint32 declared)
{
    // Bytes 4 to 7 are the size qCompress declares, big-endian unlike the length before it: 2000
    // is written as 00 00 07 D0. `rec` is a copy, so the shared constant stays intact.
    qToBigEndian<quint32>(declared, rec.data() + 4);
    return rec;
}

// Records count from 1, bytes from 0 at the start of the log.
QString at(int record, int offset)
{
    return QStringLiteral("record %1 at byte %2: ").arg(record).arg(offset);
}

// Each row breaks one rule, and the offset points at the field that breaks it. A declared 2000
// exceeds the block limit of 1024 and is refused at byte 4, while 1000 passes that limit and fails
// only against the decoded 1024 bytes, at byte 8. A block cut by one byte declares its record's
// size less 4 and finds one byte fewer.
INSTANTIATE_TEST_SUITE_P(
    Damage, CrashLogDamageTest,
    ::testing::Values(
        DamageRow{"Empty", [] { return QByteArray(); }, "record 1 at byte 0: the log is empty"},
        DamageRow{"LengthCutShort", [] { return kFirst + QByteArray(3, '\0'); },
                  at(2, kFirst.size()) + "the block length needs 4 bytes, 3 left"},
        DamageRow{"BlockRunsPastTheEnd", [] { return kFirst + kSecond.left(kSecond.size() - 1); },
                  at(2, kFirst.size()) + QStringLiteral("block of %1 bytes runs past the end of the log (%2 left)")
                                             .arg(kSecond.size() - 4)
                                             .arg(kSecond.size() - 5)},
        DamageRow{"DeclaresMoreThanABlock", [] { return withBlockSize(kFirst, 2000); },
                  "record 1 at byte 4: block declares 2000 uncompressed bytes"},
        DamageRow{"DeclaresLessThanItHolds", [] { return withBlockSize(kFirst, 1000); },
                  "record 1 at byte 8: the zlib stream decodes to 1024 bytes, not the 1000 declared"},
        DamageRow{"BrokenZlibStream",
                  [] {
                      QByteArray b = kFirst + kSecond + kLast;
                      // Changes a byte four into the second record's zlib stream and leaves length
                      // and declared size intact, so only decoding can fail. The message names the
                      // stream's start, 8 bytes into the record, not the changed byte.
                      b[kFirst.size() + 12] = char(b[kFirst.size() + 12] ^ 0x55);
                      return b;
                  },
                  at(2, kFirst.size() + 8) + "the zlib stream does not decode"},
        DamageRow{"ShortRecordBeforeTheEnd", [] { return kFirst + kLast + kSecond; },
                  at(2, kFirst.size()) + "holds 452 bytes, fewer than 1024, but is not the last record"},
        DamageRow{"NotAMinidump", [] { return record(qCompress(QByteArray("ELF and more"), -1)); },
                  "record 1 at byte 8: the first block does not start a minidump"}),
    [](const ::testing::TestParamInfo<DamageRow>& row) { return std::string(row.param.name); });

TEST_F(CrashCommandTest, InfoRefusesADumpWhoseStreamsLieOutsideIt)
{
    // Sound records, but the dump behind the signature is no minidump.
    const QString log = write("zephrune.7.log", packedLog(sampleDump(100)));
    // A minidump header keeps the offset of its stream directory at byte 12. The filler there is
    // "mnop", read as about 1.9 billion, far beyond the 100 bytes of the dump.
    const ProgramRun r = run({"crash", "info", log});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("the stream directory lies outside the dump")) << r.err.toStdString();
}

TEST_F(CrashCommandTest, WrongCommandLinesExitWithUsage)
{
    // In turn: no subcommand, an unknown one, a missing LOG and one argument too many.
    for (const QStringList& args : {QStringList{"crash"}, QStringList{"crash", "peel", "x"},
                                    QStringList{"crash", "info"}, QStringList{"crash", "unpack", "a", "b", "c"}}) {
        const ProgramRun r = run(args);
        EXPECT_EQ(r.exitCode, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("Usage: vxmark [options] crash unpack LOG [OUT]")) << r.err.toStdString();
    }
    // This command line is well formed and only the file is absent, hence 1 and not 2.
    const ProgramRun missing = run({"crash", "info", dir.filePath("none.log")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains("cannot read")) << missing.err.toStdString();
}

} // namespace
