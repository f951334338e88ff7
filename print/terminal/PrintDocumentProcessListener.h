#pragma once

namespace Print {

class PrintDocument;

//! Shown every new print document of a run before it is used; may adjust it.
class PrintDocumentProcessListener {
public:
    virtual ~PrintDocumentProcessListener() = default;
    virtual void updatePrintDocumentProcessListener(PrintDocument* document) = 0;
};

} // namespace Print
