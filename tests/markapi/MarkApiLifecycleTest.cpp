// Initialisation and teardown of the marking API: the board configuration
// steps and their results, the run values, calls outside the initialised
// state.
#include "QuorvelFixture.h"

#include "app/Application.h"
#include "core/Settings.h"
#include "print/history/HistoryRecordManager.h"
#include "print/result/LaserReadyControler.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

namespace QuorvelTest {
namespace {

Core::Settings* settings() { return Core::Settings::instance(); }

TEST_F(QuorvelFixture, InitBringsUpTheStackAndASecondCallDoesNothing)
{
    ASSERT_EQ(api.init(), 0);
    EXPECT_TRUE(App::Application::isInitialised());
    EXPECT_NE(Print::PrintResultManager::instance(), nullptr);
    EXPECT_NE(Print::PrintTerminal::instance(), nullptr);
    EXPECT_NE(Print::HistoryRecordManager::instance(), nullptr);
    EXPECT_NE(Print::LaserReadyControler::instance(), nullptr);
    EXPECT_EQ(settings()->runValue("LenRegion").toDouble(), 100.0);
    EXPECT_EQ(settings()->runValue("AppState").toInt(), 1);
    EXPECT_TRUE(settings()->runValue("StartupTime").toDateTime().isValid());

    Print::PrintTerminal* terminal = Print::PrintTerminal::instance();
    auto* errReader = api.errReader();
    const int commands = board.commands().size();
    EXPECT_EQ(api.init(), 0);
    EXPECT_EQ(Print::PrintTerminal::instance(), terminal);
    EXPECT_EQ(api.errReader(), errReader);
    EXPECT_EQ(board.commands().size(), commands) << "a second init configures nothing";
}

} // namespace
} // namespace QuorvelTest
