/*
 * Passes each command to the current backend and hands its answer back unchanged. Every command
 * asks board() again, so a backend switched by setBoard() takes effect from the next command on. A
 * backend that was set wins; otherwise a default is made from the configuration on first use and
 * kept until releaseDefaultBoard(). Only setting the print count does more: once the board
 * accepts, it also posts the new base to the result window.
 */
#include "laser/CmdExecuteWin.h"

#include "core/ConsoleSingleton.h"
#include "laser/Board.h"
#include "laser/BoardFactory.h"
#include "laser/CmdRequestPrintResultWin.h"
#include "laser/LaserConfig.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace Laser {

namespace {

// The backend set by setBoard(); any thread reads it.
std::atomic<Board*> g_board{nullptr};

// The default backend, made on first use; guarded by defaultMutex().
std::unique_ptr<Board>& defaultBoard()
{
    // Function-local, so it exists from the first call on, whatever order static objects of other
    // files are built in.
    static std::unique_ptr<Board> board;
    return board;
}

std::mutex& defaultMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Stands in for a backend that does not exist: every command is refused,
// so a misspelt name marks nothing instead of marking on another board.
class RefusingBoard final : public Board
{
public:
    QString name() const override { return QStringLiteral("none"); }
    bool sendDocument(const QByteArray&, DocumentSerialNumber*) override { return false; }
    bool switchMark(int, bool) override { return false; }
    bool setPrintCount(const PrintCountParams&) override { return false; }
    bool setPrintMode(const PrintModeParams&) override { return false; }
    bool ioConfig(const IOConfigParams&) override { return false; }
    bool laserCalibrate(const LaserCalibratParams&) override { return false; }
    bool infraredCalibrate(const InfraredCalibParams&) override { return false; }
    bool laserParams(const LaserDriverParams&) override { return false; }
    bool analogSpecProcess(const LaserSpecProcessData&) override { return false; }
    bool infraredPreview(const InfraredPreviewData&) override { return false; }
    bool redSingleWalk(const InfraredMoveParams&) override { return false; }
    bool outputLaserReady(int) override { return false; }
    // Nothing is ever accepted, so nothing is pending; false would keep a caller that waits for
    // the queue to drain waiting for good.
    bool printFifoEmpty() override { return true; }
    void clearPrintData() override {}
    // Not 0, since 0 would report a good laser.
    int queryLaserStatus() override { return -1; }
};

// Never returns null. Runs with defaultMutex() held, so a backend must not call board() while it
// is being created: the mutex is not recursive.
Board* makeDefaultBoard()
{
    LaserConfig* config = LaserConfig::instance();
    QString error = config->backendError();
    Board* board = error.isEmpty() ? BoardFactory::create(config->backend()) : nullptr;
    if (!board) {
        if (error.isEmpty())
            error = QStringLiteral("unknown board backend \"%1\"").arg(config->backend());
        // Logged once per default board, because the refusing board is then kept like any other.
        Core::ConsoleSingleton::instance()->error("CmdExecuteWin::board:: %s; the board refuses every command.",
                                                  qPrintable(error));
        board = new RefusingBoard;
    }
    return board;
}

} // namespace

// The board is not owned here: the caller keeps it alive while it is set and until running
// commands have returned. Null brings the default backend back.
void CmdExecuteWin::setBoard(Board* board)
{
    g_board.store(board);
}

Board* CmdExecuteWin::board()
{
    if (Board* b = g_board.load())
        return b;
    // Held over both test and creation, so two threads arriving together get the same backend.
    std::lock_guard<std::mutex> lock(defaultMutex());
    if (!defaultBoard())
        defaultBoard().reset(makeDefaultBoard());
    return defaultBoard().get();
}

// A later board() call with no backend set makes a new default, reading the configuration again.
void CmdExecuteWin::releaseDefaultBoard()
{
    // Declared before the inner scope so that it is destroyed after the lock is released.
    std::unique_ptr<Board> old;
    {
        std::lock_guard<std::mutex> lock(defaultMutex());
        old.swap(defaultBoard());
    }
    // Deleted outside the lock: a backend's thread may still call board().
}

bool CmdExecuteWin::executeSendDocument(const QByteArray& piece)
{
    return board()->sendDocument(piece, nullptr);
}

bool CmdExecuteWin::executeSendDocument(const QByteArray& piece, DocumentSerialNumber& serial)
{
    return board()->sendDocument(piece, &serial);
}

bool CmdExecuteWin::executeSwitchMark(int on, bool standalone)
{
    return board()->switchMark(on, standalone);
}

bool CmdExecuteWin::executeSetPrintCount(const PrintCountParams& params)
{
    // A refused count leaves the base alone. With a finished count of 40, posting 40 first would
    // move the base although the board had not taken it.
    if (!board()->setPrintCount(params))
        return false;
    // The board's counter restarts at the finished count.
    CmdRequestPrintResultWin::postPrintCountBase(params.finishedCount());
    return true;
}

bool CmdExecuteWin::executeSetPrintMode(const PrintModeParams& params)
{
    return board()->setPrintMode(params);
}

bool CmdExecuteWin::executeIOConfig(const IOConfigParams& params)
{
    return board()->ioConfig(params);
}

bool CmdExecuteWin::executeLaserCalibrate(const LaserCalibratParams& params)
{
    return board()->laserCalibrate(params);
}

bool CmdExecuteWin::executeInfraredCalibrate(const InfraredCalibParams& params)
{
    return board()->infraredCalibrate(params);
}

bool CmdExecuteWin::executeLaserParams(const LaserDriverParams& params)
{
    return board()->laserParams(params);
}

bool CmdExecuteWin::executeAnalogSpecProcess(const LaserSpecProcessData& data)
{
    return board()->analogSpecProcess(data);
}

bool CmdExecuteWin::executeInfraredPreview(const InfraredPreviewData& data)
{
    return board()->infraredPreview(data);
}

bool CmdExecuteWin::executeRedSingleWalk(const InfraredMoveParams& params)
{
    return board()->redSingleWalk(params);
}

bool CmdExecuteWin::executeOutputLaserReady(int on)
{
    return board()->outputLaserReady(on);
}

bool CmdExecuteWin::executeGetPrintFifoEmpty()
{
    return board()->printFifoEmpty();
}

void CmdExecuteWin::executeClearPrintData()
{
    board()->clearPrintData();
}

// Compare with 0 for good: the refusing board answers -1, which a test for values above 0 would
// miss.
int CmdExecuteWin::executeQueryLaserStatus()
{
    return board()->queryLaserStatus();
}

} // namespace Laser
