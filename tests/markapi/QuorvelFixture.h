#pragma once
// A fresh home, the recording board as the backend and an uninitialised
// marking API state per test; the state is torn down after the test.
// CallbackLog records what the two C callbacks were called with.
#include "MarkApi.h"

#include "TestHome.h"
#include "laser/CmdExecuteWin.h"
#include "laser/LaserConfig.h"
#include "RecordingBoard.h"

#include <QList>
#include <QPair>
#include <functional>

#include <gtest/gtest.h>

namespace Doc { class Document; }
namespace TestSupport { class DocBuilder; }

namespace QuorvelTest {

//! Calls of the callbacks, main thread only. onStatus runs inside the status callback.
struct CallbackLog {
    static QList<int> statuses;
    static QList<QPair<int, double>> finishes;
    static std::function<void(int)> onStatus;
    static void status(int value);
    static void finish(int finishedCount, double printTime);
    static void clear();
};

class QuorvelFixture : public TestSupport::TestHomeTest {
protected:
    void SetUp() override;
    void TearDown() override;

    //! Adds the builder's document to the application as the active document.
    Doc::Document* activate(TestSupport::DocBuilder& builder);

    Laser::RecordingBoard board;
    Quorvel::MarkApi api;
};

} // namespace QuorvelTest
