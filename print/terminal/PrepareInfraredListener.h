#pragma once
#include "print/PrintExport.h"

namespace Print {

class PrintDocument;

//! Asked before the red-light preview starts (start 1) or stops (start 0),
//! and with the preview's print document; false refuses.
class VXPRINT_EXPORT PrepareInfraredListener {
public:
    virtual ~PrepareInfraredListener() = default;
    virtual bool updatePrepareInfraredListener(int start) { return true; }
    virtual bool updatePrepareInfraredListener(PrintDocument* document) { return true; }
};

} // namespace Print
