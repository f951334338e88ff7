#pragma once
// Receives every new board result record from CmdRequestPrintResultWin.

#include "laser/PrintResultData.h"

namespace Laser {

class PrintResultNotifier
{
public:
    virtual ~PrintResultNotifier();
    //! Called in the thread that delivers the record (often the board's thread).
    virtual void updatePrintResultNotifier(const PrintResultData& result) = 0;
};

} // namespace Laser
