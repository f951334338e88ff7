// Plug-ins from <home>/plugins: loaded and started once, skipped when
// disabled, refused when others may write them or when they are no plug-in
// of the application, unloaded the last first.
#include "ConsoleCapture.h"
#include "TestHome.h"
#include "app/PluginLoader.h"
#include "core/Settings.h"

#include <QDir>
#include <QFile>

namespace {

using App::PluginLoader;

// Checks the plug-in loader against a real folder in the test home. The fixture makes that folder
// with owner-only rights, install() copies a built test plug-in into it, and each test calls
// loadPlugins and reads back the list of loaded names. The run value initPrintEnv shows whether
// plug-in code ran, since the plug-in's initialize() sets it. The loader is static and keeps its
// state between tests, so TearDown unloads everything.
class PluginLoaderTest : public TestSupport::TestHomeTest {
protected:
    void SetUp() override
    {
        TestHomeTest::SetUp();
        ASSERT_TRUE(QDir().mkpath(PluginLoader::pluginDirPath()));
        // Owner-only rights whatever the umask gave: the loader refuses a folder that its group
        // may write, which would fail the tests that expect a load.
        QFile::setPermissions(PluginLoader::pluginDirPath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    void TearDown() override { PluginLoader::unloadPlugins(); }

    QString install(const QString& name)
    {
        const QString path = QDir(PluginLoader::pluginDirPath()).filePath(name);
        EXPECT_TRUE(QFile::copy(QStringLiteral(VX_TEST_INITENV_PLUGIN), path));
        // QFile::copy takes over the rights of the built plug-in, so they are narrowed here and
        // only a refused row widens them again.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return path;
    }
};

TEST_F(PluginLoaderTest, APluginIsLoadedAndStartedOnce)
{
    install(QStringLiteral("a.so"));
    EXPECT_TRUE(PluginLoader::loadPlugins(true));
    EXPECT_EQ(PluginLoader::loadedPlugins(), QStringList{QStringLiteral("a.so")});
    EXPECT_EQ(Core::Settings::instance()->runValue(Core::RunValue::initPrintEnv).toInt(), 12) << "its initialize() ran";
    // Taken away so that a second initialize() would show by setting it again.
    Core::Settings::instance()->removeRunValue(Core::RunValue::initPrintEnv);
    EXPECT_TRUE(PluginLoader::loadPlugins(true));
    EXPECT_FALSE(Core::Settings::instance()->hasRunValue(Core::RunValue::initPrintEnv)) << "not started twice";
    PluginLoader::unloadPlugins();
    EXPECT_TRUE(PluginLoader::loadedPlugins().isEmpty());
    EXPECT_FALSE(PluginLoader::isLoaded());
}

TEST_F(PluginLoaderTest, WithoutAFolderThereIsNothingToLoad)
{
    ASSERT_TRUE(QDir(PluginLoader::pluginDirPath()).removeRecursively());
    EXPECT_TRUE(PluginLoader::loadPlugins(true));
    EXPECT_TRUE(PluginLoader::isLoaded());
    EXPECT_TRUE(PluginLoader::loadedPlugins().isEmpty());
}

TEST_F(PluginLoaderTest, DisabledPluginsAreSkippedWhenOnlyEnabledOnesAreAsked)
{
    install(QStringLiteral("a.so"));
    Core::Settings::instance()->setValue(Core::Setting::disabledPlugins, QStringList{QStringLiteral("a.so")});
    EXPECT_TRUE(PluginLoader::loadPlugins(true));
    EXPECT_TRUE(PluginLoader::loadedPlugins().isEmpty());
    // The earlier call that skipped the plug-in must not settle the matter: asking for disabled
    // ones too still loads it, without an unload between.
    EXPECT_TRUE(PluginLoader::loadPlugins(false));
    EXPECT_EQ(PluginLoader::loadedPlugins(), QStringList{QStringLiteral("a.so")});
}

struct RefusedRow {
    const char* name;
    bool folderWritableByGroup;
    bool fileWritableByOthers;
    bool notAPlugin;
    const char* warning;
};

class PluginRefusedTest : public PluginLoaderTest, public ::testing::WithParamInterface<RefusedRow> {};

TEST_P(PluginRefusedTest, IsNotLoadedAndNamedInAWarning)
{
    const RefusedRow row = GetParam();
    const QString path = install(QStringLiteral("a.so"));
    if (row.fileWritableByOthers)
        QFile::setPermissions(path, QFile::permissions(path) | QFile::WriteOther);
    // Widened after install(), so the file keeps its owner-only rights and the folder alone is the
    // reason for the refusal.
    if (row.folderWritableByGroup)
        QFile::setPermissions(PluginLoader::pluginDirPath(),
                              QFile::permissions(PluginLoader::pluginDirPath()) | QFile::WriteGroup);
    if (row.notAPlugin) {
        // Overwriting keeps the file's rights, so only its content can be refused. The bytes reach
        // the disk when file is destroyed at the end of this block, before loadPlugins reads them.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("not a shared library");
    }
    TestSupport::ConsoleCapture console;
    EXPECT_FALSE(PluginLoader::loadPlugins(true));
    EXPECT_TRUE(PluginLoader::loadedPlugins().isEmpty());
    EXPECT_FALSE(Core::Settings::instance()->hasRunValue(Core::RunValue::initPrintEnv)) << "none of its code ran";
    const QStringList warnings = console.lines(Core::ConsoleSingleton::Warning);
    // An assertion, not an expectation, because first() on an empty list is not allowed.
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings.first().contains(QLatin1String(row.warning))) << warnings.first().toStdString();
}

// The name field becomes the test's suffix, so it may hold only letters, digits and underscores.
// The last row's text stops after "a.so:", which leaves the reason that follows unchecked.
INSTANTIATE_TEST_SUITE_P(Files, PluginRefusedTest,
                         ::testing::Values(RefusedRow{"fileWritableByOthers", false, true, false, "a.so is writable by other users"},
                                           RefusedRow{"folderWritableByGroup", true, false, false, "plugins is writable by other users"},
                                           RefusedRow{"notASharedLibrary", false, false, true, "PluginLoader::loadPlugins:: a.so:"}),
                         [](const auto& row) { return std::string(row.param.name); });

} // namespace
