// History in whole runs on the simulated board: what the board marks is what
// the history records, and contents already recorded are skipped in the
// marks themselves, not only in the document.
#include "../history/HistoryFiles.h"

#include "DocBuilder.h"
#include "EventLoop.h"

#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "doc/DocObject.h"
#include "doc/Storage.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "laser/sim/SimBoard.h"
#include "print/document/PrintDocument.h"
#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryRecordListener.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Print;
using TestSupport::waitUntil;

namespace {

//! The text of the serial's print copy at each finished mark: what the board marked.
struct MarkedTexts : PrintContentListener {
    QStringList texts;
    void updatePrintContentListener(const QList<QPair<int, QVariant>>&) override
    {
        PrintDocument* document = PrintTerminal::instance()->printDocument();
        if (document && !document->entities().isEmpty())
            texts << document->entities().first()->contentText();
    }
};

struct RunRow {
    const char* name;
    int startMode;    // 0 at once (print copies recorded), 2 continuous (document's entities)
    int saveTime;     // HistoryRecord/recordSaveTime
    QStringList ahead; // recorded before a mark that the count did not make (none: the last mark records no next)
};
void PrintTo(const RunRow& row, std::ostream* os) { *os << row.name; }

class HistoryRunFixture : public ::testing::Test {
protected:
    //! The print stack on the simulated board, records written at saveTime.
    void start(int saveTime)
    {
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
        Core::Settings::instance()->setRunValue(Core::RunValue::lenRegion, 100.0);
        Core::Settings::instance()->setValue(Core::Setting::recordSaveTime, saveTime);
        Core::ConsoleSingleton::instance()->startCapture();
        Laser::LaserConfig::instance()->resetToDefaults();
        board.setTimeFactor(0.0);
        Laser::CmdExecuteWin::setBoard(&board);
        App::Application::init();
        PrintResultManager::init();
        PrintTerminal::init();
        HistoryRecordManager::init();
        PrintTerminal::instance()->addPrintContentListener(&marked);
    }
    void TearDown() override
    {
        PrintTerminal* terminal = PrintTerminal::instance();
        if (terminal->printStatus() == PrintStatus::Printing) {
            terminal->stopPrint();
            waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 2000);
        }
        terminal->removePrintContentListener(&marked);
        HistoryRecordManager::destruct();
        PrintTerminal::destruct();
        PrintResultManager::destruct();
        App::Application::destruct();
        board.waitIdle();
        Laser::CmdExecuteWin::setBoard(nullptr);
        Core::ConsoleSingleton::instance()->stopCapture();
    }

    //! A serial SN0001.. that records into db, checks and (unless told) skips duplicates.
    void openSerial(int startMode, int total, bool skip = true)
    {
        TestSupport::DocBuilder builder;
        builder.addLayer("L0");
        QSharedPointer<Doc::TextEntity> serial = builder.addSerialText("SN", 1, 1, 9999, 4, false);
        Core::HistoryRecordData h;
        h.setEnable(true);
        h.setDuplicateCheck(true);
        h.setSkipDuplicated(skip);
        h.setTrySkipDuplicatedCount(10);
        h.setOutputPath(db);
        serial->setHistoryRecord(h);
        builder.setStartMode(startMode);
        builder.setPrintMode(0);
        builder.setPrintTotal(total);
        std::unique_ptr<Doc::Document> doc = builder.take();
        App::Application::instance().addDocument(std::move(doc));
    }

    //! Stops the run and waits for the idle status.
    bool stopRun()
    {
        PrintTerminal* terminal = PrintTerminal::instance();
        terminal->stopPrint();
        return waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 5000);
    }
    Doc::Entity* serialEntity() const
    {
        Doc::Document* document = App::Application::instance().activateDocument();
        const QList<int> ids = PrintDocument::printEntityIDs(document);
        return ids.isEmpty() ? nullptr : document->storage()->queryEntity(ids.first()).data();
    }

    QTemporaryDir home;
    QString db = QDir(home.path()).filePath("lot.db3");
    Laser::Sim::SimBoard board;
    MarkedTexts marked;
};

class HistoryRun : public HistoryRunFixture, public ::testing::WithParamInterface<RunRow> {
protected:
    void SetUp() override { start(GetParam().saveTime); }
};

TEST_P(HistoryRun, MarksSkipRecordedContentsAndRecordWhatWasMarked)
{
    const int marks = 6;
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    // Recorded by an earlier run: the first content, and two in the middle.
    HistoryTest::fill(db, {"SN0001", "SN0003", "SN0004"});
    openSerial(GetParam().startMode, marks);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return marked.texts.size() >= marks; }, 20000))
        << marked.texts.join(",").toStdString();
    // The board stops after the count; the controller ends the run on a stop.
    ASSERT_TRUE(waitUntil([&] { return board.state().piecesHeld == 0 || marked.texts.size() >= marks; }, 5000));
    terminal->stopPrint();
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 5000));

    const QStringList expected{"SN0002", "SN0005", "SN0006", "SN0007", "SN0008", "SN0009"};
    EXPECT_EQ(marked.texts, expected);
    EXPECT_EQ(HistoryTest::contents(db), QStringList({"SN0001", "SN0003", "SN0004"}) + expected + GetParam().ahead);
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryRun,
                         ::testing::Values(RunRow{"continuousRecordsAfterTheMark", 2, 1, {}},
                                           RunRow{"continuousRecordsBeforeTheMark", 2, 0, {}},
                                           RunRow{"atOnceRecordsAfterTheMark", 0, 1, {}},
                                           RunRow{"atOnceRecordsBeforeTheMark", 0, 0, {}}),
                         [](const ::testing::TestParamInfo<RunRow>& row) { return std::string(row.param.name); });

struct LimitRow {
    const char* name;
    const char* limit; // HistoryRecord/recordCountLimit as settings.ini holds it
};
void PrintTo(const LimitRow& row, std::ostream* os) { *os << row.name; }

class HistoryBadLimit : public HistoryRunFixture, public ::testing::WithParamInterface<LimitRow> {
protected:
    void SetUp() override
    {
        start(1);
        Core::Settings::instance()->setValue(Core::Setting::recordCountLimit, QString::fromLatin1(GetParam().limit));
    }
};

// A limit that is no limit used to act as a limit of 1: every insert deleted
// the older rows, so SN0003 was no longer recorded and was marked again.
TEST_P(HistoryBadLimit, KeepsEveryRowAndSkipsWhatWasRecorded)
{
    const int marks = 6;
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    HistoryTest::fill(db, {"SN0001", "SN0003", "SN0004"});
    openSerial(2, marks);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return marked.texts.size() >= marks; }, 20000))
        << marked.texts.join(",").toStdString();
    terminal->stopPrint();
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 5000));

    const QStringList expected{"SN0002", "SN0005", "SN0006", "SN0007", "SN0008", "SN0009"};
    EXPECT_EQ(marked.texts, expected);
    EXPECT_EQ(HistoryTest::contents(db), QStringList({"SN0001", "SN0003", "SN0004"}) + expected);
    // Named once for the run, not at each insert.
    int warnings = 0;
    for (const QString& line : Core::ConsoleSingleton::instance()->capturedLines())
        warnings += line.contains(QStringLiteral("recordCountLimit=%1 is not allowed").arg(GetParam().limit));
    EXPECT_EQ(warnings, 1);
}

INSTANTIATE_TEST_SUITE_P(Limits, HistoryBadLimit,
                         ::testing::Values(LimitRow{"word", "abc"}, LimitRow{"zero", "0"}, LimitRow{"negative", "-1"},
                                           LimitRow{"pastTheIntegerRange", "2147483648"}),
                         [](const ::testing::TestParamInfo<LimitRow>& row) { return std::string(row.param.name); });

// A save time outside 0 and 1 keeps its meaning, records nothing, and the
// run says so as it starts, before the first mark.
TEST_F(HistoryRunFixture, SaveTimeOutsideTheListRecordsNothingAndSaysSoAtTheStart)
{
    start(5);
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    openSerial(2, 3);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint());
    Core::ConsoleSingleton* console = Core::ConsoleSingleton::instance();
    EXPECT_TRUE(console->hasCaptured(
        "HistoryRecordManager::updatePreparePrintListener:: recordSaveTime 5: this run records nothing."))
        << console->capturedLines().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return marked.texts.size() >= 3; }, 20000)) << marked.texts.join(",").toStdString();
    terminal->stopPrint();
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 5000));
    EXPECT_TRUE(HistoryTest::contents(db).isEmpty()) << HistoryTest::contents(db).join(",").toStdString();
}

struct Codes : HistoryRecordListener {
    QList<int> codes;
    QStringList duplicates; //!< every duplicate asked about (and refused)
    void updateHistoryRecordListener(int code, const QVariant&) override { codes << code; }
    bool updateHistoryRecordDuplicateErr(int, const QVariant& content) override
    {
        duplicates << content.toString();
        return false;
    }
};

struct FailRow {
    const char* name;
    int saveTime;
    int total;              // marks the board makes at most
    QStringList marked;     // what the board marks
    QStringList recorded;   // what the file holds afterwards
};
void PrintTo(const FailRow& row, std::ostream* os) { *os << row.name; }

class HistoryWriteFails : public HistoryRunFixture, public ::testing::WithParamInterface<FailRow> {
protected:
    void SetUp() override { start(GetParam().saveTime); }
};

// The file refuses the row of SN0003 (a trigger stands in for a full disk):
// the failure reaches the listeners, and no mark after it goes unrecorded.
TEST_P(HistoryWriteFails, IsReportedAndNoFurtherMarkIsMade)
{
    const FailRow& row = GetParam();
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    HistoryTest::withFile(db, [](QSqlDatabase& d) {
        QSqlQuery(d).exec("CREATE TRIGGER full BEFORE INSERT ON markLog WHEN NEW.content = 'SN0003' "
                          "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END");
    });
    Codes listener;
    HistoryRecordManager::instance()->addRecordListener(&listener);
    openSerial(2, row.total);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return !listener.codes.isEmpty(); }, 10000)) << marked.texts.join(",").toStdString();
    EXPECT_EQ(listener.codes.first(), int(HistoryRecorder::WriteFailed));
    terminal->stopPrint();
    ASSERT_TRUE(waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle; }, 5000));
    EXPECT_EQ(marked.texts, row.marked);
    EXPECT_EQ(HistoryTest::contents(db), row.recorded);
    HistoryRecordManager::instance()->removeRecordListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(
    SaveTimes, HistoryWriteFails,
    ::testing::Values(
        // Recorded before the mark: the mark whose record failed is never made.
        FailRow{"beforeTheMark", 0, 6, {"SN0001", "SN0002"}, {"SN0001", "SN0002"}},
        // Recorded after the mark: the marked part without its record is
        // reported, also when it is the last mark of the run.
        FailRow{"afterTheMark", 1, 6, {"SN0001", "SN0002", "SN0003"}, {"SN0001", "SN0002"}},
        FailRow{"afterTheLastMark", 1, 3, {"SN0001", "SN0002", "SN0003"}, {"SN0001", "SN0002"}}),
    [](const ::testing::TestParamInfo<FailRow>& row) { return std::string(row.param.name); });

// ---- a full file in a run: the follow-on file reaches the document ----

struct ModeRow {
    const char* name;
    int startMode;
};
void PrintTo(const ModeRow& row, std::ostream* os) { *os << row.name; }

class HistoryFollowOn : public HistoryRunFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override { start(1); }
};

TEST_P(HistoryFollowOn, ReachesTheDocumentNotOnlyThePrintCopy)
{
    Core::Settings::instance()->setValue("HistoryRecord/recordCountLimit", 3);
    Core::Settings::instance()->setValue("HistoryRecord/recordOverflowStrategy", 1);
    openSerial(GetParam().startMode, 5);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return marked.texts.size() >= 5; }, 20000)) << marked.texts.join(",").toStdString();
    ASSERT_TRUE(stopRun());
    const QString next = QDir(home.path()).filePath("lot_001.db3");
    EXPECT_EQ(HistoryTest::contents(next), QStringList({"SN0004", "SN0005"}));
    ASSERT_TRUE(serialEntity());
    EXPECT_EQ(serialEntity()->historyRecord().outputPath(), next);
    EXPECT_TRUE(App::Application::instance().activateDocument()->isUpdated());
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryFollowOn,
                         ::testing::Values(ModeRow{"atOnce", 0}, ModeRow{"continuous", 2}),
                         [](const ::testing::TestParamInfo<ModeRow>& row) { return std::string(row.param.name); });

// ---- recorded before the mark: a stopped run leaves no content to refuse ----

class HistoryStoppedBeforeTheMark : public HistoryRunFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override { start(0); }
};

TEST_P(HistoryStoppedBeforeTheMark, NextRunStartsOnAFreeContentAndNothingIsRecordedTwice)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    Codes listener;
    HistoryRecordManager::instance()->addRecordListener(&listener);
    openSerial(GetParam().startMode, 0, false);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return marked.texts.size() >= 3; }, 20000)) << marked.texts.join(",").toStdString();
    ASSERT_TRUE(stopRun());
    const QStringList first = HistoryTest::contents(db);
    // Every mark made is recorded; the document stands after every record.
    for (const QString& text : marked.texts)
        EXPECT_TRUE(first.contains(text)) << text.toStdString();
    ASSERT_TRUE(serialEntity());
    EXPECT_FALSE(first.contains(serialEntity()->contentText())) << serialEntity()->contentText().toStdString();

    marked.texts.clear();
    ASSERT_TRUE(terminal->startPrint()) << listener.duplicates.join(",").toStdString();
    ASSERT_TRUE(waitUntil([&] { return !marked.texts.isEmpty(); }, 20000));
    ASSERT_TRUE(stopRun());
    EXPECT_TRUE(listener.duplicates.isEmpty()) << listener.duplicates.join(",").toStdString();
    const QStringList all = HistoryTest::contents(db);
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size()) << all.join(",").toStdString();
    HistoryRecordManager::instance()->removeRecordListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryStoppedBeforeTheMark,
                         ::testing::Values(ModeRow{"atOnce", 0}, ModeRow{"continuous", 2}),
                         [](const ::testing::TestParamInfo<ModeRow>& row) { return std::string(row.param.name); });

// ---- a file that would fail at its first record: refused before any mark ----

struct DamageRow {
    const char* name;
    const char* sql;  // run on the history file first
    bool zeroPage;    // then a page of its rows overwritten with zeros
};
void PrintTo(const DamageRow& row, std::ostream* os) { *os << row.name; }

class HistoryDamagedFile : public HistoryRunFixture, public ::testing::WithParamInterface<DamageRow> {
protected:
    void SetUp() override { start(1); }
};

TEST_P(HistoryDamagedFile, IsRefusedWhenTheRunStarts)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    QStringList texts;
    for (int i = 0; i < 3000; ++i)
        texts << QStringLiteral("OLD%1").arg(i);
    HistoryTest::fill(db, texts);
    HistoryTest::withFile(db, [&](QSqlDatabase& d) {
        if (*GetParam().sql) {
            ASSERT_TRUE(QSqlQuery(d).exec(GetParam().sql));
        }
        QSqlQuery(d).exec("PRAGMA wal_checkpoint(TRUNCATE)");
    });
    if (GetParam().zeroPage) {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        f.seek(5 * 4096);
        f.write(QByteArray(4096, '\0'));
    }
    Codes listener;
    HistoryRecordManager::instance()->addRecordListener(&listener);
    openSerial(2, 3);
    EXPECT_FALSE(PrintTerminal::instance()->startPrint());
    ASSERT_TRUE(waitUntil([&] { return !listener.codes.isEmpty(); }, 5000));
    EXPECT_EQ(listener.codes.first(), int(HistoryRecorder::DatabaseNotOpen));
    EXPECT_TRUE(marked.texts.isEmpty()) << marked.texts.join(",").toStdString();
    EXPECT_EQ(board.state().printCount, 0);
    EXPECT_FALSE(board.state().marking);
    HistoryRecordManager::instance()->removeRecordListener(&listener);
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryDamagedFile,
                         ::testing::Values(DamageRow{"zeroedPage", "", true},
                                           DamageRow{"extraColumn", "ALTER TABLE markLog ADD COLUMN station TEXT", false},
                                           DamageRow{"missingIndex", "DROP INDEX content_index", false}),
                         [](const ::testing::TestParamInfo<DamageRow>& row) { return std::string(row.param.name); });

// What a process killed while it made a history file leaves (the file
// SQLite creates before the schema is committed) is no damaged history: the
// next run makes the schema and records. Before, every later run was refused.
struct LeftRow {
    const char* name;
    const char* sql; // run on the file left empty (nothing: the bare file)
};
void PrintTo(const LeftRow& row, std::ostream* os) { *os << row.name; }

class HistoryFileLeftEmpty : public HistoryRunFixture, public ::testing::WithParamInterface<LeftRow> {
protected:
    void SetUp() override { start(1); }
};

TEST_P(HistoryFileLeftEmpty, GetsItsSchemaAndTheRunRecords)
{
    {
        QFile f(db);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    if (*GetParam().sql)
        HistoryTest::withFile(db, [&](QSqlDatabase& d) { ASSERT_TRUE(QSqlQuery(d).exec(GetParam().sql)); });
    openSerial(2, 3);
    ASSERT_TRUE(PrintTerminal::instance()->startPrint())
        << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return HistoryTest::contents(db).size() >= 3; }, 20000));
    EXPECT_EQ(HistoryTest::contents(db), QStringList({"SN0001", "SN0002", "SN0003"}));
}

INSTANTIATE_TEST_SUITE_P(Files, HistoryFileLeftEmpty,
                         ::testing::Values(LeftRow{"bareFile", ""}, LeftRow{"headerWithoutTables", "PRAGMA user_version=1"}),
                         [](const ::testing::TestParamInfo<LeftRow>& row) { return std::string(row.param.name); });

// ---- the next copy prepared while the mark's journal write is waited for ----

//! A content listener that keeps only what it is given: the controller may
//! prepare the next copy before it hears of the mark.
struct HeardAfterTheNextCopy : PrintContentListener {
    QStringList taken; //!< the serial's print copy when the mark was taken: what the board marked
    QStringList heard; //!< the contents heard, one per mark
    bool takeMarkedContents() override
    {
        PrintDocument* document = PrintTerminal::instance()->printDocument();
        if (document && !document->entities().isEmpty())
            taken << document->entities().first()->contentText();
        return true;
    }
    void updatePrintContentListener(const QList<QPair<int, QVariant>>& contents) override
    {
        if (!contents.isEmpty())
            heard << contents.first().second.toString();
    }
};

//! What the send gate (the journal's write of mark k) finds when it is asked.
struct AtTheGate {
    int heard;       //!< marks the listener had heard of
    QString next;    //!< the content the run marks next
    int rows;        //!< rows of the history file
};

struct AheadRow {
    const char* name;
    int startMode;
    int saveTime;
    int rowsAhead; //!< rows at mark k's gate beyond k - 1: records made before their marks
};
void PrintTo(const AheadRow& row, std::ostream* os) { *os << row.name; }

//! The stack with HeardAfterTheNextCopy as the only test listener of contents.
class HeardFixture : public HistoryRunFixture {
protected:
    void startHeard(int saveTime)
    {
        start(saveTime);
        PrintTerminal::instance()->removePrintContentListener(&marked);
        PrintTerminal::instance()->addPrintContentListener(&heard);
    }
    void TearDown() override
    {
        PrintTerminal::instance()->run().setSendGate(nullptr);
        PrintTerminal::instance()->removePrintContentListener(&heard);
        HistoryRunFixture::TearDown();
    }
    HeardAfterTheNextCopy heard;
};

class HistoryNextCopyAhead : public HeardFixture, public ::testing::WithParamInterface<AheadRow> {
protected:
    void SetUp() override { startHeard(GetParam().saveTime); }
};

// The next mark's content is advanced, checked (and with save time 0
// recorded) while the journal's write of mark k is under way; nobody hears
// of mark k, and the history records it, only after the gate.
TEST_P(HistoryNextCopyAhead, IsPreparedBeforeTheGateAndTheMarkIsToldAfterIt)
{
    const AheadRow& row = GetParam();
    const int marks = 5;
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    openSerial(row.startMode, marks);
    PrintTerminal* terminal = PrintTerminal::instance();
    QList<AtTheGate> gates;
    terminal->run().setSendGate([&] {
        const QList<QPair<int, QVariant>> next = terminal->run().nextContents();
        gates << AtTheGate{int(heard.heard.size()), next.isEmpty() ? QString() : next.first().second.toString(),
                           int(HistoryTest::contents(db).size())};
        return true;
    });
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    ASSERT_TRUE(waitUntil([&] { return heard.heard.size() >= marks; }, 20000)) << heard.heard.join(",").toStdString();
    ASSERT_TRUE(stopRun());

    const QStringList expected{"SN0001", "SN0002", "SN0003", "SN0004", "SN0005"};
    EXPECT_EQ(heard.taken, expected);
    EXPECT_EQ(heard.heard, expected);
    EXPECT_EQ(HistoryTest::contents(db), expected);
    EXPECT_EQ(board.statistics().piecesAccepted, marks);
    ASSERT_EQ(gates.size(), marks);
    for (int k = 1; k <= marks; ++k) {
        const AtTheGate& at = gates.at(k - 1);
        EXPECT_EQ(at.heard, k - 1) << "mark " << k;
        EXPECT_EQ(at.next, QString("SN%1").arg(k + 1, 4, 10, QChar('0'))) << "mark " << k;
        // Recorded before their marks: mark k's content and the next one's,
        // none after the run's last mark.
        EXPECT_EQ(at.rows, k - 1 + qMin(row.rowsAhead, marks - k + 1)) << "mark " << k;
    }
}

// A stop between marks drops the copy prepared ahead: its content is not
// counted as marked; a record made before its mark is passed, so the next
// run neither repeats a content nor stops on one.
TEST_P(HistoryNextCopyAhead, AStopDropsThePreparedCopyAndTheNextRunGoesOn)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    Codes listener;
    HistoryRecordManager::instance()->addRecordListener(&listener);
    openSerial(GetParam().startMode, 0, false);
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint());
    ASSERT_TRUE(waitUntil([&] { return heard.heard.size() >= 3; }, 20000)) << heard.heard.join(",").toStdString();
    ASSERT_TRUE(stopRun());
    EXPECT_EQ(heard.taken, heard.heard);
    const QStringList first = HistoryTest::contents(db);
    for (const QString& text : heard.heard)
        EXPECT_TRUE(first.contains(text)) << text.toStdString();
    ASSERT_TRUE(serialEntity());
    EXPECT_FALSE(first.contains(serialEntity()->contentText())) << serialEntity()->contentText().toStdString();

    const QStringList before = heard.heard;
    ASSERT_TRUE(terminal->startPrint()) << listener.duplicates.join(",").toStdString();
    ASSERT_TRUE(waitUntil([&] { return heard.heard.size() > before.size(); }, 20000));
    ASSERT_TRUE(stopRun());
    HistoryRecordManager::instance()->removeRecordListener(&listener);
    EXPECT_TRUE(listener.duplicates.isEmpty()) << listener.duplicates.join(",").toStdString();
    EXPECT_EQ(QSet<QString>(heard.heard.begin(), heard.heard.end()).size(), heard.heard.size())
        << heard.heard.join(",").toStdString();
    const QStringList all = HistoryTest::contents(db);
    EXPECT_EQ(all.size(), QSet<QString>(all.begin(), all.end()).size()) << all.join(",").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryNextCopyAhead,
                         ::testing::Values(AheadRow{"atOnceRecordsAfterTheMark", 0, 1, 0},
                                           AheadRow{"atOnceRecordsBeforeTheMark", 0, 0, 2},
                                           AheadRow{"continuousRecordsAfterTheMark", 2, 1, 0},
                                           AheadRow{"continuousRecordsBeforeTheMark", 2, 0, 2}),
                         [](const ::testing::TestParamInfo<AheadRow>& row) { return std::string(row.param.name); });

// The rows held for their record switch to the follow-on file as the
// entity's own records do: the path reaches the document.
class HistoryFollowOnHeard : public HeardFixture, public ::testing::WithParamInterface<ModeRow> {
protected:
    void SetUp() override { startHeard(1); }
};

TEST_P(HistoryFollowOnHeard, ReachesTheDocument)
{
    Core::Settings::instance()->setValue("HistoryRecord/recordCountLimit", 3);
    Core::Settings::instance()->setValue("HistoryRecord/recordOverflowStrategy", 1);
    openSerial(GetParam().startMode, 5);
    ASSERT_TRUE(PrintTerminal::instance()->startPrint());
    ASSERT_TRUE(waitUntil([&] { return heard.heard.size() >= 5; }, 20000)) << heard.heard.join(",").toStdString();
    ASSERT_TRUE(stopRun());
    const QString next = QDir(home.path()).filePath("lot_001.db3");
    EXPECT_EQ(HistoryTest::contents(db), QStringList({"SN0001", "SN0002", "SN0003"}));
    EXPECT_EQ(HistoryTest::contents(next), QStringList({"SN0004", "SN0005"}));
    ASSERT_TRUE(serialEntity());
    EXPECT_EQ(serialEntity()->historyRecord().outputPath(), next);
    EXPECT_TRUE(App::Application::instance().activateDocument()->isUpdated());
}

INSTANTIATE_TEST_SUITE_P(Modes, HistoryFollowOnHeard,
                         ::testing::Values(ModeRow{"atOnce", 0}, ModeRow{"continuous", 2}),
                         [](const ::testing::TestParamInfo<ModeRow>& row) { return std::string(row.param.name); });

// What the next copy's check must see of the mark before it, whose record
// now comes after that check (save time 1): its content counts as recorded
// (a recorded fixed text is a duplicate at the next mark), and a record that
// fails holds the prepared copy back and stops the run.
struct HeldRow {
    const char* name;
    bool fixedText;         //!< a recorded fixed text "LOT-7" instead of the serial
    const char* failOn;     //!< the content whose insert the file refuses ("": none)
    QStringList marked;     //!< what the board marks
    QStringList recorded;   //!< what the file holds afterwards
    QStringList duplicates; //!< the duplicates the listener was asked about (and refused)
};
void PrintTo(const HeldRow& row, std::ostream* os) { *os << row.name; }

class HistoryMarkHeldForItsRecord : public HeardFixture, public ::testing::WithParamInterface<HeldRow> {
protected:
    void SetUp() override { startHeard(1); }
};

TEST_P(HistoryMarkHeldForItsRecord, StopsWhereRecordingFirstStopped)
{
    const HeldRow& row = GetParam();
    const int total = 6;
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(db));
    if (*row.failOn) {
        const QString sql = QString("CREATE TRIGGER full BEFORE INSERT ON markLog WHEN NEW.content = '%1' "
                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END").arg(row.failOn);
        HistoryTest::withFile(db, [&](QSqlDatabase& d) { ASSERT_TRUE(QSqlQuery(d).exec(sql)); });
    }
    Codes listener;
    HistoryRecordManager::instance()->addRecordListener(&listener);
    if (row.fixedText) {
        TestSupport::DocBuilder builder;
        builder.addLayer("L0");
        QSharedPointer<Doc::TextEntity> text = builder.addText("LOT-7");
        Core::HistoryRecordData h;
        h.setEnable(true);
        h.setDuplicateCheck(true);
        h.setOutputPath(db);
        text->setHistoryRecord(h);
        builder.setStartMode(2);
        builder.setPrintMode(0);
        builder.setPrintTotal(total);
        App::Application::instance().addDocument(builder.take());
    } else {
        openSerial(2, total);
    }
    PrintTerminal* terminal = PrintTerminal::instance();
    ASSERT_TRUE(terminal->startPrint()) << Core::ConsoleSingleton::instance()->capturedLines().join("\n").toStdString();
    // The run stops by itself; a run that goes on is stopped after its total.
    waitUntil([&] { return terminal->printStatus() == PrintStatus::Idle || heard.heard.size() >= total; }, 20000);
    ASSERT_TRUE(terminal->printStatus() == PrintStatus::Idle || stopRun());
    HistoryRecordManager::instance()->removeRecordListener(&listener);

    EXPECT_EQ(heard.heard, row.marked);
    EXPECT_EQ(board.statistics().piecesAccepted, row.marked.size());
    EXPECT_EQ(HistoryTest::contents(db), row.recorded);
    EXPECT_EQ(listener.duplicates, row.duplicates);
}

INSTANTIATE_TEST_SUITE_P(
    Marks, HistoryMarkHeldForItsRecord,
    ::testing::Values(
        HeldRow{"fixedTextIsADuplicateOfTheMarkBeforeIt", true, "", {"LOT-7"}, {"LOT-7"}, {"LOT-7"}},
        HeldRow{"failedRecordHoldsThePreparedCopyBack", false, "SN0003", {"SN0001", "SN0002", "SN0003"},
                {"SN0001", "SN0002"}, {}}),
    [](const ::testing::TestParamInfo<HeldRow>& row) { return std::string(row.param.name); });

} // namespace
