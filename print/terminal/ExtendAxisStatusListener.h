#pragma once
#include "print/PrintExport.h"
#include "print/terminal/ExtendAxisStatus.h"

namespace Print {

//! Extension-axis status; kept in a registry, never called by the print module.
class VXPRINT_EXPORT ExtendAxisStatusListener {
public:
    virtual void updateExtendAxisStatusListener(ExtendAxisStatus::Status status, int value) = 0;

protected:
    ~ExtendAxisStatusListener() = default;
};

} // namespace Print
