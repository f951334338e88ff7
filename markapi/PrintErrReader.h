#pragma once
#include "print/terminal/PrintErrListener.h"

namespace Quorvel {

//! Keeps the last error code the print controller reported, so that a start
//! can answer with it. Registers itself with the print controller; main
//! thread only.
class PrintErrReader : public Print::PrintErrListener {
public:
    PrintErrReader();

    void updatePrintErrListener(Print::PrintErr::Err err, const QString& message) override;

    //! Back to "no error received".
    void clear();

    virtual ~PrintErrReader();

    int errCode = 0;          //!< a PrintErr::Err value; 0 none
    bool errReceived = false;
};

} // namespace Quorvel
