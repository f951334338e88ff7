// Starting through the marking API: the translation of print errors into
// start results, the wait for the delayed error, the start delay, marking
// one entity and marking with placements.
#include "QuorvelFixture.h"

#include "DocBuilder.h"
#include "EventLoop.h"
#include "app/Application.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/DocTransformData.h"
#include "doc/Storage.h"
#include "print/document/OuterMarkData.h"
#include "print/terminal/PrintTerminal.h"

namespace QuorvelTest {
namespace {

using Print::PrintErr;

// Tests and API meet in the run values of this shared instance: a test sets ioForbidMarkLock to
// force a refusal, then reads outerMark, transform or transformCount to see what the start left
// behind.
Core::Settings* settings() { return Core::Settings::instance(); }

// The error is a plain int so that a row can also hold a number outside the enum, such as 99. The
// name becomes part of the gtest name, so it must be unique and consist of letters, digits or
// underscores.
struct TranslationRow {
    const char* name;
    int err;
    int result;
};

class StartResultTest : public ::testing::TestWithParam<TranslationRow> {};

// Calls the static translation alone, so these rows need neither a document nor an initialised
// API.
TEST_P(StartResultTest, TranslatesThePrintError)
{
    EXPECT_EQ(Quorvel::MarkApi::startResultFor(GetParam().err), GetParam().result);
}

// Results 2 to 17 each belong to one error. An error without an entry of its own falls back to 1,
// as InfraredRefused, SendDocumentErr and 99 do, so a caller cannot tell these apart by the
// result.
INSTANTIATE_TEST_SUITE_P(
    Errors, StartResultTest,
    ::testing::Values(TranslationRow{"noErr", PrintErr::NoErr, 0},
                      TranslationRow{"noPrintObject", PrintErr::NoPrintObject, 2},
                      TranslationRow{"noPrintData", PrintErr::NoPrintData, 3},
                      TranslationRow{"startPrintRefused", PrintErr::StartPrintRefused, 4},
                      TranslationRow{"stopPrintRefused", PrintErr::StopPrintRefused, 5},
                      TranslationRow{"dataUpdateErr1", PrintErr::DataUpdateErr1, 6},
                      TranslationRow{"dataUpdateErr2", PrintErr::DataUpdateErr2, 7},
                      TranslationRow{"dataUpdateErr4", PrintErr::DataUpdateErr4, 8},
                      TranslationRow{"printRegionErr", PrintErr::PrintRegionErr, 9},
                      TranslationRow{"markSpeedTooLow", PrintErr::MarkSpeedTooLow, 10},
                      TranslationRow{"markSpeedTooHigh", PrintErr::MarkSpeedTooHigh, 11},
                      TranslationRow{"ioForbidMark", PrintErr::IOForbidMark, 12},
                      TranslationRow{"multiPieceForbidden", PrintErr::MultiPieceForbidden, 13},
                      TranslationRow{"pwmFreqOutOfRange", PrintErr::PWMFreqOutOfRange, 14},
                      TranslationRow{"analogSpecErr", PrintErr::AnalogSpecErr, 15},
                      TranslationRow{"outerKeyTriggerIOErr", PrintErr::OuterKeyTriggerIOErr, 16},
                      TranslationRow{"runFileLocked", PrintErr::RunFileLocked, 17},
                      TranslationRow{"infraredRefusedHasNoEntry", PrintErr::InfraredRefused, 1},
                      TranslationRow{"sendDocumentErrHasNoEntry", PrintErr::SendDocumentErr, 1},
                      TranslationRow{"unknownValue", 99, 1}),
    [](const auto& row) { return std::string(row.param.name); });

class MarkApiStart : public QuorvelFixture {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
        // A fatal failure here keeps gtest from running the test body, so no test starts marking
        // on an API that failed to initialise.
        ASSERT_EQ(api.init(), 0);
    }

public: // reachable from table rows that arrange a case
    //! A document of one 10 mm square named "square" and a text named "label".
    Doc::Document* activateSquare()
    {
        TestSupport::DocBuilder builder;
        builder.addSquare(0, 0, 10)->setName(QStringLiteral("square"));
        builder.addText(QStringLiteral("AB"))->setName(QStringLiteral("label"));
        return activate(builder);
    }

    Doc::Document* activateEmpty()
    {
        TestSupport::DocBuilder builder;
        return activate(builder);
    }

protected:
    // Reads the delay back from the document's own print mode data, so a test sees what a start
    // stored there.
    int startDelay(Doc::Document* document) const
    {
        return document->storage()->queryDocObjectDirect()->printModeData().staticParams().startDelayTime();
    }

    // Polls the terminal's status, because a test should not take a successful stopPrint as proof
    // that the terminal is idle already.
    bool waitIdle()
    {
        return TestSupport::waitUntil(
            [] { return Print::PrintTerminal::instance()->printStatus() == Print::PrintStatus::Idle; }, 2000);
    }
};

// The table is built before any fixture exists, so a row carries its preparation as a function,
// which the test body calls with the live fixture.
struct StartRow {
    const char* name;
    std::function<void(MarkApiStart&)> arrange;
    int result;
};

// MarkApiStart already brings the gtest Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class StartRefusalTest : public MarkApiStart, public ::testing::WithParamInterface<StartRow> {};

TEST_P(StartRefusalTest, AnswersWithTheReportedError)
{
    GetParam().arrange(*this);
    EXPECT_EQ(api.startMark(), GetParam().result);
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, StartRefusalTest,
    ::testing::Values(
        // The controller refuses without a code: nothing arrives in the wait.
        StartRow{"noActiveDocumentReportsNothing", [](MarkApiStart&) {}, 1},
        StartRow{"emptyDocument", [](MarkApiStart& fixture) { fixture.activateEmpty(); }, 2},
        StartRow{"inputForbidsMarking",
                 [](MarkApiStart& fixture) {
                     fixture.activateSquare();
                     Core::Settings::instance()->setRunValue(Core::RunValue::ioForbidMarkLock, true);
                 },
                 12},
        // Reported 20 ms after the refusal, inside the wait.
        StartRow{"pwmFrequencyOutOfRange",
                 [](MarkApiStart& fixture) {
                     fixture.activateSquare();
                     // The parameters are changed in local objects, so both setters are needed:
                     // fiber goes back into driver, and driver back into the configuration. With a
                     // maximum of 5000 Hz below the layers' 20 kHz, the start reports
                     // PWMFreqOutOfRange, which translates to 14.
                     Laser::LaserDriverParams driver = Laser::LaserConfig::instance()->laserDriverParams();
                     Laser::FiberLaserParams fiber = driver.fiberParams();
                     fiber.setMaxPwmFrequency(5000); // layers mark at 20 kHz
                     driver.setFiberParams(fiber);
                     Laser::LaserConfig::instance()->setLaserDriverParams(driver);
                 },
                 14},
        StartRow{"started", [](MarkApiStart& fixture) { fixture.activateSquare(); }, 0}),
    [](const auto& row) { return std::string(row.param.name); });

// The delay is read between the two starts, so the successful one cannot be what wrote it. The
// second start then shows that a refusal does not block a later one once the lock is cleared.
TEST_F(MarkApiStart, StartDelayIsWrittenIntoTheDocumentAlsoWhenRefused)
{
    Doc::Document* document = activateSquare();
    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, true);
    EXPECT_EQ(api.startMark(), 12);
    EXPECT_EQ(startDelay(document), 10);
    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, false);
    EXPECT_EQ(api.startMark(), 0);
    // Checked without a wait: when startMark returns 0, the terminal must already be printing.
    EXPECT_EQ(Print::PrintTerminal::instance()->printStatus(), Print::PrintStatus::Printing);
}

// The refused start comes first, so the name found at the end can only stem from the second call.
TEST_F(MarkApiStart, MarkingOneEntityLeavesItsNameOnSuccessAndAnEmptyFilterOnRefusal)
{
    activateSquare();
    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, true);
    EXPECT_EQ(api.startMarkEntity(QStringLiteral("label")), 12);
    bool ok = false;
    Print::OuterMarkData data = Print::OuterMarkData::fromVariant(settings()->runValue(Core::RunValue::outerMark), &ok);
    // Checked apart from the value, so that a failed conversion cannot pass for an empty filter.
    ASSERT_TRUE(ok);
    EXPECT_EQ(data, Print::OuterMarkData()) << "cleared after the refusal";

    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, false);
    EXPECT_EQ(api.startMarkEntity(QStringLiteral("label")), 0);
    data = Print::OuterMarkData::fromVariant(settings()->runValue(Core::RunValue::outerMark), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(data.names(), QStringList{QStringLiteral("label")});
}

// Parallel lists: index i of all three together describes one placement.
struct ListsRow {
    const char* name;
    QList<double> x, y, rotation;
};

class TransformListsTest : public MarkApiStart, public ::testing::WithParamInterface<ListsRow> {};

TEST_P(TransformListsTest, UnequalOrEmptyListsAreRefusedAndWriteNothing)
{
    activateSquare();
    const ListsRow row = GetParam();
    // Drops what was recorded during the setup, so that the check for no commands below covers the
    // refused call alone.
    board.clear();
    EXPECT_EQ(api.startTransformMarkDoc(row.x, row.y, row.rotation), 1);
    // Asks for the key itself, since an empty list stored under it would already be a write.
    EXPECT_FALSE(settings()->hasRunValue(Core::RunValue::transform));
    EXPECT_TRUE(board.commands().isEmpty());
}

// Equal lengths are not enough: allEmpty has 0, 0 and 0 entries and is still refused with 1. The
// other rows have lengths 2, 2, 3 and 2, 1, 2, so a mismatch is caught in a longer as well as in a
// shorter list.
INSTANTIATE_TEST_SUITE_P(Lists, TransformListsTest,
                         ::testing::Values(ListsRow{"rotationLonger", {1, 2}, {1, 2}, {0, 0, 0}},
                                           ListsRow{"yShorter", {1, 2}, {1}, {0, 0}},
                                           ListsRow{"allEmpty", {}, {}, {}}),
                         [](const auto& row) { return std::string(row.param.name); });

// The second placement takes index 1 of each list, x 20, y 6 and rotation 90, and so becomes
// offset (20, 6) turned by 90. Its values differ from each other, so swapped lists would show.
TEST_F(MarkApiStart, PlacementsStayForTheNextStartWhenRefusedAndAreConsumedByARun)
{
    activateSquare();
    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, true);
    EXPECT_EQ(api.startTransformMarkDoc({5, 20}, {5, 6}, {0, 90}), 12);
    const auto placements = settings()->runValue(Core::RunValue::transform).value<QList<Doc::DocTransformData>>();
    ASSERT_EQ(placements.size(), 2);
    EXPECT_EQ(placements[1].offset(), QPointF(20, 6));
    EXPECT_EQ(placements[1].rotation(), 90.0);

    settings()->setRunValue(Core::RunValue::ioForbidMarkLock, false);
    EXPECT_EQ(api.startTransformMarkDoc({5, 20}, {5, 6}, {0, 90}), 0);
    EXPECT_TRUE(settings()->runValue(Core::RunValue::transform).value<QList<Doc::DocTransformData>>().isEmpty())
        << "the print document took the placements";
    // The count outlives the list: two placements were given, and 2 is still there after the list
    // has been emptied.
    EXPECT_EQ(settings()->runValue(Core::RunValue::transformCount).toInt(), 2);
}

// The refusal has to be tried first, while no document is active. After the stop the status is
// polled until it is idle, not compared at once.
TEST_F(MarkApiStart, PreviewStartsAndStops)
{
    EXPECT_EQ(api.startInfraredPreview(), 1) << "no document: refused without a code";
    activateSquare();
    EXPECT_EQ(api.startInfraredPreview(), 0);
    EXPECT_EQ(Print::PrintTerminal::instance()->printStatus(), Print::PrintStatus::InfraredPreview);
    EXPECT_TRUE(api.stopPrint());
    EXPECT_TRUE(waitIdle());
}

} // namespace
} // namespace QuorvelTest
