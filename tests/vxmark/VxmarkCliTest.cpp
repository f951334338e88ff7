// The vxmark program run as a user runs it: global options, the board
// command and the flat dump, with their messages and exit codes.
#include "VxmarkProcess.h"

#include "../laser/sim/SimPieceBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using VxmarkTest::ProgramRun;
using VxmarkTest::programPath;

// Checks the program's command line from outside: arguments go in, and exit code, stdout and
// stderr are compared with expected fragments. Most cases are rows of one table, run through a
// derived fixture in a fresh home. Tests that need input first write a board.json or a file of
// flat pieces there and then name or imply it in the arguments. One test starts the process by
// hand, because it has to control the environment and leave out --home.
class VxmarkCliTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // A program that was never built would otherwise show up in every run as one that did not
        // finish, since waiting for a process that failed to start returns false too.
        ASSERT_TRUE(QFileInfo::exists(programPath()))
            << "build the vxmark target first: " << programPath().toStdString();
    }

    ProgramRun run(const QStringList& args) { return VxmarkTest::runProgram(home.path(), args); }

    QString writeFile(const QString& name, const QByteArray& bytes)
    {
        const QString path = home.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    QTemporaryDir home;
};

struct CliCase
{
    const char* name;
    QStringList args;    //!< after --home
    int exitCode;
    QStringList out;     //!< fragments expected on stdout
    QStringList err;     //!< fragments expected on stderr
};

class VxmarkCliTableTest : public VxmarkCliTest, public ::testing::WithParamInterface<CliCase>
{
};

TEST_P(VxmarkCliTableTest, AnswersWithMessageAndExitCode)
{
    const CliCase& c = GetParam();
    const ProgramRun r = run(c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err.toStdString();
    // Fragments may appear in any order, and an empty list checks nothing: a row without err
    // entries does not claim that stderr stayed empty.
    for (const QString& f : c.out)
        EXPECT_TRUE(r.out.contains(f)) << "stdout lacks '" << f.toStdString() << "':\n" << r.out.toStdString();
    for (const QString& f : c.err)
        EXPECT_TRUE(r.err.contains(f)) << "stderr lacks '" << f.toStdString() << "':\n" << r.err.toStdString();
}

// Exit code 2 marks a command line that is wrong in itself, 1 a good one whose file cannot be
// read, and 0 success. The home is new for each row, so "board" finds no board.json and has to
// report defaults. Help rows give none of the arguments a command needs, so help must be answered
// before those are checked; a fragment ending in a newline also shows that nothing follows on the
// usage line.
const CliCase kCliCases[] = {
    {"help", {"--help"}, 0, {"Usage: vxmark [options] command", "--home <DIR>", "board", "flat dump FILE", "Exit codes"}, {}},
    {"version", {"--version"}, 0, {"vxmark ", "backend: sim", "field size: 100 mm"}, {}},
    {"noCommand", {}, 2, {}, {"no command given", "Commands:"}},
    {"unknownCommand", {"frobnicate"}, 2, {}, {"unknown command 'frobnicate'"}},
    {"unknownOption", {"--frob", "board"}, 2, {}, {"Unknown option 'frob'"}},
    {"negativeTimeFactor", {"--time-factor", "-1", "board"}, 2, {}, {"--time-factor wants a number"}},
    {"fieldSizeNotANumber", {"--field-size", "big", "board"}, 2, {}, {"--field-size wants a size in mm"}},
    {"unknownBackend", {"--backend", "usb", "board"}, 2, {}, {"unknown backend 'usb'", "sim"}},
    {"board", {"board"}, 0, {"(absent: defaults)", "state: backend sim", "marking: off", "statistics:", "documents: 0"}, {}},
    {"boardOverrides", {"--time-factor", "0", "--field-size", "150", "board"}, 0, {"time factor: 0", "field size: 150 mm"}, {}},
    {"boardExtraArgument", {"board", "now"}, 2, {}, {"unexpected argument 'now'"}},
    {"flatWithoutSubcommand", {"flat"}, 2, {}, {"missing sub-command", "flat dump FILE"}},
    {"flatUnknownSubcommand", {"flat", "show", "x"}, 2, {}, {"unknown sub-command 'show'"}},
    {"flatDumpWithoutFile", {"flat", "dump"}, 2, {}, {"missing FILE"}},
    {"flatDumpMissingFile", {"flat", "dump", "/nonexistent/piece.bin"}, 1, {}, {"cannot read /nonexistent/piece.bin"}},
    // The program's own options count after the command too.
    {"overridesAfterTheCommand", {"board", "--field-size", "150", "--time-factor=0"}, 0,
     {"time factor: 0", "field size: 150 mm"}, {}},
    // Every command's help names the command and its options.
    {"boardHelp", {"board", "--help"}, 0, {"Usage: vxmark [options] board\n", "--help"}, {}},
    {"flatHelp", {"flat", "--help"}, 0, {"Usage: vxmark [options] flat dump FILE\n", "--help"}, {}},
    {"markHelp", {"mark", "--help"}, 0,
     {"Usage: vxmark [options] mark DOC", "--count <N>", "--render <PNG>", "--render-scale <PX_PER_MM>",
      "--render-region <X0,Y0,X1,Y1>", "--spot <MM>", "--verify"}, {}},
    {"previewHelp", {"preview", "--help"}, 0,
     {"Usage: vxmark [options] preview DOC", "--mode <frame|path>", "--render-scale <PX_PER_MM>", "--spot <MM>"}, {}},
    {"testPrintHelp", {"test-print", "--help"}, 0, {"Usage: vxmark [options] test-print DOC", "--help"}, {}},
    {"inspectHelp", {"inspect", "-h"}, 0, {"Usage: vxmark [options] inspect DOC\n", "--help"}, {}},
    {"encodeHelp", {"encode", "--help"}, 0,
     {"Usage: vxmark [options] encode DOC --out DIR", "--out <DIR>", "--point-limit <N>", "--copies <N>", "--force"}, {}},
    {"historyHelp", {"history", "--help"}, 0, {"Usage: vxmark [options] history export"}, {}},
    {"crashHelp", {"crash", "--help"}, 0, {"Usage: vxmark [options] crash unpack LOG [OUT]", "--help"}, {}},
};

INSTANTIATE_TEST_SUITE_P(Cli, VxmarkCliTableTest, ::testing::ValuesIn(kCliCases),
                         [](const ::testing::TestParamInfo<CliCase>& row) { return row.param.name; });

// Looking at a document or at flat data leaves no home directory behind,
// neither the one given nor the default one.
TEST_F(VxmarkCliTest, ReadOnlyCommandsCreateNoHome)
{
    // The fixture's home exists already and could not show that a command creates one. The two
    // home paths below are only names inside this directory, and the test itself never makes them.
    QTemporaryDir work;
    ASSERT_TRUE(work.isValid());
    const QString doc = VxmarkTest::examplePath("plate.vxdoc");
    const QString given = work.filePath(QStringLiteral("given"));
    const QString defaultHome = work.filePath(QStringLiteral("xdg/vxmark"));
    for (const bool giveHome : {true, false}) {
        // Each pass has its own output folder, so the second cannot pass by dumping a piece left
        // by the first.
        const QString out = work.filePath(giveHome ? QStringLiteral("pieces-given") : QStringLiteral("pieces-default"));
        // The order matters: flat dump reads the piece that encode has just written.
        const QList<QStringList> commands = {
            {QStringLiteral("inspect"), doc},
            {QStringLiteral("encode"), doc, QStringLiteral("--out"), out},
            {QStringLiteral("flat"), QStringLiteral("dump"), out + QStringLiteral("/piece-0001.flat")},
        };
        for (const QStringList& args : commands) {
            // runProgram() would add --home to every run. VX_HOME is removed so that a value set
            // on the machine does not count, and XDG_DATA_HOME points into the work directory, so
            // the default home would appear where the test looks and not in the user's own data.
            QProcess process;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.remove(QStringLiteral("VX_HOME"));
            env.insert(QStringLiteral("XDG_DATA_HOME"), work.filePath(QStringLiteral("xdg")));
            process.setProcessEnvironment(env);
            process.start(VxmarkTest::programPath(), (giveHome ? QStringList{QStringLiteral("--home"), given} : QStringList()) + args);
            ASSERT_TRUE(process.waitForFinished(60000)) << args.first().toStdString();
            EXPECT_EQ(process.exitCode(), 0) << args.first().toStdString() << ": "
                                             << process.readAllStandardError().toStdString();
            EXPECT_FALSE(QFileInfo::exists(given)) << args.first().toStdString() << " created the home given";
            EXPECT_FALSE(QFileInfo::exists(defaultHome)) << args.first().toStdString() << " created the default home";
        }
    }
}

TEST_F(VxmarkCliTest, BoardReadsBoardJsonFromTheHome)
{
    writeFile(QStringLiteral("board.json"), R"({"timeFactor": 0.25, "laserCalib": {"region": 70}})");
    const ProgramRun r = run({QStringLiteral("board")});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("time factor: 0.25"))) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains(QLatin1String("field size: 70 mm")));
    // "absent" is what the board command prints in a home without board.json, as the "board" row
    // expects.
    EXPECT_FALSE(r.out.contains(QLatin1String("absent")));
}

TEST_F(VxmarkCliTest, FlatDumpListsEveryPieceOfAFile)
{
    const QString path = writeFile(QStringLiteral("two.bin"), SimTest::oneLinePiece() + SimTest::twoSegmentPiece());
    const ProgramRun r = run({QStringLiteral("flat"), QStringLiteral("dump"), path});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The numbers fit together: segment 0 starts at 80 and has 148 bytes, which ends piece 1 at
    // 228, where piece 2 begins. Records are 7 bytes apart, so the four from 200 on also end at
    // 228. The check value is the 32-bit complement of the size, 4294967295 - 228 = 4294967067.
    // Offsets after @ count from the start of their own piece: segment 1 of piece 2 starts at 221
    // and with 155 bytes reaches its total of 376.
    const QStringList expected = {
        "== piece 1 at byte 0", "totalBytes=228 totalBytesCheck=4294967067 segmentCount=1",
        "segment 0 @80: segmentBytes=148 recordCount=4 nextSegmentOffset=0",
        "layer: count=1 speed=1000 power=50 frequency=20000",
        "@200 SegmentStart", "@207 JumpTo x=100 y=-200 w=0", "@214 MarkTo x=300 y=-200 w=0",
        "== piece 2 at byte 228", "totalBytes=376", "segment 1 @221: segmentBytes=155 recordCount=5",
        "SetPower value=37.5", "Corner",
    };
    for (const QString& line : expected)
        EXPECT_TRUE(r.out.contains(line)) << "missing '" << line.toStdString() << "' in\n" << r.out.toStdString();
}

TEST_F(VxmarkCliTest, FlatDumpNamesTheFirstViolation)
{
    QByteArray broken = SimTest::twoSegmentPiece();
    // Byte 207 is the opcode of the second record. The sound piece in front makes the two ways of
    // counting differ: 207 within piece 2 is 228 + 207 = 435 in the file, and stderr has to name
    // both.
    broken[207] = 99;
    const QString path = writeFile(QStringLiteral("broken.bin"), SimTest::oneLinePiece() + broken);
    const ProgramRun r = run({QStringLiteral("flat"), QStringLiteral("dump"), path});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.out.contains(QLatin1String("error at byte 207: unknown opcode 99"))) << r.out.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String("piece 2 at byte 207: unknown opcode 99 (byte 435 of the file)")))
        << r.err.toStdString();
}

} // namespace
