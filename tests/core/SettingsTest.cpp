/*
 * Checks the two stores behind the settings object: values kept in settings.ini below the home,
 * and run values held only in memory. The object is a single instance that stays in place while
 * setHomeDir moves it to another home, so a pointer taken once can be used throughout. Changing
 * the home switches the file and clears the run values. Run values are also written and read from
 * several threads at once, and the last test checks that nested test homes put the outer one back.
 */
#include "core/Settings.h"

#include "TestHome.h"

#include "core/ConsoleSingleton.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <atomic>
#include <thread>
#include <vector>

using Core::Settings;

namespace {

class SettingsTest : public TestSupport::TestHomeTest
{
};

TEST_F(SettingsTest, HomeAndHistoryDirectoriesFollowTheHome)
{
    Settings* s = Settings::instance();
    EXPECT_EQ(s->applicationDirPath(), QDir(home.path()).absolutePath());
    EXPECT_EQ(s->historyRecordDirPath(), QDir(home.path()).absolutePath() + "/historyrecord");
    EXPECT_EQ(s->settingsFilePath(), QDir(home.path()).absolutePath() + "/settings.ini");
}

TEST_F(SettingsTest, MissingHomeIsCreated)
{
    const QString nested = home.filePath("a/b/home");
    // Three folder levels are missing, so the whole path has to be created, not just its last
    // part.
    Settings::setHomeDir(nested);
    EXPECT_EQ(Settings::instance()->applicationDirPath(), nested);
    EXPECT_TRUE(QFileInfo(nested).isDir());
}

TEST_F(SettingsTest, ValuesPersistAcrossReopenAndDefaultsApplyOnlyWhenMissing)
{
    Settings* s = Settings::instance();
    EXPECT_EQ(s->value("PrintParams/selectMark", false).toBool(), false);
    // Without a default a missing key gives an invalid QVariant, which can be told apart from a
    // stored value.
    EXPECT_FALSE(s->value("Missing/key").isValid());

    s->setValue("PrintParams/selectMark", true);
    s->setValue("HistoryRecord/periodValue", 7);
    // Characters outside ASCII show that the text comes through the file unchanged.
    s->setValue("Text/name", QStringLiteral("caf\u00e9 \u2192 1"));
    EXPECT_TRUE(QFileInfo(home.filePath("settings.ini")).isFile());

    // Another home hides the values; returning reads them back from the file.
    QTemporaryDir other;
    ASSERT_TRUE(other.isValid());
    Settings::setHomeDir(other.path());
    // The default 3 differs from the stored 7, so the result tells which home was read.
    EXPECT_EQ(s->value("HistoryRecord/periodValue", 3).toInt(), 3);
    Settings::setHomeDir(home.path());

    EXPECT_EQ(s->value("PrintParams/selectMark", false).toBool(), true);
    EXPECT_EQ(s->value("HistoryRecord/periodValue", 3).toInt(), 7);
    EXPECT_EQ(s->value("Text/name").toString(), QStringLiteral("caf\u00e9 \u2192 1"));
    EXPECT_TRUE(s->contains("Text/name"));
    s->remove("Text/name");
    EXPECT_FALSE(s->contains("Text/name"));
    EXPECT_EQ(s->value("Text/name", "dflt").toString(), "dflt");
}

TEST_F(SettingsTest, RunValuesAreTransientAndClearedWithTheHome)
{
    Settings* s = Settings::instance();
    EXPECT_FALSE(s->hasRunValue("FillingOutline"));
    EXPECT_FALSE(s->runValue("FillingOutline").isValid());

    s->setRunValue("FillingOutline", true);
    EXPECT_TRUE(s->hasRunValue("FillingOutline"));
    EXPECT_TRUE(s->runValue("FillingOutline").toBool());
    // The two stores are separate: a run value is not found under the same key among the saved
    // ones.
    EXPECT_FALSE(s->value("FillingOutline").isValid()); // not persisted

    s->removeRunValue("FillingOutline");
    EXPECT_FALSE(s->hasRunValue("FillingOutline"));

    s->setRunValue("a", 1);
    // Setting the same home again is enough to clear the run values; the path need not change.
    Settings::setHomeDir(home.path());
    EXPECT_FALSE(s->hasRunValue("a"));
}

TEST_F(SettingsTest, RunValuesFromSeveralThreads)
{
    Settings* s = Settings::instance();
    constexpr int Threads = 4;
    constexpr int Rounds = 500;
    std::atomic<int> badReads {0};
    std::vector<std::thread> threads;
    for (int t = 0; t < Threads; ++t) {
        threads.emplace_back([s, t, &badReads]() {
            // No other thread writes this key, so each read must give exactly the value just
            // written.
            const QString own = QStringLiteral("thread/%1").arg(t);
            for (int i = 0; i < Rounds; ++i) {
                s->setRunValue(own, i);
                if (s->runValue(own).toInt() != i)
                    ++badReads;
                // All threads write this key, so another thread's number may be read back, but it
                // must be present and lie within 0 to 3.
                s->setRunValue("shared", t);
                const QVariant shared = s->runValue("shared");
                if (!shared.isValid() || shared.toInt() < 0 || shared.toInt() >= Threads)
                    ++badReads;
                (void)s->hasRunValue("other");
            }
        });
    }
    // The counter and the final values are read only after all threads have ended.
    for (std::thread& th : threads)
        th.join();
    EXPECT_EQ(badReads.load(), 0);
    for (int t = 0; t < Threads; ++t)
        EXPECT_EQ(s->runValue(QStringLiteral("thread/%1").arg(t)).toInt(), Rounds - 1);
}

} // namespace

namespace {

// Uses its own homes instead of the fixture, because it is the nesting itself that is under test.
TEST(TestHomeHelper, NestedHomeRestoresTheOuterHomeAndCapture)
{
    TestSupport::TestHome outer;
    ASSERT_TRUE(outer.isValid());
    Settings::instance()->setValue("where", "outer");
    {
        // The inner home takes over for this block only; its destructor has to bring back the
        // outer home with the saved value.
        TestSupport::TestHome inner;
        EXPECT_EQ(Settings::instance()->applicationDirPath(), QDir(inner.path()).absolutePath());
        EXPECT_FALSE(Settings::instance()->value("where").isValid());
    }
    EXPECT_EQ(Settings::homeDir(), outer.path());
    EXPECT_EQ(Settings::instance()->value("where").toString(), "outer");
    // Leaving the inner home must not end the capture that the outer one still relies on.
    EXPECT_TRUE(Core::ConsoleSingleton::instance()->isCapturing());
}

} // namespace
