#pragma once
#include "print/terminal/PrintErrListener.h"

namespace Print { class PrintRunPort; }

namespace Quorvel {

//! Keeps the last error code the print controller reported, so that a start
//! can answer with it. Registers itself with the print controller it is
//! given; main thread only.
class PrintErrReader : public Print::PrintErrListener {
public:
    //! port: the print controller; not owned, outlives the reader.
    explicit PrintErrReader(Print::PrintRunPort* port);
    PrintErrReader(const PrintErrReader&) = delete;
    PrintErrReader& operator=(const PrintErrReader&) = delete;

    void updatePrintErrListener(Print::PrintErr::Err err, const QString& message) override;

    //! Back to "no error received".
    void clear();

    virtual ~PrintErrReader();

    int errCode = 0;          //!< a PrintErr::Err value; 0 none
    bool errReceived = false;
    QString message;          //!< what the controller said with errCode

private:
    Print::PrintRunPort* m_port;
};

} // namespace Quorvel
