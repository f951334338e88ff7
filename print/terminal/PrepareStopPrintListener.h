#pragma once
#include "print/PrintExport.h"

#include <QString>

namespace Print {

//! Asked before a run stops; false refuses the stop and refuseReason() becomes the error text.
class VXPRINT_EXPORT PrepareStopPrintListener {
public:
    virtual ~PrepareStopPrintListener() = default;
    virtual bool updatePrepareStopPrintListener() { return true; };
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
