// A program using the marking API and a vxmark run on one document: the
// second of them is refused before it marks (vxmark with exit 1 and the
// holder's process named, the API with start result 17); the lock ends with
// the holder's run, or with its process when that is killed.
#include "QuorvelFixture.h"

#include "../vxmark/VxmarkProcess.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <unistd.h>

namespace QuorvelTest {
namespace {

class MarkApiRunLock : public QuorvelFixture {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
        ASSERT_TRUE(vxmarkHome.isValid());
        ASSERT_TRUE(QFile::copy(VxmarkTest::examplePath("plate.vxdoc"), document()));
        QFile::setPermissions(document(), QFile::ReadOwner | QFile::WriteOwner);
        ASSERT_EQ(api.init(), 0);
    }

    //! Beside both homes, so that only the document is shared.
    QString document() const { return documents.filePath(QStringLiteral("plate.vxdoc")); }

    VxmarkTest::ProgramRun markOnce()
    {
        return VxmarkTest::runProgram(vxmarkHome.path(), {QStringLiteral("mark"), document(), QStringLiteral("--count"),
                                                          QStringLiteral("1"), QStringLiteral("--time-factor"),
                                                          QStringLiteral("0")});
    }

    QTemporaryDir vxmarkHome;
    QTemporaryDir documents;
};

TEST_F(MarkApiRunLock, AvxmarkRunOnTheDocumentOfAnApiRunIsRefusedUntilTheApiStops)
{
    ASSERT_EQ(api.openDocument(document()), 0);
    ASSERT_EQ(api.startMark(), 0);

    const VxmarkTest::ProgramRun refused = markOnce();
    EXPECT_EQ(refused.exitCode, 1) << refused.err.toStdString();
    EXPECT_TRUE(refused.err.contains(QStringLiteral("plate.vxdoc is in use by another run (process %1").arg(::getpid())))
        << refused.err.toStdString();

    ASSERT_TRUE(api.stopPrint());
    const VxmarkTest::ProgramRun next = markOnce();
    EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
}

TEST_F(MarkApiRunLock, AnApiStartOnTheDocumentOfAvxmarkRunIsRefusedUntilItsProcessIsKilled)
{
    QProcess holder;
    VxmarkTest::startProgram(holder, vxmarkHome.path(),
                             {QStringLiteral("mark"), document(), QStringLiteral("--start-mode"), QStringLiteral("1"),
                              QStringLiteral("--time-factor"), QStringLiteral("0")});
    ASSERT_TRUE(holder.waitForStarted());
    // vxmark locks the document before it reads it, and writes its process id into the lock file then.
    QFile lockFile(document() + QStringLiteral(".lock"));
    QElapsedTimer clock;
    clock.start();
    while (holder.state() == QProcess::Running && clock.elapsed() < 30000
           && !(lockFile.open(QIODevice::ReadOnly) && lockFile.readAll().trimmed() == QByteArray::number(holder.processId()))) {
        lockFile.close();
        holder.waitForReadyRead(20);
    }
    lockFile.close();
    ASSERT_EQ(holder.state(), QProcess::Running) << holder.readAllStandardError().toStdString();

    ASSERT_EQ(api.openDocument(document()), 0);
    EXPECT_EQ(api.startMark(), 17);

    holder.kill(); // SIGKILL: no chance to unlock
    ASSERT_TRUE(holder.waitForFinished(10000));
    EXPECT_EQ(api.startMark(), 0);
    EXPECT_TRUE(api.stopPrint());
}

} // namespace
} // namespace QuorvelTest
