#pragma once
#include "print/PrintExport.h"

namespace Print {

//! Told when the red-light preview moves the previewed entities (mm).
class VXPRINT_EXPORT InfraredPreviewMoveListener {
public:
    virtual void updateInfraredPreviewMoveListener(double x, double y) = 0;

protected:
    ~InfraredPreviewMoveListener() = default;
};

} // namespace Print
