#pragma once
// How long one mark of a document (one part) takes before anything is
// marked: the document is generated into the flat pieces a run would send,
// and the simulated board's motion model times them (marking and jump
// speeds, latencies, delays, dots, marking counts). Board time only: no
// waiting for data, triggers or the time between parts. Main thread, while
// nothing else prints (the pieces are encoded as for a run, without a board).
#include <QString>

namespace Doc { class Document; }

namespace VxMark {

struct MarkTimeEstimate
{
    bool ok = false;
    double ms = 0.0;  //!< model time of one part
    int pieces = 0;   //!< pieces the part is sent in
    QString error;    //!< why there is no estimate (nothing prints, a piece the board would refuse)

    //! The estimate for the document on a field of fieldMm.
    static MarkTimeEstimate of(Doc::Document* document, double fieldMm);
};

} // namespace VxMark
