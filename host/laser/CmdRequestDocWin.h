#pragma once
// The board's requests for the next document enter the host here. A backend
// calls post() from any thread; listeners are called in that thread.
//
// Threads: every member may be called from any thread. One process-wide
// recursive mutex guards the instance pointer and the listener list and is
// held while listeners are called, so deleting the instance (the print
// controller does so in its destructor) waits for a request in progress;
// instance() is null afterwards until the next init().

#include "laser/DocumentSerialNumber.h"
#include "laser/LaserExport.h"

#include <QList>

namespace Laser {

class RequestDocumentListener;

class VXLASER_EXPORT CmdRequestDocWin
{
public:
    static void init();
    //! The instance, or null before init() and after it was deleted.
    static CmdRequestDocWin* instance();
    static void destruct();

    //! For backends: delivers to the instance, if any. False when there is none.
    static bool post(const DocumentSerialNumber& serial);

    ~CmdRequestDocWin();

    //! Ignores null and duplicates.
    void addRequestDocumentListener(RequestDocumentListener* listener);
    void removeRequestDocumentListener(RequestDocumentListener* listener);

    //! Calls every listener in registration order.
    void requestDocument(const DocumentSerialNumber& serial);
    //! Requests delivered so far.
    int requestCount() const;

private:
    CmdRequestDocWin() = default;
    CmdRequestDocWin(const CmdRequestDocWin&) = delete;
    CmdRequestDocWin& operator=(const CmdRequestDocWin&) = delete;

    static CmdRequestDocWin* _p_instance;

    QList<RequestDocumentListener*> m_listeners; //!< not owned
    int m_requestCount = 0;
};

} // namespace Laser
