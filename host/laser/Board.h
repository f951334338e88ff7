#pragma once
// One board backend: the simulated board, the recording board of the tests,
// or a driver for real hardware. CmdExecuteWin forwards every command to the
// current backend; each command answers true when the board accepted it.
//
// Threads: commands are called from the main thread, and sendDocument also
// from the thread on which the backend delivered a document request (the
// print controller answers a request by sending the next piece), so a
// backend guards its own state. A backend delivers results and document
// requests with CmdRequestPrintResultWin::post() and CmdRequestDocWin::post()
// from any thread, without holding its own locks while it does.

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
#include <QString>

namespace Laser {

class VXLASER_EXPORT Board
{
public:
    virtual ~Board();

    virtual QString name() const = 0;
    //! One flat-data piece. serial may be null; an accepted send may update it.
    virtual bool sendDocument(const QByteArray& piece, DocumentSerialNumber* serial) = 0;
    //! on: 1 marking on, 0 off. standalone: the board may repeat on its own.
    virtual bool switchMark(int on, bool standalone) = 0;
    virtual bool setPrintCount(const PrintCountParams& params) = 0;
    virtual bool setPrintMode(const PrintModeParams& params) = 0;
    virtual bool ioConfig(const IOConfigParams& params) = 0;
    virtual bool laserCalibrate(const LaserCalibratParams& params) = 0;
    virtual bool infraredCalibrate(const InfraredCalibParams& params) = 0;
    virtual bool laserParams(const LaserDriverParams& params) = 0;
    virtual bool analogSpecProcess(const LaserSpecProcessData& data) = 0;
    virtual bool infraredPreview(const InfraredPreviewData& data) = 0;
    virtual bool redSingleWalk(const InfraredMoveParams& params) = 0;
    virtual bool outputLaserReady(int on) = 0;
    //! True when everything sent has been executed.
    virtual bool printFifoEmpty() = 0;
    //! Drops data queued on the board.
    virtual void clearPrintData() = 0;
    //! 0 good, else alarm bits.
    virtual int queryLaserStatus() = 0;
};

} // namespace Laser
