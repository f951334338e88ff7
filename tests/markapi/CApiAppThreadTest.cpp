// The C interface in a process that has a QCoreApplication (the test's):
// called on the application's thread it works there, vxm_wait running the
// event loop and the callbacks arriving on that thread; called from another
// thread it hands each call to the application's thread. The library starts
// once per process: each test runs its body in a child process of this
// binary (its own gtest filter), so that the binary also runs whole.
#include "vxmark_c.h"

#include "EventLoop.h"
#include "TestHome.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct MarkLog {
    std::vector<std::string> contents;
    std::vector<std::thread::id> threads;
};

void recordMark(void* user, int, const char* contents, int)
{
    auto* log = static_cast<MarkLog*>(user);
    log->contents.emplace_back(contents);
    log->threads.push_back(std::this_thread::get_id());
}

const char* const kChildVariable = "VX_CAPI_APP_THREAD_CHILD";

//! In the parent: runs the current test in a child process and answers
//! true (the caller returns); in the child: false, the caller goes on.
bool ranInChildProcess()
{
    if (qEnvironmentVariableIsSet(kChildVariable))
        return false;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QLatin1String(kChildVariable), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(),
                {QStringLiteral("--gtest_filter=%1.%2").arg(QLatin1String(test->test_suite_name()), QLatin1String(test->name()))});
    const bool finished = child.waitForFinished(120000);
    const QByteArray out = child.readAll();
    EXPECT_TRUE(finished) << out.toStdString();
    EXPECT_EQ(child.exitStatus(), QProcess::NormalExit) << out.toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
    return true;
}

class CApiAppThread : public TestSupport::TestHomeTest {
protected:
    void SetUp() override
    {
        TestSupport::TestHomeTest::SetUp();
        QFile board(home.filePath(QStringLiteral("board.json")));
        ASSERT_TRUE(board.open(QIODevice::WriteOnly));
        board.write("{\"timeFactor\": 0}\n");
        board.close();
        // The serial example, marking 3 times continuously.
        QFile source(QStringLiteral(VX_SOURCE_EXAMPLES "/serial-plate.vxdoc"));
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        QJsonObject json = QJsonDocument::fromJson(source.readAll()).object();
        QJsonObject document = json["document"].toObject();
        QJsonObject mode = document["printMode"].toObject();
        QJsonObject staticParams = mode["staticParams"].toObject();
        staticParams["mode"] = 2;
        mode["staticParams"] = staticParams;
        document["printMode"] = mode;
        QJsonObject count = document["printCount"].toObject();
        count["total"] = 3;
        document["printCount"] = count;
        json["document"] = document;
        QFile doc(docFile());
        ASSERT_TRUE(doc.open(QIODevice::WriteOnly));
        doc.write(QJsonDocument(json).toJson());
    }
    void TearDown() override
    {
        if (qEnvironmentVariableIsSet(kChildVariable))
            vxm_shutdown();
    }

    std::string docPath() const { return home.filePath(QStringLiteral("plate.vxdoc")).toStdString(); }
    QString docFile() const { return home.filePath(QStringLiteral("plate.vxdoc")); }
};

TEST_F(CApiAppThread, OnTheApplicationThreadWaitRunsTheLoopAndCallbacksComeThere)
{
    if (ranInChildProcess())
        return;
    MarkLog log;
    ASSERT_EQ(vxm_set_finish_callback(recordMark, &log), VXM_OK);
    ASSERT_EQ(vxm_init(), VXM_OK) << vxm_last_error();
    ASSERT_EQ(vxm_open_document(docPath().c_str()), VXM_OK) << vxm_last_error();
    ASSERT_EQ(vxm_set_text("serial", 0, "APP-"), VXM_OK) << vxm_last_error();
    ASSERT_EQ(vxm_start(), VXM_OK) << vxm_last_error();
    // Nobody else runs the loop: vxm_wait does, or nothing would be marked.
    ASSERT_EQ(vxm_wait(30000), VXM_OK) << vxm_last_error();
    EXPECT_EQ(log.contents, (std::vector<std::string>{"APP-0001\nSN0001\n", "APP-0002\nSN0002\n", "APP-0003\nSN0003\n"}));
    for (std::thread::id id : log.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

TEST_F(CApiAppThread, FromAnotherThreadEachCallRunsOnTheApplicationThread)
{
    if (ranInChildProcess())
        return;
    MarkLog log;
    ASSERT_EQ(vxm_set_finish_callback(recordMark, &log), VXM_OK);
    const std::string doc = docPath();
    std::atomic<bool> done{false};
    int results[5] = {-1, -1, -1, -1, -1};
    int status = -1;
    std::thread caller([&] {
        results[0] = vxm_init();
        results[1] = vxm_open_document(doc.c_str());
        results[2] = vxm_start();
        results[3] = vxm_wait(30000);
        results[4] = vxm_status(&status);
        done = true;
    });
    // The application's thread runs its loop, as a Qt program does.
    const bool finished = TestSupport::waitUntil([&] { return done.load(); }, 60000);
    caller.join();
    ASSERT_TRUE(finished);
    for (int rc : results)
        EXPECT_EQ(rc, VXM_OK);
    EXPECT_EQ(status, VXM_STATUS_IDLE);
    ASSERT_EQ(log.contents.size(), 3u);
    for (std::thread::id id : log.threads)
        EXPECT_EQ(id, std::this_thread::get_id());
}

} // namespace
