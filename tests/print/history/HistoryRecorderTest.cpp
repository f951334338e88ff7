// History database files: schema, inserts, overflow, follow-on files,
// duplicate counts and skips, bad files, CSV export.
#include "HistoryFiles.h"

#include "ConsoleCapture.h"
#include "DocBuilder.h"
#include "TestHome.h"

#include "core/Settings.h"
#include "doc/Entity.h"
#include "doc/EntityType.h"
#include "print/history/HistoryRecorder.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTextCodec>
#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace Print;
using HistoryTest::contents;
using HistoryTest::rows;

namespace {

// Base of the suites in this file. A test opens a HistoryRecorder on a file in the test home,
// hands it entities from text() or serial(), and reads the result back through HistoryTest's own
// connection, so what is compared is what SQLite stored and not what the recorder reports.
class HistoryRecorderTest : public TestSupport::TestHomeTest {
protected:
    // Without a name this is lot.db3, the same file the helpers below write into an entity's
    // record data, so a test that names no path has recorder and entity agree.
    QString dbPath(const QString& name = QStringLiteral("lot.db3")) const { return home.filePath(name); }

    //! A text entity with a fixed content that records into path.
    Doc::Entity* text(const QString& content, const QString& path = QString(), bool skip = false, int tries = 1)
    {
        // Duplicate checking is on and skipping is off by default, so a content already recorded
        // is reported at once. An empty path stands for dbPath().
        QSharedPointer<Doc::TextEntity> e = builder.addText(content);
        e->setName(QStringLiteral("part"));
        Core::HistoryRecordData h;
        h.setEnable(true);
        h.setDuplicateCheck(true);
        h.setSkipDuplicated(skip);
        h.setTrySkipDuplicatedCount(tries);
        h.setOutputPath(path.isEmpty() ? dbPath() : path);
        e->setHistoryRecord(h);
        return e.data();
    }
    //! A serial "SN0001", "SN0002" ... that skips duplicates.
    Doc::Entity* serial(int tries)
    {
        // The serial starts at SN0001 and one step leads to SN0002. Skipping is on here, so a
        // duplicate makes the check advance the entity itself; tries limits how often.
        QSharedPointer<Doc::TextEntity> e = builder.addSerialText(QStringLiteral("SN"), 1, 1, 9999, 4, false);
        Core::HistoryRecordData h;
        h.setEnable(true);
        h.setDuplicateCheck(true);
        h.setSkipDuplicated(true);
        h.setTrySkipDuplicatedCount(tries);
        h.setOutputPath(dbPath());
        e->setHistoryRecord(h);
        return e.data();
    }
    // Writes to the one Settings instance of the process. Several tests call it between two saves
    // of the same recorder and expect the second save to follow the new value.
    void setting(const char* key, const QVariant& value) { Core::Settings::instance()->setValue(key, value); }

    // text() and serial() drop their own shared pointer on return, so the raw pointers they hand
    // out rely on the builder still holding the entity.
    TestSupport::DocBuilder builder;
};

// Reads the main file directly, past SQLite. A file that cannot be opened gives an empty array,
// the same as a file without bytes.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

TEST_F(HistoryRecorderTest, NewFileHasExactlyTheSchemaStatementsAndNoRows)
{
    // The path does not exist yet: the constructor makes the file and its schema. The recorder
    // stays open while the test's second connection reads them.
    HistoryRecorder recorder(0, 1, 0, dbPath());
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::NoError);
    EXPECT_EQ(recorder.recordCount(), 0);
    QStringList sql;
    HistoryTest::withFile(dbPath(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // SQLite adds sqlite_sequence by itself for an AUTOINCREMENT column, so it is left out.
        // Ordering by rowid lists the statements as they were run, the table before its indexes.
        q.exec("SELECT sql FROM sqlite_master WHERE name <> 'sqlite_sequence' ORDER BY rowid");
        while (q.next())
            sql << q.value(0).toString();
    });
    // sqlite_master keeps the text of the statements, so spacing and letter case count too, down
    // to "date Text" beside "content TEXT".
    const QStringList expected{
        "CREATE TABLE markLog (id INTEGER PRIMARY KEY AUTOINCREMENT,type TEXT,name TEXT,content TEXT,date Text,time Text)",
        "CREATE INDEX markLog_index ON markLog (id)",
        "CREATE INDEX content_index ON markLog (content)"};
    EXPECT_EQ(sql, expected);
    // WAL mode is stored in the database file, which is why a connection that never set it still
    // reports it.
    EXPECT_EQ(HistoryTest::scalar(dbPath(), "PRAGMA journal_mode"), "wal");
}

TEST_F(HistoryRecorderTest, DuplicateCountUsesTheContentIndex)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    QString plan;
    HistoryTest::withFile(dbPath(), [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        // Column 3 of the plan is its readable detail, which names the index in use. Without
        // content_index SQLite would walk the whole table for each count.
        q.exec("EXPLAIN QUERY PLAN SELECT COUNT(*) FROM markLog WHERE content = 'x'");
        while (q.next())
            plan += q.value(3).toString() + "\n";
    });
    EXPECT_TRUE(plan.contains("content_index")) << plan.toStdString();
}

TEST_F(HistoryRecorderTest, MissingFolderLogsBothOpenFailuresAndBlocksTheRecorder)
{
    // The capture has to exist before the recorder, because both lines are logged while the
    // constructor runs.
    TestSupport::ConsoleCapture console;
    const QString path = home.filePath("no/such/folder/lot.db3");
    HistoryRecorder recorder(0, 1, 0, path);
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen);
    bool makeLine = false, openLine = false;
    for (const QString& line : console.lines()) {
        // Two steps fail one after the other: making the file, then opening it. SQLite creates a
        // missing file but not missing folders. The first line must also end with the path, so
        // that the log tells which file was meant.
        makeLine = makeLine || (line.startsWith("HistoryRecorder::makeRecordFile::open database failed:: ")
                                && line.endsWith("," + path + "."));
        openLine = openLine || line.startsWith("HistoryRecorder::HistoryRecorder::initial database failed:: ");
    }
    EXPECT_TRUE(makeLine) << console.lines().join("\n").toStdString();
    EXPECT_TRUE(openLine);
    QString content;
    // "A" is recorded nowhere, so the false comes from the blocked state and not from a duplicate.
    EXPECT_FALSE(recorder.checkEntityDuplicate(text("A"), content));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("no")));
}

// ---- files the recorder cannot write: refused at open, left as they were ----

struct BadFileRow {
    // Also becomes the suffix of the test's name, where GoogleTest takes letters, digits and
    // underscores and wants each name once.
    const char* name;
    enum Kind { ReadOnly, Locked, Corrupt } kind;
};
// GoogleTest finds this by argument lookup and prints the row's name in messages in place of its
// raw bytes.
void PrintTo(const BadFileRow& row, std::ostream* os) { *os << row.name; }

// Fixture for files that exist but cannot be written. It keeps what must be undone after the test:
// the immutable flag and the process holding the lock.
class BadFile : public HistoryRecorderTest, public ::testing::WithParamInterface<BadFileRow> {
protected:
    void TearDown() override
    {
        // An immutable file cannot be deleted even by root, so the flag has to go before the test
        // folder can be removed.
        if (immutable)
            QProcess::execute("chattr", {"-i", dbPath()});
        if (locker.state() != QProcess::NotRunning) {
            // End of input makes the sqlite3 shell quit, which drops its open transaction and with
            // it the lock.
            locker.closeWriteChannel();
            locker.waitForFinished(2000);
        }
    }
    //! Read-only also for root: an immutable file where the file system allows it.
    bool makeReadOnly()
    {
        // Permission bits are enough for an ordinary user. Root passes over them, so there the
        // immutable flag is tried as well.
        QFile::setPermissions(dbPath(), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
        if (geteuid() == 0)
            immutable = QProcess::execute("chattr", {"+i", dbPath()}) == 0;
        QFile probe(dbPath());
        // Trying to open the file decides, not the return codes above. Append mode leaves the
        // contents alone should the open succeed; the test is then skipped.
        return !probe.open(QIODevice::Append);
    }
    //! Another process holds the write lock until its stdin closes.
    bool lockInOtherProcess()
    {
        locker.start("sqlite3", {dbPath()});
        if (!locker.waitForStarted(5000))
            return false;
        // BEGIN IMMEDIATE takes the write lock at once, where a plain BEGIN would wait for the
        // first write. The SELECT prints a word the test can wait for, which tells that the shell
        // has got past the BEGIN.
        locker.write("BEGIN IMMEDIATE;\nSELECT 'locked';\n");
        QByteArray out;
        // Output may arrive in pieces, so it is gathered until the word is complete. Five seconds
        // without new output end the wait, and the caller sees false.
        while (!out.contains("locked") && locker.waitForReadyRead(5000))
            out += locker.readAllStandardOutput();
        return out.contains("locked");
    }
    // Set only when chattr succeeded, so TearDown() does not clear a flag that was never set.
    bool immutable = false;
    QProcess locker;
};

TEST_P(BadFile, IsRefusedWithStateTwoAndLeftUnchanged)
{
    // The file starts as a whole database with two rows. One kind of trouble is then added, so a
    // refusal can be put down to that trouble alone.
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath()));
    HistoryTest::fill(dbPath(), {"A", "B"});
    switch (GetParam().kind) {
    case BadFileRow::ReadOnly:
        if (!makeReadOnly())
            GTEST_SKIP() << "this user can write any file and the file system has no immutable flag";
        break;
    case BadFileRow::Locked:
        ASSERT_TRUE(lockInOtherProcess());
        break;
    case BadFileRow::Corrupt: {
        // The braces around this case end f's life here, so its bytes have reached the file before
        // the snapshot is read.
        QFile f(dbPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // 8192 bytes of the same value replace the whole database, its header included, so SQLite
        // finds no database in it.
        f.write(QByteArray(8192, '\x5a'));
        break;
    }
    }
    // Taken after the trouble was made and before the recorder opens, so any difference later
    // comes from the recorder.
    const QByteArray before = fileBytes(dbPath());
    TestSupport::ConsoleCapture console;
    {
        // The inner scope closes the recorder before the bytes are compared, so closing is covered
        // as well as opening.
        HistoryRecorder recorder(0, 1, 0, dbPath());
        EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen) << console.lines().join("\n").toStdString();
        QString content;
        // "C" is not among the stored rows A and B: a false here can only mean that the recorder
        // is blocked. The refused save below must not replace the state either.
        EXPECT_FALSE(recorder.checkEntityDuplicate(text("C"), content));
        EXPECT_FALSE(recorder.saveEntityRecords({text("C")}));
        EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen);
    }
    EXPECT_EQ(fileBytes(dbPath()), before);
    EXPECT_FALSE(console.lines().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Files, BadFile,
                         ::testing::Values(BadFileRow{"readOnly", BadFileRow::ReadOnly},
                                           BadFileRow{"lockedByAnotherProcess", BadFileRow::Locked},
                                           BadFileRow{"corrupt", BadFileRow::Corrupt}),
                         [](const ::testing::TestParamInfo<BadFileRow>& row) { return std::string(row.param.name); });

// ---- files that would fail only at their first record: refused at open ----

struct DamagedRow {
    const char* name;
    // Statements separated by semicolons; empty for a row whose damage is done to the bytes alone.
    const char* sql;   // run on a file of 3000 rows as the recorder makes it
    bool zeroPage;     // then a page of the table's rows overwritten with zeros
    // Looked for with contains(), so a row can give just the start of a message or several
    // messages joined by "; ".
    const char* names; // part of errorText()
};
void PrintTo(const DamagedRow& row, std::ostream* os) { *os << row.name; }

class DamagedFile : public HistoryRecorderTest, public ::testing::WithParamInterface<DamagedRow> {};

// In contrast to BadFile, these files can be opened and written. The damage must be found by the
// recorder's checks at open, not by the first insert that runs into it.
TEST_P(DamagedFile, IsRefusedWhenItOpensWithItsDamageNamed)
{
    const DamagedRow& row = GetParam();
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath()));
    QStringList texts;
    // 3000 rows spread the table over enough pages for the size check further down, which wants
    // more than 6 * 4096 = 24576 bytes.
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("OLD %1").arg(i);
    HistoryTest::fill(dbPath(), texts);
    HistoryTest::withFile(dbPath(), [&](QSqlDatabase& db) {
        // The text is cut at each semicolon and empty parts are dropped, so "" runs nothing. A
        // statement therefore cannot hold a semicolon of its own.
        for (const QString& statement : QString(row.sql).split(';', Qt::SkipEmptyParts))
            ASSERT_TRUE(QSqlQuery(db).exec(statement)) << statement.toStdString();
        // In WAL mode new pages first live in the -wal file. The checkpoint moves them into the
        // main file and empties the log; otherwise a page zeroed below could still be read intact
        // from the log, and the snapshot would lack rows.
        QSqlQuery(db).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    if (row.zeroPage) {
        QFile f(dbPath());
        // ReadWrite keeps the contents; WriteOnly alone would empty the file first.
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_GT(f.size(), 6 * 4096);
        // Offset 20480 is the start of the sixth page of 4096 bytes. The first page with the file
        // header stays as it was, so the file still opens as a database and the damage shows only
        // when its pages are checked.
        f.seek(5 * 4096);
        f.write(QByteArray(4096, '\0'));
    }
    const QByteArray before = fileBytes(dbPath());
    TestSupport::ConsoleCapture console;
    {
        HistoryRecorder recorder(0, 1, 0, dbPath());
        EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen);
        EXPECT_TRUE(recorder.errorText().contains(row.names)) << recorder.errorText().toStdString();
        QString content;
        EXPECT_FALSE(recorder.checkEntityDuplicate(text("NEW"), content));
        EXPECT_FALSE(recorder.saveEntityRecords({text("NEW")}));
    }
    EXPECT_EQ(fileBytes(dbPath()), before);
}

// missingIndexes expects both messages in one text, so checking must not stop at the first fault.
// otherColumns has the right table and index names but other columns, and the message quotes the
// SQL found. Dropping the table in noTable takes its indexes along; the row asks only for the
// message about the table.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFile,
    ::testing::Values(
        DamagedRow{"zeroedPage", "", true, "integrity: "},
        DamagedRow{"extraColumn", "ALTER TABLE markLog ADD COLUMN station TEXT", false, "schema: markLog is"},
        DamagedRow{"missingIndexes", "DROP INDEX markLog_index;DROP INDEX content_index", false,
                   "schema: markLog_index is missing; schema: content_index is missing"},
        DamagedRow{"otherColumns",
                   "DROP TABLE markLog;CREATE TABLE markLog (id INTEGER PRIMARY KEY,content TEXT);"
                   "CREATE INDEX markLog_index ON markLog (id);CREATE INDEX content_index ON markLog (content)",
                   false, "schema: markLog is \"CREATE TABLE markLog (id INTEGER PRIMARY KEY,content TEXT)\""},
        DamagedRow{"noTable", "DROP TABLE markLog", false, "schema: markLog is missing"}),
    [](const ::testing::TestParamInfo<DamagedRow>& row) { return std::string(row.param.name); });

// ---- inserts, limits and follow-on files ----

TEST_F(HistoryRecorderTest, InsertStoresTypeNameContentDateAndTime)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    ASSERT_TRUE(recorder.saveEntityRecords({text("SN 1")}));
    // Switched between two saves of one recorder, so the setting must be read at the save and not
    // kept from the constructor. The second row still gets date and time columns, but empty ones.
    setting("HistoryRecord/isDateTimeRecord", false);
    ASSERT_TRUE(recorder.saveEntityRecords({text("SN 2")}));
    const QList<HistoryTest::Row> r = rows(dbPath());
    ASSERT_EQ(r.size(), 2);
    EXPECT_EQ(r[0].type, HistoryRecorder::entityTypeName(Doc::EntityType::Text));
    // Without this the comparison above would also pass if the type had no name and both sides
    // were empty.
    EXPECT_FALSE(r[0].type.isEmpty());
    EXPECT_EQ(r[0].name, "part");
    EXPECT_EQ(r[0].content, "SN 1");
    EXPECT_TRUE(QRegExp("\\d{4}/\\d{2}/\\d{2}").exactMatch(r[0].date)) << r[0].date.toStdString();
    EXPECT_TRUE(QRegExp("\\d{2}:\\d{2}:\\d{2}").exactMatch(r[0].time)) << r[0].time.toStdString();
    EXPECT_EQ(r[1].date, "");
    EXPECT_EQ(r[1].time, "");
    EXPECT_EQ(recorder.recordCount(), 2);
    // An unknown type gives an empty name instead of an error.
    EXPECT_EQ(HistoryRecorder::entityTypeName(999), "");
}

TEST_F(HistoryRecorderTest, FullFileWithDeleteStrategyDropsTheOldestRow)
{
    // With a limit of 3, A, B and C fill the file. Saving D removes A, and the count stays at 3.
    // No overflow strategy is set, so this is what the default does.
    setting("HistoryRecord/recordCountLimit", 3);
    HistoryRecorder recorder(0, 1, 0, dbPath());
    for (const char* c : {"A", "B", "C", "D"})
        ASSERT_TRUE(recorder.saveEntityRecords({text(c)}));
    QList<qint64> ids;
    for (const HistoryTest::Row& r : rows(dbPath()))
        ids << r.id;
    // AUTOINCREMENT does not hand out an id again, so the remaining rows keep 2 and 3 and the new
    // one gets 4.
    EXPECT_EQ(ids, (QList<qint64>{2, 3, 4}));
    EXPECT_EQ(contents(dbPath()), (QStringList{"B", "C", "D"}));
    EXPECT_EQ(recorder.recordCount(), 3);
}

TEST_F(HistoryRecorderTest, LoweredLimitDeletesDownToTheLimitAtTheNextInsert)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    for (const char* c : {"A", "B", "C", "D", "E"})
        ASSERT_TRUE(recorder.saveEntityRecords({text(c)}));
    // Five rows are stored when the limit drops to 3. Saving F must remove A, B and C at once, not
    // one row per insert; G then pushes out just D.
    setting("HistoryRecord/recordCountLimit", 3);
    ASSERT_TRUE(recorder.saveEntityRecords({text("F")}));
    EXPECT_EQ(contents(dbPath()), (QStringList{"D", "E", "F"}));
    EXPECT_EQ(recorder.recordCount(), 3);
    ASSERT_TRUE(recorder.saveEntityRecords({text("G")}));
    EXPECT_EQ(contents(dbPath()), (QStringList{"E", "F", "G"}));
    EXPECT_EQ(recorder.recordCount(), 3);
}

TEST_F(HistoryRecorderTest, FullFileWithFollowOnStrategyContinuesInTheNextNumberedFile)
{
    setting("HistoryRecord/recordCountLimit", 3);
    // Value 1 selects continuing in a new file over deleting old rows.
    setting("HistoryRecord/recordOverflowStrategy", 1);
    HistoryRecorder recorder(0, 1, 0, dbPath());
    // One entity is used for all four saves with its text changed in between, because the test
    // also looks at what the switch does to the entity: its output path must follow to
    // lot_001.db3.
    Doc::Entity* e = text("X");
    for (const char* c : {"A", "B", "C", "D"}) {
        e->setTextData(0, QString(c));
        ASSERT_TRUE(recorder.saveEntityRecords({e}));
    }
    const QString next = home.filePath("lot_001.db3");
    EXPECT_EQ(recorder.filePath(), next);
    EXPECT_EQ(e->historyRecord().outputPath(), next);
    // The row that did not fit goes to the new file, and the full file loses nothing.
    EXPECT_EQ(contents(dbPath()), (QStringList{"A", "B", "C"}));
    EXPECT_EQ(contents(next), QStringList{"D"});
}

TEST_F(HistoryRecorderTest, FullFileThatIsGoneCannotNameAFollowOnFile)
{
    setting("HistoryRecord/recordCountLimit", 1);
    setting("HistoryRecord/recordOverflowStrategy", 1);
    HistoryRecorder recorder(0, 1, 0, dbPath());
    ASSERT_TRUE(recorder.saveEntityRecords({text("A")}));
    // The recorder still has the file open and counts it as full with one row. The next save needs
    // a follow-on name, and nextRecordFile() gives none for a file that is not there.
    ASSERT_TRUE(QFile::remove(dbPath()));
    EXPECT_FALSE(recorder.saveEntityRecords({text("B")}));
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::NoNextFile);
    // A blocking state stays: nothing more is checked or written.
    QString content;
    EXPECT_FALSE(recorder.checkEntityDuplicate(text("C"), content));
    EXPECT_FALSE(QFileInfo::exists(home.filePath("lot_001.db3")));
}

struct NextFileRow {
    const char* name;
    const char* path;                 // asked for
    // The test makes these files and fills them against a limit of 3, so a count of 3 means full
    // and a smaller one means room.
    QList<QPair<QString, int>> files; // present in the folder, with their row counts
    const char* expected;             // empty: no follow-on file
};
void PrintTo(const NextFileRow& row, std::ostream* os) { *os << row.name; }

class NextRecordFile : public HistoryRecorderTest, public ::testing::WithParamInterface<NextFileRow> {};

TEST_P(NextRecordFile, ChoosesTheNumberedFile)
{
    setting("HistoryRecord/recordCountLimit", 3);
    for (const auto& f : GetParam().files) {
        ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath(f.first)));
        QStringList texts;
        for (int i = 0; i < f.second; ++i)
            texts << QString::number(i);
        HistoryTest::fill(dbPath(f.first), texts);
    }
    // An empty expectation becomes a null QString, which Qt compares as equal to any empty string.
    const QString expected = *GetParam().expected ? dbPath(GetParam().expected) : QString();
    EXPECT_EQ(HistoryRecorder::nextRecordFile(dbPath(GetParam().path)), expected);
}

// The highest number in the folder decides, and gaps are not filled: with lot.db3 full and
// lot_004.db3 holding 1 of 3 rows the answer is lot_004.db3, with 3 of 3 it is lot_005.db3. A name
// counts only if the base is the same and digits follow the underscore, so lots_001 and lot_x01
// leave lot_001 free.
INSTANTIATE_TEST_SUITE_P(
    Folders, NextRecordFile,
    ::testing::Values(
        NextFileRow{"firstFollowOn", "lot.db3", {{"lot.db3", 3}}, "lot_001.db3"},
        NextFileRow{"ownNumberIsTheHighest", "lot_002.db3", {{"lot.db3", 3}, {"lot_001.db3", 3}, {"lot_002.db3", 3}}, "lot_003.db3"},
        NextFileRow{"highestHasRoom", "lot.db3", {{"lot.db3", 3}, {"lot_004.db3", 1}}, "lot_004.db3"},
        NextFileRow{"highestIsFull", "lot.db3", {{"lot.db3", 3}, {"lot_004.db3", 3}}, "lot_005.db3"},
        NextFileRow{"threeDigitsAfter99", "lot_099.db3", {{"lot_099.db3", 3}}, "lot_100.db3"},
        NextFileRow{"otherBaseIgnored", "lot.db3", {{"lot.db3", 3}, {"lots_001.db3", 0}, {"lot_x01.db3", 0}}, "lot_001.db3"},
        NextFileRow{"missingFile", "lot.db3", {}, ""}),
    [](const ::testing::TestParamInfo<NextFileRow>& row) { return std::string(row.param.name); });

// SQLite's -wal and -shm files beside an open follow-on file share its base
// name; they are not numbered files of their own.
struct JournalRow {
    const char* name;
    int followOnRows;     // rows of lot_001.db3, which a recorder holds open
    const char* expected;
};
void PrintTo(const JournalRow& row, std::ostream* os) { *os << row.name; }

class NextRecordFileBesideJournals : public HistoryRecorderTest, public ::testing::WithParamInterface<JournalRow> {};

TEST_P(NextRecordFileBesideJournals, ChoosesTheNumberedFileItself)
{
    setting("HistoryRecord/recordCountLimit", 3);
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath()));
    HistoryTest::fill(dbPath(), {"A", "B", "C"});
    // Must stay open until the check at the end: SQLite keeps -wal and -shm while a connection is
    // open and removes them when the last one closes normally.
    HistoryRecorder open(0, 1, 0, dbPath("lot_001.db3"));
    // The entities name lot.db3 as their output path, yet the rows count for lot_001.db3: the
    // recorder writes to the file it has open.
    for (int i = 0; i < GetParam().followOnRows; ++i)
        ASSERT_TRUE(open.saveEntityRecords({text(QStringLiteral("F%1").arg(i))}));
    // Preconditions. Without these two files beside the database the test would not show that they
    // are passed over.
    ASSERT_TRUE(QFileInfo::exists(dbPath("lot_001.db3-wal")));
    ASSERT_TRUE(QFileInfo::exists(dbPath("lot_001.db3-shm")));
    EXPECT_EQ(HistoryRecorder::nextRecordFile(dbPath()), dbPath(GetParam().expected));
}

INSTANTIATE_TEST_SUITE_P(Folders, NextRecordFileBesideJournals,
                         ::testing::Values(JournalRow{"followOnHasRoom", 1, "lot_001.db3"},
                                           JournalRow{"followOnIsFull", 3, "lot_002.db3"}),
                         [](const ::testing::TestParamInfo<JournalRow>& row) { return std::string(row.param.name); });

// Contents recorded before a switch to a follow-on file stay guarded: every
// file of the chain counts for duplicates.
struct ChainRow {
    const char* name;
    // Any file of the chain may be opened, an early or a late one; the count must come out the
    // same.
    const char* opened;   // the file the recorder opens
    const char* content;  // checked
    int count;            // rows of the content over the chain
};
void PrintTo(const ChainRow& row, std::ostream* os) { *os << row.name; }

class FollowOnChain : public HistoryRecorderTest, public ::testing::WithParamInterface<ChainRow> {};

TEST_P(FollowOnChain, CountsDuplicatesInEveryFileOfTheChain)
{
    const ChainRow& row = GetParam();
    // Three files share the base "lot" and form the chain. other.db3 lies in the same folder to
    // show that a different base stays out of the count.
    for (const auto& f : QList<QPair<QString, QStringList>>{{"lot.db3", {"A", "B"}}, {"lot_001.db3", {"C", "A"}},
                                                             {"lot_002.db3", {"D"}}, {"other.db3", {"E"}}}) {
        ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath(f.first)));
        HistoryTest::fill(dbPath(f.first), f.second);
    }
    HistoryRecorder recorder(0, 1, 0, dbPath(row.opened));
    ASSERT_EQ(recorder.recordState(), HistoryRecorder::NoError) << recorder.errorText().toStdString();
    EXPECT_EQ(recorder.duplicateCount(row.content), row.count);
    QString content;
    // A single row anywhere in the chain makes the content a duplicate, so the check passes just
    // for a count of 0.
    EXPECT_EQ(recorder.checkEntityDuplicate(text(row.content), content), row.count == 0);
}

// "A" lies in lot.db3 and in lot_001.db3, which adds up to 2. "D" lies in lot_002.db3 and is found
// from lot.db3, so later files count as well as earlier ones.
INSTANTIATE_TEST_SUITE_P(
    Files, FollowOnChain,
    ::testing::Values(ChainRow{"inAnEarlierFile", "lot_002.db3", "B", 1},
                      ChainRow{"inTwoFiles", "lot_002.db3", "A", 2},
                      ChainRow{"inALaterFile", "lot.db3", "D", 1},
                      ChainRow{"inItself", "lot_001.db3", "C", 1},
                      ChainRow{"otherBaseNotInTheChain", "lot_002.db3", "E", 0},
                      ChainRow{"nowhere", "lot_001.db3", "Z", 0}),
    [](const ::testing::TestParamInfo<ChainRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryRecorderTest, AfterASwitchTheFullFileStillGuardsItsContents)
{
    // With a limit of 2, A and B fill lot.db3 and C causes the switch. A is then looked up while
    // lot_001.db3 is the open file and holds just C.
    setting("HistoryRecord/recordCountLimit", 2);
    setting("HistoryRecord/recordOverflowStrategy", 1);
    HistoryRecorder recorder(0, 1, 0, dbPath());
    for (const char* c : {"A", "B", "C"})
        ASSERT_TRUE(recorder.saveEntityRecords({text(c)}));
    ASSERT_EQ(recorder.filePath(), dbPath("lot_001.db3"));
    QString content;
    EXPECT_FALSE(recorder.checkEntityDuplicate(text("A"), content));
    EXPECT_EQ(content, "A");
}

// A file that cannot answer the duplicate count never lets a content pass
// as new: the recorder stops with state 2 and names the file.
struct UnanswerableRow {
    const char* name;
    const char* broken; // the file whose table goes away after the open
};
void PrintTo(const UnanswerableRow& row, std::ostream* os) { *os << row.name; }

class UnanswerableCount : public HistoryRecorderTest, public ::testing::WithParamInterface<UnanswerableRow> {};

TEST_P(UnanswerableCount, StopsTheRecorderInsteadOfPassingTheContent)
{
    // Both files are whole when the recorder opens, so it starts with NoError and the trouble can
    // only show at the count.
    for (const char* file : {"lot.db3", "lot_001.db3"})
        ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath(file)));
    HistoryRecorder recorder(0, 1, 0, dbPath("lot_001.db3"));
    ASSERT_EQ(recorder.recordState(), HistoryRecorder::NoError);
    // A second connection drops the table behind the open recorder, either in its own file or in
    // the other file of the chain.
    HistoryTest::withFile(dbPath(GetParam().broken), [](QSqlDatabase& db) { QSqlQuery(db).exec("DROP TABLE markLog"); });
    QString content;
    // "NEW" was never recorded. A failed count taken for 0 would let it pass, so the check has to
    // tell the two apart.
    EXPECT_FALSE(recorder.checkEntityDuplicate(text("NEW"), content));
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen);
    EXPECT_TRUE(recorder.errorText().startsWith("cannot count in " + dbPath(GetParam().broken)))
        << recorder.errorText().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Files, UnanswerableCount,
                         ::testing::Values(UnanswerableRow{"ownFile", "lot_001.db3"},
                                           UnanswerableRow{"earlierFileOfTheChain", "lot.db3"}),
                         [](const ::testing::TestParamInfo<UnanswerableRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryRecorderTest, DamagedFileOfTheChainRefusesTheFollowOn)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath()));
    HistoryTest::withFile(dbPath(), [](QSqlDatabase& db) { QSqlQuery(db).exec("DROP INDEX content_index"); });
    // lot_001.db3 itself does not exist yet and would be made whole. It is refused because of
    // lot.db3, and the message names that file, not the one asked for.
    HistoryRecorder recorder(0, 1, 0, dbPath("lot_001.db3"));
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::DatabaseNotOpen);
    EXPECT_TRUE(recorder.errorText().contains(dbPath() + " of its follow-on chain: schema: content_index is missing"))
        << recorder.errorText().toStdString();
}

TEST_F(HistoryRecorderTest, SameFileNameInTwoFoldersKeepsTwoConnections)
{
    ASSERT_TRUE(QDir(home.path()).mkpath("a") && QDir(home.path()).mkpath("b"));
    HistoryRecorder first(0, 1, 0, home.filePath("a/sys.db3"));
    HistoryRecorder second(0, 1, 0, home.filePath("b/sys.db3"));
    // Qt keeps connections by name for the whole process, and adding one under a name in use
    // replaces the earlier one. Names built from "sys.db3" alone would collide here.
    EXPECT_NE(first.connectionName(), second.connectionName());
    ASSERT_TRUE(first.saveEntityRecords({text("in a")}));
    ASSERT_TRUE(second.saveEntityRecords({text("in b")}));
    // Saving through the first recorder again, after the second has been used, shows that its
    // connection still leads to folder a.
    ASSERT_TRUE(first.saveEntityRecords({text("in a again")}));
    EXPECT_EQ(contents(home.filePath("a/sys.db3")), (QStringList{"in a", "in a again"}));
    EXPECT_EQ(contents(home.filePath("b/sys.db3")), QStringList{"in b"});
}

// ---- duplicates and skips ----

TEST_F(HistoryRecorderTest, ContentRecordedTwiceIsADuplicateWithItsText)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    // The rows come in over another connection after the recorder has opened, so the count must
    // ask the database and cannot rest on what the recorder wrote itself.
    HistoryTest::fill(dbPath(), {"LOT 5", "LOT 5", "LOT 6"});
    EXPECT_EQ(recorder.duplicateCount("LOT 5"), 2);
    // The whole content is compared: "LOT" is a prefix of all three rows and still counts 0.
    EXPECT_EQ(recorder.duplicateCount("LOT"), 0);
    QString content;
    EXPECT_TRUE(recorder.checkEntityDuplicate(text("LOT 7"), content));
    EXPECT_FALSE(recorder.checkEntityDuplicate(text("LOT 5"), content));
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::DuplicateContent);
    EXPECT_EQ(content, "LOT 5");
    // A duplicate does not block the recorder; clearing the state lets it go on.
    recorder.clearDuplicateState();
    EXPECT_EQ(recorder.recordState(), HistoryRecorder::NoError);
    EXPECT_TRUE(recorder.saveEntityRecords({text("LOT 7")}));
}

struct SkipRow {
    const char* name;
    QStringList recorded;  // already in the file
    // Steps the check may take to find a free content; 0 is treated as 1.
    int tries;             // trySkipDuplicatedCount
    bool passes;
    const char* text;      // the entity's text afterwards
};
void PrintTo(const SkipRow& row, std::ostream* os) { *os << row.name; }

class SkipDuplicate : public HistoryRecorderTest, public ::testing::WithParamInterface<SkipRow> {};

TEST_P(SkipDuplicate, AdvancesTheSerialUntilAFreeContent)
{
    const SkipRow& row = GetParam();
    HistoryRecorder recorder(0, 1, 0, dbPath());
    HistoryTest::fill(dbPath(), row.recorded);
    Doc::Entity* e = serial(row.tries);
    QString content;
    // The check changes the entity as it goes, so its text afterwards is part of the result: the
    // free content on success, the last one tried on failure.
    EXPECT_EQ(recorder.checkEntityDuplicate(e, content), row.passes);
    EXPECT_EQ(e->contentText(), row.text);
    // A failed skip has its own state, apart from the DuplicateContent that an entity without
    // skipping leads to.
    EXPECT_EQ(recorder.recordState(), row.passes ? HistoryRecorder::NoError : HistoryRecorder::SkipDuplicateFailed);
    if (!row.passes) {
        EXPECT_EQ(content, row.text);
    }
}

// In outOfAttempts SN0001 is taken, the first step reaches SN0002 and the second SN0003; both are
// taken and the 2 tries are used up, so it fails with SN0003 left in the entity. In free a later
// number is taken, but SN0001 is not, so nothing moves.
INSTANTIATE_TEST_SUITE_P(
    Serials, SkipDuplicate,
    ::testing::Values(SkipRow{"free", {"SN0002"}, 1, true, "SN0001"},
                      SkipRow{"oneStep", {"SN0001"}, 1, true, "SN0002"},
                      SkipRow{"threeSteps", {"SN0001", "SN0002", "SN0003"}, 5, true, "SN0004"},
                      SkipRow{"zeroTriesStillOneAttempt", {"SN0001"}, 0, true, "SN0002"},
                      SkipRow{"outOfAttempts", {"SN0001", "SN0002", "SN0003"}, 2, false, "SN0003"}),
    [](const ::testing::TestParamInfo<SkipRow>& row) { return std::string(row.param.name); });

// ---- contents survive every step unchanged ----

const QStringList& awkwardContents()
{
    // Holds what could break a step on the way: commas, quotes and line breaks for CSV, an
    // apostrophe for SQL, percent signs for formatting, outer blanks, an empty text, non-Latin
    // letters and control characters. No entry may appear twice, since each is expected to count
    // exactly 1.
    static const QStringList list{
        "LOT 5, LINE 2", "3\" PIPE", "\"quoted\"", "it's", "100%", "%1 %d %s", "line\nbreak", "cr\rlf\r\n",
        ",", "\"", "", " lead and trail ", QString::fromUtf8("Grüße · 東京 · ∅"), QString::fromUtf8("\x01\x02\x1f\x7f~"),
        "a,\"b\",c\nd"};
    return list;
}

TEST_F(HistoryRecorderTest, AwkwardContentsSurviveInsertCheckAndExport)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    for (const QString& c : awkwardContents())
        ASSERT_TRUE(recorder.saveEntityRecords({text(c)})) << c.toStdString();
    EXPECT_EQ(contents(dbPath()), awkwardContents());
    for (const QString& c : awkwardContents()) {
        EXPECT_EQ(recorder.duplicateCount(c), 1) << c.toStdString();
        QString out;
        EXPECT_FALSE(recorder.checkEntityDuplicate(text(c), out));
        EXPECT_EQ(out, c);
        // The hit above leaves DuplicateContent set. Clearing it lets the next round start from
        // NoError.
        recorder.clearDuplicateState();
    }

    const QString csv = home.filePath("out.csv");
    // 63 sets all six column bits, so a record has the line number followed by the five stored
    // fields.
    ASSERT_TRUE(HistoryRecorder::exportToCsv(dbPath(), csv, 63, "UTF-8"));
    bool ok = false;
    // ok also turns false for a stray quote or a last record without its line feed, so the form of
    // the file is checked along with its values.
    const QList<QStringList> records = HistoryTest::parseCsv(QString::fromUtf8(fileBytes(csv)), &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(records.size(), awkwardContents().size());
    const QList<HistoryTest::Row> stored = rows(dbPath());
    for (int i = 0; i < records.size(); ++i) {
        const QStringList expected{QString::number(i + 1), stored[i].type, stored[i].name, stored[i].content,
                                   stored[i].date, stored[i].time};
        EXPECT_EQ(records[i], expected) << "line " << i + 1;
    }
}

TEST_F(HistoryRecorderTest, ExportIsReadBackByTheSqliteShell)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    for (const QString& c : awkwardContents())
        ASSERT_TRUE(recorder.saveEntityRecords({text(c)}));
    const QString csv = home.filePath("out.csv");
    // 62 is 63 without the line number's bit, which leaves five fields for the five columns of
    // table t.
    ASSERT_TRUE(HistoryRecorder::exportToCsv(dbPath(), csv, 62, "UTF-8"));

    const QString fresh = home.filePath("readback.db3");
    QProcess shell;
    shell.start("sqlite3", {fresh});
    ASSERT_TRUE(shell.waitForStarted(5000)) << "the sqlite3 shell is not installed";
    // The table is made before the import, so the shell takes the first line as data and not as
    // column names. TEXT columns keep the values from being turned into numbers.
    shell.write(QString("CREATE TABLE t (type TEXT,name TEXT,content TEXT,date TEXT,time TEXT);\n"
                        ".import --csv '%1' t\n").arg(csv).toUtf8());
    // The shell works through its input and quits at the end of it; without this the wait below
    // would run out.
    shell.closeWriteChannel();
    ASSERT_TRUE(shell.waitForFinished(10000));
    ASSERT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().toStdString();

    QList<QStringList> back;
    HistoryTest::withFile(fresh, [&](QSqlDatabase& db) {
        QSqlQuery q(db);
        q.exec("SELECT type,name,content,date,time FROM t ORDER BY rowid");
        while (q.next())
            back << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString(),
                                q.value(3).toString(), q.value(4).toString()};
    });
    QList<QStringList> expected;
    for (const HistoryTest::Row& r : rows(dbPath()))
        expected << QStringList{r.type, r.name, r.content, r.date, r.time};
    EXPECT_EQ(back, expected);
}

struct ColumnsRow {
    const char* name;
    // Sum of bits, as the rows show: 1 line number, 2 type, 4 name, 8 content, and 16 and 32 for
    // date and time. 9 is therefore line number and content, 6 type and name.
    int columns;
    const char* firstLine; // @T: the type's name; for content "a,b" named "part", date and time off
};
void PrintTo(const ColumnsRow& row, std::ostream* os) { *os << row.name; }

class ExportColumns : public HistoryRecorderTest, public ::testing::WithParamInterface<ColumnsRow> {};

TEST_P(ExportColumns, WritesTheSelectedFieldsInOrder)
{
    setting("HistoryRecord/isDateTimeRecord", false);
    HistoryRecorder recorder(0, 1, 0, dbPath());
    ASSERT_TRUE(recorder.saveEntityRecords({text("a,b")}));
    ASSERT_TRUE(recorder.saveEntityRecords({text("two\nlines")}));
    const QString csv = home.filePath("out.csv");
    ASSERT_TRUE(HistoryRecorder::exportToCsv(dbPath(), csv, GetParam().columns, "UTF-8"));
    const QString type = HistoryRecorder::entityTypeName(Doc::EntityType::Text);
    // The type's name is asked for at run time, so the rows do not depend on its wording.
    const QString expected = QString::fromUtf8(GetParam().firstLine).replace("@T", type);
    // Just the first line is compared. The second record holds a line break of its own and would
    // span two lines.
    EXPECT_EQ(QString::fromUtf8(fileBytes(csv)).section('\n', 0, 0), expected);
}

// A field is quoted only where it needs it: part stays bare, "a,b" gets quotes because of its
// comma. Empty date and time still keep their places, hence the two commas at the end of all.
INSTANTIATE_TEST_SUITE_P(Bits, ExportColumns,
                         ::testing::Values(ColumnsRow{"lineAndContent", 9, "1,\"a,b\""},
                                           ColumnsRow{"contentOnly", 8, "\"a,b\""},
                                           ColumnsRow{"all", 63, "1,@T,part,\"a,b\",,"},
                                           ColumnsRow{"typeAndName", 6, "@T,part"},
                                           ColumnsRow{"none", 0, ""}),
                         [](const ::testing::TestParamInfo<ColumnsRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryRecorderTest, ExportOfAnEmptyOrMissingDatabaseWritesNoFile)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    const QString csv = home.filePath("out.csv");
    EXPECT_FALSE(HistoryRecorder::exportToCsv(dbPath(), csv, 63, "UTF-8"));
    EXPECT_FALSE(QFileInfo::exists(csv));
    EXPECT_FALSE(HistoryRecorder::exportToCsv(home.filePath("missing.db3"), csv, 63, "UTF-8"));
    EXPECT_FALSE(QFileInfo::exists(csv));
    // Opening a missing path with SQLite would normally create it, so the export must not leave an
    // empty database behind.
    EXPECT_FALSE(QFileInfo::exists(home.filePath("missing.db3")));
}

TEST_F(HistoryRecorderTest, ExportWithAnUnknownCodecWritesGbk)
{
    HistoryRecorder recorder(0, 1, 0, dbPath());
    ASSERT_TRUE(recorder.saveEntityRecords({text(QString::fromUtf8("東京"))}));
    const QString csv = home.filePath("out.csv");
    ASSERT_TRUE(HistoryRecorder::exportToCsv(dbPath(), csv, 8, "no-such-codec"));
    // Bytes are compared, not decoded text, because the encoding is the point. The content needs
    // no quotes and ends with a line feed.
    EXPECT_EQ(fileBytes(csv), QTextCodec::codecForName("GBK")->fromUnicode(QString::fromUtf8("東京\n")));
}

TEST_F(HistoryRecorderTest, ExportOverSeveralPagesNumbersEveryLineOnce)
{
    // Two full pages and a rest, so the export has to cross from one page to the next at least
    // twice.
    const int total = 2 * HistoryRecorder::kExportPageRows + 50000;
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(dbPath()));
    QStringList texts;
    for (int i = 0; i < total; ++i)
        texts << QString::number(i);
    HistoryTest::fill(dbPath(), texts);
    const QString csv = home.filePath("out.csv");
    ASSERT_TRUE(HistoryRecorder::exportToCsv(dbPath(), csv, 9, "UTF-8"));
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    int line = 0;
    bool inOrder = true;
    while (!f.atEnd()) {
        const QByteArray l = f.readLine();
        ++line;
        // Contents count from 0 and lines from 1, so the file reads "1,0", "2,1" and so on. A row
        // repeated or left out where two pages meet would break the pairing from there on.
        inOrder = inOrder && l == QByteArray::number(line) + "," + QByteArray::number(line - 1) + "\n";
    }
    // Needed beside the order check, which would not notice rows missing at the end.
    EXPECT_EQ(line, total);
    EXPECT_TRUE(inOrder);
}

} // namespace
