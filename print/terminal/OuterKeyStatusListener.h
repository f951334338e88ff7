#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Receives the board's key status word when a key event is reported.
class VXPRINT_EXPORT OuterKeyStatusListener {
public:
    virtual void updateOuterKeyStatusListener(int keyStatus) = 0;

protected:
    ~OuterKeyStatusListener() = default;
};

} // namespace Print
