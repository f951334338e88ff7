#pragma once
// The print stack of one vxmark run: the application object and the print
// singletons started in their order, the field size published, and the
// document opened; everything torn down in reverse by the destructor.
// Main thread only.
#include <QString>

namespace Doc { class Document; }
namespace Laser { namespace Sim { class SimBoard; } }

namespace VxMark {

class PrintStack
{
public:
    //! Starts the application, the result manager, the print controller, the
    //! history manager and the laser-ready output, and publishes the field size ("LenRegion", mm).
    PrintStack();
    //! Closes the documents, stops the singletons in reverse order and
    //! releases the board before the application object goes.
    ~PrintStack();
    PrintStack(const PrintStack&) = delete;
    PrintStack& operator=(const PrintStack&) = delete;

    //! Opens a .vxdoc file as the active document; null with the reader's
    //! message in error when the file is missing or not a good document.
    Doc::Document* openDocument(const QString& path, QString* error);

    //! Console lines on stderr: errors only, or every line when verbose;
    //! every line also to <home>/log/vxmark.log.
    static void setConsole(bool verbose);

    //! The simulated board when it is the current backend, else null.
    static Laser::Sim::SimBoard* simBoard();
};

} // namespace VxMark
