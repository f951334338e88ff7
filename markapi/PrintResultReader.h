#pragma once
#include "print/terminal/PrintCounterListener.h"
#include "print/terminal/PrintResultListener.h"
#include "print/terminal/PrintStatusListener.h"

#include <QTimer>

namespace Print { class PrintRunPort; }

namespace Quorvel {

struct ApiCallbacks;

//! Turns the print controller's status and the result manager's counts and
//! results into the caller's callbacks, and stops a run of start mode 0
//! after its mark. Registers itself with both; main thread only (the result
//! manager delivers on the main thread).
class PrintResultReader : public Print::PrintStatusListener,
                          public Print::PrintCounterListener,
                          public Print::PrintResultListener {
public:
    //! callbacks and port (the print controller): not owned, outlive the reader.
    PrintResultReader(ApiCallbacks* callbacks, Print::PrintRunPort* port);
    PrintResultReader(const PrintResultReader&) = delete;
    PrintResultReader& operator=(const PrintResultReader&) = delete;

    void updatePrintStatusListener(Print::PrintStatus::Status status) override;
    void updatePrintCounterListener(int count) override;
    void updatePrintResultListener(const Laser::PrintResultData& result) override;

    virtual ~PrintResultReader();

    bool marking = false;  //!< the last status reported was Printing
    int finishedCount = 0; //!< the active document's finished count, read at the last count

private:
    //! A count arrived since the last result: the next result is a finished
    //! mark. Records without new marks (keys, a count base, a record of the
    //! run before) call no finish callback.
    bool m_markCounted = false;
    //! The stop after a mark in start mode 0, 10 ms after its count. One per
    //! run, and cancelled by any status change, so that it never stops a run
    //! started after the one that counted.
    QTimer m_stopAfterMark;
    ApiCallbacks* m_callbacks;
    Print::PrintRunPort* m_port;
};

} // namespace Quorvel
