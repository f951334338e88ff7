// Admission checks of a print start and the board steps before the first
// piece: each refusal with its code (reported 20 ms later) and log line.
#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "laser/LaserConfig.h"

#include <functional>

using namespace Print;
using TestSupport::runDueCalls;
using TestSupport::waitUntil;

namespace {

// Keeps each report in order of arrival, so a test can check how many came, with which code and
// text, and also that none had come by the time startPrint returned.
struct ErrRecorder : PrintErrListener {
    QList<QPair<PrintErr::Err, QString>> seen;
    void updatePrintErrListener(PrintErr::Err e, const QString& text) override { seen.append({e, text}); }
};

// Refuses at the first of the two listener stages. The row start_listener_refuses expects its
// reason, "door open", unchanged as the text of the error report.
struct StartVeto : PrepareStartPrintListener {
    bool updatePrepareStartPrintListener() override { return false; }
    QString refuseReason() const override { return "door open"; }
};

// Refuses at the second listener stage. Both stages report StartPrintRefused, so the log line
// ("start err 2." here) and the reason text are what tell them apart.
struct PrepareVeto : PreparePrintListener {
    bool updatePreparePrintListener() override { return false; }
    QString refuseReason() const override { return "duplicate content"; }
};

// Fixture for the start checks. The terminal is given the addresses of the listener members, so
// each one registered has to be removed before the fixture is destroyed.
class PrintStart : public TestSupport::PrintFixture {
protected:
    void SetUp() override
    {
        PrintFixture::SetUp();
        terminal()->addPrintErrListener(&errors);
    }
    // Removes all three listeners, although the vetoes are registered only by the rows that need
    // them. This comes before the base teardown, while the listener members still exist.
    void TearDown() override
    {
        terminal()->removePrintErrListener(&errors);
        terminal()->removePrepareStartPrintListener(&startVeto);
        terminal()->removePreparePrintListener(&prepareVeto);
        PrintFixture::TearDown();
    }

public: // reachable from the table rows
    //! A document of one square on one layer, made active.
    Doc::Document* openSquare()
    {
        layerID = builder.addLayer("L0");
        builder.addSquare(0, 0, 10);
        // The builder gives its document away here, so later changes must go through the returned
        // pointer; the builder itself has already gone on to a new, empty document.
        return App::Application::instance().addDocument(builder.take());
    }

    // Takes the first entry of the layer list, so the document must have at least one layer.
    // openSquare provides exactly one.
    QSharedPointer<Doc::Layer> firstLayer(Doc::Document* doc)
    {
        return doc->storage()->queryLayer(doc->storage()->queryInfiniteDrawLayers().first());
    }

    // Changes a copy of the layer's parameters and stores it back. Without setMarkParams the layer
    // would keep its old speed, and starting from the existing values leaves its other parameters
    // as they were.
    void setLayerSpeed(Doc::Document* doc, double speed)
    {
        QSharedPointer<Doc::Layer> layer = firstLayer(doc);
        Laser::MarkParams params = layer->markParams();
        params.setMarkingSpeed(speed);
        layer->setMarkParams(params);
    }

    TestSupport::DocBuilder builder;
    int layerID = -1;
    ErrRecorder errors;
    StartVeto startVeto;
    PrepareVeto prepareVeto;
};

// One refusal case. arrange runs once the square document is active and just before startPrint, so
// it can spoil a single condition of a start that is otherwise prepared. A null log or text skips
// that check, while code -1 demands that no report arrives at all.
struct StartRow {
    const char* name;
    std::function<void(PrintStart*, Doc::Document*)> arrange;
    int code;           // -1: no error report
    const char* log;    // expected log line, or null
    const char* text;   // expected error text, or null
};

// Names the row in test listings instead of dumping its bytes.
void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }


class StartRefusals : public PrintStart, public ::testing::WithParamInterface<StartRow> {};

TEST_P(StartRefusals, RefusesWithItsCode)
{
    // Common course of all rows: open the square, spoil one condition, start, then look at the
    // answer, the delayed report, the log and the board.
    const StartRow& row = GetParam();
    Doc::Document* doc = openSquare();
    row.arrange(this, doc);
    EXPECT_FALSE(terminal()->startPrint());
    EXPECT_EQ(terminal()->printStatus(), PrintStatus::Idle);
    EXPECT_TRUE(errors.seen.isEmpty()); // never from inside the call
    if (row.code < 0) {
        // A silent row has to wait out the delay: at 40 ms a report due after 20 ms would have
        // arrived and would fail the next check.
        ASSERT_TRUE(runDueCalls(40)); // past the 20 ms report
        EXPECT_TRUE(errors.seen.isEmpty());
    } else {
        ASSERT_TRUE(waitUntil([&] { return !errors.seen.isEmpty(); }));
        // Runs what is still due after the first report, so that a second one would show up in the
        // count below.
        ASSERT_TRUE(runDueCalls());
        ASSERT_EQ(errors.seen.size(), 1);
        EXPECT_EQ(errors.seen.first().first, row.code);
        if (row.text) {
            EXPECT_EQ(errors.seen.first().second, QString(row.text));
        }
    }
    if (row.log) {
        EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured(row.log)) << row.log;
    }
    // Whichever step refused, marking must not have been switched on, even in rows where the board
    // had already received other commands.
    EXPECT_EQ(board.count("executeSwitchMark"), 0);
}

// The lambdas capture nothing and reach the test only through their arguments, which is why the
// fixture's helpers and members are public. A row with code -1 and a log line is a refusal that is
// logged but not reported.
const StartRow kStartRows[] = {
    {"shut_down", [](PrintStart*, Doc::Document*) { Core::Settings::instance()->setRunValue("isShutDown", true); },
     -1, nullptr, nullptr},
    {"io_forbid",
     [](PrintStart*, Doc::Document*) { Core::Settings::instance()->setRunValue("Print/IOForbidMarkLock", true); },
     PrintErr::IOForbidMark, "PrintTerminal::startPrint:: io forbid mark.", nullptr},
    {"laser_status_bad",
     [](PrintStart*, Doc::Document*) {
         // Both values are set: the status check is enabled and the status is made bad. The
         // refusal leaves a log line but no error report.
         Laser::LaserConfig::instance()->setEnableLaserStatus(true);
         Core::Settings::instance()->setRunValue("LaserStatus/statusOK", false);
     },
     -1, "PrintTerminal::startPrint::check laser status error.", nullptr},
    {"start_listener_refuses",
     [](PrintStart* t, Doc::Document*) { t->terminal()->addPrepareStartPrintListener(&t->startVeto); },
     PrintErr::StartPrintRefused, "PrintTerminal::startPrint:: start err.", "door open"},
    {"pwm_below_range",
     [](PrintStart* t, Doc::Document* doc) {
         // The driver's range is given in Hz, 20000 to 80000, while the layer's frequency and the
         // error text use kHz, hence 20(kHz) and 80(kHz) in the expected text.
         Laser::LaserDriverParams driver;
         driver.setDriverType(0);
         Laser::FiberLaserParams fiber;
         fiber.setMinPwmFrequency(20000);
         fiber.setMaxPwmFrequency(80000);
         driver.setFiberParams(fiber);
         Laser::LaserConfig::instance()->setLaserDriverParams(driver);
         QSharedPointer<Doc::Layer> layer = t->firstLayer(doc);
         Laser::MarkParams params = layer->markParams();
         // 19.9999 kHz is 19999.9 Hz, just below the minimum of 20000. The expected text shows
         // 19.999, cut after three decimals; rounding would give 20 and make the value look equal
         // to the limit.
         params.setFrequency(19.9999);
         layer->setMarkParams(params);
     },
     PrintErr::PWMFreqOutOfRange, "PrintTerminal::startPrint::check pwm frequency error.", "0,19.999(kHz),20(kHz),80(kHz)"},
    {"unknown_driver_has_empty_range",
     [](PrintStart*, Doc::Document*) {
         // For driver type 3 the reported range is 0 to 0, so even the 20 kHz of the untouched
         // layer lies outside it. No log line is compared in this row.
         Laser::LaserDriverParams driver;
         driver.setDriverType(3);
         Laser::LaserConfig::instance()->setLaserDriverParams(driver);
     },
     PrintErr::PWMFreqOutOfRange, nullptr, "0,20(kHz),0(kHz),0(kHz)"},
    {"nothing_to_mark",
     [](PrintStart* t, Doc::Document* doc) { t->firstLayer(doc)->setCloseMark(true); },
     PrintErr::NoPrintObject, "PrintTerminal::startPrint:: no print object.", nullptr},
    {"prepare_listener_refuses",
     [](PrintStart* t, Doc::Document*) { t->terminal()->addPreparePrintListener(&t->prepareVeto); },
     PrintErr::StartPrintRefused, "PrintTerminal::startPrint:: start err 2.", "duplicate content"},
    {"analog_power_refused",
     [](PrintStart* t, Doc::Document*) {
         // Driver type 4 is set together with a board that refuses the analog command, so the
         // report comes from the board's answer and not from a check of the document.
         Laser::LaserDriverParams driver;
         driver.setDriverType(4);
         Laser::LaserConfig::instance()->setLaserDriverParams(driver);
         t->board.refuse("executeAnalogSpecProcess");
     },
     PrintErr::AnalogSpecErr, "PrintTerminal::startPrint:: initial analog power err.", nullptr},
    {"print_count_refused", [](PrintStart* t, Doc::Document*) { t->board.refuse("executeSetPrintCount"); },
     PrintErr::SetPrintCountErr, nullptr, nullptr},
    {"print_mode_refused", [](PrintStart* t, Doc::Document*) { t->board.refuse("executeSetPrintMode"); },
     PrintErr::SetPrintModeErr, nullptr, nullptr},
    {"speed_below_minimum", [](PrintStart* t, Doc::Document* doc) { t->setLayerSpeed(doc, 0.5); },
     PrintErr::MarkSpeedTooLow, nullptr, nullptr},
    {"speed_above_maximum", [](PrintStart* t, Doc::Document* doc) { t->setLayerSpeed(doc, 10001); },
     PrintErr::MarkSpeedTooHigh, nullptr, nullptr},
    {"beyond_region",
     [](PrintStart*, Doc::Document*) { Core::Settings::instance()->setRunValue("LenRegion", 5.0); },
     PrintErr::PrintRegionErr, nullptr, nullptr},
};

// The row name becomes part of the test name, so names must be unique and use only letters, digits
// and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Rows, StartRefusals, ::testing::ValuesIn(kStartRows),
                         [](const ::testing::TestParamInfo<StartRow>& row) { return std::string(row.param.name); });

// Without an active document the start is refused before anything reaches the board. The log line
// is the only trace, and the 40 ms wait makes sure that no delayed report follows.
TEST_F(PrintStart, WithoutDocumentNothingIsReported)
{
    EXPECT_FALSE(terminal()->startPrint());
    ASSERT_TRUE(runDueCalls(40));
    EXPECT_TRUE(errors.seen.isEmpty());
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("PrintTerminal::startPrint::can not start print."));
    EXPECT_EQ(board.commands().size(), 0);
}

TEST_F(PrintStart, SerialAtItsEndRefusesWithTheRecorderCode)
{
    builder.addLayer("L0");
    // Start 6 with step 1 and end 5 is past the end from the beginning, and resetAtEnd is false,
    // so the number may not return to its start value.
    builder.addSerialText("SN", 6, 1, 5, 3, false); // already past its end
    App::Application::instance().addDocument(builder.take());
    EXPECT_FALSE(terminal()->startPrint());
    ASSERT_TRUE(waitUntil([&] { return !errors.seen.isEmpty(); }));
    ASSERT_EQ(errors.seen.size(), 1);
    EXPECT_EQ(errors.seen.first().first, PrintErr::DataUpdateErr1);
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->hasCaptured("PrintTerminal::startPrint:: check update end err."));
}

// The maximum is inclusive: with the limit set to 800, a layer speed of 800 must not report
// MarkSpeedTooHigh. The test concerns this code alone and leaves the result of startPrint open.
TEST_F(PrintStart, SpeedBoundsThemselvesPassAndLayerIsCheckedBeforeFill)
{
    Doc::Document* doc = openSquare();
    Core::Settings::instance()->setValue("MarkControl/maxMarkSpeed", 800);
    setLayerSpeed(doc, 800);
    terminal()->startPrint();
    // Reports come after the call, so the list is looked at only once their delay has passed.
    ASSERT_TRUE(runDueCalls(40));
    for (const auto& e : errors.seen)
        EXPECT_NE(e.first, PrintErr::MarkSpeedTooHigh);
}

// Uses the same LenRegion of 5 that makes the row beyond_region fail, since the square is 10 wide.
// With the ignore value set as well, PrintRegionErr must not be reported.
TEST_F(PrintStart, RegionCheckIgnoredByRunValue)
{
    openSquare();
    Core::Settings::instance()->setRunValue("LenRegion", 5.0);
    Core::Settings::instance()->setRunValue("printRegionCheckIgnore", true);
    terminal()->startPrint();
    ASSERT_TRUE(runDueCalls(40));
    for (const auto& e : errors.seen)
        EXPECT_NE(e.first, PrintErr::PrintRegionErr);
}

} // namespace
