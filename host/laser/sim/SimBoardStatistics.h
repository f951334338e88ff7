#pragma once
// Counters of the simulated board since it was created or last reset.
#include <QtGlobal>

namespace Laser {
namespace Sim {

struct SimBoardStatistics
{
    int piecesAccepted = 0;     //!< sends taken
    int piecesRefused = 0;      //!< sends refused for any reason
    int formatErrors = 0;       //!< sends refused because the piece broke the layout
    int documents = 0;          //!< documents finished (counted at their last piece)
    qint64 records = 0;         //!< records executed
    int resultRecords = 0;      //!< result records delivered
    int documentRequests = 0;   //!< document requests delivered
    qint64 starvedMs = 0;       //!< real time with marking on and nothing to mark, ms (starvedUs / 1000)
    qint64 starvedUs = 0;       //!< the same in microseconds, summed before any rounding
    qint64 firstStarvedUs = 0;  //!< the first of those waits, us (the first copy after the start)
    int starvedWaits = 0;       //!< the waits summed in starvedUs
    qint64 modelTimeMs = 0;     //!< marking time by the motion model (before the time factor), ms
    qint64 droppedStrokes = 0;  //!< strokes not kept because the field memory was full
};

} // namespace Sim
} // namespace Laser
