#pragma once
#include "print/PrintExport.h"

#include <QString>

namespace Print {

//! Asked first when a print run starts; false refuses the start and refuseReason() becomes the error text.
class VXPRINT_EXPORT PrepareStartPrintListener {
public:
    virtual ~PrepareStartPrintListener() = default;
    virtual bool updatePrepareStartPrintListener() { return true; };
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
