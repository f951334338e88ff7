// The marking API answers the history's duplicate question itself: a content
// already recorded is refused at the start and before every further mark,
// unless "HistoryRecord/allowDuplicates" is on; a skip still skips.
#include "QuorvelFixture.h"

#include "../print/history/HistoryFiles.h"

#include "DocBuilder.h"
#include "EventLoop.h"
#include "core/HistoryRecordData.h"
#include "core/Settings.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "print/history/HistoryRecorder.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

namespace QuorvelTest {
namespace {

// Runs serial marks against a history file that already holds one of their contents and checks the
// answer the API gives by itself. The fixture creates the record file, and openSerial activates a
// serial text that records into it and checks duplicates. One suite meets the recorded content at
// the start, the other at the second mark, which it reaches by sending the counter notifications
// itself. The last test covers a start that is refused after its record was written.
Core::Settings* settings() { return Core::Settings::instance(); }
Print::PrintTerminal* terminal() { return Print::PrintTerminal::instance(); }

class MarkApiHistory : public QuorvelFixture {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
        ASSERT_EQ(api.init(), 0);
        ASSERT_TRUE(Print::HistoryRecorder::makeRecordFile(db));
    }

    //! A serial SN0001.. in start mode 2 that records into db and checks duplicates.
    void openSerial(bool skip)
    {
        // With skip the serial moves past recorded contents, with at most 10 tries configured;
        // without it a recorded content is left to the duplicate check, which refuses or lets it
        // pass.
        TestSupport::DocBuilder builder;
        QSharedPointer<Doc::TextEntity> serial = builder.addSerialText("SN", 1, 1, 9999, 4, false);
        Core::HistoryRecordData history;
        history.setEnable(true);
        history.setDuplicateCheck(true);
        history.setSkipDuplicated(skip);
        history.setTrySkipDuplicatedCount(10);
        history.setOutputPath(db);
        serial->setHistoryRecord(history);
        builder.setStartMode(2);
        document = activate(builder);
        // The id is kept, not the text, so that serialText reads the current content each time,
        // after the serial has moved on.
        serialID = serial->getID();
    }
    QString serialText() const { return document->storage()->queryEntity(serialID)->contentText(); }
    bool idle() const { return terminal()->printStatus() == Print::PrintStatus::Idle; }

    // The initialiser may use home because base class members are constructed before those of this
    // class.
    QString db = home.filePath("lot.db3");
    Doc::Document* document = nullptr;
    int serialID = -1;
};

struct StartRow {
    const char* name;
    bool skip;            // the entity skips a recorded content
    bool allowDuplicates; // HistoryRecord/allowDuplicates
    int result;           // of vx_startMark
    const char* first;    // the serial's content after the start
};
void PrintTo(const StartRow& row, std::ostream* os) { *os << row.name; }

class MarkApiHistoryStart : public MarkApiHistory, public ::testing::WithParamInterface<StartRow> {};

TEST_P(MarkApiHistoryStart, AStartOnARecordedContentIsAnsweredByTheApi)
{
    const StartRow& row = GetParam();
    HistoryTest::fill(db, {"SN0001"});
    settings()->setValue(Core::Setting::allowDuplicates, row.allowDuplicates);
    openSerial(row.skip);
    // Drops the commands sent during init and activation, so the count below sees only those of
    // the start.
    board.clear();

    EXPECT_EQ(api.startMark(), row.result);
    EXPECT_EQ(serialText(), QLatin1String(row.first));
    // Comparing two truth values covers both directions: an accepted start must switch marking on,
    // and a refused one must not send the command at all.
    EXPECT_EQ(board.count("executeSwitchMark") > 0, row.result == 0) << "marking is switched on only for a start";
}

// SN0001 is recorded in all three rows. It is refused, or marked again because the setting allows
// it, or skipped so that the run starts at SN0002.
INSTANTIATE_TEST_SUITE_P(
    Answers, MarkApiHistoryStart,
    ::testing::Values(StartRow{"refused", false, false, Quorvel::MarkApi::kDuplicateRefused, "SN0001"},
                      StartRow{"allowedBySetting", false, true, 0, "SN0001"},
                      StartRow{"skipped", true, false, 0, "SN0002"}),
    [](const auto& row) { return std::string(row.param.name); });

struct LaterRow {
    const char* name;
    bool allowDuplicates;
    bool goesOn;          // the run marks the recorded content as its second mark
    QStringList recorded; // the history after the run's marks
};
void PrintTo(const LaterRow& row, std::ostream* os) { *os << row.name; }

class MarkApiHistoryLater : public MarkApiHistory, public ::testing::WithParamInterface<LaterRow> {};

TEST_P(MarkApiHistoryLater, ARunThatReachesARecordedContentStopsBeforeIt)
{
    const LaterRow& row = GetParam();
    // SN0002 is recorded and SN0001 is not, so the start passes and the duplicate is only met when
    // the serial advances after the first mark.
    HistoryTest::fill(db, {"SN0002"});
    settings()->setValue(Core::Setting::allowDuplicates, row.allowDuplicates);
    openSerial(false);
    ASSERT_EQ(api.startMark(), 0);

    // The test plays the part of the counter: this call reports the first mark as done, which
    // records SN0001 and brings up SN0002.
    Print::PrintResultManager::instance()->notifyPrintCounterListener(1); // SN0001 marked
    if (row.goesOn) {
        EXPECT_EQ(terminal()->printStatus(), Print::PrintStatus::Printing);
        Print::PrintResultManager::instance()->notifyPrintCounterListener(2); // SN0002 marked again
    } else {
        // The stop may need the event loop, so the test waits up to 2 seconds for the idle state
        // instead of reading it at once.
        EXPECT_TRUE(TestSupport::waitUntil([this] { return idle(); }, 2000)) << "the run stops before SN0002";
    }
    EXPECT_EQ(HistoryTest::contents(db), row.recorded);
}

// The contents come in the order they were recorded, with the prefilled SN0002 first. A refused
// run adds only SN0001; an allowed one adds SN0002 a second time.
INSTANTIATE_TEST_SUITE_P(Answers, MarkApiHistoryLater,
                         ::testing::Values(LaterRow{"refused", false, false, {"SN0002", "SN0001"}},
                                           LaterRow{"allowedBySetting", true, true, {"SN0002", "SN0001", "SN0002"}}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(MarkApiHistory, AStartRefusedAfterItsRecordAheadLeavesTheNextStartOnAFreshContent)
{
    // With this value the record is written ahead of the mark, so a start refused later on has
    // already used up its content.
    settings()->setValue(Core::Setting::recordSaveTime, 0);
    openSerial(false);
    const QVariant field = settings()->runValue(Core::RunValue::lenRegion);
    settings()->setRunValue(Core::RunValue::lenRegion, 1.0); // the 5 mm text is beyond the field
    ASSERT_EQ(api.startMark(), 9);
    // The field is put back before the second start, which would otherwise be refused with 9 as
    // well.
    settings()->setRunValue(Core::RunValue::lenRegion, field);

    EXPECT_EQ(api.startMark(), 0) << "the record of the refused start stopped the next";
    // The record of the refused start stays and is not written twice; the second start has moved
    // on to another content.
    EXPECT_EQ(HistoryTest::contents(db).count("SN0001"), 1);
    EXPECT_NE(serialText(), QLatin1String("SN0001"));
}

} // namespace
} // namespace QuorvelTest
