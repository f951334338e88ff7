#pragma once
#include "laser/PrintResultData.h"
#include "print/PrintExport.h"

namespace Print {

//! Receives every result record the board reports and the manager stores.
class VXPRINT_EXPORT PrintResultListener {
public:
    virtual void updatePrintResultListener(const Laser::PrintResultData& result) = 0;

protected:
    ~PrintResultListener() = default;
};

} // namespace Print
