// The start steps that need the first piece: board refusals after the data
// was generated, the standalone decision and what a successful start leaves.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "laser/IOConfigParams.h"
#include "print/data/PrintDataManager.h"
#include "print/document/PrintDocument.h"
#include "print/result/PrintResultManager.h"
#include "core/spiral/SpiralMarkData.h"
#include "laser/sim/FlatPieceReader.h"

#include <functional>

using namespace Print;
using TestSupport::runDueCalls;
using TestSupport::waitUntil;

namespace {

struct Counts : PrintCounterListener {
    QList<int> seen;
    void updatePrintCounterListener(int count) override { seen.append(count); }
};

//! A board so fast that the first mark is finished, and reported, before
//! switching marking on returns.
struct FastBoard : Laser::RecordingBoard {
    bool switchMark(int on, bool standalone) override
    {
        // The base board goes first, so the command is recorded and a configured refusal still
        // counts. The result is injected only for an accepted switch to 1, which keeps a stop from
        // producing a count.
        const bool ok = Laser::RecordingBoard::switchMark(on, standalone);
        if (ok && on == 1) {
            Laser::PrintResultData first;
            first.setPrintCount(1);
            injectResult(first);
        }
        return ok;
    }
};

struct ErrRecorder : PrintErrListener {
    QList<PrintErr::Err> seen;
    void updatePrintErrListener(PrintErr::Err e, const QString&) override { seen.append(e); }
};

//! Cuts every print document into pieces of a few records.
struct TinyPieces : PrintDocumentProcessListener {
    void updatePrintDocumentProcessListener(PrintDocument* document) override { document->setMaxPointCount(2); }
};

// Base for the tests that start with a real document. It leaves opening the document to each test,
// because the start mode and the content decide which start steps are taken.
class StartWithData : public TestSupport::PrintFixture {
public:
    void SetUp() override
    {
        PrintFixture::SetUp();
        terminal()->addPrintErrListener(&errors);
    }
    void TearDown() override
    {
        terminal()->removePrintErrListener(&errors);
        // Taken off here for every test, so those that add tiny need not remove it themselves,
        // even when an assertion ends them early.
        terminal()->removePrintDocProcessListener(&tiny);
        PrintFixture::TearDown();
    }

    //! Two squares (or a serial text and a square), start mode as given.
    Doc::Document* open(int startMode, bool serial = false)
    {
        builder.addLayer("L0");
        if (serial)
            builder.addSerialText("SN", 1, 1, 999, 3, false);
        else
            builder.addSquare(0, 0, 10);
        // The second square is added in both variants, so the content is never a single entity.
        // With TinyPieces this is enough to split the document into several pieces.
        builder.addSquare(-20, -20, 5);
        builder.setStartMode(startMode);
        std::unique_ptr<Doc::Document> doc = builder.take();
        // A successful start stores this path under Print/document, where a test compares it with
        // the document's own path.
        doc->setFilePath(home.filePath("doc.vxdoc"));
        // The application takes over ownership. The returned pointer is only for looking at the
        // document and must not be deleted.
        return App::Application::instance().addDocument(std::move(doc));
    }

    TestSupport::DocBuilder builder;
    ErrRecorder errors;
    TinyPieces tiny;
};

// One way for a start to fail. A null refused leaves the board accepting everything, and an empty
// arrange means no extra preparation. The code is held as an int and cast back to the error type
// for the comparison.
struct BoardRow {
    const char* name;
    int startMode;
    const char* refused;
    std::function<void(StartWithData*)> arrange;
    int code;
};

// GoogleTest finds this by argument lookup and prints the row's name in failure messages instead
// of its raw bytes.
void PrintTo(const BoardRow& row, std::ostream* os) { *os << row.name; }

class BoardRefusals : public StartWithData, public ::testing::WithParamInterface<BoardRow> {};

TEST_P(BoardRefusals, ReportTheirCodeAndLeaveTheTerminalIdle)
{
    const BoardRow& row = GetParam();
    open(row.startMode);
    if (row.refused)
        board.refuse(row.refused);
    if (row.arrange)
        row.arrange(this);
    EXPECT_FALSE(terminal()->startPrint());
    // startPrint() returns false at once, but the error arrives through the event loop. After the
    // first one the loop is run again, so a second report would make the list longer and fail the
    // comparison.
    ASSERT_TRUE(waitUntil([&] { return !errors.seen.isEmpty(); }));
    ASSERT_TRUE(runDueCalls());
    EXPECT_EQ(errors.seen, QList<PrintErr::Err>{static_cast<PrintErr::Err>(row.code)});
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
}

// Each row reaches a different step: the first three let the board refuse one command, and the
// last makes no command fail but splits the document in start mode 4, which allows one piece only.
const BoardRow kBoardRows[] = {
    {"send_refused", 0, "executeSendDocument", nullptr, PrintErr::SendDocumentErr},
    {"trigger_input_refused", 1, "executeIOConfig", nullptr, PrintErr::OuterKeyTriggerIOErr},
    {"switch_mark_refused", 2, "executeSwitchMark", nullptr, PrintErr::StartMarkErr},
    {"repeat_mode_needs_one_piece", 4, nullptr,
     [](StartWithData* t) { t->terminal()->addPrintDocProcessListener(&t->tiny); }, PrintErr::MultiPieceForbidden},
};

// The row names become part of the test names, so they may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Rows, BoardRefusals, ::testing::ValuesIn(kBoardRows),
                         [](const ::testing::TestParamInfo<BoardRow>& row) { return std::string(row.param.name); });

TEST_F(StartWithData, RefusedMarkingInTriggerModeMovesTheStartKeyBack)
{
    open(1);
    Laser::IOConfigParams io;
    Laser::IOConfigBaseParams key;
    // Port 3 is an arbitrary mark to follow. The start moves it from keyPressStartMark to
    // startMark, and the refused marking must move it back.
    key.setPort(3);
    io.setKeyPressStartMark(key);
    Laser::LaserConfig::instance()->setIOConfigParams(io);
    board.refuse("executeSwitchMark");

    EXPECT_FALSE(terminal()->startPrint());
    const QList<Laser::RecordedCommand> configs = board.commands("executeIOConfig");
    // Exactly two configurations are expected: one that hands the key to the trigger and one that
    // undoes it. In each of them the field the port has left equals a default-constructed value,
    // so the port is never set in both places.
    ASSERT_EQ(configs.size(), 2);
    const auto toTrigger = configs.at(0).arg(0).value<Laser::IOConfigParams>();
    const auto back = configs.at(1).arg(0).value<Laser::IOConfigParams>();
    EXPECT_EQ(toTrigger.startMark().port(), 3);
    EXPECT_EQ(toTrigger.keyPressStartMark(), Laser::IOConfigBaseParams());
    EXPECT_EQ(back.keyPressStartMark().port(), 3);
    EXPECT_EQ(back.startMark(), Laser::IOConfigBaseParams());
    ASSERT_TRUE(waitUntil([&] { return !errors.seen.isEmpty(); }));
    EXPECT_EQ(errors.seen, QList<PrintErr::Err>{PrintErr::StartMarkErr});
}

// A combination of start mode and content, with the standalone flag the board should then receive.
struct StandaloneRow {
    const char* name;
    int startMode;
    bool serial;
    bool expected;
};

void PrintTo(const StandaloneRow& row, std::ostream* os) { *os << row.name; }

class Standalone : public StartWithData, public ::testing::WithParamInterface<StandaloneRow> {};

TEST_P(Standalone, BoardMarksOnItsOwnOnlyForFixedSinglePieceContent)
{
    open(GetParam().startMode, GetParam().serial);
    ASSERT_TRUE(terminal()->startPrint());
    // The first argument of the switch command is on or off, the second tells the board whether it
    // marks on its own.
    const Laser::RecordedCommand on = board.lastCommand("executeSwitchMark");
    EXPECT_EQ(on.arg(0).toInt(), 1);
    EXPECT_EQ(on.arg(1).toBool(), GetParam().expected);
}

// The first two rows differ only in start mode and both allow standalone marking. The serial row
// keeps mode 2 but has changing text, and the last row keeps fixed content but uses mode 0; either
// difference alone turns the flag off.
INSTANTIATE_TEST_SUITE_P(Rows, Standalone,
    ::testing::Values(StandaloneRow{"continuous_fixed", 2, false, true},
                      StandaloneRow{"trigger_fixed", 1, false, true},
                      StandaloneRow{"continuous_serial", 2, true, false},
                      StandaloneRow{"immediate_fixed", 0, false, false}),
    [](const ::testing::TestParamInfo<StandaloneRow>& row) { return std::string(row.param.name); });

TEST_F(StartWithData, SuccessfulStartSendsTheFirstPieceAndRecordsTheDocument)
{
    Doc::Document* doc = open(0);
    // Set to true beforehand so that the false read after the start shows that the start itself
    // cleared it.
    Core::Settings::instance()->setValue("Print/beginLastDocument", true);
    ASSERT_TRUE(terminal()->startPrint());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
    EXPECT_EQ(Core::Settings::instance()->runValue("PrintStatus").toInt(), 1);
    EXPECT_EQ(board.sentDocuments().size(), 1);
    EXPECT_EQ(Core::Settings::instance()->value("Print/document").toString(), doc->filePath());
    EXPECT_FALSE(Core::Settings::instance()->value("Print/beginLastDocument").toBool());
    // Gives a late error report the chance to arrive; without it the empty list would prove
    // nothing.
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_TRUE(errors.seen.isEmpty());
}

TEST_F(StartWithData, LowDelayBufferLimitsPiecesInTriggerMode)
{
    open(1);
    // Set after the document is opened but before the start, since the limit is applied to the
    // print document that startPrint() builds.
    Core::Settings::instance()->setValue("Print/lowDelayBuffer", true);
    ASSERT_TRUE(terminal()->startPrint());
    EXPECT_EQ(terminal()->printDocument()->maxPointCount(), 2500);
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("PrintTerminal::startPrint:: print document use max point 2500"));
}

TEST_F(StartWithData, StopWhileIdleSwitchesOffAndNotifiesIdle)
{
    struct Status : PrintStatusListener {
        QList<PrintStatus::Status> seen;
        void updatePrintStatusListener(PrintStatus::Status s) override { seen.append(s); }
    } status;
    terminal()->addPrintStatusListener(&status);
    // No document is open and nothing runs, yet the stop succeeds, sends the off command and tells
    // the status listeners Idle although the status did not change.
    EXPECT_TRUE(terminal()->stopPrint());
    EXPECT_EQ(status.seen, QList<PrintStatus::Status>{PrintStatus::Idle});
    EXPECT_EQ(board.lastCommand("executeSwitchMark").args(), (QVariantList{0, true}));
    terminal()->removePrintStatusListener(&status);
}

TEST_F(StartWithData, StopRefusalsLeaveTheRunAsItWas)
{
    open(1);
    ASSERT_TRUE(terminal()->startPrint());

    // In start mode 1 a stop also has to give the start key back. If the board refuses that, the
    // stop fails with the IO error and not with StopMarkErr.
    board.refuse("executeIOConfig"); // the start key cannot be moved back
    EXPECT_FALSE(terminal()->stopPrint());
    ASSERT_TRUE(waitUntil([&] { return !errors.seen.isEmpty(); }));
    EXPECT_EQ(errors.seen, QList<PrintErr::Err>{PrintErr::OuterKeyTriggerIOErr});
    // The first refusal is lifted before the second is set, so the next stop fails at switching
    // marking off. Each failed stop adds one error, and the run stays in Printing so that it can
    // be stopped again.
    board.refuse("executeIOConfig", false);
    board.refuse("executeSwitchMark");
    EXPECT_FALSE(terminal()->stopPrint());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
    ASSERT_TRUE(waitUntil([&] { return errors.seen.size() == 2; }));
    EXPECT_EQ(errors.seen.last(), PrintErr::StopMarkErr);

    // With nothing refused any more the same call succeeds, which shows that the two failed
    // attempts left the run in a state that can still be ended.
    board.acceptAll();
    EXPECT_TRUE(terminal()->stopPrint());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
}

// The result comes in while startPrint() is still inside its switch command. It must neither get
// lost nor be counted twice, so the listener sees the single value 1.
TEST_F(StartWithData, FirstMarkFinishedWhileMarkingIsSwitchedOnIsCounted)
{
    FastBoard fast;
    Laser::CmdExecuteWin::setBoard(&fast);
    Counts counts;
    results()->addPrintCounterListener(&counts);
    open(2);
    EXPECT_TRUE(terminal()->startPrint());
    EXPECT_TRUE(waitUntil([&] { return !counts.seen.isEmpty(); }));
    EXPECT_EQ(counts.seen, QList<int>{1});
    results()->removePrintCounterListener(&counts);
    // The board in use points at a local object, so the usual one has to be put back before the
    // function ends. The checks above are all EXPECT, which do not return early and so cannot skip
    // this line.
    Laser::CmdExecuteWin::setBoard(&board);
}

// The preview of a rectangle may be shown while a run goes on; the board's
// counts meanwhile reach no counter listener.
TEST_F(StartWithData, NoCountIsDeliveredDuringTheRedLightPreview)
{
    Counts counts;
    results()->addPrintCounterListener(&counts);
    open(2);
    ASSERT_TRUE(terminal()->startPrint());
    // The rectangle overload is used because it accepts a running print. It changes the status
    // from Printing to InfraredPreview, and that is the state in which the result is injected.
    ASSERT_TRUE(terminal()->startInfraredPreview(QRectF(0, 0, 10, 10)));
    ASSERT_EQ(terminal()->printStatus(), PrintStatus::InfraredPreview);
    Laser::PrintResultData marked;
    marked.setPrintCount(1);
    board.injectResult(marked);
    // Lets a queued delivery happen before the check; otherwise the list could be empty simply
    // because the event loop had not run.
    ASSERT_TRUE(runDueCalls());
    EXPECT_TRUE(counts.seen.isEmpty());
    results()->removePrintCounterListener(&counts);
}

TEST_F(StartWithData, StartWithoutResultManagerIsRefusedWithALogLine)
{
    open(0);
    terminal()->removePrintErrListener(&errors);
    // Destroys the shared result manager, so results() is not used after this point in the test.
    // The start must notice its absence before it switches marking on, which is why no switch
    // command may be recorded.
    PrintResultManager::destruct();
    EXPECT_FALSE(terminal()->startPrint());
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("PrintTerminal::startPrint:: no print result manager."));
    EXPECT_EQ(board.count("executeSwitchMark"), 0);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
}

} // namespace

TEST_F(StartWithData, ALaterPieceTheBoardKeepsRefusingEndsTheRunWithTheRefusalCode)
{
    open(0);
    terminal()->addPrintDocProcessListener(&tiny); // several pieces per mark
    ASSERT_TRUE(terminal()->startPrint());
    // Makes sure there is a later piece at all. With a single piece the refusal set below would
    // not be met by a next piece.
    ASSERT_TRUE(terminal()->printDataManager()->isDocumentSplit());
    // Refused only after the start, so the first piece was accepted and the failure belongs to a
    // following one.
    board.refuse("executeSendDocument");
    // The board asks for the next piece again and again, as it does every few milliseconds.
    const bool ended = waitUntil(
        [&] {
            // Every poll sends another request, so the refusal repeats until the terminal gives
            // up. Both the idle status and the error are awaited, because they need not show up in
            // the same pass.
            board.injectDocumentRequest(Laser::DocumentSerialNumber());
            return terminal()->printStatus() == PrintStatus::Idle && errors.seen.contains(PrintErr::SendDocumentErr);
        },
        5000);
    EXPECT_TRUE(ended) << "sends refused: " << board.count("executeSendDocument");
    EXPECT_EQ(errors.seen.value(0), PrintErr::SendDocumentErr);
}

TEST_F(StartWithData, APassingRefusalOfALaterPieceLeavesTheRunGoing)
{
    open(0);
    terminal()->addPrintDocProcessListener(&tiny);
    ASSERT_TRUE(terminal()->startPrint());
    board.refuse("executeSendDocument");
    board.injectDocumentRequest(Laser::DocumentSerialNumber());
    // Only one request meets the refusal; the next one is accepted. Together with the test before,
    // this shows that the run ends on lasting refusal and not on the first one.
    board.refuse("executeSendDocument", false);
    board.injectDocumentRequest(Laser::DocumentSerialNumber());
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
    EXPECT_TRUE(errors.seen.isEmpty());
}

TEST_F(StartWithData, ALaterPieceOutsideTheFieldIsNeverSentAndEndsTheRun)
{
    // The first pieces lie inside; the last entity's wobble reaches beyond
    // the field, which its outline does not show.
    builder.addLayer("inside");
    builder.addSquare(0, 0, 10);
    builder.addSquare(-20, -20, 5);
    // The returned index ties the last square to its own layer, so the wobble applies to that
    // square and the first two are marked without it.
    const int wobbly = builder.addLayer("wobble");
    SpiralMark::SpiralMarkData spiral;
    spiral.setEnable(true);
    spiral.setDiameter(5.0);
    spiral.setCentreDist(0.5);
    builder.layer(wobbly)->setSpiralMarkData(spiral);
    // The square runs from 45 to 49.8 mm, just inside the 50 mm half width of the field. The
    // remaining 0.2 mm is too little for a wobble of 5 mm diameter, so the start accepts the
    // outline and only the generated piece lies outside.
    builder.addSquare(45, 45, 4.8, wobbly);
    std::unique_ptr<Doc::Document> doc = builder.take();
    doc->setFilePath(home.filePath("doc.vxdoc"));
    App::Application::instance().addDocument(std::move(doc));
    terminal()->addPrintDocProcessListener(&tiny);
    ASSERT_TRUE(terminal()->startPrint());
    // Remembers how many pieces the start itself sent, so the check below can begin with the last
    // of those and cover everything sent afterwards.
    const int sentAtStart = board.sentDocuments().size();
    const bool ended = waitUntil(
        [&] {
            board.injectDocumentRequest(Laser::DocumentSerialNumber());
            return terminal()->printStatus() == PrintStatus::Idle && !errors.seen.isEmpty();
        },
        5000);
    ASSERT_TRUE(ended);
    EXPECT_EQ(errors.seen.value(0), PrintErr::PrintRegionErr);
    // Only pieces inside the field went out.
    for (const QByteArray& piece : board.sentDocuments().mid(sentAtStart - 1)) {
        const Laser::Sim::FlatPieceReader reader(piece);
        ASSERT_TRUE(reader.isValid());
        for (const Laser::Sim::FlatSegmentInfo& segment : reader.piece().segments) {
            for (const Laser::Sim::FlatRecordInfo& record : segment.records) {
                // Only these records are compared, by their x and y. The larger of the two
                // absolute values covers both axes and all four sides: 50 mm at 500 dots per mm is
                // 25000 dots.
                if (QStringList{"JumpTo", "MarkTo", "MarkPoint", "DotTo"}.contains(record.name())) {
                    EXPECT_LE(std::max(std::abs(int(record.x())), std::abs(int(record.y()))), 25000);
                }
            }
        }
    }
}
