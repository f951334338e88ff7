// Real crashes of a program that called vx_init: each row runs the crash
// program from a folder of its own (its log folder lies beside it), then
// checks how the process ended, which files the crash left, that vxmark
// unpacks the log to a minidump and that lldb, opened with the program and
// that dump, names the crashing function in its backtrace.
#include "crash/SanitizerBuild.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/wait.h>
#include <unistd.h>
#include <ostream>

namespace {

using CrashDump::kSanitizerBuild;
using CrashDump::kThreadSanitizerBuild;

struct CrashRow
{
    const char* name;
    const char* crash;       //!< argument of the crash program
    int signal;              //!< the process must die by this signal (0: it must exit with 0)
    bool dumped;             //!< a log (or, with an unwritable log folder, a temporary dump) is expected
    bool logFolderIsAFile;   //!< "log" beside the program is a plain file: the log cannot be written
    const char* function;    //!< lldb's backtrace of the crashing thread names it
    const char* module;      //!< vxmark crash info names the module of the crash address
    bool plainBuildOnly;     //!< needs glibc's heap or the guard (its slots), both off in sanitizer builds
    const char* otherThreadFunction = nullptr; //!< another thread's backtrace names it
    bool notUnderThreadSanitizer = false; //!< timing of two faulting threads the TSan runtime changes
};


// Whether a child may trace its parent here, as the dump child does.
bool ptraceOfAParentWorks()
{
    int go[2];
    if (pipe(go) != 0)
        return false;
    const pid_t child = fork();
    if (child == 0) {
        char c = 0;
        if (read(go[0], &c, 1) != 1)
            _exit(2);
        _exit(ptrace(PTRACE_SEIZE, getppid(), nullptr, nullptr) == 0 ? 0 : 1);
    }
    if (child < 0)
        return false;
    prctl(PR_SET_PTRACER, child, 0, 0, 0);
    const bool written = write(go[1], "g", 1) == 1;
    close(go[0]);
    close(go[1]);
    int status = 0;
    waitpid(child, &status, 0);
    return written && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void PrintTo(const CrashRow& row, std::ostream* os)
{
    *os << row.name;
}

struct ProcessRun
{
    bool finished = false;
    bool crashed = false;
    int code = -1; //!< exit code, or the signal when crashed
    QString out;
};

ProcessRun runProcess(const QString& program, const QStringList& args, const QProcessEnvironment& env, int timeoutMs)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    ProcessRun r;
    r.finished = p.waitForStarted(timeoutMs) && p.waitForFinished(timeoutMs);
    if (!r.finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.crashed = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAll());
    return r;
}

class CrashProcessTest : public ::testing::TestWithParam<CrashRow>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* dir : {"bin", "tmp", "home"})
            ASSERT_TRUE(QDir(root.path()).mkpath(QLatin1String(dir)));
        program = root.filePath(QStringLiteral("bin/vx_crash_program"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_CRASH_PROGRAM), program));
        env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), root.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("VX_HOME"), root.filePath(QStringLiteral("home")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // In sanitizer builds the writer leaves the signals that the runtime
        // handles to it; here the runtime keeps off them.
        const QString keepOff = QStringLiteral("handle_segv=0:handle_abort=0:handle_sigbus=0:handle_sigfpe=0:"
                                               "handle_sigill=0:detect_leaks=0");
        env.insert(QStringLiteral("ASAN_OPTIONS"), keepOff);
        const QString tsan = env.value(QStringLiteral("TSAN_OPTIONS"));
        env.insert(QStringLiteral("TSAN_OPTIONS"), tsan.isEmpty() ? keepOff : tsan + QLatin1Char(':') + keepOff);
    }

    QStringList files(const char* dir, const QString& pattern) const
    {
        return QDir(root.filePath(QLatin1String(dir))).entryList({pattern}, QDir::Files);
    }

    QString vxmark(const QStringList& args, int* exitCode)
    {
        const ProcessRun r = runProcess(QStringLiteral(VX_VXMARK_PROGRAM),
                                 QStringList({QStringLiteral("--home"), root.filePath(QStringLiteral("home"))}) + args,
                                 env, 60000);
        *exitCode = r.finished && !r.crashed ? r.code : -1;
        return r.out;
    }

    // lldb's backtrace of the thread the dump names as crashing, and of
    // every thread.
    void lldbBacktraces(const QString& dump, QString* crashing, QString* all)
    {
        const QString lldb = QStandardPaths::findExecutable(QStringLiteral("lldb"));
        if (lldb.isEmpty()) {
            ADD_FAILURE() << "lldb is not installed (build.sh installs it)";
            return;
        }
        const ProcessRun r = runProcess(lldb, {QStringLiteral("--batch"), QStringLiteral("--no-lldbinit"),
                                        QStringLiteral("-o"), QStringLiteral("bt"), QStringLiteral("-o"),
                                        QStringLiteral("bt all"), QStringLiteral("--core"), dump, program},
                                 QProcessEnvironment::systemEnvironment(), 60000);
        EXPECT_TRUE(r.finished) << "lldb did not finish";
        const int split = r.out.indexOf(QStringLiteral("(lldb) bt all"));
        *crashing = r.out.left(split);
        *all = split < 0 ? QString() : r.out.mid(split);
    }

    QTemporaryDir root;
    QString program;
    QProcessEnvironment env;
};

TEST_P(CrashProcessTest, DiesBySignalAndLeavesADumpThatLldbReads)
{
    const CrashRow& row = GetParam();
    if (kSanitizerBuild && row.plainBuildOnly)
        GTEST_SKIP() << "the sanitizer runtime replaces the heap and intercepts sigaction and pthread_create "
                        "(see docs/crash-dumps.md)";
    if (kThreadSanitizerBuild && row.notUnderThreadSanitizer)
        GTEST_SKIP() << "two threads faulting at once under the TSan runtime (see docs/crash-dumps.md)";
    if (row.logFolderIsAFile) {
        QFile blocker(root.filePath(QStringLiteral("bin/log")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }

    const ProcessRun run = runProcess(program, {QLatin1String(row.crash)}, env, 30000);
    ASSERT_TRUE(run.finished) << "the crash program hung:\n" << run.out.toStdString();
    if (row.signal == 0) {
        EXPECT_FALSE(run.crashed);
        EXPECT_EQ(run.code, 0) << run.out.toStdString();
        EXPECT_TRUE(files("bin/log", QStringLiteral("*")).isEmpty());
        EXPECT_TRUE(files("tmp", QStringLiteral("vx*")).isEmpty());
        return;
    }
    ASSERT_TRUE(run.crashed) << "ended with exit code " << run.code << " instead of a signal:\n"
                             << run.out.toStdString();
    EXPECT_EQ(run.code, row.signal) << run.out.toStdString();

    const QStringList logs = row.logFolderIsAFile ? QStringList() : files("bin/log", QStringLiteral("*"));
    const QStringList temporary = files("tmp", QStringLiteral("vx*"));
    if (!row.dumped) {
        EXPECT_TRUE(logs.isEmpty()) << logs.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(temporary.isEmpty()) << temporary.join(QLatin1Char(' ')).toStdString();
        return;
    }

    QString dump;
    if (row.logFolderIsAFile) {
        // The dump stays in the temporary folder, unpacked.
        ASSERT_EQ(temporary.size(), 1) << temporary.join(QLatin1Char(' ')).toStdString();
        dump = root.filePath(QStringLiteral("tmp/")) + temporary.first();
    } else {
        EXPECT_TRUE(temporary.isEmpty()) << "temporary dump left: " << temporary.join(QLatin1Char(' ')).toStdString();
        ASSERT_EQ(logs.size(), 1) << logs.join(QLatin1Char(' ')).toStdString();
        const QRegularExpressionMatch name =
            QRegularExpression(QStringLiteral("^zephrune\\.(\\d+)\\.log$")).match(logs.first());
        ASSERT_TRUE(name.hasMatch()) << logs.first().toStdString();
        EXPECT_LT(name.captured(1).toLongLong(), 24LL * 3600 * 1000);
        const QString log = root.filePath(QStringLiteral("bin/log/")) + logs.first();

        dump = root.filePath(QStringLiteral("crash.dmp"));
        int code = -1;
        const QString unpacked = vxmark({QStringLiteral("crash"), QStringLiteral("unpack"), log, dump}, &code);
        ASSERT_EQ(code, 0) << unpacked.toStdString();
        const QString info = vxmark({QStringLiteral("crash"), QStringLiteral("info"), log}, &code);
        ASSERT_EQ(code, 0) << info.toStdString();
        EXPECT_TRUE(info.contains(QStringLiteral("signal: %1 (").arg(row.signal))) << info.toStdString();
        if (row.signal == SIGABRT) {
            EXPECT_TRUE(info.contains(QStringLiteral("address: none"))) << info.toStdString();
        }
        if (QLatin1String(row.function) == QLatin1String("crashNullWrite")) {
            EXPECT_TRUE(info.contains(QStringLiteral("address: 0x0000000000000000"))) << info.toStdString();
        }
        EXPECT_TRUE(QRegularExpression(QStringLiteral("module: \\S*%1").arg(QLatin1String(row.module)))
                        .match(info)
                        .hasMatch())
            << info.toStdString();
    }
    QFile file(dump);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.read(4), QByteArray("MDMP"));

    QString backtrace;
    QString allThreads;
    lldbBacktraces(dump, &backtrace, &allThreads);
    EXPECT_TRUE(backtrace.contains(QStringLiteral("stop reason = signal")) && backtrace.contains(QLatin1String(row.function)))
        << backtrace.toStdString();
    // The other threads' stacks need ptrace, which some systems forbid.
    if (row.otherThreadFunction != nullptr && ptraceOfAParentWorks()) {
        EXPECT_TRUE(allThreads.contains(QLatin1String(row.otherThreadFunction))) << allThreads.toStdString();
    }
}

const CrashRow kRows[] = {
    {"NullWrite", "null-write", SIGSEGV, true, false, "crashNullWrite", "vx_crash_program", false},
    {"Abort", "abort", SIGABRT, true, false, "crashAbort", "libc", false},
    {"StackOverflow", "stack-overflow", SIGSEGV, true, false, "crashStackOverflow", "vx_crash_program", false},
    // Threads started after vx_init have an alternate stack too.
    {"StackOverflowInSecondThread", "thread-stack-overflow", SIGSEGV, true, false, "crashStackOverflow",
     "vx_crash_program", true, "crashStackOverflowInSecondThread"},
    {"FloatingPointTrap", "fp-trap", SIGFPE, true, false, "crashFloatingPoint", "vx_crash_program", false},
    {"CrashInSecondThread", "second-thread", SIGSEGV, true, false, "crashNullWrite", "vx_crash_program", false,
     "crashInSecondThread"},
    // malloc_stats() blocks in its output while it holds the heap lock.
    {"WhileAnotherThreadHoldsTheHeapLock", "heap-locked", SIGSEGV, true, false, "crashWhileHeapLocked",
     "vx_crash_program", true, "blockingWrite"},
    // Under TSan the process sometimes (4 in 30 runs on two cores) dies by the
    // signal before the dump child has packed the log; release and ASan
    // builds pass it every time (100 and 40 runs).
    {"TwoThreadsAtOnce", "two-threads", SIGSEGV, true, false, "crashNullWrite", "vx_crash_program", false,
     "crashTwoThreadsAtOnce", true},
    // signal() and sigaction() of the program after vx_init would exit with 0.
    {"HandlerInstalledLaterByOtherCode", "other-handler", SIGSEGV, true, false, "crashAfterOtherHandler",
     "vx_crash_program", true},
    {"LogFolderCannotBeWritten", "null-write", SIGSEGV, true, true, "crashNullWrite", "vx_crash_program", false},
    {"AfterVxDestruct", "after-destruct", SIGSEGV, false, false, "", "", false},
    // The guard ends with vx_destruct: a handler installed then is the program's own again.
    {"HandlerInstalledAfterVxDestructRuns", "handler-after-destruct", 0, false, false, "", "", false},
};

INSTANTIATE_TEST_SUITE_P(Crashes, CrashProcessTest, ::testing::ValuesIn(kRows),
                         [](const ::testing::TestParamInfo<CrashRow>& row) { return std::string(row.param.name); });

} // namespace
