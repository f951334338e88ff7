// Whole print runs on the simulated board: the controller, the suppliers, the
// generator thread and the board thread together.
#include "DocBuilder.h"
#include "EventLoop.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "laser/sim/SimBoard.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QFileInfo>
#include <QSet>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Print;
using TestSupport::spinFor;
using TestSupport::waitUntil;

namespace {

struct RunWatcher : PrintCounterListener, PrintContentListener, PrintErrListener {
    int marks = 0;
    QStringList texts;    // content of the serial text, one per mark
    QList<PrintErr::Err> errors;
    void updatePrintCounterListener(int count) override { marks += count; }
    void updatePrintContentListener(const QList<QPair<int, QVariant>>& contents) override
    {
        if (!contents.isEmpty())
            texts.append(contents.first().second.toString());
    }
    void updatePrintErrListener(PrintErr::Err err, const QString&) override { errors.append(err); }
};

class PrintRun : public ::testing::Test {
public:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
        Core::Settings::instance()->setRunValue(Core::RunValue::lenRegion, 100.0);
        Core::ConsoleSingleton::instance()->startCapture();
        Laser::LaserConfig::instance()->resetToDefaults();
        board.setTimeFactor(0.0);
        Laser::CmdExecuteWin::setBoard(&board);
        App::Application::init();
        PrintResultManager::init();
        PrintTerminal::init();
        HistoryRecordManager::init();
        PrintResultManager::instance()->addPrintCounterListener(&watcher);
        PrintTerminal::instance()->addPrintContentListener(&watcher);
        PrintTerminal::instance()->addPrintErrListener(&watcher);
    }

    void TearDown() override
    {
        if (PrintTerminal::instance()->printStatus() == PrintStatus::Printing)
            stopAndWaitIdle();
        PrintResultManager::instance()->removePrintCounterListener(&watcher);
        HistoryRecordManager::destruct();
        PrintTerminal::destruct();
        PrintResultManager::destruct();
        App::Application::destruct();
        board.waitIdle();
        Laser::CmdExecuteWin::setBoard(nullptr);
        Core::ConsoleSingleton::instance()->stopCapture();
    }

    //! A serial text and a DataMatrix of the same serial, saved to a file and
    //! opened as the active document.
    Doc::Document* openSerialPlate(int startMode, int total)
    {
        TestSupport::DocBuilder builder;
        builder.addLayer("L0");
        builder.addSerialText("SN", 1, 1, 9999, 4, false);
        QSharedPointer<Doc::BarcodeEntity> code = builder.addBarcode("SN0001", Doc::BarcodeEntity::DataMatrix, 0.5);
        QList<Doc::VariableSegment> segments{Doc::VariableSegment::fixed("SN"),
                                             Doc::VariableSegment::serial(1, 1, 9999, 4, false)};
        code->setContent(Doc::VariableText(segments));
        code->rebuild();
        builder.setStartMode(startMode);
        builder.setPrintMode(0);
        builder.setPrintTotal(total);
        std::unique_ptr<Doc::Document> doc = builder.take();
        path = home.filePath("plate.vxdoc");
        EXPECT_TRUE(doc->saveAs(path));
        App::Application::instance().addDocument(std::move(doc));
        return App::Application::instance().activateDocument();
    }

    //! A stop asked while the board thread is sending the next document is
    //! refused and retried 10 ms later; true once the run is idle.
    bool stopAndWaitIdle()
    {
        PrintTerminal* terminal = PrintTerminal::instance();
        terminal->stopPrint();
        return waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 2000);
    }

    QTemporaryDir home;
    Laser::Sim::SimBoard board;
    RunWatcher watcher;
    QString path;
};

struct ModeRow {
    const char* name;
    int startMode;
    bool triggers;
};

void PrintTo(const ModeRow& row, std::ostream* os) { *os << row.name; }

class MarkTwenty : public PrintRun, public ::testing::WithParamInterface<ModeRow> {};

TEST_P(MarkTwenty, SerialAdvancesOncePerMarkAndIsSavedAtStop)
{
    const ModeRow& row = GetParam();
    const int marks = 20;
    openSerialPlate(row.startMode, row.triggers ? 0 : marks);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();

    if (row.triggers) {
        for (int i = 1; i <= marks; ++i) {
            ASSERT_TRUE(waitUntil([&] { return board.state().piecesHeld > 0; }, 5000)) << "mark " << i;
            board.trigger();
            ASSERT_TRUE(waitUntil([&] { return watcher.marks >= i; }, 5000)) << "mark " << i;
        }
    } else {
        ASSERT_TRUE(waitUntil([&] { return watcher.marks >= marks; }, 20000));
    }
    spinFor(50);
    ASSERT_TRUE(stopAndWaitIdle());

    EXPECT_EQ(watcher.marks, marks);
    ASSERT_EQ(watcher.texts.size(), marks);
    for (int i = 0; i < marks; ++i)
        EXPECT_EQ(watcher.texts.at(i), QString("SN%1").arg(i + 1, 4, 10, QChar('0'))) << "mark " << i + 1;
    EXPECT_TRUE(watcher.errors.isEmpty());
    EXPECT_EQ(board.statistics().piecesRefused, 0);
    EXPECT_EQ(board.statistics().formatErrors, 0);

    // The saved document continues where marking stopped.
    QString error;
    std::unique_ptr<Doc::Document> saved = Doc::Document::open(path, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    QSharedPointer<Doc::Entity> text = saved->storage()->queryEntity(saved->storage()->queryInfiniteDrawEntities().first());
    EXPECT_EQ(text->contentText(), QString("SN%1").arg(marks + 1, 4, 10, QChar('0')));
}

INSTANTIATE_TEST_SUITE_P(StartModes, MarkTwenty,
    ::testing::Values(ModeRow{"continuous", 2, false}, ModeRow{"trigger", 1, true}),
    [](const ::testing::TestParamInfo<ModeRow>& row) { return std::string(row.param.name); });

// A content listener that asks for a stop while the counter handler holds
// the lock: the stop is refused there and happens 10 ms later.
TEST_F(PrintRun, StopFromInsideTheCounterHandlerIsRetried)
{
    struct Stopper : PrintContentListener {
        bool answer = true;
        int calls = 0;
        void updatePrintContentListener(const QList<QPair<int, QVariant>>&) override
        {
            if (calls++ == 0)
                answer = PrintTerminal::instance()->stopPrint();
        }
    } stopper;
    openSerialPlate(2, 0);
    PrintTerminal* terminal = PrintTerminal::instance();
    terminal->addPrintContentListener(&stopper);
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return stopper.calls > 0; }, 5000));
    EXPECT_FALSE(stopper.answer);
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("PrintTerminal::stopPrint:: lock to stop print error."));
    EXPECT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 2000));
    terminal->removePrintContentListener(&stopper);
}

TEST_F(PrintRun, BoardThatAskedInVainGetsTheNextCopyAtOnce)
{
    // The board asks right after taking a piece and otherwise only once a
    // minute: each next copy is made after that request found nothing, so
    // the run goes on only if the copy is sent as soon as it is queued.
    board.setRequestPeriodMs(60000);
    const int marks = 20;
    openSerialPlate(0, marks);
    ASSERT_TRUE(PrintTerminal::instance()->startPrint());
    ASSERT_TRUE(waitUntil([&] { return watcher.marks >= marks; }, 10000));
    EXPECT_EQ(QSet<QString>(watcher.texts.begin(), watcher.texts.end()).size(), marks);
    EXPECT_TRUE(watcher.errors.isEmpty());
}

// The send gate (the progress journal's write of the mark just reported):
// once it says no, the board gets no further copy and the run stops.
struct GateRow {
    const char* name;
    int refuseAtMark; //!< the mark whose gate says no (0: never)
    int marks;        //!< the marks the board makes
};

void PrintTo(const GateRow& row, std::ostream* os) { *os << row.name; }

class SendGate : public PrintRun, public ::testing::WithParamInterface<GateRow> {};

TEST_P(SendGate, ARefusalHoldsTheNextCopyBackAndStops)
{
    const GateRow& row = GetParam();
    openSerialPlate(2, 6);
    PrintTerminal* terminal = PrintTerminal::instance();
    int asked = 0;
    terminal->run().setSendGate([&] { return ++asked != row.refuseAtMark; });
    ASSERT_TRUE(terminal->startPrint());
    // A refusal stops the run by itself; after six marks the test stops it.
    // Once idle, no further mark can come.
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle || watcher.marks >= 6; }, 10000));
    const bool idle = terminal->printStatus() == PrintStatus::Idle || stopAndWaitIdle();
    terminal->run().setSendGate(nullptr);
    ASSERT_TRUE(idle);
    EXPECT_EQ(watcher.marks, row.marks);
    // The first piece at the start, then one copy per mark the gate let go.
    EXPECT_EQ(board.statistics().piecesAccepted, row.marks);
}

INSTANTIATE_TEST_SUITE_P(Gates, SendGate,
    ::testing::Values(GateRow{"alwaysYes", 0, 6}, GateRow{"noAfterTheFirstMark", 1, 1},
                      GateRow{"noAfterTheThirdMark", 3, 3}),
    [](const ::testing::TestParamInfo<GateRow>& row) { return std::string(row.param.name); });

// The journal's write of a mark is waited for before anyone hears of the
// mark: a kill after the history's "marked" line or a report to a client must
// find the mark in the journal, or the next run marks the content again.
TEST_F(PrintRun, TheGateIsAskedBeforeTheMarksContentIsReported)
{
    openSerialPlate(2, 6);
    PrintTerminal* terminal = PrintTerminal::instance();
    QList<int> reportedWhenAsked;
    terminal->run().setSendGate([&] {
        reportedWhenAsked << watcher.texts.size();
        return reportedWhenAsked.size() < 4;
    });
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle || watcher.marks >= 6; }, 10000));
    const bool idle = terminal->printStatus() == PrintStatus::Idle || stopAndWaitIdle();
    terminal->run().setSendGate(nullptr);
    ASSERT_TRUE(idle);
    // Asked at mark k, the watcher had heard of the k-1 marks before it only;
    // the mark whose write failed is still reported (the board made it).
    EXPECT_EQ(reportedWhenAsked, (QList<int>{0, 1, 2, 3}));
    EXPECT_EQ(watcher.texts.size(), 4);
}

// Many marks through every thread: no count is lost, no serial repeats.
TEST_F(PrintRun, ThousandMarksLoseNoCount)
{
    const int marks = 1000;
    openSerialPlate(2, marks);
    ASSERT_TRUE(PrintTerminal::instance()->startPrint());
    ASSERT_TRUE(waitUntil([&] { return watcher.marks >= marks; }, 240000));
    spinFor(50);
    EXPECT_EQ(watcher.marks, marks);
    EXPECT_EQ(watcher.texts.size(), marks);
    EXPECT_EQ(QSet<QString>(watcher.texts.begin(), watcher.texts.end()).size(), marks);
    EXPECT_TRUE(watcher.errors.isEmpty());
}

// The run's own account: its number, its count, the contents of the part
// marked last and of the next, the finished count the document keeps, and
// its document locked from the start to the stop.
TEST_F(PrintRun, TheRunKeepsItsCountItsContentsAndItsFileUntilTheStop)
{
    const int marks = 5;
    Doc::Document* document = openSerialPlate(2, marks);
    PrintTerminal* terminal = PrintTerminal::instance();
    auto& run = terminal->run();
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    EXPECT_EQ(run.runNumber(), 1);
    EXPECT_EQ(run.lockedFiles(), QStringList{QFileInfo(path).absoluteFilePath()});
    EXPECT_TRUE(QFileInfo::exists(path + ".lock"));

    ASSERT_TRUE(waitUntil([&] { return watcher.marks >= marks; }, 20000));
    EXPECT_EQ(run.marksCounted(), marks);
    EXPECT_EQ(document->storage()->queryDocObjectDirect()->printCountData().finishedCount(), marks);
    ASSERT_FALSE(run.currentContents().isEmpty());
    EXPECT_EQ(run.currentContents().first().second.toString(), QString("SN0005"));
    ASSERT_FALSE(run.nextContents().isEmpty());
    EXPECT_EQ(run.nextContents().first().second.toString(), QString("SN0006"));

    ASSERT_TRUE(stopAndWaitIdle());
    EXPECT_TRUE(run.lockedFiles().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path + ".lock"));
    QString error;
    std::unique_ptr<Doc::Document> saved = Doc::Document::open(path, &error);
    ASSERT_TRUE(saved) << error.toStdString();
    EXPECT_EQ(saved->storage()->queryDocObjectDirect()->printCountData().finishedCount(), marks);

    ASSERT_TRUE(terminal->startPrint());
    EXPECT_EQ(run.runNumber(), 2);
    EXPECT_EQ(run.marksCounted(), 0);
}

} // namespace
