#pragma once
#include "print/PrintExport.h"
#include "print/terminal/PrintStatus.h"

namespace Print {

//! Told of every status change of the print controller.
class VXPRINT_EXPORT PrintStatusListener {
public:
    virtual void updatePrintStatusListener(PrintStatus::Status status) = 0;

protected:
    ~PrintStatusListener() = default; // never deleted through this interface
};

} // namespace Print
