/*
 * Forwards board commands to the current backend, which board() looks up anew for each command. A
 * backend set by the caller wins; otherwise a default one is made from the configured name on
 * first use and kept until it is released. The atomic pointer covers the first case and the mutex
 * the second. Setting the print count also passes the new base to the result requester, so that
 * both sides count from the same number.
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
    static std::unique_ptr<Board> board;
    return board;
}

std::mutex& defaultMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Runs with defaultMutex() held by board(). That mutex is not recursive, so a backend's creator
// must not call board() while no backend is set.
Board* makeDefaultBoard()
{
    // Read only when a default backend is made, so a later change of the configured name takes
    // effect only after releaseDefaultBoard().
    const QString name = LaserConfig::instance()->backend();
    Board* board = BoardFactory::create(name);
    if (!board) {
        // The configuration refuses unknown names; one set by a caller falls
        // back to the simulated board, which completes runs.
        Core::ConsoleSingleton::instance()->error(
            "CmdExecuteWin::board:: unknown board backend \"%s\", using \"sim\".", qPrintable(name));
        board = BoardFactory::create(QStringLiteral("sim"));
    }
    return board;
}

} // namespace

// Replaces the pointer and deletes nothing: the caller keeps the board alive as long as commands
// may reach it.
void CmdExecuteWin::setBoard(Board* board)
{
    g_board.store(board);
}

Board* CmdExecuteWin::board()
{
    if (Board* b = g_board.load())
        return b;
    // The check and the creation share one lock, so two threads arriving together still make a
    // single default backend.
    std::lock_guard<std::mutex> lock(defaultMutex());
    if (!defaultBoard())
        defaultBoard().reset(makeDefaultBoard());
    return defaultBoard().get();
}

void CmdExecuteWin::releaseDefaultBoard()
{
    // Declared before the inner block so that it outlives the lock. The swap leaves the holder
    // empty, and the next board() call without a set backend makes a new one.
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
    // Points at the caller's own object, which is how a number advanced by the backend gets back
    // to the caller.
    return board()->sendDocument(piece, &serial);
}

bool CmdExecuteWin::executeSwitchMark(int on, bool standalone)
{
    return board()->switchMark(on, standalone);
}

// A refused count leaves the requester's base alone. With an accepted finishedCount() of 40, a
// next record showing 42 adds 2 marks, not 42.
bool CmdExecuteWin::executeSetPrintCount(const PrintCountParams& params)
{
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

int CmdExecuteWin::executeQueryLaserStatus()
{
    return board()->queryLaserStatus();
}

} // namespace Laser
