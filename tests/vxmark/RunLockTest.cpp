// Two vxmark runs on one document or one history file: the second is refused
// before it marks, naming the file and the process of the first; the lock
// ends with its holder, also when it is killed.
#include "VxmarkProcess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <memory>

namespace {

using VxmarkTest::examplePath;
using VxmarkTest::ProgramRun;

struct LockRow {
    const char* name;
    const char* secondDocument; //!< the document of the second run ("plate.vxdoc": the same as the first)
    const char* sharedFile;     //!< the file both need, relative to the home
};
void PrintTo(const LockRow& row, std::ostream* os) { *os << row.name; }

class RunLock : public ::testing::TestWithParam<LockRow> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* name : {"plate.vxdoc", "other-plate.vxdoc"}) {
            const QString copy = home.filePath(QLatin1String(name));
            ASSERT_TRUE(QFile::copy(examplePath("plate.vxdoc"), copy));
            QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner);
        }
    }

    //! A run that waits for a trigger before its first mark, so it holds its files until it is ended.
    void startWaitingRun(QProcess& process, const QString& document)
    {
        VxmarkTest::startProgram(process, home.path(),
                                 {QStringLiteral("mark"), document, QStringLiteral("--count"), QStringLiteral("3"),
                                  QStringLiteral("--start-mode"), QStringLiteral("1"), QStringLiteral("--time-factor"),
                                  QStringLiteral("0")});
        ASSERT_TRUE(process.waitForStarted());
    }

    ProgramRun markOnce(const QString& document)
    {
        return VxmarkTest::runProgram(home.path(), {QStringLiteral("mark"), document, QStringLiteral("--count"),
                                                    QStringLiteral("1"), QStringLiteral("--time-factor"),
                                                    QStringLiteral("0")});
    }

    QString path(const char* name) const { return home.filePath(QLatin1String(name)); }

    QTemporaryDir home;
};

// Both start at once; exactly one gets the file, the other is refused at
// once. Killing the holder frees the file for the next run.
TEST_P(RunLock, TheSecondRunIsRefusedAndAKilledHolderFreesTheFile)
{
    const LockRow& row = GetParam();
    QProcess first;
    QProcess second;
    startWaitingRun(first, path("plate.vxdoc"));
    startWaitingRun(second, path(row.secondDocument));

    // The refused one ends by itself; the holder waits for its trigger.
    QElapsedTimer clock;
    clock.start();
    while (first.state() != QProcess::NotRunning && second.state() != QProcess::NotRunning && clock.elapsed() < 30000) {
        first.waitForFinished(50);
        second.waitForFinished(50);
    }
    ASSERT_TRUE(first.state() == QProcess::NotRunning || second.state() == QProcess::NotRunning)
        << "neither run was refused";
    QProcess& refused = first.state() == QProcess::NotRunning ? first : second;
    QProcess& holder = &refused == &first ? second : first;
    ASSERT_EQ(holder.state(), QProcess::Running) << "the holder went on";
    ProgramRun r; // finished already: what finishProgram would read
    r.exitCode = refused.exitStatus() == QProcess::NormalExit ? refused.exitCode() : -1;
    r.out = QString::fromUtf8(refused.readAllStandardOutput());
    r.err = QString::fromUtf8(refused.readAllStandardError());
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    const QString expected = QStringLiteral("%1 is in use by another run (process %2")
                                 .arg(QFileInfo(path(row.sharedFile)).absoluteFilePath())
                                 .arg(holder.processId());
    EXPECT_TRUE(r.err.contains(expected)) << "wanted " << expected.toStdString() << " in\n" << r.err.toStdString() << r.out.toStdString();
    EXPECT_FALSE(r.out.contains(QLatin1String("summary:"))) << "the refused run marked\n" << r.out.toStdString();

    holder.kill(); // SIGKILL: no chance to unlock
    ASSERT_TRUE(holder.waitForFinished(10000));

    const ProgramRun next = markOnce(path(row.secondDocument));
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
    EXPECT_TRUE(next.out.contains(QLatin1String("summary: 1 of 1 mark"))) << next.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Mark, RunLock,
    ::testing::Values(LockRow{"oneDocument", "plate.vxdoc", "plate.vxdoc"},
                      LockRow{"oneHistoryFile", "other-plate.vxdoc", "historyrecord/plate.db3"}),
    [](const ::testing::TestParamInfo<LockRow>& row) { return std::string(row.param.name); });

} // namespace
