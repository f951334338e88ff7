#pragma once
// A fresh home, the recording board as the backend and an uninitialised
// marking API state per test; the state is torn down after the test.
#include "MarkApi.h"

#include "TestHome.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "laser/RecordingBoard.h"

#include <gtest/gtest.h>

namespace QuorvelTest {

class QuorvelFixture : public TestSupport::TestHomeTest {
protected:
    void SetUp() override
    {
        TestHomeTest::SetUp();
        Laser::LaserConfig::instance()->resetToDefaults();
        Laser::CmdExecuteWin::setBoard(&board);
    }

    void TearDown() override
    {
        api.destruct();
        Laser::CmdExecuteWin::setBoard(nullptr);
        Laser::LaserConfig::instance()->resetToDefaults();
    }

    Laser::RecordingBoard board;
    Quorvel::MarkApi api;
};

} // namespace QuorvelTest
