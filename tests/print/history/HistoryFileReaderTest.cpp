// The read-only questions of `vxmark history`: rows of a content, the
// summary, and the check of a file against the markLog schema.
#include "HistoryFiles.h"

#include "TestHome.h"

#include "print/history/HistoryFileReader.h"
#include "print/history/HistoryRecorder.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace Print;

namespace {

class HistoryFileReaderTest : public TestSupport::TestHomeTest {
protected:
    QString db() const { return home.filePath("lot.db3"); }
    void sql(const QString& statement)
    {
        // The result of the statement is not looked at, so a statement that fails shows up only in
        // what the test checks afterwards.
        HistoryTest::withFile(db(), [&](QSqlDatabase& d) { QSqlQuery(d).exec(statement); });
    }
};

TEST_F(HistoryFileReaderTest, FindsEveryRowOfAContentAndSummarisesTheFile)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db()));
    // Ids in a new file start at 1, so the two "A" rows get 1 and 3 and the last row gets 4.
    HistoryTest::fill(db(), {"A", "B", "A", "it's 100%"});
    QList<HistoryRow> rows;
    QString error;
    ASSERT_TRUE(HistoryFileReader::find(db(), "A", &rows, &error)) << error.toStdString();
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].id, 1);
    EXPECT_EQ(rows[1].id, 3);
    EXPECT_EQ(rows[0].date, "2026/01/02");
    // Emptied between lookups so that each size counts the rows of one lookup.
    rows.clear();
    // A single quote ends an SQL literal and a percent sign is a LIKE wildcard; the lookup has to
    // take both as plain text.
    ASSERT_TRUE(HistoryFileReader::find(db(), "it's 100%", &rows, &error));
    EXPECT_EQ(rows.size(), 1);
    rows.clear();
    ASSERT_TRUE(HistoryFileReader::find(db(), "a", &rows, &error));
    EXPECT_TRUE(rows.isEmpty()); // exact comparison

    HistoryFileSummary summary;
    ASSERT_TRUE(HistoryFileReader::summary(db(), &summary, &error));
    EXPECT_EQ(summary.rows, 4);
    EXPECT_EQ(summary.first.id, 1);
    EXPECT_EQ(summary.last.id, 4);
    EXPECT_EQ(summary.last.content, "it's 100%");

    // SQLite by default creates a file that it is asked to open. A lookup on a missing path must
    // fail and must not leave an empty database behind.
    EXPECT_FALSE(HistoryFileReader::find(home.filePath("none.db3"), "A", &rows, &error));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("none.db3")));
}

// One way to break a valid file. arrange takes the base fixture because HistoryCheck is declared
// further down; the lambdas cast back to it.
struct CheckRow {
    const char* name;
    std::function<void(HistoryFileReaderTest*)> arrange;
    const char* firstProblem; // start of the first problem; empty: none
};
void PrintTo(const CheckRow& row, std::ostream* os) { *os << row.name; }

// Public wrappers around the protected sql() and db(), which the lambdas of the table could not
// call as they are not members.
class HistoryCheck : public HistoryFileReaderTest, public ::testing::WithParamInterface<CheckRow> {
public:
    void run(const QString& statement) { sql(statement); }
    QString file() const { return db(); }
};

TEST_P(HistoryCheck, ReportsTheBrokenInvariant)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db()));
    HistoryTest::fill(db(), {"A"});
    // Runs on a valid file with one row, so a reported problem comes from this step alone. For
    // "asCreated" it does nothing and check must return true.
    GetParam().arrange(this);
    QStringList problems;
    const bool ok = HistoryFileReader::check(db(), &problems);
    const QString expected = GetParam().firstProblem;
    EXPECT_EQ(ok, expected.isEmpty()) << problems.join("\n").toStdString();
    if (!expected.isEmpty()) {
        ASSERT_FALSE(problems.isEmpty());
        EXPECT_TRUE(problems.first().startsWith(expected)) << problems.join("\n").toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, HistoryCheck,
    ::testing::Values(
        CheckRow{"asCreated", [](HistoryFileReaderTest*) {}, ""},
        CheckRow{"indexDropped", [](HistoryFileReaderTest* fixture) { static_cast<HistoryCheck*>(fixture)->run("DROP INDEX content_index"); },
                 "schema: content_index is missing"},
        CheckRow{"indexOnAnotherColumn",
                 [](HistoryFileReaderTest* fixture) {
                     // The index keeps its name but covers another column. A check that looked for
                     // the name alone would pass this file, so the stored statement has to be
                     // compared.
                     auto* c = static_cast<HistoryCheck*>(fixture);
                     c->run("DROP INDEX markLog_index");
                     c->run("CREATE INDEX markLog_index ON markLog (name)");
                 },
                 "schema: markLog_index is \"CREATE INDEX markLog_index ON markLog (name)\""},
        CheckRow{"notADatabase",
                 [](HistoryFileReaderTest* fixture) {
                     // Truncating and writing 8192 times 'x' leaves no SQLite header, so the
                     // integrity check cannot even start. That is reported differently from a
                     // check that runs and finds damage.
                     QFile f(static_cast<HistoryCheck*>(fixture)->file());
                     f.open(QIODevice::WriteOnly | QIODevice::Truncate);
                     f.write(QByteArray(8192, 'x'));
                 },
                 "integrity check failed to run"},
        CheckRow{"missingFile", [](HistoryFileReaderTest* fixture) { QFile::remove(static_cast<HistoryCheck*>(fixture)->file()); },
                 "no such history file"}),
    [](const ::testing::TestParamInfo<CheckRow>& row) { return std::string(row.param.name); });

} // namespace
