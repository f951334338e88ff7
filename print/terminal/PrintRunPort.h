#pragma once
// What the parts that follow a run (the result and history managers, the
// group watcher, the marking API's readers) need of the print controller:
// its status, the print copy of the run and the listener registries they
// join. The controller implements it and is handed to them (init, a
// constructor); they keep the port they were given and never look the
// controller up, so their dependency ends at this header.
//
// Main thread only, as the controller. A port outlives the objects given
// it: the init order (controller before history and laser-ready control,
// destroyed after them) ensures it.
#include "print/PrintExport.h"
#include "print/terminal/PrintStatus.h"

namespace Print {

class PreparePrintListener;
class PrintContentListener;
class PrintDataManager;
class PrintDocument;
class PrintDocumentProcessListener;
class PrintErrListener;
class PrintNextCountListener;
class PrintStatusListener;

class VXPRINT_EXPORT PrintRunPort {
public:
    //! The print controller's port while it exists, else null. Only the
    //! default of the parts' init and constructors; the wiring of a program
    //! passes its controller itself.
    static PrintRunPort* installed();

    virtual PrintStatus::Status printStatus() const = 0;
    //! The print copy of the current run; null outside a run.
    virtual PrintDocument* printDocument() const = 0;
    virtual PrintDataManager* printDataManager() const = 0;

    // Registries as the controller keeps them: add ignores null and
    // duplicates, remove drops every occurrence.
    virtual void addPrintStatusListener(PrintStatusListener* listener) = 0;
    virtual void removePrintStatusListener(PrintStatusListener* listener) = 0;
    virtual void addPrintErrListener(PrintErrListener* listener) = 0;
    virtual void removePrintErrListener(PrintErrListener* listener) = 0;
    virtual void addPreparePrintListener(PreparePrintListener* listener) = 0;
    virtual void removePreparePrintListener(PreparePrintListener* listener) = 0;
    virtual void addPrintContentListener(PrintContentListener* listener) = 0;
    virtual void removePrintContentListener(PrintContentListener* listener) = 0;
    virtual void addPrintNextCountListener(PrintNextCountListener* listener) = 0;
    virtual void removePrintNextCountListener(PrintNextCountListener* listener) = 0;
    virtual void addPrintDocProcessListener(PrintDocumentProcessListener* listener) = 0;
    virtual void removePrintDocProcessListener(PrintDocumentProcessListener* listener) = 0;

protected:
    PrintRunPort() = default;
    PrintRunPort(const PrintRunPort&) = default;
    PrintRunPort& operator=(const PrintRunPort&) = default;
    ~PrintRunPort() = default;
};

} // namespace Print
