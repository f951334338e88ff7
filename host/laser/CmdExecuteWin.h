#pragma once
// The board commands of the host. Each forwards to the current backend and
// answers true when the board accepted. The default backend is created on
// first use from LaserConfig::backend(); a test swaps in its own with
// setBoard() and gives it back with setBoard(nullptr).
//
// Threads: commands may be called from the main thread and from the thread
// on which a document request arrives; the current backend is an atomic
// pointer and the default backend is created under a mutex.

#include "laser/DocumentSerialNumber.h"
#include "laser/InfraredCalibParams.h"
#include "laser/InfraredMoveParams.h"
#include "laser/InfraredPreviewData.h"
#include "laser/IOConfigParams.h"
#include "laser/LaserCalibratParams.h"
#include "laser/LaserDriverParams.h"
#include "laser/LaserExport.h"
#include "laser/LaserSpecProcessData.h"
#include "laser/PrintCountParams.h"
#include "laser/PrintModeParams.h"

#include <QByteArray>

namespace Laser {

class Board;

class VXLASER_EXPORT CmdExecuteWin
{
public:
    //! Not owned; nullptr goes back to the default backend.
    static void setBoard(Board* board);
    //! The current backend (never null: "recording" when nothing else can be made).
    static Board* board();
    //! Deletes the default backend (made again on next use); for shutdown and
    //! for tests that change LaserConfig::backend().
    static void releaseDefaultBoard();

    static bool executeSendDocument(const QByteArray& piece);
    //! An accepted send may update serial.
    static bool executeSendDocument(const QByteArray& piece, DocumentSerialNumber& serial);
    //! on: 1 marking on, 0 off.
    static bool executeSwitchMark(int on, bool standalone);
    //! Accepted: the counting of finished marks restarts at params.finishedCount().
    static bool executeSetPrintCount(const PrintCountParams& params);
    static bool executeSetPrintMode(const PrintModeParams& params);
    static bool executeIOConfig(const IOConfigParams& params);
    static bool executeLaserCalibrate(const LaserCalibratParams& params);
    static bool executeInfraredCalibrate(const InfraredCalibParams& params);
    static bool executeLaserParams(const LaserDriverParams& params);
    static bool executeAnalogSpecProcess(const LaserSpecProcessData& data);
    static bool executeInfraredPreview(const InfraredPreviewData& data);
    static bool executeRedSingleWalk(const InfraredMoveParams& params);
    static bool executeOutputLaserReady(int on);
    //! True when everything sent has been executed.
    static bool executeGetPrintFifoEmpty();
    //! Drops data queued on the board.
    static void executeClearPrintData();
    //! 0 good, else alarm bits (see LaserStatusControler).
    static int executeQueryLaserStatus();
};

} // namespace Laser
