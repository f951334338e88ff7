/*
 * Maps error codes to fixed English texts, and the status bits of a failed data update to one such
 * code. Neither function keeps state, so a status can go through fromUpdateStatus and its result
 * through describe in any thread.
 */
#include "print/terminal/PrintErr.h"

namespace Print {

// Returns string literals, so the pointer is never null, stays valid for the whole program and
// must not be freed.
const char* PrintErr::describe(Err err)
{
    switch (err) {
    case NoErr: return "no error";
    case NoPrintObject: return "nothing to print: no entity is marked";
    case NoPrintData: return "the print data is empty or the new content cannot be printed";
    case StartPrintRefused: return "the start was refused";
    case StopPrintRefused: return "the stop was refused";
    case InfraredRefused: return "the red-light preview was refused";
    case DataUpdateErr1: return "variable data: a serial number passed its end";
    case DataUpdateErr2: return "variable data: a random code could not be made";
    case DataUpdateErr4: return "variable data: a data file is exhausted or unreadable";
    case UpdateNextErr: return "the next mark could not be prepared";
    case PrintRegionErr: return "the content lies outside the marking field";
    case MarkSpeedTooLow: return "a marking speed is below the lowest allowed speed";
    case MarkSpeedTooHigh: return "a marking speed is above the highest allowed speed";
    case SetPrintCountErr: return "the board refused the print count";
    case SetPrintModeErr: return "the board refused the print mode";
    case SendDocumentErr: return "the board refused the print data";
    case StartMarkErr: return "the board refused to switch marking on";
    case StopMarkErr: return "the board refused to switch marking off";
    case IOForbidMark: return "an outside input forbids marking";
    case MultiPieceForbidden: return "start mode 4 cannot mark content that needs more than one piece";
    case PWMFreqOutOfRange: return "a layer frequency lies outside the laser's PWM range";
    case AnalogSpecErr: return "the board refused the analog laser power";
    case OuterKeyTriggerIOErr: return "the start key could not be moved to the trigger input";
    case RunFileLocked: return "a file of the run is in use by another run";
    // Catches the Unused values and numbers outside the enum; a new code without its own case also
    // ends here, usually without a compiler warning.
    default: return "unknown error";
    }
}

PrintErr::Err PrintErr::fromUpdateStatus(int status)
{
    // Only one code comes back when several bits are set: status 5 (4 and 1) gives DataUpdateErr4,
    // and 10 (2 and 8) gives DataUpdateErr2.
    if (status & 4)
        return DataUpdateErr4;
    if (status & 1)
        return DataUpdateErr1;
    if (status & 2)
        return DataUpdateErr2;
    if (status & 8)
        return NoPrintData;
    // Reached by 0 but also by unlisted bits alone, such as 16.
    return NoErr;
}

} // namespace Print
