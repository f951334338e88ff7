/*
 * Checks the process-wide console: how a printf-style call becomes one captured line with its
 * level, and how the same call becomes a stamped line in the log file. The fixture hands each test
 * the one shared instance, with capture already running when the test body starts. The tests set
 * the level to Silent first, which keeps stderr quiet but stops neither capture nor the file. The
 * file tests make the folder, open the file, log, close it with an empty path and only then read
 * it back. The stamp tests bracket each line between two clock readings.
 */
#include "core/ConsoleSingleton.h"

#include "ConsoleCapture.h"
#include "TestHome.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>

#include <thread>
#include <vector>

using Core::ConsoleSingleton;

namespace {

class ConsoleSingletonTest : public TestSupport::TestHomeTest
{
protected:
    // The console outlives each test, so a log file or level left set here would carry over into
    // the next one.
    void TearDown() override
    {
        console->setLogFile(QString());
        console->setLevel(ConsoleSingleton::Warning);
    }

    ConsoleSingleton* console = ConsoleSingleton::instance();
};

TEST_F(ConsoleSingletonTest, CapturesFormattedLinesWithTheirLevels)
{
    console->setLevel(ConsoleSingleton::Silent); // keep stderr quiet; capture sees all
    console->log("PrintTerminal::stopPrint.");
    // The format is expanded before capture: 1.5 through %.2f is stored as 1.50.
    console->warning("%s: code %d, %.2f mm", "Board", 7, 1.5);
    // The newline at the end of the text is dropped, so a caller may write it or leave it out and
    // the captured line is the same.
    console->error("line with newline\n");

    const QList<QPair<ConsoleSingleton::Level, QString>> expected {
        {ConsoleSingleton::Log, "PrintTerminal::stopPrint."},
        {ConsoleSingleton::Warning, "Board: code 7, 1.50 mm"},
        {ConsoleSingleton::Error, "line with newline"},
    };
    EXPECT_EQ(console->capturedEntries(), expected);
    EXPECT_EQ(console->capturedLines(),
              QStringList({"PrintTerminal::stopPrint.", "Board: code 7, 1.50 mm", "line with newline"}));
    EXPECT_TRUE(console->hasCaptured("PrintTerminal::stopPrint."));
    // The match is on the whole line, not on a part: without the final full stop nothing is found.
    EXPECT_FALSE(console->hasCaptured("PrintTerminal::stopPrint"));
}

TEST_F(ConsoleSingletonTest, LongLinesAreNotCut)
{
    console->setLevel(ConsoleSingleton::Silent);
    // The expanded line is 3000 + 3 characters long. The number comes after the long text, so a
    // line cut at some buffer size would lose its "|42" and fail the comparison.
    const QByteArray longText(3000, 'x');
    console->log("%s|%d", longText.constData(), 42);
    ASSERT_EQ(console->capturedLines().size(), 1);
    EXPECT_EQ(console->capturedLines().first(), QString::fromLatin1(longText) + "|42");
}

TEST_F(ConsoleSingletonTest, CaptureStartsEmptyAndStops)
{
    console->setLevel(ConsoleSingleton::Silent);
    console->log("before");
    // Starting a capture drops what was captured earlier, so "before" must not show up in the
    // list.
    console->startCapture();
    EXPECT_TRUE(console->capturedLines().isEmpty());
    console->stopCapture();
    console->log("not captured");
    EXPECT_FALSE(console->hasCaptured("not captured"));

    {
        // The scope matters: the helper captures while it lives, and the check after the closing
        // brace shows that its end also ends the capture.
        TestSupport::ConsoleCapture capture;
        console->warning("w");
        console->warning("w");
        console->error("e");
        // Equal lines are kept one by one and not merged, so the same text logged twice counts as
        // 2.
        EXPECT_EQ(capture.count("w"), 2);
        EXPECT_EQ(capture.lines(ConsoleSingleton::Error), QStringList({"e"}));
    }
    EXPECT_FALSE(console->isCapturing());
}

TEST_F(ConsoleSingletonTest, LogFileReceivesEveryLevelWithPrefix)
{
    console->setLevel(ConsoleSingleton::Silent);
    const QString path = home.filePath("log/test.log");
    // Opening does not create missing folders. It reports failure by its return value, and the
    // same path works once the folder has been made.
    EXPECT_FALSE(console->setLogFile(path)); // its folder does not exist
    ASSERT_TRUE(QDir().mkpath(home.filePath("log")));
    ASSERT_TRUE(console->setLogFile(path));
    console->log("one %d", 1);
    console->error("two");
    // An empty path closes the file. The line logged after it must not reach the file, which the
    // count of three pieces below proves.
    console->setLogFile(QString());
    console->log("after close");

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    ASSERT_EQ(lines.size(), 3); // two lines and the empty rest after the last newline
    // Only the end of the line is compared, because the stamp before the level tag changes with
    // every run.
    EXPECT_TRUE(lines[0].endsWith(" [log] one 1")) << lines[0].constData();
    EXPECT_TRUE(lines[1].endsWith(" [error] two")) << lines[1].constData();
    EXPECT_TRUE(lines[2].isEmpty());
}

// Each line starts with the local time to the millisecond, in ISO 8601
// without the zone, as QDateTime gives the local time.
TEST_F(ConsoleSingletonTest, LogLinesCarryTheLocalTime)
{
    console->setLevel(ConsoleSingleton::Silent);
    ASSERT_TRUE(QDir().mkpath(home.filePath("log")));
    const QString path = home.filePath("log/stamp.log");
    ASSERT_TRUE(console->setLogFile(path));
    // The two readings enclose the logging call, so the stamp in the file must lie between them,
    // both ends included.
    const QString before = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    console->log("stamped");
    const QString after = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    console->setLogFile(QString());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray line = f.readLine();
    // The ISO form has a T and no space between date and time, so the first space ends the stamp.
    const QString stamp = QString::fromUtf8(line.left(line.indexOf(' ')));
    // 23 characters are 10 for the date, the T, 8 for the time, the dot and 3 for the
    // milliseconds. The fixed width is what lets stamps be compared as text.
    ASSERT_EQ(stamp.size(), 23) << line.constData();
    EXPECT_TRUE(QDateTime::fromString(stamp, Qt::ISODateWithMs).isValid()) << line.constData();
    // Same zone, same form: the readings order as text.
    EXPECT_LE(before, stamp);
    EXPECT_LE(stamp, after);
}

// The stamp's text is made once a second: lines on both sides of a
// change of the second each carry their own time, never the second before.
TEST_F(ConsoleSingletonTest, StampsFollowTheClockAcrossASecond)
{
    console->setLevel(ConsoleSingleton::Silent);
    ASSERT_TRUE(QDir().mkpath(home.filePath("log")));
    const QString path = home.filePath("log/seconds.log");
    ASSERT_TRUE(console->setLogFile(path));
    QList<QPair<QString, QString>> bounds; // the clock read before and after each line
    const QString first = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
    QString last = first;
    QElapsedTimer waited;
    waited.start();
    qint64 lastMs = -1;
    // The first 19 characters are the stamp down to the second, so the loop ends when the second
    // changes. The limit of 3000 ms ends it too if the clock does not move.
    while (last.left(19) == first.left(19) && waited.elapsed() < 3000) {
        const qint64 nowMs = QDateTime::currentMSecsSinceEpoch();
        if (nowMs == lastMs)
            continue; // a line a millisecond at most: about a thousand lines
        lastMs = nowMs;
        const QString before = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        console->log("line %d", int(bounds.size()));
        last = QDateTime::currentDateTime().toString(Qt::ISODateWithMs);
        bounds.append(qMakePair(before, last));
    }
    // One more line after the change. The last line of the loop may still be stamped in the old
    // second, say between readings 10.999 and 11.000, while this one has 11.000 as its lower bound
    // and so must show the new second.
    console->log("line %d", int(bounds.size()));
    bounds.append(qMakePair(last, QDateTime::currentDateTime().toString(Qt::ISODateWithMs)));
    console->setLogFile(QString());
    ASSERT_NE(last.left(19), first.left(19)) << "the clock did not move on";

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = f.readAll().split('\n');
    // One piece for each logged line, and the empty one after the last newline.
    ASSERT_EQ(lines.size(), bounds.size() + 1);
    for (int i = 0; i < bounds.size(); ++i) {
        const QString stamp = QString::fromUtf8(lines[i].left(lines[i].indexOf(' ')));
        ASSERT_EQ(stamp.size(), 23) << lines[i].constData();
        EXPECT_LE(bounds[i].first, stamp) << "line " << i;
        EXPECT_LE(stamp, bounds[i].second) << "line " << i;
    }
}

TEST_F(ConsoleSingletonTest, LinesFromSeveralThreadsAreAllKept)
{
    console->setLevel(ConsoleSingleton::Silent);
    constexpr int Threads = 4;
    constexpr int Lines = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        // The thread number is captured by value, since the loop goes on changing it while the
        // threads run.
        threads.emplace_back([this, t]() {
            for (int i = 0; i < Lines; ++i)
                console->log("thread %d line %d", t, i);
        });
    }
    // All threads must have ended before the lines are counted.
    for (std::thread& th : threads)
        th.join();
    // 4 * 200 = 800 lines. The order between threads is left open; only the number and one sample
    // line are checked.
    EXPECT_EQ(console->capturedLines().size(), Threads * Lines);
    EXPECT_TRUE(console->hasCaptured("thread 3 line 199"));
}

} // namespace
