#pragma once

namespace Print {

//! Told when the red-light preview moves the previewed entities (mm).
class InfraredPreviewMoveListener {
public:
    virtual void updateInfraredPreviewMoveListener(double x, double y) = 0;

protected:
    ~InfraredPreviewMoveListener() = default;
};

} // namespace Print
