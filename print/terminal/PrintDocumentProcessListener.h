#pragma once
#include "print/PrintExport.h"

namespace Print {

class PrintDocument;

//! Shown every new print document of a run before it is used; may adjust it.
class VXPRINT_EXPORT PrintDocumentProcessListener {
public:
    virtual ~PrintDocumentProcessListener() = default;
    virtual void updatePrintDocumentProcessListener(PrintDocument* document) = 0;
};

} // namespace Print
