// The history manager's part in a run, asked directly: which files and
// recorders a document needs, duplicates before a run, deferred problem
// codes, the settings and their signal, the recorders dropped at idle.
#include "HistoryFiles.h"

#include "DocBuilder.h"
#include "EventLoop.h"
#include "PrintFixture.h"

#include "print/history/HistoryRecorder.h"
#include "print/history/HistoryRecordListener.h"
#include "print/history/HistoryRecordManager.h"

#include <gtest/gtest.h>

using namespace Print;
using TestSupport::waitUntil;

namespace {

// Notes what the manager reports, in order of arrival. The answer field is returned to each
// duplicate question: true lets the run go on, false refuses it.
struct Listener : HistoryRecordListener {
    bool answer = true;
    QList<int> codes;
    QList<QPair<int, QString>> duplicates;
    void updateHistoryRecordListener(int code, const QVariant&) override { codes << code; }
    bool updateHistoryRecordDuplicateErr(int id, const QVariant& content) override
    {
        duplicates << qMakePair(id, content.toString());
        return answer;
    }
};

class HistoryManager : public TestSupport::PrintFixture {
protected:
    // The base fixture is set up first because the manager creates its folder in the home
    // directory as it starts. The listener is registered last, once there is a manager to take it.
    void SetUp() override
    {
        PrintFixture::SetUp();
        HistoryRecordManager::init();
        manager()->addRecordListener(&listener);
    }
    // Reverse order of SetUp. The manager holds a plain pointer to the listener member, so it has
    // to go while the fixture is still alive.
    void TearDown() override
    {
        HistoryRecordManager::destruct();
        PrintFixture::TearDown();
    }
    HistoryRecordManager* manager() const { return HistoryRecordManager::instance(); }
    // An absolute path in the test home. A bare name given to text() as its path is resolved in
    // the historyrecord folder instead, so "a.db3" and file("a.db3") are two different files.
    QString file(const QString& name) const { return QDir(home.path()).filePath(name); }

    //! A text entity; path empty with enable true gives an entity without a file.
    QSharedPointer<Doc::TextEntity> text(const QString& content, bool enable, const QString& path, bool check = true)
    {
        QSharedPointer<Doc::TextEntity> e = builder.addText(content);
        Core::HistoryRecordData h;
        h.setEnable(enable);
        h.setDuplicateCheck(check);
        h.setOutputPath(path);
        e->setHistoryRecord(h);
        return e;
    }
    //! Hands the built document to the application as the active one.
    void activate() { App::Application::instance().addDocument(builder.take()); }

    TestSupport::DocBuilder builder;
    Listener listener;
};

TEST_F(HistoryManager, CreatesTheHistoryFolderOfTheHome)
{
    EXPECT_TRUE(QFileInfo(file("historyrecord")).isDir());
    EXPECT_EQ(manager()->sysOutputPath(), file("historyrecord/sys.db3"));
}

TEST_F(HistoryManager, CastsByClassNameAnswerForEveryBase)
{
    // Listener casts go by class name as a string, so each base has to be answered under its full
    // name with the namespace. A base left out would give a null pointer at run time and no
    // compile error. PrintErrListener is the counterexample: the manager is not one.
    EXPECT_STREQ(manager()->metaObject()->className(), "Print::HistoryRecordManager");
    for (const char* base : {"App::NewDocumentListener", "App::ActiveDocumentListener", "App::CloseDocumentListener",
                             "Print::PreparePrintListener", "Print::PrintContentListener", "Print::PrintStatusListener",
                             "Print::PrintNextCountListener", "Print::PrintDocumentProcessListener"})
        EXPECT_NE(manager()->qt_metacast(base), nullptr) << base;
    EXPECT_EQ(manager()->qt_metacast("Print::PrintErrListener"), nullptr);
}

TEST_F(HistoryManager, DocumentWithoutRecordingEntitiesCreatesNoRecorder)
{
    // The enable flag decides before the path: the first entity has a usable path and still no
    // file is made, and the second lacks a path without that being refused.
    text("A", false, file("a.db3"));
    text("B", false, QString());
    activate();
    EXPECT_TRUE(manager()->updatePreparePrintListener());
    EXPECT_FALSE(manager()->hasActiveRecorders());
    EXPECT_FALSE(QFileInfo::exists(file("a.db3")));
}

TEST_F(HistoryManager, OutputAllToSystemRecordsEveryEntityThroughOneRecorder)
{
    // The switch overrides both settings of an entity. A is disabled and has no path, B is enabled
    // with a file of its own, yet both land in the recorder of the system file in the order they
    // were added, and other.db3 is not created.
    manager()->setOutputAllToSystem(true);
    const int a = text("A", false, QString())->getID();
    const int b = text("B", true, file("other.db3"))->getID();
    activate();
    ASSERT_TRUE(manager()->updatePreparePrintListener());
    ASSERT_EQ(manager()->activeRecorders().size(), 1);
    EXPECT_EQ(manager()->activeRecorders().first()->filePath(), manager()->sysOutputPath());
    EXPECT_EQ(manager()->activeRecorders().first()->recordEntityIDs(), (QList<int>{a, b}));
    EXPECT_FALSE(QFileInfo::exists(file("other.db3")));
}

TEST_F(HistoryManager, EntitiesSharingAFileShareARecorderAndRelativePathsLiveInTheHistoryFolder)
{
    // The relative "lot.db3" and the absolute historyrecord/lot.db3 name the same file, so A and C
    // share one recorder and three entities need two. Recorders stand in the order in which their
    // files first appear, which puts B's file second.
    const int a = text("A", true, "lot.db3")->getID();
    const int b = text("B", true, file("own.db3"))->getID();
    const int c = text("C", true, file("historyrecord/lot.db3"))->getID();
    activate();
    ASSERT_TRUE(manager()->updatePreparePrintListener());
    const QList<HistoryRecorder*> recorders = manager()->activeRecorders();
    ASSERT_EQ(recorders.size(), 2);
    EXPECT_EQ(recorders[0]->recordEntityIDs(), (QList<int>{a, c}));
    EXPECT_EQ(recorders[1]->recordEntityIDs(), QList<int>{b});
    EXPECT_TRUE(QFileInfo::exists(file("historyrecord/lot.db3")));
}

TEST_F(HistoryManager, EnabledEntityWithoutFileRefusesAndReportsCodeOneLater)
{
    // A comes first and is fine by itself, but one enabled entity without a path refuses the whole
    // document, and no recorder may be left over from A.
    text("A", true, file("a.db3"));
    text("B", true, QString());
    activate();
    EXPECT_FALSE(manager()->updatePreparePrintListener());
    EXPECT_FALSE(manager()->hasActiveRecorders());
    EXPECT_TRUE(listener.codes.isEmpty()); // not before the controller has the refusal
    // The code is delivered from the event loop after the call has returned, so the test has to
    // wait for it, here for up to 2000 ms.
    ASSERT_TRUE(waitUntil([&] { return !listener.codes.isEmpty(); }, 2000));
    EXPECT_EQ(listener.codes, QList<int>{HistoryRecorder::NoOutputPath});
}

TEST_F(HistoryManager, FileThatDoesNotOpenRefusesWithCodeTwoWithoutAQuery)
{
    // SQLite creates a missing file but not missing folders, so this path cannot be opened. No
    // duplicate question may come from a file that could not be read.
    text("A", true, file("no/folder/a.db3"));
    activate();
    EXPECT_FALSE(manager()->updatePreparePrintListener());
    EXPECT_TRUE(listener.duplicates.isEmpty());
    ASSERT_TRUE(waitUntil([&] { return !listener.codes.isEmpty(); }, 2000));
    EXPECT_EQ(listener.codes, QList<int>{HistoryRecorder::DatabaseNotOpen});
    // The path of the failed file stays available after the refusal, so that a message can name
    // it.
    EXPECT_EQ(manager()->lastFilePath(), file("no/folder/a.db3"));
}

struct DuplicateRow {
    const char* name;
    bool listeners;  // a listener is registered
    bool answer;     // its answer
    bool starts;
};
void PrintTo(const DuplicateRow& row, std::ostream* os) { *os << row.name; }

class DuplicateBeforeRun : public HistoryManager, public ::testing::WithParamInterface<DuplicateRow> {};

// first.db3 is empty and second.db3 already holds "B". A therefore passes and gets its recorder
// before the question about B comes up, which is what makes the recorder counts at the end differ:
// two when the run starts, one when it is refused.
TEST_P(DuplicateBeforeRun, ListenersDecide)
{
    const DuplicateRow& row = GetParam();
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(file("first.db3")));
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(file("second.db3")));
    HistoryTest::fill(file("second.db3"), {"B"});
    text("A", true, file("first.db3"));
    const int b = text("B", true, file("second.db3"))->getID();
    activate();
    // Without a listener nobody can refuse, so the run starts; the answer in that row of the table
    // is not used.
    if (!row.listeners)
        manager()->removeRecordListener(&listener);
    listener.answer = row.answer;
    EXPECT_EQ(manager()->updatePreparePrintListener(), row.starts);
    if (row.listeners) {
        // Exactly one question, carrying the id and the text of the entity whose content was
        // found.
        EXPECT_EQ(listener.duplicates, (QList<QPair<int, QString>>{{b, "B"}}));
    }
    // The recorder made for the refused entity is gone; the earlier one stays.
    ASSERT_EQ(manager()->activeRecorders().size(), row.starts ? 2 : 1);
    // A duplicate that was let through must not leave its state behind, as the recorder would
    // start the run with an error.
    for (HistoryRecorder* r : manager()->activeRecorders())
        EXPECT_EQ(r->recordState(), HistoryRecorder::NoError);
}

INSTANTIATE_TEST_SUITE_P(Answers, DuplicateBeforeRun,
                         ::testing::Values(DuplicateRow{"noListenerLetsItGo", false, true, true},
                                           DuplicateRow{"listenerAllows", true, true, true},
                                           DuplicateRow{"listenerRefuses", true, false, false}),
                         [](const ::testing::TestParamInfo<DuplicateRow>& row) { return std::string(row.param.name); });

TEST_F(HistoryManager, DuplicateCheckOffNeverAsks)
{
    ASSERT_TRUE(HistoryRecorder::makeRecordFile(file("a.db3")));
    HistoryTest::fill(file("a.db3"), {"A"});
    // The last argument turns the check off. The content is in the file, just as in the test
    // above, so a question would come if the flag were ignored.
    text("A", true, file("a.db3"), false);
    activate();
    EXPECT_TRUE(manager()->updatePreparePrintListener());
    EXPECT_TRUE(listener.duplicates.isEmpty());
}

TEST_F(HistoryManager, IdleStatusDropsTheRecordersAndClosesTheirFiles)
{
    text("A", true, file("a.db3"));
    activate();
    manager()->updatePrintStatusListener(PrintStatus::Idle); // none: nothing happens
    ASSERT_TRUE(manager()->updatePreparePrintListener());
    ASSERT_TRUE(manager()->hasActiveRecorders());
    // Read while the recorder exists; the idle status destroys it, and the name is needed
    // afterwards.
    const QString connection = manager()->activeRecorders().first()->connectionName();
    // Only idle ends a run for the recorders. Printing has to leave them open, or nothing could be
    // recorded.
    manager()->updatePrintStatusListener(PrintStatus::Printing);
    EXPECT_TRUE(manager()->hasActiveRecorders());
    manager()->updatePrintStatusListener(PrintStatus::Idle);
    EXPECT_FALSE(manager()->hasActiveRecorders());
    // The second argument keeps Qt from opening the connection during the lookup, which would
    // spoil the question. A removed connection comes back as invalid and also counts as not open.
    EXPECT_FALSE(QSqlDatabase::database(connection, false).isOpen());
}

TEST_F(HistoryManager, AsyncNotificationsWithinTheDelayDeliverTheLastCodeToEveryTimer)
{
    // Added twice and expected to receive two codes for two notifications, so a second
    // registration has no effect. The null pointer must be ignored as well.
    Listener second;
    manager()->addRecordListener(&second);
    manager()->addRecordListener(&second);
    manager()->addRecordListener(nullptr);
    manager()->asyncNotifyRecordListeners(3, QString());
    // Both calls fall within the delay. Each starts its own delivery, but they share one stored
    // code, so 8 replaces 3 and the listeners get 8, 8 and not 3, 8.
    manager()->asyncNotifyRecordListeners(8, QString());
    ASSERT_TRUE(waitUntil([&] { return listener.codes.size() == 2 && second.codes.size() == 2; }, 2000));
    EXPECT_EQ(listener.codes, (QList<int>{8, 8}));
    EXPECT_EQ(second.codes, (QList<int>{8, 8}));
    // The listener is a local variable while the manager lives until TearDown, so it must be
    // unregistered before it goes out of scope.
    manager()->removeRecordListener(&second);
}

TEST_F(HistoryManager, SettingsKeepTheirKeysDefaultsAndSignal)
{
    struct { int n = 0; int count() const { return n; } } changed;
    QObject::connect(manager(), &HistoryRecordManager::paramsSettingChanged, [&changed] { ++changed.n; });
    EXPECT_EQ(manager()->recordCountLimit(), 100000);
    EXPECT_EQ(manager()->recordSaveTime(), 1);
    EXPECT_EQ(manager()->periodValue(), 1);
    EXPECT_TRUE(manager()->isDateTimeRecord());
    EXPECT_TRUE(manager()->enableQueryDuplicateMark());
    // Setting the value that is already in force sends no signal; 5 in the next step does.
    manager()->setRecordCountLimit(100000);
    EXPECT_EQ(changed.count(), 0);
    manager()->setRecordCountLimit(5);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(Core::Settings::instance()->value("HistoryRecord/recordCountLimit").toInt(), 5);

    manager()->setRecordOverflowStrategy(1);
    EXPECT_EQ(changed.count(), 2);
    manager()->setOutputAllToSystem(true);
    EXPECT_EQ(changed.count(), 3);
    // The strategy was set to 1 above, but while all output goes to the system file it reads as 0.
    // The signal count shows that this change came with the one signal of setOutputAllToSystem.
    EXPECT_EQ(manager()->recordOverflowStrategy(), 0);

    // The range has a key of its own; the period type is not touched by it.
    manager()->setSavePeriodType(2);
    manager()->setDuplicateCheckRange(7);
    EXPECT_EQ(manager()->savePeriodType(), 2);
    EXPECT_EQ(manager()->duplicateCheckRange(), 7);
    EXPECT_EQ(Core::Settings::instance()->value("HistoryRecord/duplicateCheckRange").toInt(), 7);
    // Still three: neither the period type nor the check range sends the signal.
    EXPECT_EQ(changed.count(), 3);
}

} // namespace
