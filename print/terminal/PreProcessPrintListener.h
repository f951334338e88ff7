#pragma once
#include "print/PrintExport.h"

#include <QString>

namespace Print {

//! Asked by callers before they prepare a print; false refuses and refuseReason() is returned to the caller.
class VXPRINT_EXPORT PreProcessPrintListener {
public:
    virtual ~PreProcessPrintListener() = default;
    virtual bool updatePreProcessPrintListener() { return true; };
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
