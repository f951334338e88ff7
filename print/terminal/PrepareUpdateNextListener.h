#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Asked before the variable data advances for the next mark; false skips
//! the update for this mark (the run goes on).
class VXPRINT_EXPORT PrepareUpdateNextListener {
public:
    virtual bool updatePrepareUpdateNextListener() = 0;

protected:
    ~PrepareUpdateNextListener() = default;
};

} // namespace Print
