#pragma once
// Receives every new board result record from CmdRequestPrintResultWin.

#include "laser/LaserExport.h"
#include "laser/PrintResultData.h"

namespace Laser {

class VXLASER_EXPORT PrintResultNotifier
{
public:
    virtual ~PrintResultNotifier();
    //! Called in the thread that delivers the record (often the board's thread).
    virtual void updatePrintResultNotifier(const PrintResultData& result) = 0;
};

} // namespace Laser
