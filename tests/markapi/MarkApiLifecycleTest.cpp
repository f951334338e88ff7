// Initialisation and teardown of the marking API: the board configuration
// steps and their results, the run values, plug-ins, and calls outside the
// initialised state.
#include "QuorvelFixture.h"

#include "ConsoleCapture.h"
#include "DocBuilder.h"
#include "app/Application.h"
#include "app/PluginLoader.h"
#include "core/Settings.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/LaserReadyControler.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

namespace QuorvelTest {
namespace {

// Takes the marking API through its states, from fresh to initialised to destroyed, and checks
// what each transition does and refuses. Init creates the singletons, sends four configuration
// commands to the board in a fixed order, publishes run values and loads plug-ins. A refused
// command ends the sequence but not the start, and a non-zero "InitPrintEnv" value replaces the
// result. The tests read the effects from the commands the board recorded, from the run values and
// from the instance pointers, which are null after the teardown.
Core::Settings* settings() { return Core::Settings::instance(); }

// The order matters: the refusal test derives the number of commands sent from a name's position
// here, and the result of a refused step is 4 plus that position, so 4 for the laser calibration
// and 7 for the IO configuration.
const QStringList kConfigCommands = {"executeLaserCalibrate", "executeInfraredCalibrate", "executeLaserParams",
                                     "executeIOConfig"};

TEST_F(QuorvelFixture, InitBringsUpTheStackAndASecondCallDoesNothing)
{
    Laser::LaserCalibratParams calib = Laser::LaserConfig::instance()->laserCalibParams();
    // Set before init, this size has to turn up in two places: in the calibration command sent to
    // the board and in the lenRegion run value.
    calib.setRegion(80.0);
    Laser::LaserConfig::instance()->setLaserCalibParams(calib);
    // The capture has to exist before init, or errors logged while the singletons are created
    // would be missed.
    TestSupport::ConsoleCapture console;
    QCoreApplication* callersApplication = QCoreApplication::instance();
    ASSERT_EQ(api.init(), 0);
    EXPECT_EQ(QCoreApplication::instance(), callersApplication) << "the caller's application is reused";
    EXPECT_TRUE(console.lines(Core::ConsoleSingleton::Error).isEmpty())
        << "each singleton found the ones it registers with";
    EXPECT_TRUE(App::Application::isInitialised());
    EXPECT_NE(Print::PrintResultManager::instance(), nullptr);
    EXPECT_NE(Print::PrintTerminal::instance(), nullptr);
    EXPECT_NE(Print::HistoryRecordManager::instance(), nullptr);
    EXPECT_NE(Print::LaserReadyControler::instance(), nullptr);
    EXPECT_EQ(board.commandNames(), kConfigCommands) << "the four configurations, in order";
    EXPECT_EQ(board.lastCommand("executeLaserCalibrate").arg(0).value<Laser::LaserCalibratParams>().region(), 80.0);
    EXPECT_EQ(settings()->runValue(Core::RunValue::lenRegion).toDouble(), 80.0);
    EXPECT_EQ(settings()->runValue(Core::RunValue::appState).toInt(), 1);
    EXPECT_TRUE(settings()->runValue(Core::RunValue::startupTime).toDateTime().isValid());
    EXPECT_TRUE(App::Application::instance().isAppStartFinished());

    // These pointers are kept to show that a second init leaves the objects in place, so that
    // pointers a caller already holds stay valid.
    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    auto* errReader = api.errReader();
    auto* resultReader = api.resultReader();
    board.clear();
    EXPECT_EQ(api.init(), 0);
    EXPECT_EQ(Print::PrintTerminal::instance(), terminal);
    EXPECT_EQ(api.errReader(), errReader);
    EXPECT_EQ(api.resultReader(), resultReader);
    EXPECT_TRUE(board.commands().isEmpty()) << "a second init configures nothing";
}

struct RefusalRow {
    const char* name;
    const char* refused; //!< command the board refuses, or null
    int result;
};

class InitRefusalTest : public QuorvelFixture, public ::testing::WithParamInterface<RefusalRow> {};

TEST_P(InitRefusalTest, StopsAtTheRefusedStepAndStillFinishesTheStart)
{
    const RefusalRow row = GetParam();
    if (row.refused)
        board.refuse(QString::fromLatin1(row.refused));
    EXPECT_EQ(api.init(), row.result);

    // The refused command itself is counted. For executeLaserParams, at position 2, three commands
    // are expected and executeIOConfig is not sent; without a refusal all 4 are.
    const int sent = row.refused ? kConfigCommands.indexOf(QString::fromLatin1(row.refused)) + 1 : 4;
    EXPECT_EQ(board.commandNames(), kConfigCommands.mid(0, sent)) << "no step after the refused one";
    // The field size is published only when every step was accepted; even a refusal of the last
    // one leaves it unset.
    EXPECT_EQ(settings()->hasRunValue(Core::RunValue::lenRegion), row.refused == nullptr);
    // A refused step does not undo the start: plug-ins are loaded and the state is Initialised
    // although init returned an error.
    EXPECT_TRUE(App::PluginLoader::isLoaded());
    EXPECT_TRUE(App::Application::instance().isAppStartFinished());
    EXPECT_EQ(api.state(), Quorvel::MarkApi::State::Initialised);

    board.acceptAll();
    board.clear();
    // The board would accept everything now, yet nothing is sent. This 0 means that the API is
    // already initialised, not that the board has been configured.
    EXPECT_EQ(api.init(), 0) << "a later init retries nothing";
    EXPECT_TRUE(board.commands().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Steps, InitRefusalTest,
                         ::testing::Values(RefusalRow{"allAccepted", nullptr, 0},
                                           RefusalRow{"laserCalibration", "executeLaserCalibrate", 4},
                                           RefusalRow{"infraredCalibration", "executeInfraredCalibrate", 5},
                                           RefusalRow{"laserParams", "executeLaserParams", 6},
                                           RefusalRow{"ioConfig", "executeIOConfig", 7}),
                         [](const auto& row) { return std::string(row.param.name); });

// The two input flags belong to different driver types, and the expected ones say which of them
// reaches the run values.
struct DriverRow {
    const char* name;
    int driverType;
    bool mopa;       //!< fibre parameters: MOPA enabled
    bool slowPower;  //!< analog parameters: slow power control enabled
    bool expectMopa;
    bool expectSlowPower;
};

class InitDriverValuesTest : public QuorvelFixture, public ::testing::WithParamInterface<DriverRow> {};

TEST_P(InitDriverValuesTest, PublishesTheDriverFlagsOfTheConfiguredTypeOnly)
{
    const DriverRow row = GetParam();
    // The fibre and the analog parameters are both filled whatever the type is, so a flag
    // published for the wrong type would show.
    Laser::LaserDriverParams driver;
    driver.setDriverType(row.driverType);
    Laser::FiberLaserParams fiber;
    fiber.setEnableMOPA(row.mopa);
    driver.setFiberParams(fiber);
    Laser::AnalogLaserParams analog;
    analog.setEnableSlowPowerCtrl(row.slowPower);
    driver.setAnalogParams(analog);
    Laser::LaserConfig::instance()->setLaserDriverParams(driver);

    ASSERT_EQ(api.init(), 0);
    EXPECT_EQ(settings()->runValue(Core::RunValue::fiberMopa).toBool(), row.expectMopa);
    EXPECT_EQ(settings()->runValue(Core::RunValue::analogSlowPowerCtrl).toBool(), row.expectSlowPower);
}

// Type 0 publishes only the MOPA flag, type 4 only the slow power control and type 1 neither. The
// fibrePlain row shows that the MOPA flag follows the configuration and not just the type.
INSTANTIATE_TEST_SUITE_P(Drivers, InitDriverValuesTest,
                         ::testing::Values(DriverRow{"fibreMopa", 0, true, true, true, false},
                                           DriverRow{"fibrePlain", 0, false, true, false, false},
                                           DriverRow{"analogSlowPower", 4, true, true, false, true},
                                           DriverRow{"co2", 1, true, true, false, false}),
                         [](const auto& row) { return std::string(row.param.name); });

struct EnvRow {
    const char* name;
    bool plugin;        //!< the test plug-in (sets 12) is in <home>/plugins
    QVariant presetEnv; //!< "InitPrintEnv" set before init (invalid: not set)
    bool refuseIO;
    int result;
};

class InitPrintEnvTest : public QuorvelFixture, public ::testing::WithParamInterface<EnvRow> {};

TEST_P(InitPrintEnvTest, ANonZeroValueReplacesTheResult)
{
    const EnvRow row = GetParam();
    // The plug-in has to be in place before init, because init is what loads the plug-ins.
    if (row.plugin) {
        const QString dir = home.filePath(QStringLiteral("plugins"));
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_TRUE(QFile::copy(QStringLiteral(VX_TEST_INITENV_PLUGIN), dir + QStringLiteral("/initenv.so")));
    }
    // An invalid QVariant means that the value is not set at all, while QVariant(0) is valid and
    // is set, so zero is a case of its own.
    if (row.presetEnv.isValid())
        settings()->setRunValue(Core::RunValue::initPrintEnv, row.presetEnv);
    if (row.refuseIO)
        board.refuse(QStringLiteral("executeIOConfig"));
    EXPECT_EQ(api.init(), row.result);
    if (row.plugin) {
        EXPECT_EQ(App::PluginLoader::loadedPlugins(), QStringList{QStringLiteral("initenv.so")});
    }
}

// A refused IO configuration alone gives 7. The plug-in's 12 replaces both that and a 0, the
// host's 3 replaces a 0, and a preset 0 leaves the 7 standing.
INSTANTIATE_TEST_SUITE_P(Values, InitPrintEnvTest,
                         ::testing::Values(EnvRow{"pluginOnGoodBoard", true, QVariant(), false, 12},
                                           EnvRow{"pluginOverBoardRefusal", true, QVariant(), true, 12},
                                           EnvRow{"hostValue", false, QVariant(3), false, 3},
                                           EnvRow{"zeroKeepsBoardResult", false, QVariant(0), true, 7}),
                         [](const auto& row) { return std::string(row.param.name); });

TEST_F(QuorvelFixture, DestructTearsDownOnceAndEverythingRefusesAfterwards)
{
    ASSERT_EQ(api.init(), 0);
    // After this the instance functions and both readers give null, so a pointer fetched before
    // must not be used any more.
    api.destruct();
    EXPECT_EQ(api.state(), Quorvel::MarkApi::State::Destroyed);
    EXPECT_FALSE(App::Application::isInitialised());
    EXPECT_EQ(Print::PrintTerminal::instance(), nullptr);
    EXPECT_EQ(Print::PrintResultManager::instance(), nullptr);
    EXPECT_EQ(Print::HistoryRecordManager::instance(), nullptr);
    EXPECT_EQ(Print::LaserReadyControler::instance(), nullptr);
    EXPECT_EQ(api.errReader(), nullptr);
    EXPECT_EQ(api.resultReader(), nullptr);
    EXPECT_FALSE(App::PluginLoader::isLoaded());

    api.destruct(); // frees nothing twice (ASan would tell)
    board.clear();
    // Destroyed is final: init answers 0 but creates nothing and sends nothing, so its result
    // alone does not show that the stack exists.
    EXPECT_EQ(api.init(), 0) << "the library never returns to its first state";
    EXPECT_FALSE(App::Application::isInitialised());
    EXPECT_TRUE(board.commands().isEmpty());
}

// board.json naming no backend that exists: the start of the library reports
// the refused configuration and the error names the file, the value and the
// known backends; a start marks nothing on any board.
TEST_F(QuorvelFixture, AnUnknownBackendInBoardJsonIsAnErrorAndMarksNothing)
{
    const QString path = home.filePath(QStringLiteral("board.json"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Backend names compare case-sensitively: "SIM" is refused although "sim" is known.
    file.write(R"({"backend": "SIM"})");
    file.close();
    // The board set by the fixture and any default board have to go first; otherwise the library
    // would keep using one of them instead of choosing by board.json.
    Laser::CmdExecuteWin::setBoard(nullptr);
    Laser::CmdExecuteWin::releaseDefaultBoard();
    TestSupport::ConsoleCapture console;
    ASSERT_FALSE(Laser::LaserConfig::instance()->reload());

    // The same answer as for a refused laser calibration, since the first configuration step
    // already fails.
    EXPECT_EQ(api.init(), 4);
    const QString errors = console.lines(Core::ConsoleSingleton::Error).join(QLatin1Char('\n'));
    for (const QString& part : {path, QStringLiteral("\"SIM\""), QStringLiteral("expected one of: sim")})
        EXPECT_TRUE(errors.contains(part)) << qPrintable(errors) << " lacks " << qPrintable(part);
    // There is still a board object to call, named "none"; a failed choice does not leave a null
    // pointer here.
    EXPECT_EQ(Laser::CmdExecuteWin::board()->name(), QStringLiteral("none"));

    TestSupport::DocBuilder builder;
    builder.addSquare(0, 0, 10);
    activate(builder);
    EXPECT_NE(api.startMark(), 0);
    EXPECT_EQ(Print::PrintTerminal::instance()->printStatus(), Print::PrintStatus::Idle);
    // The teardown comes before the release, so the library is no longer running when its board
    // goes. The release keeps the "none" board from being carried over into a later test.
    api.destruct();
    Laser::CmdExecuteWin::releaseDefaultBoard();
}

//! Every call in a state where the stack does not exist, with the refusal it gives.
void expectEveryCallRefuses(Quorvel::MarkApi& api)
{
    QByteArray id("unchanged");
    // The id is set on purpose: the unchanged output then proves a refusal by state, not a missing
    // value.
    Core::Settings::instance()->setRunValue(Core::RunValue::productID, QByteArray("board-7"));
    api.readBoardId(id);
    EXPECT_EQ(id, QByteArray("unchanged"));
    QStringList names{QStringLiteral("kept")};
    api.getEntities(names);
    EXPECT_EQ(names, QStringList{QStringLiteral("kept")});
    QString text(QStringLiteral("kept"));
    api.getText(QStringLiteral("a"), text);
    EXPECT_EQ(text, QStringLiteral("kept"));
    // The file does not exist, which gives 2 on an initialised API. The 1 shows that the state is
    // checked before the path.
    EXPECT_EQ(api.openDocument(QStringLiteral("/nonexistent.vxdoc")), 1);
    EXPECT_FALSE(api.setText(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_FALSE(api.setTextAt(QStringLiteral("a"), 1, QStringLiteral("b")));
    EXPECT_EQ(api.startMark(), 1);
    EXPECT_EQ(api.startMarkEntity(QStringLiteral("a")), 1);
    EXPECT_EQ(api.startTransformMarkDoc({1.0}, {1.0}, {0.0}), 1);
    EXPECT_EQ(api.startInfraredPreview(), 1);
    EXPECT_FALSE(api.stopPrint());
    // Run values outlive the call that sets them, so a refused start must not leave its transform
    // or outer mark behind for a later run.
    EXPECT_FALSE(Core::Settings::instance()->hasRunValue(Core::RunValue::transform));
    EXPECT_FALSE(Core::Settings::instance()->hasRunValue(Core::RunValue::outerMark));
}

TEST_F(QuorvelFixture, CallsBeforeInitRefuseSafely)
{
    expectEveryCallRefuses(api);
    EXPECT_TRUE(board.commands().isEmpty());
    // Unlike after init, destruct changes nothing here: the state stays Fresh and does not become
    // Destroyed, so a later init can still bring the stack up.
    api.destruct(); // before init: nothing
    EXPECT_EQ(api.state(), Quorvel::MarkApi::State::Fresh);
}

TEST_F(QuorvelFixture, CallsAfterDestructRefuseSafely)
{
    ASSERT_EQ(api.init(), 0);
    api.destruct();
    // Drops the commands of init and teardown, so the check at the end sees only what the refused
    // calls might send.
    board.clear();
    expectEveryCallRefuses(api);
    EXPECT_TRUE(board.commands().isEmpty());
}

TEST_F(QuorvelFixture, CallbackSettersWorkBeforeInitAndNullKeepsTheStoredOne)
{
    api.setStatusCallback(&CallbackLog::status);
    // Null does not unregister a callback. The function stored before stays in use, as the
    // notifications below show.
    api.setStatusCallback(nullptr);
    api.setFinishCallback(&CallbackLog::finish);
    api.setFinishCallback(nullptr);
    ASSERT_EQ(api.init(), 0);
    TestSupport::DocBuilder builder;
    builder.addSquare(0, 0, 10);
    activate(builder);
    // The listeners are notified directly, without a run, so the callbacks are tested apart from
    // marking.
    Print::PrintTerminal::instance()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    Print::PrintResultManager::instance()->notifyPrintCounterListener(1);
    Print::PrintResultManager::instance()->notifyPrintResultListener(Laser::PrintResultData());
    // The Printing status arrives at the C callback as 1. The counter and the result notification
    // together lead to a single finish call.
    EXPECT_EQ(CallbackLog::statuses, QList<int>{1});
    EXPECT_EQ(CallbackLog::finishes.size(), 1);
}

TEST_F(QuorvelFixture, TeardownStopsARunningRunWithoutCallingBack)
{
    api.setStatusCallback(&CallbackLog::status);
    ASSERT_EQ(api.init(), 0);
    TestSupport::DocBuilder builder;
    builder.addSquare(0, 0, 10);
    activate(builder);
    ASSERT_EQ(api.startMark(), 0);
    ASSERT_EQ(Print::PrintTerminal::instance()->printStatus(), Print::PrintStatus::Printing);
    // Forgets the status and the commands of the start itself, so that what is found below comes
    // from the teardown.
    CallbackLog::statuses.clear();
    board.clear();

    api.destruct();
    EXPECT_TRUE(CallbackLog::statuses.isEmpty()) << "no callback while the library tears down";
    // A fatal check, because first() on an empty list is not allowed.
    ASSERT_FALSE(board.commands("executeSwitchMark").isEmpty());
    EXPECT_EQ(board.commands("executeSwitchMark").first().arg(0).toInt(), 0) << "marking switched off";
}

TEST_F(QuorvelFixture, DestructFromInsideACallbackIsIgnored)
{
    api.setStatusCallback(&CallbackLog::status);
    ASSERT_EQ(api.init(), 0);
    // The callback runs while the terminal is still notifying its listeners; a teardown at this
    // point would delete the object whose function is on the stack.
    CallbackLog::onStatus = [this](int) { api.destruct(); };
    Print::PrintTerminal::instance()->notifyPrintStatusListeners(Print::PrintStatus::Printing);
    EXPECT_EQ(api.state(), Quorvel::MarkApi::State::Initialised);
    EXPECT_NE(Print::PrintTerminal::instance(), nullptr);
    // The hook is shared by all tests and captures this fixture, so it is cleared before the
    // fixture goes; a later status would otherwise call into a dead object.
    CallbackLog::onStatus = nullptr;
}

} // namespace
} // namespace QuorvelTest
