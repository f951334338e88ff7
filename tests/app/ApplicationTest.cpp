/*
 * Tests the application singleton through the events it sends and the state it reports. One
 * recorder registers for five listener interfaces and writes to a single log, so the order between
 * different kinds of event can be checked as well. The fixture creates the singleton before each
 * of its tests and destroys it afterwards, while the last test handles creation and destruction
 * itself. Covered are switching and closing documents, opening good, malformed and absent files,
 * the start and plugin notifications, and repeated init and destruct.
 */
#include "DocBuilder.h"

#include "app/ActiveDocumentListener.h"
#include "app/AppStartFinishListener.h"
#include "app/Application.h"
#include "app/CloseDocumentListener.h"
#include "app/NewDocumentListener.h"
#include "app/PluginLoader.h"
#include "app/PluginStateChangeListener.h"
#include "doc/Document.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace App;

namespace {

// Records every application event in one list, in order.
class Events : public NewDocumentListener,
               public ActiveDocumentListener,
               public CloseDocumentListener,
               public AppStartFinishListener,
               public PluginStateChangeListener
{
public:
    // Each handler appends to both lists, so log[i] and docs[i] describe the same event. Events
    // without a document add a null pointer to keep the lists aligned.
    void updateNewDocumentListener(Doc::Document* d) override { log << "new" ; docs << d; }
    void updateActiveDocumentListener(Doc::Document* d) override { log << "active"; docs << d; }
    void updateCloseDocumentListener(Doc::Document* d) override { log << "close"; docs << d; }
    void updateAppStartFinishListener() override { log << "started"; docs << nullptr; }
    void updatePluginStateChangeListener(int state) override { log << QStringLiteral("plugins%1").arg(state); docs << nullptr; }

    QStringList log;
    QList<Doc::Document*> docs;
};

class ApplicationTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Application::init();
        Application& app = Application::instance();
        app.addNewDocumentListener(&events);
        app.addNewDocumentListener(&events); // kept once
        app.addActiveDocumentListener(&events);
        app.addCloseDocumentListener(&events);
        app.addStartFinishListener(&events);
        app.addPluginStateChangeListener(&events);
        app.addNewDocumentListener(nullptr); // ignored
    }
    // The recorder is a member of the fixture and is destroyed after this call, so the registered
    // pointers stay valid until the application has gone.
    void TearDown() override { Application::destruct(); }

    Events events;
};

} // namespace

TEST_F(ApplicationTest, DocumentsBecomeActiveAndCloseInTurn)
{
    Application& app = Application::instance();
    EXPECT_EQ(app.activateDocument(), nullptr);
    Doc::Document* a = app.newDocument();
    Doc::Document* b = app.addDocument(TestSupport::DocBuilder().take());
    EXPECT_EQ(app.activateDocument(), b);
    EXPECT_EQ(app.documents(), QList<Doc::Document*>({a, b}));
    EXPECT_TRUE(app.setActiveDocument(a));
    // This address belongs to no document, so it may only be compared, not read. The call must
    // fail and leave no event.
    EXPECT_FALSE(app.setActiveDocument(reinterpret_cast<Doc::Document*>(&events)));
    EXPECT_TRUE(app.closeDocument(a));
    EXPECT_EQ(app.activateDocument(), b);
    // The document has already left the list; a second close returns false and logs nothing.
    EXPECT_FALSE(app.closeDocument(a));
    // In order: a is new and active, b is new and active, a is activated again, a closes, b takes
    // over. A recorder registered twice would show "new" twice per document.
    EXPECT_EQ(events.log, QStringList({"new", "active", "new", "active", "active", "close", "active"}));
    EXPECT_EQ(events.docs, QList<Doc::Document*>({a, a, b, b, a, a, b}));

    // Without this listener, a change of the active document during closing cannot follow the
    // final "close" in the log.
    app.removeActiveDocumentListener(&events);
    app.closeAllDocuments();
    EXPECT_EQ(app.activateDocument(), nullptr);
    EXPECT_EQ(events.log.last(), QStringLiteral("close"));
}

TEST_F(ApplicationTest, OpenDocumentMakesItActiveOrTellsWhy)
{
    Application& app = Application::instance();
    // VX_SOURCE_DIR has to name the source tree; if it is unset, the path is taken relative to the
    // working directory.
    const QString example = QDir(qEnvironmentVariable("VX_SOURCE_DIR")).filePath(QStringLiteral("examples/serial-plate.vxdoc"));
    Doc::Document* doc = app.openDocument(example);
    ASSERT_NE(doc, nullptr) << app.lastError().toStdString();
    EXPECT_EQ(app.activateDocument(), doc);
    EXPECT_TRUE(app.lastError().isEmpty());

    QTemporaryDir dir;
    const QString bad = dir.filePath(QStringLiteral("bad.vxdoc"));
    QFile f(bad);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Well-formed JSON whose only entity has an unknown kind, so the expected error must name both
    // the file and the place, entities[0].kind.
    f.write("{\"format\": \"vxdoc\", \"version\": 1, \"layers\": [], \"entities\": [{\"kind\": \"nothing\"}]}");
    // Closing writes out the buffered text before the application reads the file.
    f.close();
    EXPECT_EQ(app.openDocument(bad), nullptr);
    EXPECT_TRUE(app.lastError().contains(QLatin1String("bad.vxdoc: entities[0].kind"))) << app.lastError().toStdString();
    // A failed open must leave the previously opened document active.
    EXPECT_EQ(app.activateDocument(), doc);
    // This file was never created; the error still has to name it.
    EXPECT_EQ(app.openDocument(dir.filePath(QStringLiteral("none.vxdoc"))), nullptr);
    EXPECT_TRUE(app.lastError().contains(QLatin1String("none.vxdoc")));
}

TEST_F(ApplicationTest, StartFinishedAndPluginState)
{
    Application& app = Application::instance();
    EXPECT_FALSE(app.isAppStartFinished());
    EXPECT_TRUE(PluginLoader::loadPlugins(true));
    app.notifyPluginStateChangeListener(1);
    app.doAppStartFinished();
    EXPECT_TRUE(app.isAppStartFinished());
    PluginLoader::unloadPlugins();
    EXPECT_FALSE(PluginLoader::isLoaded());
    // Only the two explicit notifications appear, in the order they were made; loading and
    // unloading plugins adds no entry of its own.
    EXPECT_EQ(events.log, QStringList({"plugins1", "started"}));
}

// Uses no fixture, so nothing has called init() for this test and no TearDown follows.
TEST(Application, InitIsOnceAndDestructClears)
{
    Application::init();
    Application* first = &Application::instance();
    Application::init();
    // The same address shows that the second init() kept the existing object instead of replacing
    // it.
    EXPECT_EQ(&Application::instance(), first);
    Application::destruct();
    EXPECT_FALSE(Application::isInitialised());
    Application::destruct(); // harmless
}
