#pragma once

namespace Print {

//! Told how many marks the board finished since the last report.
class PrintCounterListener {
public:
    virtual void updatePrintCounterListener(int count) = 0;

protected:
    ~PrintCounterListener() = default;
};

} // namespace Print
