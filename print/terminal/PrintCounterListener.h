#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Told how many marks the board finished since the last report.
class VXPRINT_EXPORT PrintCounterListener {
public:
    virtual void updatePrintCounterListener(int count) = 0;

protected:
    ~PrintCounterListener() = default;
};

} // namespace Print
