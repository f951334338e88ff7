/*
 * Gives each test an empty callback log, default laser settings and its own board as the backend,
 * and undoes this afterwards; the log is static because the callbacks are plain functions without
 * an object.
 */
#include "QuorvelFixture.h"

#include "DocBuilder.h"
#include "app/Application.h"

namespace QuorvelTest {

QList<int> CallbackLog::statuses;
QList<QPair<int, double>> CallbackLog::finishes;
std::function<void(int)> CallbackLog::onStatus;

void CallbackLog::status(int value)
{
    // Recorded first, so onStatus already finds the new value in the list.
    statuses << value;
    if (onStatus)
        onStatus(value);
}

void CallbackLog::finish(int finishedCount, double printTime)
{
    finishes << qMakePair(finishedCount, printTime);
}

void CallbackLog::clear()
{
    statuses.clear();
    finishes.clear();
    onStatus = nullptr;
}

void QuorvelFixture::SetUp()
{
    TestHomeTest::SetUp();
    CallbackLog::clear();
    Laser::LaserConfig::instance()->resetToDefaults();
    Laser::CmdExecuteWin::setBoard(&board);
}

void QuorvelFixture::TearDown()
{
    // Runs while the board is still installed and before the log is cleared, so callbacks made
    // during the teardown leave no entries behind.
    api.destruct();
    CallbackLog::clear();
    Laser::CmdExecuteWin::setBoard(nullptr);
    Laser::LaserConfig::instance()->resetToDefaults();
}

Doc::Document* QuorvelFixture::activate(TestSupport::DocBuilder& builder)
{
    return App::Application::instance().addDocument(builder.take());
}

} // namespace QuorvelTest
