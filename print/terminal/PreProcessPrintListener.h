#pragma once
#include <QString>

namespace Print {

//! Asked by callers before they prepare a print; false refuses and refuseReason() is returned to the caller.
class PreProcessPrintListener {
public:
    virtual ~PreProcessPrintListener() = default;
    virtual bool updatePreProcessPrintListener() { return true; };
    virtual QString refuseReason() const { return QString(); }
};

} // namespace Print
