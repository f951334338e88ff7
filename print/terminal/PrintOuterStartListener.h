#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Asked when the outer start key is pressed; sets *handled to true when it
//! takes the start over itself.
class VXPRINT_EXPORT PrintOuterStartListener {
public:
    virtual void updatePrintOuterStartListener(bool* handled) = 0;

protected:
    ~PrintOuterStartListener() = default;
};

} // namespace Print
