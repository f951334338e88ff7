#pragma once
#include "print/terminal/PrintCounterListener.h"

namespace Print { class PrintRunPort; }

namespace Quorvel {

//! The application's part in counting, which the library plays for its
//! caller: the active document's finished count follows the marks the board
//! reports during a run, so the finish callback tells the real count and the
//! document keeps it. Registered with the result manager before the result
//! reader (which reads the count); main thread only.
class DocumentCountKeeper : public Print::PrintCounterListener {
public:
    //! port: the print controller, whose status tells whether a run counts; not owned.
    explicit DocumentCountKeeper(Print::PrintRunPort* port);
    ~DocumentCountKeeper();
    DocumentCountKeeper(const DocumentCountKeeper&) = delete;
    DocumentCountKeeper& operator=(const DocumentCountKeeper&) = delete;

    void updatePrintCounterListener(int count) override;

private:
    Print::PrintRunPort* m_port;
};

} // namespace Quorvel
