#pragma once
#include "print/PrintExport.h"

#include <QString>

namespace Print {

//! Asked after the admission checks of a start, before the board is set up; false refuses the start and refuseReason() becomes the error text.
class VXPRINT_EXPORT PreparePrintListener {
public:
    virtual ~PreparePrintListener() = default;
    virtual bool updatePreparePrintListener() = 0;
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
