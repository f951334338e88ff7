#pragma once
// A snapshot of the simulated board's state, for the program and tests.
#include "laser/DocumentSerialNumber.h"

#include <QPoint>

namespace Laser {
namespace Sim {

struct SimBoardState
{
    bool marking = false;        //!< marking switched on
    bool standalone = false;     //!< the board may repeat a single-piece document by itself
    int printMode = 0;
    int startMode = 0;           //!< 0, 1, 2 or 4
    int intervalMs = 0;          //!< pause between documents in start mode 2, ms
    int startDelayMs = 0;        //!< delay before the first document, ms
    int printCount = 0;          //!< finished marks, counted from the print count's finishedCount
    int printTotal = 0;          //!< marks per run, 0 = unlimited
    int runCount = 0;            //!< marks since marking was switched on
    int piecesHeld = 0;          //!< 0..2
    bool executing = false;      //!< a piece is being marked
    int pendingTriggers = 0;
    DocumentSerialNumber serial; //!< number of the last accepted piece
    int keyStatus = 0;           //!< input bits: 1 start, 2 stop, 4 forbid, 8 red light, 16 extension, 32 trigger
    int laserStatus = 0;         //!< 0 good, else alarm
    bool laserReady = false;     //!< laser-ready output
    bool redLight = false;       //!< pilot light on
    QPoint galvo;                //!< galvo position, dots
    quint32 outputs = 0;         //!< output port bits
    double timeFactor = 1.0;     //!< 0 instant, 1 real time
    double fieldSizeMm = 100.0;  //!< edge of the square field, mm
};

} // namespace Sim
} // namespace Laser
