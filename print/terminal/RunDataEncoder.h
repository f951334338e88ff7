#pragma once
// What a print run of a document sends to the board, piece by piece, without
// a board: groups split as for a run, the same data manager, supplier and
// generator thread, the variable data advancing between copies. For offline
// output (vxmark encode) and checks of the board data.
// Main thread; nothing else may print meanwhile (the board backend is
// replaced for the call).
#include "print/PrintExport.h"
#include "print/terminal/PrintErr.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace Doc { class Document; }

namespace Print {

class VXPRINT_EXPORT RunDataEncoder
{
public:
    struct Options
    {
        int pointLimit = 20000; //!< records per piece before it is cut
        int copies = 1;         //!< copies in a row, the variable data advancing between them
    };
    //! Takes each piece in the order of sending with its copy (1-based);
    //! false stops the encoding (the sink reports its own reason).
    using PieceSink = std::function<bool(const QByteArray& piece, int copy)>;

    //! NoErr when every piece went to the sink, or the sink stopped; else
    //! the code a run would report (nothing to print, content outside the
    //! field, ...) with a text in `error`.
    static PrintErr::Err encode(Doc::Document* document, const Options& options, const PieceSink& sink,
                                QString* error);
};

} // namespace Print
