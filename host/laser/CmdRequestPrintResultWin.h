#pragma once
// The board's result records enter the host here. A backend hands each new
// record to post() from any thread; the requester counts finished marks and
// calls its listeners in that same thread.
//
// Threads: every member may be called from any thread. One process-wide
// recursive mutex guards the instance pointer and the instance's state, and
// is held while listeners are called: removeListener() and destruct() return
// only after a delivery running on another thread has finished, and a
// listener may add or remove listeners from inside its call.

#include "laser/LaserExport.h"
#include "laser/PrintResultData.h"

#include <QList>

namespace Laser {

class PrintResultNotifier;

class VXLASER_EXPORT CmdRequestPrintResultWin
{
public:
    //! Creates the instance if there is none; registers the meta type
    //! "Laser::PrintResultData".
    static void init();
    //! The instance, or null before init() and after destruct().
    static CmdRequestPrintResultWin* instance();
    static void destruct();

    //! For backends: delivers to the instance, if any. False when there is none.
    static bool post(const PrintResultData& result);
    //! For CmdExecuteWin: an accepted print count restarts the board's counter at count.
    static void postPrintCountBase(int count);

    ~CmdRequestPrintResultWin();

    //! Ignores null and duplicates.
    void appendListener(PrintResultNotifier* listener);
    void removeListener(PrintResultNotifier* listener);

    //! While set, records are counted but listeners are not called.
    void setNotifyIgnored(bool ignored);
    bool isNotifyIgnored() const;

    //! Marks finished since the last resetFinishedCount(), from the rise of
    //! the records' printCount.
    int printFinishedCount() const;
    void resetFinishedCount();
    //! The board's counter now stands at count (the next rise is counted from it).
    void setPrintCountBase(int count);

    //! Counts the record, then calls every listener in registration order.
    void deliver(const PrintResultData& result);
    //! The last record delivered (a default record before the first).
    PrintResultData lastResult() const;

private:
    CmdRequestPrintResultWin() = default;
    CmdRequestPrintResultWin(const CmdRequestPrintResultWin&) = delete;
    CmdRequestPrintResultWin& operator=(const CmdRequestPrintResultWin&) = delete;

    static CmdRequestPrintResultWin* _p_instance;

    QList<PrintResultNotifier*> m_listeners; //!< not owned
    bool m_notifyIgnored = false;
    int m_finishedCount = 0;
    int m_printCountBase = 0; //!< board's print count at the last record
    PrintResultData m_lastResult;
};

} // namespace Laser
