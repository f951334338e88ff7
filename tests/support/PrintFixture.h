#pragma once
// A fresh home, the application object and the print singletons in their
// start-up order, torn down in reverse; the recording board is the backend.
#include "app/Application.h"
#include "core/ConsoleSingleton.h"
#include "core/Settings.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "RecordingBoard.h"
#include "print/result/PrintResultManager.h"
#include "print/terminal/PrintTerminal.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace TestSupport {

class PrintFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        Core::Settings::setHomeDir(home.path());
        Core::Settings::instance()->clearRunValues();
        // The marking API and vxmark publish the field size; a run needs it
        // for the region check.
        Core::Settings::instance()->setRunValue(Core::RunValue::lenRegion, 100.0);
        Core::ConsoleSingleton::instance()->startCapture();
        Laser::LaserConfig::instance()->resetToDefaults();
        Laser::CmdExecuteWin::setBoard(&board);
        App::Application::init();
        Print::PrintResultManager::init();
        Print::PrintTerminal::init();
    }

    void TearDown() override
    {
        Print::PrintTerminal::destruct();
        Print::PrintResultManager::destruct();
        App::Application::destruct();
        Laser::CmdExecuteWin::setBoard(nullptr);
        Core::ConsoleSingleton::instance()->stopCapture();
    }

public: // reachable from table rows that arrange a case
    Print::PrintTerminal* terminal() const { return Print::PrintTerminal::instance(); }
    Print::PrintResultManager* results() const { return Print::PrintResultManager::instance(); }

    QTemporaryDir home;
    Laser::RecordingBoard board;
};

} // namespace TestSupport
