// The laser-ready output: the reason word after document, print status,
// print error and laser status events, the ignore mask, the outputs written
// and the log lines.
#include "ConsoleCapture.h"
#include "DocBuilder.h"
#include "PrintFixture.h"

#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "print/result/LaserReadyControler.h"

namespace {

using Print::LaserReadyControler;
using Print::PrintErr;
using Print::PrintStatus;

// Every check here reads one bit word. By the values the tests expect, 1 stands for document
// ready, 2 for no print error, 4 for a good laser status and 8 for not printing. So 11 = 1 + 2 + 8
// is a ready machine without laser status reporting, and 15 is the same with a good status added.
class LaserReady : public TestSupport::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        configure(5, 0);
        // Runs after configure, so port 5 and an empty ignore mask are in place before the
        // instance exists.
        LaserReadyControler::init();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the instance goes while the base fixture it was created on is
        // still up.
        LaserReadyControler::destruct();
        PrintFixture::TearDown();
    }

public: // reachable from table rows
    //! Laser-ready output on port, the ignore mask, keep-ready-while-printing.
    static void configure(int port, int ignore, bool keepReady = false)
    {
        // Both io and line are local copies, so each has to be handed back: line into io, then io
        // into the configuration. Without the last call nothing would change. Tests also call this
        // after init to alter the rules for the running instance.
        Laser::IOConfigParams io = Laser::LaserConfig::instance()->ioConfigParams();
        Laser::IOConfigBaseParams line = io.laserReady();
        line.setPort(port);
        io.setLaserReady(line);
        io.setLaserReadyIgnore(ignore);
        io.setKeepReadyStartupPrint(keepReady);
        Laser::LaserConfig::instance()->setIOConfigParams(io);
    }

    //! A square document in print mode `printMode` and start mode `startMode`, made active.
    static Doc::Document* activate(int startMode = 0, int printMode = 0)
    {
        TestSupport::DocBuilder builder;
        builder.addSquare(0, 0, 10);
        builder.setStartMode(startMode);
        builder.setPrintMode(printMode);
        return App::Application::instance().addDocument(builder.take());
    }

    int reasons() const { return LaserReadyControler::instance()->readyReasons(); }
    //! The outputs written so far (1 on, 0 off), oldest first.
    QList<int> outputs() const
    {
        QList<int> values;
        // Reads what the fake board recorded, so a board.clear() in a test makes this list start
        // afresh.
        for (const Laser::RecordedCommand& c : board.commands("executeOutputLaserReady"))
            values << c.arg(0).toInt();
        return values;
    }
    // Gives -1 when nothing was written, which keeps "no write yet" apart from a written 0.
    int lastOutput() const { return outputs().isEmpty() ? -1 : outputs().last(); }
};

// 2 | 8 = 10: with no document yet, reason 1 is the one still lacking for 11.
TEST_F(LaserReady, StartsWithReasons2And8AndWritesNothingAtConstruction)
{
    EXPECT_EQ(reasons(), LaserReadyControler::NoPrintError | LaserReadyControler::NotPrinting);
    EXPECT_TRUE(outputs().isEmpty());
}

TEST_F(LaserReady, AStaticDocumentMakesTheOutputReadyWithoutLaserStatusReporting)
{
    TestSupport::ConsoleCapture console;
    activate(0);
    EXPECT_EQ(reasons(), 11);
    EXPECT_EQ(lastOutput(), 1) << "11 is all that is required without laser status reporting";
    EXPECT_TRUE(console.has("LaserReadyControler::updateNewDocumentListener."));
    EXPECT_TRUE(console.has("LaserReadyControler::updateActiveDocumentListener."));
    // First number is the reason, second its new state. In the next line they are the whole word
    // and the output value.
    EXPECT_TRUE(console.has("LaserReadyControler::setReadyReason:: 1,1"));
    EXPECT_TRUE(console.has("LaserReadyControler::notifyLaserReady:: 11,1"));
}

TEST_F(LaserReady, WithLaserStatusReportingTheOutputWaitsForAGoodStatus)
{
    Laser::LaserConfig::instance()->setEnableLaserStatus(true);
    activate(0);
    // The word is 11 at this point, but with reporting switched on 15 is needed, so the output is
    // written as off.
    EXPECT_EQ(lastOutput(), 0);
    Laser::LaserConfig::instance()->notifyLaserStatusListeners(true, QStringLiteral("good"));
    EXPECT_EQ(reasons(), 15);
    EXPECT_EQ(lastOutput(), 1);
    Laser::LaserConfig::instance()->notifyLaserStatusListeners(false, QStringLiteral("over temperature"));
    EXPECT_EQ(reasons(), 11);
    EXPECT_EQ(lastOutput(), 0);

    // Switched off later: the laser's reason is dropped from the word.
    Laser::LaserConfig::instance()->notifyLaserStatusListeners(true, QStringLiteral("good"));
    Laser::LaserConfig::instance()->setEnableLaserStatus(false);
    // Reason 2 is already set, so this event adds nothing itself. It makes the word be worked out
    // again, and the fall from 15 to 11 is the laser's 4 alone.
    terminal()->notifyPrintErrListeners(PrintErr::NoErr, QString());
    EXPECT_EQ(reasons(), 11);
    EXPECT_EQ(lastOutput(), 1);
}

TEST_F(LaserReady, IgnoreBit128TakesABadLaserStatusAsGood)
{
    configure(5, LaserReadyControler::IgnoreLaserStatus);
    Laser::LaserConfig::instance()->setEnableLaserStatus(true);
    activate(0);
    TestSupport::ConsoleCapture console;
    Laser::LaserConfig::instance()->notifyLaserStatusListeners(false, QStringLiteral("alarm"));
    // The log shows the status as reported, 0, although the mask then makes reason 4 count as
    // good.
    EXPECT_TRUE(console.has("LaserReadyControler::updateLaserStatusListener:: 0."));
    EXPECT_EQ(reasons(), 15);
    EXPECT_EQ(lastOutput(), 1);
}

// One way of configuring the run, with the word and output expected between Printing and Idle.
struct RunRow {
    const char* name;
    int ignore;
    bool keepReady;
    int reasonsWhilePrinting;
    int outputWhilePrinting;
};

class LaserReadyRun : public LaserReady, public ::testing::WithParamInterface<RunRow> {};

TEST_P(LaserReadyRun, ARunningRunClearsNotPrintingUnlessKeptReady)
{
    const RunRow row = GetParam();
    configure(5, row.ignore, row.keepReady);
    activate(0);
    // Takes reason 2 out of the word first, 11 to 9. Only then does the word expected while
    // printing prove that the start puts it back: a plain run must show 3, not 1.
    terminal()->notifyPrintErrListeners(PrintErr::SendDocumentErr, QString()); // cleared by the start
    TestSupport::ConsoleCapture console;
    terminal()->notifyPrintStatusListeners(PrintStatus::Printing);
    // The 3 is 1 + 2, and it is logged in every row, whether or not reason 8 is kept.
    EXPECT_TRUE(console.has("LaserReadyControler::setReadyReason:: 3,1"));
    EXPECT_EQ(reasons(), row.reasonsWhilePrinting);
    EXPECT_EQ(lastOutput(), row.outputWhilePrinting);

    // The end of the run brings reason 8 back, 3 + 8 = 11 in the plain row; the other rows never
    // lost it.
    terminal()->notifyPrintStatusListeners(PrintStatus::Idle);
    EXPECT_EQ(reasons(), 11);
    EXPECT_EQ(lastOutput(), 1);
}

// Plain drops 8 from 11, leaving 3 and an output of 0. Either the keep-ready flag or the ignore
// bit alone is enough to hold 11 and 1.
INSTANTIATE_TEST_SUITE_P(Modes, LaserReadyRun,
                         ::testing::Values(RunRow{"plain", 0, false, 3, 0},
                                           RunRow{"keepReadyWhilePrinting", 0, true, 11, 1},
                                           RunRow{"ignoreStartingRun", LaserReadyControler::IgnoreStartingRun, false,
                                                  11, 1}),
                         [](const auto& row) { return std::string(row.param.name); });

// The ignore mask has its own numbering, separate from the reason word: an ignore value of 2
// concerns one data update error, while reason 2 covers print errors as a whole.
struct ErrorRow {
    const char* name;
    int err;
    int ignore;
    bool reasonKept;
};

class LaserReadyError : public LaserReady, public ::testing::WithParamInterface<ErrorRow> {};

TEST_P(LaserReadyError, AnErrorClearsNoPrintErrorUnlessItsBitIsIgnored)
{
    const ErrorRow row = GetParam();
    configure(5, row.ignore);
    activate(0);
    // Drops the write made by the activation, so that the exact list compared below holds just
    // what the error event wrote.
    board.clear();
    terminal()->notifyPrintErrListeners(static_cast<PrintErr::Err>(row.err), QStringLiteral("text"));
    EXPECT_EQ((reasons() & LaserReadyControler::NoPrintError) != 0, row.reasonKept);
    EXPECT_EQ(outputs(), QList<int>{row.reasonKept ? 1 : 0}) << "written once per event";

    // Rows that lost the reason go from 9 back to 11; rows that kept it stay at 11.
    terminal()->notifyPrintErrListeners(PrintErr::NoErr, QString());
    EXPECT_EQ(reasons(), 11) << "no error sets it again";
}

// Each error is matched to its own ignore bit, with both speed errors sharing 16. Errors without a
// bit of their own, such as SendDocumentErr here, fall under 256: a mask of 255 has all lower bits
// set and still does not cover it.
INSTANTIATE_TEST_SUITE_P(
    Errors, LaserReadyError,
    ::testing::Values(ErrorRow{"dataUpdate1Ignored", PrintErr::DataUpdateErr1, 2, true},
                      ErrorRow{"dataUpdate1", PrintErr::DataUpdateErr1, 0, false},
                      ErrorRow{"dataUpdate1OtherBitOnly", PrintErr::DataUpdateErr1, 256, false},
                      ErrorRow{"dataUpdate2Ignored", PrintErr::DataUpdateErr2, 4, true},
                      ErrorRow{"dataUpdate4Ignored", PrintErr::DataUpdateErr4, 64, true},
                      ErrorRow{"dataUpdate4WrongBit", PrintErr::DataUpdateErr4, 4, false},
                      ErrorRow{"regionIgnored", PrintErr::PrintRegionErr, 8, true},
                      ErrorRow{"speedTooLowIgnored", PrintErr::MarkSpeedTooLow, 16, true},
                      ErrorRow{"speedTooHighIgnored", PrintErr::MarkSpeedTooHigh, 16, true},
                      ErrorRow{"speedTooHigh", PrintErr::MarkSpeedTooHigh, 8, false},
                      ErrorRow{"otherIgnored", PrintErr::SendDocumentErr, 256, true},
                      ErrorRow{"other", PrintErr::SendDocumentErr, 255, false}),
    [](const auto& row) { return std::string(row.param.name); });

TEST_F(LaserReady, TheTriggerStartModeClearsDocumentReadyUnlessIgnored)
{
    activate(1);
    EXPECT_EQ(reasons(), 10);
    EXPECT_EQ(lastOutput(), 0);
    // The new mask shows its effect with the next activation, which takes the word from 10 to 11.
    configure(5, LaserReadyControler::IgnoreStartMode);
    activate(1);
    EXPECT_EQ(reasons(), 11);
    EXPECT_EQ(lastOutput(), 1);
}

// Tried from both sides, since one alone could pass by chance. In print mode 3, start mode 0 does
// not set the reason (10 stays 10) and start mode 1 does not clear it (11 stays 11).
TEST_F(LaserReady, APrintModeOtherThanStaticLeavesDocumentReadyAsItWas)
{
    activate(1); // clears reason 1
    activate(0, 3);
    EXPECT_EQ(reasons(), 10);
    activate(0); // sets it
    activate(1, 3);
    EXPECT_EQ(reasons(), 11);
}

TEST_F(LaserReady, ClosingADocumentClearsDocumentReadyEvenWithAnotherActive)
{
    Doc::Document* first = activate(0);
    Doc::Document* second = activate(0);
    board.clear();
    TestSupport::ConsoleCapture console;
    ASSERT_TRUE(App::Application::instance().closeDocument(first));
    EXPECT_TRUE(console.has("LaserReadyControler::updateCloseDocumentListener."));
    EXPECT_EQ(reasons(), 10);
    // The order matters: the recompute still finds the second document ready and writes 1, then
    // the close handler clears reason 1 and writes 0. The output therefore ends off although a
    // ready document is open.
    EXPECT_EQ(outputs(), (QList<int>{1, 0})) << "written twice: after the recompute and after the clear";

    // The second document goes through nullptr so that activating it is a real change.
    ASSERT_TRUE(App::Application::instance().setActiveDocument(nullptr));
    ASSERT_TRUE(App::Application::instance().setActiveDocument(second));
    EXPECT_EQ(reasons(), 11) << "the next active-document event restores it";

    App::Application::instance().closeAllDocuments();
    EXPECT_EQ(reasons(), 10);
    EXPECT_EQ(lastOutput(), 0);
}

TEST_F(LaserReady, ThePreviewIsOnlyLogged)
{
    activate(0);
    // With the activation's write removed, an empty list proves that the preview wrote nothing.
    board.clear();
    TestSupport::ConsoleCapture console;
    terminal()->notifyPrintStatusListeners(PrintStatus::InfraredPreview);
    EXPECT_TRUE(console.has("LaserReadyControler::updatePrintStatusListener."));
    EXPECT_TRUE(outputs().isEmpty());
    EXPECT_EQ(reasons(), 11);
}

TEST_F(LaserReady, WithoutAPortNothingIsWrittenButTheReasonsFollow)
{
    // Port 0 replaces the port 5 from SetUp and stands for no output line; a full run then goes
    // through the reasons alone.
    configure(0, 0);
    activate(0);
    terminal()->notifyPrintStatusListeners(PrintStatus::Printing);
    terminal()->notifyPrintStatusListeners(PrintStatus::Idle);
    EXPECT_EQ(board.count("executeOutputLaserReady"), 0);
    EXPECT_EQ(reasons(), 11);
}

TEST_F(LaserReady, ACopyTakesTheReasonWordAndListensToNothing)
{
    activate(0);
    {
        // The copy lives in an inner scope so that its destructor runs before the Idle event. If
        // that destructor unregistered the instance, the word would stay at 3 below.
        LaserReadyControler copy(*LaserReadyControler::instance());
        EXPECT_EQ(copy.readyReasons(), 11);
        terminal()->notifyPrintStatusListeners(PrintStatus::Printing);
        EXPECT_EQ(copy.readyReasons(), 11) << "the copy is not registered";
        EXPECT_EQ(reasons(), 3);
    }
    terminal()->notifyPrintStatusListeners(PrintStatus::Idle);
    EXPECT_EQ(reasons(), 11) << "the copy's end leaves the instance registered";
}

} // namespace
