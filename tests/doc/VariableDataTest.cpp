/*
 * Checks how texts with variable segments move from one mark to the next and how running out of
 * values is reported. The tests work at three levels: a VariableText alone, an entity that holds
 * one, and a Document that updates entities by identifier. A failed step shows up both as a false
 * result and as a bit in a DataUpdateRecorder, so the tests hand a fresh recorder to each call
 * whose bits they compare. File-based tests write and close their data file before any segment
 * reads it.
 */
#include "DocBuilder.h"

#include "doc/DataUpdateRecorder.h"
#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "doc/VariableText.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Doc;
using TestSupport::DocBuilder;

namespace {

struct SerialCase
{
    const char* name;
    qint64 start, step, end;
    // Minimum width, filled with leading zeros: with 4 the value 2 reads "0002", with 0 it is not
    // padded.
    int digits;
    // True sends the count back to start after the end; false lets it run past the end and fail.
    bool reset;
    int advanceBy;        // marks
    const char* expected; // text after the update
    int status;           // recorder bits after the update
    bool ok;              // result of the update
};

class SerialUpdate : public ::testing::TestWithParam<SerialCase> {};

} // namespace

TEST_P(SerialUpdate, TextAndBits)
{
    const SerialCase& c = GetParam();
    VariableText text({VariableSegment::serial(c.start, c.step, c.end, c.digits, c.reset)});
    DataUpdateRecorder rec;
    // A failed advance still moves the value, so the text below is compared in both outcomes:
    // "pastEnd" takes 10 steps of 1 from 1 and reads "11" although advance returns false.
    EXPECT_EQ(text.advance(c.advanceBy, &rec), c.ok);
    EXPECT_EQ(text.text(), QString::fromLatin1(c.expected));
    EXPECT_EQ(rec.status(), c.status);
    EXPECT_EQ(rec.isUpdateError(), c.status != 0);
}

// Nine steps lead from 1 to 10, so the tenth is the first to leave the range. In "wrapStep5" the
// value after 10 would be 15, beyond 12, so the third step gives 0 and the fourth 5. With a
// negative step the end is a lower bound: 5, 4, 3 are in range and 2 is past it. The row names
// become test names, so they must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    ByHand, SerialUpdate,
    ::testing::Values(
        // one step inside the range, padded to 4 digits
        SerialCase{"oneStep", 1, 1, 10, 4, false, 1, "0002", 0, true},
        // landing exactly on the end is fine
        SerialCase{"onEnd", 1, 1, 10, 0, false, 9, "10", 0, true},
        // one past the end without reset: bit 1, kept past the end
        SerialCase{"pastEnd", 1, 1, 10, 0, false, 10, "11", 1, false},
        // with reset the count wraps to the start
        SerialCase{"wrap", 1, 1, 10, 0, true, 10, "1", 0, true},
        // wrap with a step of 5: 0 5 10 | 0 5 ...
        SerialCase{"wrapStep5", 0, 5, 12, 3, true, 4, "005", 0, true},
        // several placements at once: 3 steps of 2 from 100
        SerialCase{"threeSteps", 100, 2, 1000, 0, false, 3, "106", 0, true},
        // counting down to the end and past it
        SerialCase{"downPast", 5, -1, 3, 0, false, 3, "2", 1, false},
        // no steps: nothing changes
        SerialCase{"zeroSteps", 7, 1, 9, 2, false, 0, "07", 0, true}),
    [](const ::testing::TestParamInfo<SerialCase>& p) { return std::string(p.param.name); });

TEST(VariableData, PastEndStopsTheNextStartAndIsSaved)
{
    DocBuilder b;
    // The serial runs from 1 to 2, which leaves room for exactly one update before the end.
    auto text = b.addSerialText(QStringLiteral("SN"), 1, 1, 2, 0, false);
    Document* doc = b.document();
    auto docObject = doc->storage()->queryDocObjectDirect();
    const QList<int> ids = doc->storage()->queryInfiniteDrawEntities();

    DataUpdateRecorder start;
    // checkUpdateEnd only looks ahead: it returns false while another value is left, and neither
    // the text nor the document's updated flag may change.
    EXPECT_FALSE(docObject->checkUpdateEnd(&start, 1));
    EXPECT_EQ(text->contentText(), QStringLiteral("SN1"));
    EXPECT_FALSE(doc->isUpdated());

    DataUpdateRecorder r1;
    bool changed = false;
    // 1 + 1 lands on the end value 2, which still counts as inside the range.
    EXPECT_TRUE(doc->doForNextUpdate(ids, &r1, 1, &changed));
    EXPECT_TRUE(changed);
    EXPECT_EQ(r1.status(), 0);
    EXPECT_EQ(text->contentText(), QStringLiteral("SN2"));
    EXPECT_TRUE(doc->isUpdated());

    DataUpdateRecorder r2;
    // The step to 3 fails. The caller may pass null when it does not need the changed flag.
    EXPECT_FALSE(doc->doForNextUpdate(ids, &r2, 1, nullptr));
    EXPECT_EQ(r2.status(), DataUpdateRecorder::SerialEnd);
    DataUpdateRecorder again;
    // The end is remembered by the document's content, not by the recorder: a new recorder gets
    // the same bit.
    EXPECT_TRUE(docObject->checkUpdateEnd(&again, 1));
    EXPECT_EQ(again.status(), DataUpdateRecorder::SerialEnd);
}

TEST(VariableData, RepeatedIdentifiersAdvanceOnce)
{
    // Three placements list the entity three times with a step of 3.
    DocBuilder b;
    auto text = b.addSerialText(QString(), 1, 1, 100, 0, false);
    DataUpdateRecorder rec;
    const int id = text->getID();
    // The 3 already covers all placements: 1 + 3 = 4. Advancing once per listed identifier would
    // give 1 + 3 * 3 = 10.
    EXPECT_TRUE(b.document()->doForNextUpdate({id, id, id}, &rec, 3, nullptr));
    EXPECT_EQ(text->contentText(), QStringLiteral("4"));
}

TEST(VariableData, UnknownIdentifiersAndFixedEntitiesAreLeftAlone)
{
    DocBuilder b;
    auto fixed = b.addSquare(0, 0, 1);
    Document* doc = b.document();
    DataUpdateRecorder rec;
    bool changed = false;
    // Entries with nothing to advance are skipped and do not turn the result into a failure.
    EXPECT_TRUE(doc->doForNextUpdate({fixed->getID(), 999}, &rec, 1, &changed));
    EXPECT_FALSE(changed);
    EXPECT_EQ(rec.status(), 0);
    EXPECT_FALSE(doc->isUpdated());
}

TEST(VariableData, RandomCodeLengthAlphabetAndFailure)
{
    VariableText text({VariableSegment::fixed(QStringLiteral("R-")), VariableSegment::randomCode(8, QStringLiteral("AB"))});
    EXPECT_TRUE(text.hasRandomCode());
    DataUpdateRecorder rec;
    EXPECT_TRUE(text.advance(1, &rec));
    const QString t = text.text();
    // 2 characters of prefix plus 8 random ones. The loop then skips the prefix with mid(2).
    ASSERT_EQ(t.size(), 10);
    for (QChar c : t.mid(2))
        EXPECT_TRUE(c == QLatin1Char('A') || c == QLatin1Char('B'));

    // Without characters to pick from no code can be made, and that has its own status bit, apart
    // from a serial's end.
    VariableText impossible({VariableSegment::randomCode(4, QString())});
    DataUpdateRecorder bad;
    EXPECT_FALSE(impossible.advance(1, &bad));
    EXPECT_EQ(bad.status(), DataUpdateRecorder::RandomCodeFailed);
}

TEST(VariableData, DateWithDayOffset)
{
    // The fixed time is static, shared by all segments, so the result does not depend on the day
    // of the run. 2024 is a leap year: February 28 plus 2 days is March 1.
    VariableSegment::setFixedNow(QDateTime(QDate(2024, 2, 28), QTime(10, 30)));
    VariableText text({VariableSegment::dateTime(QStringLiteral("yyyy-MM-dd"), 2)});
    EXPECT_EQ(text.text(), QStringLiteral("2024-03-01"));
    EXPECT_TRUE(text.hasVariable());
    EXPECT_FALSE(text.hasRandomCode());
    // Replaces the shared time again, so that later tests do not inherit February 2024.
    VariableSegment::setFixedNow(QDateTime());
}

TEST(VariableData, FileLinesCsvColumnAndExhaustion)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("data.csv")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("A1,\"x,y\",3\nB1,b2,b3\n");
    f.close();

    // Column -1 takes the whole line with its quotes as written. The relative name is looked up in
    // the base directory, so setBaseDir has to come before the text is read.
    VariableSegment whole = VariableSegment::fileLine(QStringLiteral("data.csv"), -1);
    whole.setBaseDir(dir.path());
    // Columns count from 0, and a quoted comma does not split a field: column 1 of the first line
    // is x,y.
    VariableSegment column = VariableSegment::fileLine(dir.filePath(QStringLiteral("data.csv")), 1);
    VariableText text({whole, VariableSegment::fixed(QStringLiteral("|")), column});
    EXPECT_EQ(text.text(), QStringLiteral("A1,\"x,y\",3|x,y"));
    DataUpdateRecorder r1;
    // One advance moves both file segments by one line, so they stay on the same record.
    EXPECT_TRUE(text.advance(1, &r1));
    EXPECT_EQ(text.text(), QStringLiteral("B1,b2,b3|b2"));
    DataUpdateRecorder r2;
    EXPECT_FALSE(text.advance(1, &r2));
    EXPECT_EQ(r2.status(), DataUpdateRecorder::DataFileEnd);
    EXPECT_TRUE(text.checkEnd(nullptr));

    VariableText missing({VariableSegment::fileLine(dir.filePath(QStringLiteral("none.txt")), -1)});
    DataUpdateRecorder r3;
    // A file that does not exist is reported like one that has run out of lines.
    EXPECT_TRUE(missing.checkEnd(&r3));
    EXPECT_EQ(r3.status(), DataUpdateRecorder::DataFileEnd);
}

TEST(VariableData, BarcodeThatCannotEncodeSetsBit8)
{
    DocBuilder b;
    auto code = b.addBarcode(QStringLiteral("400638133393"), BarcodeEntity::Ean13);
    ASSERT_FALSE(code->modules().isEmpty());
    // A file line with letters cannot become an EAN-13.
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("codes.txt")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("400638133393\nNOTDIGITS\n");
    f.close();
    code->setContent(VariableText({VariableSegment::fileLine(f.fileName(), -1)}));
    ASSERT_TRUE(code->rebuild());
    DataUpdateRecorder rec;
    // The file does have a second line; it is its content that fails to encode. The old modules
    // must go too, or the entity would still show the previous code.
    EXPECT_FALSE(code->updateData(&rec, 1, nullptr));
    EXPECT_TRUE(rec.status() & DataUpdateRecorder::ContentNotPrintable);
    EXPECT_TRUE(code->modules().isEmpty());
}

struct SetTextCase
{
    const char* name;
    int index;
    const char* value;
    bool accepted;
    const char* expected; // content afterwards
};

class SetTextData : public ::testing::TestWithParam<SetTextCase> {};

TEST_P(SetTextData, OnPrefixAndSerial)
{
    const SetTextCase& c = GetParam();
    DocBuilder b;
    auto text = b.addSerialText(QStringLiteral("SN-"), 5, 1, 100, 3, false);
    // Each row starts from "SN-005", so a refused value must leave exactly that text. An accepted
    // 42 is padded to the serial's 3 digits.
    EXPECT_EQ(text->setTextData(c.index, QString::fromLatin1(c.value)), c.accepted);
    EXPECT_EQ(text->contentText(), QString::fromLatin1(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Indexes, SetTextData,
    ::testing::Values(
        // index 1 is the first segment (the prefix)
        SetTextCase{"prefix", 1, "LOT-", true, "LOT-005"},
        // index 2 sets the serial's current value
        SetTextCase{"serialValue", 2, "42", true, "SN-042"},
        // a serial refuses text that is not a number
        SetTextCase{"serialNotNumber", 2, "abc", false, "SN-005"},
        // index 0 replaces everything by fixed text
        SetTextCase{"replaceAll", 0, "FIXED", true, "FIXED"},
        // no third segment
        SetTextCase{"outOfRange", 3, "x", false, "SN-005"}),
    [](const ::testing::TestParamInfo<SetTextCase>& p) { return std::string(p.param.name); });
