/*
 * Checks the print controller from outside: the life of its single instance, its listener
 * registries and veto chains, the error text they leave, delayed errors, the status and the stop
 * command. The small listeners below record what reaches them or give a fixed answer, and the
 * tests compare those records with the controller's state. They live on the test's stack while the
 * registries hold their addresses, so a test that registers one also removes it before it ends.
 * The last part needs no controller and checks how status bits become an error code.
 */
#include "PrintFixture.h"
#include "EventLoop.h"

using namespace Print;
using TestSupport::PrintFixture;
using TestSupport::runDueCalls;
using TestSupport::waitUntil;

namespace {

// Keeps repeated statuses as separate entries, so a test can count notifications as well as check
// their order.
struct StatusRecorder : PrintStatusListener {
    QList<PrintStatus::Status> seen;
    void updatePrintStatusListener(PrintStatus::Status s) override { seen.append(s); }
};

struct ErrRecorder : PrintErrListener {
    QList<QPair<PrintErr::Err, QString>> seen;
    // Runs inside the notification, after the error is recorded, so a test can look at the
    // controller while it is still notifying.
    std::function<void()> during;
    void updatePrintErrListener(PrintErr::Err e, const QString& text) override
    {
        seen.append({e, text});
        if (during)
            during();
    }
};

// Gives a fixed answer and reason. Several of them can share one log, which then shows who was
// asked and in what order; the log is not owned and must outlive the listener.
struct Veto : PreparePrintListener {
    Veto(bool answer, QString reason, QStringList* log, QString name)
        : answer(answer), reason(std::move(reason)), log(log), name(std::move(name)) {}
    // The name is logged before the answer is given, so a refusing listener appears in the log
    // too.
    bool updatePreparePrintListener() override { log->append(name); return answer; }
    QString refuseReason() const override { return reason; }
    bool answer;
    QString reason;
    QStringList* log;
    QString name;
};

struct StopVeto : PrepareStopPrintListener {
    bool updatePrepareStopPrintListener() override { return false; }
    QString refuseReason() const override { return "busy"; }
};

struct PreProcess : PreProcessPrintListener {
    bool updatePreProcessPrintListener() override { return false; }
    QString refuseReason() const override { return "no material"; }
};

struct OuterStart : PrintOuterStartListener {
    explicit OuterStart(bool take) : take(take) {}
    // Writes through the pointer without a check and writes false as well as true. The controller
    // therefore has to pass a valid flag even when its own caller gave null, and one listener's
    // false must not wipe out another's true.
    void updatePrintOuterStartListener(bool* handled) override { ++calls; *handled = take; }
    bool take;
    int calls = 0;
};

class PrintTerminalCore : public PrintFixture {};

TEST(PrintTerminalLifecycle, InstanceFollowsInitAndDestruct)
{
    // The full fixture is not used: the singleton must be absent before init.
    EXPECT_EQ(PrintTerminal::instance(), nullptr);
    PrintTerminal::destruct(); // harmless without an instance
    EXPECT_EQ(PrintTerminal::instance(), nullptr);
}

TEST_F(PrintTerminalCore, InitialStateAndDestructTwice)
{
    ASSERT_NE(terminal(), nullptr);
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    EXPECT_EQ(terminal()->extendAxisStatus(), ExtendAxisStatus::Idle);
    EXPECT_EQ(terminal()->printDocument(), nullptr);
    EXPECT_TRUE(terminal()->infraredPreviewEntities().isEmpty());
    // The fixture's instance is destructed here and a second time below, where nothing is left to
    // destruct.
    PrintTerminal::destruct();
    EXPECT_EQ(PrintTerminal::instance(), nullptr);
    PrintTerminal::destruct();
    PrintTerminal::init(); // TearDown destructs again
}

// A second init keeps the controller: a second one would register with the
// result manager and the board beside the first, and the first would leak.
TEST_F(PrintTerminalCore, ASecondInitKeepsTheOneInstance)
{
    PrintTerminal* first = terminal();
    PrintTerminal::init();
    EXPECT_EQ(PrintTerminal::instance(), first);
}

TEST_F(PrintTerminalCore, RegistriesIgnoreNullAndDuplicatesAndRemoveAll)
{
    StatusRecorder a, b;
    terminal()->addPrintStatusListener(&a);
    terminal()->addPrintStatusListener(&a);
    terminal()->addPrintStatusListener(nullptr);
    terminal()->addPrintStatusListener(&b);
    terminal()->removePrintStatusListener(nullptr);
    // a was added twice and must still hear this once; the null entry must not be called.
    terminal()->notifyPrintStatusListeners(PrintStatus::Printing);
    EXPECT_EQ(a.seen.size(), 1);
    EXPECT_EQ(b.seen.size(), 1);

    terminal()->removePrintStatusListener(&a);
    terminal()->removePrintStatusListener(&a); // absent: nothing happens
    terminal()->notifyPrintStatusListeners(PrintStatus::Idle);
    EXPECT_EQ(a.seen.size(), 1);
    // b heard both statuses, while a stayed at one after its removal.
    EXPECT_EQ(b.seen.size(), 2);
    terminal()->removePrintStatusListener(&b);
}

TEST_F(PrintTerminalCore, PrependedVetoIsAskedFirstAndStopsTheChain)
{
    QStringList asked;
    Veto later(false, "later says no", &asked, "later");
    Veto first(false, "first says no", &asked, "first");
    terminal()->addPreparePrintListener(&later);
    // Registered second but put in front, so it must be asked before the other one. Its refusal
    // ends the chain: the log holds one name, and the error text is the reason of the listener
    // that refused.
    terminal()->prependPreparePrintListener(&first);
    EXPECT_FALSE(terminal()->notifyPreparePrintListeners());
    EXPECT_EQ(asked, QStringList{"first"});
    EXPECT_EQ(terminal()->errorText(), "first says no");
    terminal()->removePreparePrintListener(&first);
    terminal()->removePreparePrintListener(&later);
}

TEST_F(PrintTerminalCore, VetoChainsWithoutListenersAgree)
{
    EXPECT_TRUE(terminal()->notifyPreparePrintListeners());
    EXPECT_TRUE(terminal()->notifyPrepareStartPrintListeners());
    EXPECT_TRUE(terminal()->notifyPrepareStopPrintListeners());
    EXPECT_TRUE(terminal()->notifyPrepareUpdateNextListener());
    EXPECT_TRUE(terminal()->notifyPrepareInfraredListeners(1));
    // The cast names the overload that takes a document; the call above uses the one that takes a
    // number.
    EXPECT_TRUE(terminal()->notifyPrepareInfraredListeners(static_cast<PrintDocument*>(nullptr)));
    QList<int> ids{1, 2};
    EXPECT_TRUE(terminal()->notifyPrintNextCountListener(&ids));
    // This chain answers with a reason instead of a bool, so an empty string means that nobody
    // refused.
    EXPECT_EQ(terminal()->notifyPreProcessPrintListener(), QString());
}

TEST_F(PrintTerminalCore, ErrorTextClearingDiffersPerChain)
{
    QStringList asked;
    Veto no(false, "refused", &asked, "no");
    StopVeto stopNo;
    terminal()->addPreparePrintListener(&no);
    // Plants "refused" as the error text. The steps that follow depend on their order, because
    // each looks at what the chains before it left there.
    ASSERT_FALSE(terminal()->notifyPreparePrintListeners());
    terminal()->removePreparePrintListener(&no);

    // The stop chain keeps an older text when everybody agrees...
    EXPECT_TRUE(terminal()->notifyPrepareStopPrintListeners());
    EXPECT_EQ(terminal()->errorText(), "refused");
    // ...and the pre-process chain returns its reason without touching it.
    PreProcess pre;
    terminal()->addPreProcessPrintListener(&pre);
    EXPECT_EQ(terminal()->notifyPreProcessPrintListener(), "no material");
    EXPECT_EQ(terminal()->errorText(), "refused");
    terminal()->removePreProcessPrintListener(&pre);

    terminal()->addPrepareStopPrintListener(&stopNo);
    EXPECT_FALSE(terminal()->notifyPrepareStopPrintListeners());
    EXPECT_EQ(terminal()->errorText(), "busy");
    terminal()->removePrepareStopPrintListener(&stopNo);

    // Start and prepare chains clear it first.
    EXPECT_TRUE(terminal()->notifyPrepareStartPrintListeners());
    EXPECT_EQ(terminal()->errorText(), QString());
}

TEST_F(PrintTerminalCore, OuterStartListenersEachGetTheirOwnFlag)
{
    OuterStart takes(true), declines(false);
    terminal()->addPrintOuterStartListener(&takes);
    terminal()->addPrintOuterStartListener(&declines);
    // Both listeners are still called when the caller wants no answer, as the two counts show.
    terminal()->notifyPrintOuterStartListener(nullptr); // writes nothing
    EXPECT_EQ(takes.calls, 1);
    EXPECT_EQ(declines.calls, 1);

    bool handled = false;
    // takes answers true and declines, called after it, answers false. The result stays true
    // because the answers are combined and the last one does not simply win.
    terminal()->notifyPrintOuterStartListener(&handled);
    EXPECT_TRUE(handled);

    terminal()->removePrintOuterStartListener(&takes);
    handled = true; // never set back to false
    terminal()->notifyPrintOuterStartListener(&handled);
    EXPECT_TRUE(handled);
    terminal()->removePrintOuterStartListener(&declines);
}

TEST_F(PrintTerminalCore, ListenerAddedDuringNotificationIsVisitedInTheSamePass)
{
    StatusRecorder late;
    struct Adder : PrintStatusListener {
        PrintStatusListener* toAdd = nullptr;
        void updatePrintStatusListener(PrintStatus::Status) override
        {
            // A local struct cannot use the fixture's terminal(), so it goes through the single
            // instance.
            PrintTerminal::instance()->addPrintStatusListener(toAdd);
        }
    } adder;
    adder.toAdd = &late;
    terminal()->addPrintStatusListener(&adder);
    // late joins behind adder while adder is being called, so the same pass reaches it and it
    // records one status.
    terminal()->notifyPrintStatusListeners(PrintStatus::Printing);
    EXPECT_EQ(late.seen.size(), 1);
    terminal()->removePrintStatusListener(&adder);
    terminal()->removePrintStatusListener(&late);
}

TEST_F(PrintTerminalCore, AsyncErrorsReportTheCodeStoredLast)
{
    ErrRecorder errors;
    terminal()->addPrintErrListener(&errors);
    terminal()->asyncNotifyPrintErrListeners(PrintErr::SetPrintCountErr);
    // Two reports are now pending but only the newer code is kept. It is read when a report is
    // delivered, so both deliver StartMarkErr and SetPrintCountErr is not seen.
    terminal()->asyncNotifyPrintErrListeners(PrintErr::StartMarkErr);
    EXPECT_TRUE(errors.seen.isEmpty()); // never reported from inside the failing call
    ASSERT_TRUE(waitUntil([&] { return errors.seen.size() == 2; }));
    EXPECT_EQ(errors.seen.at(0).first, PrintErr::StartMarkErr);
    EXPECT_EQ(errors.seen.at(1).first, PrintErr::StartMarkErr);
    // Lets further due calls run, to show that no third report follows the two.
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_EQ(errors.seen.size(), 2);
    terminal()->removePrintErrListener(&errors);
}

TEST_F(PrintTerminalCore, NotifyingErrorBlocksStartButNotPreview)
{
    ASSERT_NE(App::Application::instance().newDocument(), nullptr);
    ASSERT_TRUE(terminal()->canStartPrint());
    ErrRecorder errors;
    // Both start as the opposite of what is expected, so the test also fails if the callback does
    // not run.
    bool startDuring = true, previewDuring = false;
    errors.during = [&] {
        startDuring = terminal()->canStartPrint();
        previewDuring = terminal()->canStartInfraredPreview();
    };
    terminal()->addPrintErrListener(&errors);
    terminal()->notifyPrintErrListeners(PrintErr::NoPrintObject, "x");
    EXPECT_FALSE(startDuring);
    EXPECT_TRUE(previewDuring);
    EXPECT_TRUE(terminal()->canStartPrint());
    // The mark set for the time of the notification has to be gone afterwards, or starting would
    // stay blocked.
    EXPECT_FALSE(Core::Settings::instance()->runValue("Print/NotifyingErr").toBool());
    terminal()->removePrintErrListener(&errors);
}

TEST_F(PrintTerminalCore, CanStartNeedsIdleAndADocument)
{
    EXPECT_FALSE(terminal()->canStartPrint());
    EXPECT_FALSE(terminal()->canStartInfraredPreview());
    ASSERT_NE(App::Application::instance().newDocument(), nullptr);
    EXPECT_TRUE(terminal()->canStartPrint());
    // The document is still there, so the refusals below come from the status alone.
    terminal()->setPrintStatus(PrintStatus::Printing);
    EXPECT_FALSE(terminal()->canStartPrint());
    EXPECT_FALSE(terminal()->canStartInfraredPreview());
}

TEST_F(PrintTerminalCore, SetPrintStatusWritesTheRunValueOnlyForIdleAndPrinting)
{
    Core::Settings* settings = Core::Settings::instance();
    StatusRecorder status;
    terminal()->addPrintStatusListener(&status);
    terminal()->setPrintStatus(PrintStatus::Printing);
    EXPECT_EQ(settings->runValue("PrintStatus").toInt(), 1);
    terminal()->setPrintStatus(PrintStatus::InfraredPreview);
    // The preview leaves the value at the 1 that Printing wrote; only Idle takes it back to 0.
    EXPECT_EQ(settings->runValue("PrintStatus").toInt(), 1);
    terminal()->setPrintStatus(PrintStatus::Idle);
    terminal()->setPrintStatus(PrintStatus::Idle); // notifies even without a change
    EXPECT_EQ(settings->runValue("PrintStatus").toInt(), 0);
    EXPECT_EQ(status.seen, (QList<PrintStatus::Status>{PrintStatus::Printing, PrintStatus::InfraredPreview,
                                                        PrintStatus::Idle, PrintStatus::Idle}));
    terminal()->removePrintStatusListener(&status);
}

TEST_F(PrintTerminalCore, ExecuteStopCmdSwitchesMarkingOffAndTouchesNoState)
{
    // Set by hand, so that the check below can show that the stop command leaves the status alone.
    terminal()->setPrintStatus(PrintStatus::Printing);
    EXPECT_TRUE(terminal()->executeStopCmd());
    ASSERT_FALSE(board.commands().isEmpty());
    EXPECT_EQ(board.commands().last().name(), "executeSwitchMark");
    EXPECT_EQ(board.commands().last().args(), (QVariantList{0, true}));
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Printing);
    // With the command refused by the board, the failure must come back as the return value.
    board.refuse("executeSwitchMark");
    EXPECT_FALSE(terminal()->executeStopCmd());
}

struct UpdateErrRow {
    const char* name;
    // Bits 1, 2, 4 and 8 may be combined; a row with two bits shows which one decides the code.
    int status;
    PrintErr::Err expected;
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const UpdateErrRow& row, std::ostream* os) { *os << row.name; }


class FromUpdateErr : public ::testing::TestWithParam<UpdateErrRow> {};

// The pairs fix the order 4, 1, 2, 8: 4 | 1 gives the code of 4, 1 | 2 that of 1, and 2 | 8 that
// of 2.
TEST_P(FromUpdateErr, MapsRecorderBitsInPriorityOrder)
{
    EXPECT_EQ(PrintErr::fromUpdateStatus(GetParam().status), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Bits, FromUpdateErr,
    ::testing::Values(
        UpdateErrRow{"none", 0, PrintErr::NoErr},
        UpdateErrRow{"serial_end", 1, PrintErr::DataUpdateErr1},
        UpdateErrRow{"random_code", 2, PrintErr::DataUpdateErr2},
        UpdateErrRow{"data_file", 4, PrintErr::DataUpdateErr4},
        UpdateErrRow{"not_printable", 8, PrintErr::NoPrintData},
        UpdateErrRow{"file_beats_serial", 4 | 1, PrintErr::DataUpdateErr4},
        UpdateErrRow{"random_beats_unprintable", 2 | 8, PrintErr::DataUpdateErr2},
        UpdateErrRow{"serial_beats_random", 1 | 2, PrintErr::DataUpdateErr1}),
    [](const ::testing::TestParamInfo<UpdateErrRow>& row) { return std::string(row.param.name); });

} // namespace
