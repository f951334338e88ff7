// A run started with placements through the marking API checks every part
// of its first mark against the history, as vxmark --offsets does.
#include "QuorvelFixture.h"

#include "../print/history/HistoryFiles.h"

#include "DocBuilder.h"
#include "app/Application.h"
#include "core/HistoryRecordData.h"
#include "doc/Document.h"
#include "doc/Storage.h"
#include "doc/TextEntity.h"
#include "print/history/HistoryRecorder.h"

namespace QuorvelTest {
namespace {

struct ApiTrayRow {
    const char* name;
    QStringList recorded; // in the history before the start
    const char* first;    // the serial's content the first part marks
};
// gtest finds this by argument-dependent lookup, so it must stay in the namespace of ApiTrayRow;
// failures then show the row's name.
void PrintTo(const ApiTrayRow& row, std::ostream* os) { *os << row.name; }

class MarkApiTrayHistory : public QuorvelFixture, public ::testing::WithParamInterface<ApiTrayRow> {
protected:
    void SetUp() override
    {
        QuorvelFixture::SetUp();
        ASSERT_EQ(api.init(), 0);
    }
};

TEST_P(MarkApiTrayHistory, AStartWithPlacementsSkipsPastAContentRecordedForALaterPart)
{
    // Lies in the test's own home, so contents recorded for one row cannot affect the next.
    const QString db = home.filePath("tray.db3");
    ASSERT_TRUE(Print::HistoryRecorder::makeRecordFile(db));
    HistoryTest::fill(db, GetParam().recorded);
    TestSupport::DocBuilder builder;
    QSharedPointer<Doc::TextEntity> serial = builder.addSerialText("SN", 1, 1, 9999, 4, false);
    Core::HistoryRecordData history;
    history.setEnable(true);
    history.setDuplicateCheck(true);
    history.setSkipDuplicated(true);
    // Ten tries are ample here: the furthest row moves on by three, from SN0001 to SN0004.
    history.setTrySkipDuplicatedCount(10);
    history.setOutputPath(db);
    serial->setHistoryRecord(history);
    builder.setStartMode(2);
    Doc::Document* document = activate(builder);
    // The id allows the entity to be looked up in the document's storage after the start, so the
    // check reads the content the document holds then.
    const int id = serial->getID();

    ASSERT_EQ(api.startTransformMarkDoc({0, 0, 0}, {0, 6, 12}, {0, 0, 0}), 0);
    EXPECT_EQ(document->storage()->queryEntity(id)->contentText(), QLatin1String(GetParam().first));
}

// Three placements need three unrecorded contents in a row. With SN0002 recorded, starting at
// SN0001 would give it to the second part and starting at SN0002 to the first, so marking begins
// at SN0003. With SN0003 recorded, the starts at SN0001, SN0002 and SN0003 all run into it, which
// leaves SN0004.
INSTANTIATE_TEST_SUITE_P(Trays, MarkApiTrayHistory,
                         ::testing::Values(ApiTrayRow{"nothingRecorded", {}, "SN0001"},
                                           ApiTrayRow{"secondPartRecorded", {"SN0002"}, "SN0003"},
                                           ApiTrayRow{"thirdPartRecorded", {"SN0003"}, "SN0004"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
} // namespace QuorvelTest
