#pragma once
#include "print/PrintExport.h"
#include "print/terminal/PrintErr.h"

#include <QString>

namespace Print {

//! Told of every error the print controller reports, with its text.
class VXPRINT_EXPORT PrintErrListener {
public:
    virtual void updatePrintErrListener(PrintErr::Err err, const QString& text) = 0;

protected:
    ~PrintErrListener() = default;
};

} // namespace Print
